#include "util/version.h"

#ifndef LUMBRA_VERSION_STRING
#error "the build gives LUMBRA_VERSION_STRING, the project version"
#endif

namespace lumbra {

const char* VersionNumber() { return LUMBRA_VERSION_STRING; }
const char* VersionText() { return "Version " LUMBRA_VERSION_STRING; }
// __DATE__ is "Mmm dd yyyy" with the blank padding the caption wants.
const char* BuildDate() { return __DATE__; }

}  // namespace lumbra
