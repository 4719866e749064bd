// Traces listed sample by sample (every sample once, in order) take the kernels' path that reads
// the trace straight through; its rounding must agree with the literal kernels for every kind of
// value, including halves, values beyond the clip, infinities and NaN.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/literal_trace_kernels.h"
#include "graphics/trace_rows.h"
#include "support/canvas_difference.h"

namespace lumbra {
namespace {

using test::firstDifference;

TEST(ContiguousSamples, WigglesAndColumnsMatchTheLiteralKernels) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {0.5f,  -0.5f, 1.5f,   -1.5f, 2.5f,   -2.5f, 0.0f, -0.0f, 7.49f,
                           -7.5f, 11.5f, -12.5f, 1e30f, -1e30f, inf,   -inf, nan};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> any(-20.0f, 20.0f);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(special)) - 1);
  // Sample counts that leave 0 to 3 samples after the groups of four, first samples 0 and 5.
  const int counts[] = {8, 9, 10, 11, 37, 64};
  const double gains[] = {1.0, 0.5, 2.0, 0.3};
  int compared = 0;
  for (const int samplesUsed : counts) {
    for (const int first : {0, 5}) {
      for (const double gain : gains) {
        std::vector<float> samples(static_cast<size_t>(first + samplesUsed));
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i % 3 == 0) ? special[pick(rng)] : any(rng);
        std::vector<int32_t> idx, pos;
        // More samples than rows: every sample listed once, rows rising by 0 or 1.
        const int32_t rows = std::max(2, samplesUsed * 2 / 3);
        const int32_t n = MapSamplesToRows(first, 1, first + samplesUsed - 1, rows, idx, pos);
        for (const int fill : {-1, 0, 1}) {
          SCOPED_TRACE(std::to_string(samplesUsed) + " samples from " + std::to_string(first) + ", gain " +
                       std::to_string(gain) + ", fill " + std::to_string(fill));
          Gfx got, want;
          got.SetViewPort(0, 0, 40, rows + 3);
          want.SetViewPort(0, 0, 40, rows + 3);
          got.DrawWiggleTraceTB(20, idx.data(), pos.data(), n, samples.data(), fill, gain, 9, 15, 15);
          literal::Kernels(want).Wiggle(false, 20, idx.data(), pos.data(), n, samples.data(), fill, gain, 9,
                                        15, 15);
          ASSERT_EQ(firstDifference(got, want), "");
          got.SetViewPort(0, 0, 40, rows + 3);
          want.SetViewPort(0, 0, 40, rows + 3);
          got.DrawDensityTraceTB(20, idx.data(), pos.data(), n, samples.data(), 2, gain * 10);
          literal::Kernels(want).Density(false, 20, idx.data(), pos.data(), n, samples.data(), 2, gain * 10);
          ASSERT_EQ(firstDifference(got, want), "");
          ++compared;
        }
      }
    }
  }
  EXPECT_EQ(compared, 6 * 2 * 4 * 3);
}

}  // namespace
}  // namespace lumbra
