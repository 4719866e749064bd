// The gain kernels: window length in samples, the sliding RMS gain, maxAbs and scaleBy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "data/processing.h"

namespace lumbra {
namespace {

struct WindowCase {
  double windowMs;
  double interval;
  int n;
  int samples;
};

TEST(AgcWindowSamples, RoundsTheRatioAndFallsBackToTheTraceLength) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const WindowCase cases[] = {
      {1000, 0.004, 400, 250},                       // the view's default window at 4 ms
      {1000, 0.004, 200, 200},                       // longer than the trace
      {1000, 0.004, 250, 250}, {10, 0.004, 400, 3},  // 2.5 rounds away from zero
      {6, 0.004, 400, 2},                            // 1.5
      {5.9, 0.004, 400, 1},                          // 1.475
      {0.1, 0.004, 400, 0},                          // too short: no gain
      {-1, 0.004, 400, 0},                           // -0.25 rounds to 0
      {-10, 0.004, 400, 400},                        // negative
      {1e300, 1e-6, 400, 400}, {1000, 0.0, 400, 400}, {nan, 0.004, 400, 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.samples, agcWindowSamples(c.windowMs, c.interval, c.n))
        << c.windowMs << " ms at " << c.interval << " s over " << c.n;
  }
}

// The gain written directly from its definition: sample k is divided by the RMS of the samples
// from k - w + 1 to k + w - 1 that exist, the window reaching at most to the last sample but one.
std::vector<float> directAgc(const std::vector<float>& x, int w) {
  const int n = static_cast<int>(x.size());
  std::vector<float> out(n);
  for (int k = 0; k < n; ++k) {
    const int lo = std::max(0, k - w + 1), hi = std::min(k + w - 1, n - 2);
    double sum = 0.0;
    for (int j = lo; j <= hi; ++j) sum += static_cast<double>(x[j]) * x[j];
    const double meanSquare = sum / (hi - lo + 1);
    out[k] = meanSquare > 0 ? static_cast<float>(x[k] / std::sqrt(meanSquare)) : 0.0f;
  }
  return out;
}

// Loud and quiet stretches and a silent one, so that the gain varies along the trace.
std::vector<float> testTrace(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (int j = 0; j < n; ++j) x[j] = dist(gen) * (j < n / 3 ? 50.0f : 0.5f);
  if (n >= 100) std::fill(x.begin() + n / 2, x.begin() + n / 2 + 40, 0.0f);
  return x;
}

struct AgcCase {
  int n;
  int w;          // as passed
  int effective;  // after limiting to 2 .. n/2 - 1
};

TEST(Agc, MatchesTheDirectWindowAfterLimitingTheWindow) {
  const AgcCase cases[] = {
      {400, 250, 199}, {400, 200, 199}, {400, 199, 199}, {401, 200, 199}, {400, 10, 10},
      {1000, 0, 2},    {1000, -5, 2},   {4, 9, 2},       {5, 1, 2},       {7, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", w " << c.w);
    std::vector<float> x = testTrace(c.n, 7u + c.n);
    const std::vector<float> expected = directAgc(x, c.effective);
    agc(x.data(), c.w, c.n);
    for (int k = 0; k < c.n; ++k) {
      ASSERT_NEAR(expected[k], x[k], 1e-4 * std::max(1.0f, std::abs(expected[k]))) << "k " << k;
    }
  }
}

TEST(Agc, LeavesSilenceAndVeryShortTracesAlone) {
  std::vector<float> zeros(300, 0.0f);
  agc(zeros.data(), 20, 300);
  for (float v : zeros) ASSERT_EQ(0.0f, v);

  std::vector<float> shortTrace = {3, -2, 1};
  agc(shortTrace.data(), 2, 3);
  EXPECT_EQ((std::vector<float>{3, -2, 1}), shortTrace);
}

TEST(MaxAbsAndScaleBy, FindTheLargestMagnitudeAndDivideByIt) {
  const std::vector<float> x = {0.5f, -3.0f, 2.0f};
  EXPECT_EQ(3.0f, maxAbs(x.data(), 3));
  EXPECT_EQ(0.5f, maxAbs(x.data(), 1));
  EXPECT_EQ(0.0f, maxAbs(x.data(), 0));

  std::vector<float> y = x;
  scaleBy(y.data(), -2.0f, 3);
  EXPECT_EQ((std::vector<float>{-0.25f, 1.5f, -1.0f}), y);
  scaleBy(y.data(), 0.0f, 3);
  EXPECT_EQ((std::vector<float>{0, 0, 0}), y);
}

}  // namespace
}  // namespace lumbra
