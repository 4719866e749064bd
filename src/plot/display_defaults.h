#pragma once

// The display settings of a first run (nothing stored yet). The desktop program starts from them,
// and the batch program draws with them where its options say nothing.

namespace lumbra::display_defaults {

inline constexpr double kTracesPerCm = 5;
inline constexpr double kCmPerSec = 5;
inline constexpr double kWiggleGain = 1;
inline constexpr double kColorGain = 1;
inline constexpr double kTimeAxisStepMs = 100;
inline constexpr float kFilterCorners[4] = {10, 20, 100, 150};
// Indices into the 16 drawing colours.
inline constexpr int kSelectedColor = 3;
inline constexpr int kFillColor = 15;
inline constexpr int kWiggleColor = 15;
// Density 0 none, 1 grey, 2 colour; wiggles on; fill 0 none, 1 positive, 2 negative.
inline constexpr int kDensityMode = 0;
inline constexpr int kWiggleMode = 1;
inline constexpr int kFillMode = 1;

}  // namespace lumbra::display_defaults
