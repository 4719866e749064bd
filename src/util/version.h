#pragma once

namespace lumbra {

// The program's version as the build gives it (the CMake project version), e.g. "2.20.1".
const char* VersionNumber();
// "Version " followed by the version, as the caption and the About box show it.
const char* VersionText();
// The date the build compiled this, "Mmm dd yyyy" with a day below 10 padded by a blank.
const char* BuildDate();

}  // namespace lumbra
