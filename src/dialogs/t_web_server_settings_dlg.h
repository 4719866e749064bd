#pragma once

#include "data/seis_file_opener.h"

class QWidget;

namespace lumbra {

// File > "Web Server Settings...": the memory cache, the disk cache and the time-out of reading files
// on web servers. Shows choice over parent; true, with choice changed, when the user accepts. A value
// that an environment variable sets is shown greyed and keeps what choice said.
bool EditWebServerSettings(QWidget* parent, RemoteCacheChoice& choice);

}  // namespace lumbra
