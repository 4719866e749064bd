#pragma once

#include <QFont>

namespace lumbra {

// The fixed-pitch font of the lists whose texts stand in columns (header names and values):
// "Courier New" where it is installed, else the desktop's monospace font.
QFont FixedPitchFont();

}  // namespace lumbra
