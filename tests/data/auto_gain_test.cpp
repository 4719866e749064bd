/*
 * Checks that the display gain is 2 divided by the largest magnitude, with NaN samples skipped,
 * and that it falls back to 1 for silent, empty, null or infinite input.
 */
#include "data/auto_gain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumbra {
namespace {

TEST(AutoGainTest, TwoOverTheLargestAbsoluteSample) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> samples;
    double gain;
  };
  const Case cases[] = {
      {{1, -4, 2}, 0.5},     {{32767, -32768, 0}, 2.0 / 32768},  // a 16-bit integer survey
      {{0, 0, 0}, 1},        {{}, 1},
      {{nan, 0.5f, nan}, 4}, {{nan}, 1},
      {{1, inf}, 1},         {{1e-30f}, 2e30},
  };
  for (const Case& c : cases) {
    const double g = AutoGainFor(c.samples.data(), static_cast<int>(c.samples.size()));
    // The tolerance is relative, since the expected gains run from 2/32768 to 2e30.
    EXPECT_NEAR(g, c.gain, std::fabs(c.gain) * 1e-6) << c.samples.size();
  }
  EXPECT_EQ(AutoGainFor(nullptr, 5), 1);
}

}  // namespace
}  // namespace lumbra
