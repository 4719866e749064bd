// The trapezoidal band-pass filter: its weight at chosen frequency bins, its effect on sines, and
// the cases in which it leaves the trace alone.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "data/processing.h"

namespace lumbra {
namespace {

constexpr double kPi = std::numbers::pi;

struct WeightCase {
  int size;         // trace length, a power of two so that bins are exact
  double interval;  // seconds
  int bin;
  double phase;
  double weight;  // expected gain of a cosine at this bin
  std::array<float, 4> corners = {5, 10, 100, 200};
};

// Corners 5, 10, 100, 200 Hz. At 2 ms and 1024 samples the bins are 10, 20, 204, 409; at 1 ms and
// 32768 samples (a transform longer than fft itself takes) they are 163, 327, 3276, 6553. Bin 0
// and the Nyquist bin have no mirror: tapers through them show that they are weighted once.
TEST(BandPass, ScalesACosineByTheTrapezoidWeightOfItsBin) {
  const WeightCase cases[] = {
      {1024, 0.002, 0, 0.0, 0.0},
      {1024, 0.002, 5, 0.3, 0.0},
      {1024, 0.002, 10, 0.3, 0.0},
      {1024, 0.002, 15, 1.1, 0.5},
      {1024, 0.002, 19, 0.3, (1 - std::cos(9 * kPi / 10)) / 2},
      {1024, 0.002, 20, 0.3, 1.0},
      {1024, 0.002, 150, 2.0, 1.0},
      {1024, 0.002, 203, 0.3, 1.0},
      {1024, 0.002, 300, 0.7, (1 + std::cos(96 * kPi / 205)) / 2},
      {1024, 0.002, 409, 0.3, 0.0},
      {1024, 0.002, 512, 0.0, 0.0},
      {1024, 0.002, 0, 0.0, 0.75, {-10, 5, 100, 200}},  // bins -20, 10, 204, 409
      {1024, 0.002, 512, 0.0, (1 + std::cos(103 * kPi / 205)) / 2, {5, 10, 200, 300}},  // 409, 614
      {32768, 0.001, 100, 0.3, 0.0},
      {32768, 0.001, 245, 0.9, 0.5},
      {32768, 0.001, 1000, 0.3, 1.0},
      {32768, 0.001, 4000, 0.3, (1 + std::cos(724 * kPi / 3277)) / 2},
      {32768, 0.001, 7000, 0.3, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "N " << c.size << ", bin " << c.bin);
    std::vector<float> x(c.size), y(c.size, -7.0f);
    for (int j = 0; j < c.size; ++j) {
      x[j] = static_cast<float>(std::cos(2 * kPi * c.bin * j / c.size + c.phase));
    }
    const auto& f = c.corners;
    ASSERT_EQ(0, bandPass(x.data(), y.data(), f[0], f[1], f[2], f[3], c.interval, c.size));
    double worst = 0.0;
    for (int j = 0; j < c.size; ++j) worst = std::max(worst, std::abs(y[j] - c.weight * x[j]));
    // single-precision transforms: rounding grows with the length
    EXPECT_LT(worst, c.size <= 1024 ? 1e-4 : 1e-3);
  }
}

struct SineCase {
  int n;
  double interval;
};

// 50 Hz lies in the pass band, 300 Hz beyond the upper corner; the trace is zero-padded.
TEST(BandPass, KeepsAnInBandSineAndRemovesAnOutOfBandOne) {
  for (const SineCase c : {SineCase{2000, 0.001}, SineCase{20000, 0.001}}) {
    SCOPED_TRACE(testing::Message() << c.n << " samples");
    std::vector<float> x(c.n);
    for (int j = 0; j < c.n; ++j) {
      const double t = j * c.interval;
      x[j] = static_cast<float>(std::sin(2 * kPi * 50 * t) + std::sin(2 * kPi * 300 * t));
    }
    ProcessingParams p;
    p.bandPassOn = true;
    processSamples(x.data(), c.n, p, c.interval, 0.0);
    // away from the ends, where the padding makes the filter wrap around
    double worst = 0.0;
    for (int j = c.n / 10; j < c.n - c.n / 10; ++j) {
      worst = std::max(worst, std::abs(x[j] - std::sin(2 * kPi * 50 * j * c.interval)));
    }
    EXPECT_LT(worst, 5e-3);
  }
}

struct RefusedCase {
  const char* name;
  int n;
  double interval;
  float f1, f2, f3, f4;
};

TEST(BandPass, LeavesTheTraceAloneWhenItCannotFilter) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RefusedCase cases[] = {
      {"first corners in the same bin", 1000, 0.002, 5, 5.2f, 100, 200},
      {"last corners in the same bin", 1000, 0.002, 5, 10, 100, 100.05f},
      {"descending corners", 1000, 0.002, 200, 100, 10, 5},
      {"a corner not a number", 1000, 0.002, 5, nan, 100, 200},
      {"40000 samples", 40000, 0.002, 5, 10, 100, 200},
      {"32769 samples", 32769, 0.002, 5, 10, 100, 200},
      {"zero interval", 1000, 0.0, 5, 10, 100, 200},
      {"negative interval", 1000, -0.002, 5, 10, 100, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x(c.n);
    for (int j = 0; j < c.n; ++j) x[j] = static_cast<float>(std::sin(0.37 * j) + 0.01 * j);
    std::vector<float> y(c.n, -7.0f);
    EXPECT_EQ(-1, bandPass(x.data(), y.data(), c.f1, c.f2, c.f3, c.f4, c.interval, c.n));
    for (float v : y) ASSERT_EQ(-7.0f, v);

    const std::vector<float> before = x;
    ProcessingParams p;
    p.bandPassOn = true;
    p.f1 = c.f1, p.f2 = c.f2, p.f3 = c.f3, p.f4 = c.f4;
    processSamples(x.data(), c.n, p, c.interval, 0.0);
    EXPECT_EQ(before, x);
  }
  float sample = 1.0f, out = -7.0f;
  EXPECT_EQ(-1, bandPass(&sample, &out, 5, 10, 100, 200, 0.002, 0));
  EXPECT_EQ(-7.0f, out);
}

}  // namespace
}  // namespace lumbra
