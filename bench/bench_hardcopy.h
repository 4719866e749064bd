#pragma once

#include <string>

namespace lumbra::bench {

// Bitmap export of the whole section file as the hardcopy page writes it (8-bit BMP at 300 dpi,
// 10 traces per cm, 5 cm per second, wiggles with positive fill), beside writing the same number
// of bytes to the same folder; prints both times, their ratio and the peak resident memory of the
// export.
void measureHardcopy(const std::string& dir, const std::string& sectionPath, int reps);

}  // namespace lumbra::bench
