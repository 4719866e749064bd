#pragma once

namespace lumbra {

// The version and build date shown in the caption and the About box.
inline constexpr const char* kVersionText = "Version 2.20.1";
inline constexpr const char* kBuildDate = "May  6 2013";  // two blanks before the day

}  // namespace lumbra
