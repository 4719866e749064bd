// The processing chain as the file applies it to each decoded trace.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "data/processing.h"

namespace lumbra {
namespace {

struct SampleCase {
  const char* name;
  bool inversionOn;
  bool weightingOn;
  // The divisor is 2 to this power after truncation towards zero: 3.9 counts as 3 and divides by
  // 8, -2.9 counts as -2 and multiplies by 4.
  double exponent;
  std::vector<float> input;
  std::vector<float> expected;
};

TEST(ProcessSamples, InvertsAndDividesByTheWeightingFactor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // With exponent -200 this sample becomes 2^-149 * 2^200 = 2^51, which fits a single, while 1
  // becomes 2^200 and is set to 0. The range check therefore applies to each quotient, not to the
  // factor.
  const float tiny = std::numeric_limits<float>::denorm_min();  // 2^-149
  const SampleCase cases[] = {
      {"nothing on", false, false, 3, {8, -4, 1}, {8, -4, 1}},
      {"inversion", true, false, 3, {8, -4, 0}, {-8, 4, 0}},
      {"exponent 3 divides by 8", false, true, 3, {8, -4, 1, 0}, {1, -0.5f, 0.125f, 0}},
      {"exponent 0 changes nothing", false, true, 0, {8, -4, 1}, {8, -4, 1}},
      {"negative exponent multiplies", false, true, -2, {8, -4, 1}, {32, -16, 4}},
      {"exponent truncated", false, true, 3.9, {8, -4}, {1, -0.5f}},
      {"negative exponent truncated", false, true, -2.9, {8, -4}, {32, -16}},
      {"inversion and weighting", true, true, 3, {8, -4}, {-1, 0.5f}},
      {"quotient beyond float range becomes 0", false, true, -200, {1, tiny, 0}, {0, 0x1p51f, 0}},
      {"factor underflowing to 0 zeroes the trace", false, true, -2000, {5, -3}, {0, 0}},
      {"infinite factor", false, true, 2000, {5, -3}, {0, 0}},
      {"samples not finite become 0", false, true, 1, {nan, inf, -inf, 2}, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x = c.input;
    ProcessingParams p;
    p.inversionOn = c.inversionOn;
    p.weightingOn = c.weightingOn;
    processSamples(x.data(), static_cast<int>(x.size()), p, 0.004, c.exponent);
    // Exact equality holds because powers of two divide without rounding here. It also accepts -0
    // for 0, which inverting a zero sample may give.
    EXPECT_EQ(c.expected, x);
  }
}

std::vector<float> randomTrace(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(n);
  // The amplitude grows along the trace, up to about 21 times at sample 399, so windows of
  // different length give different gains. Expected results are computed from the same trace, as
  // the distribution may produce other numbers with another standard library.
  for (int j = 0; j < n; ++j) x[j] = dist(gen) * (1.0f + 0.05f * j);
  return x;
}

// The trace divided by its largest magnitude, then gained with a half-window of w samples.
std::vector<float> normalisedAndGained(std::vector<float> x, int w) {
  const int n = static_cast<int>(x.size());
  scaleBy(x.data(), maxAbs(x.data(), n), n);
  agc(x.data(), w, n);
  return x;
}

struct GainCase {
  const char* name;
  bool agcOn;
  bool normOn;
  double windowMs;
  // Window in ms divided by the 4 ms interval: 40 ms is 10 samples, 5000 ms is 1250 and is cut to
  // 199, 0.1 ms is 0. In that last case normalisation is on too but does not step in.
  int window;  // half-window the chain must use, 0 for an untouched trace
};

// 400 samples at 4 ms: 1000 ms is 250 samples, which the gain limits to 199 = n/2 - 1.
TEST(ProcessSamples, ChoosesTheGainWindow) {
  const GainCase cases[] = {
      {"AGC of 1000 ms", true, false, 1000, 199},
      {"AGC of 40 ms", true, false, 40, 10},
      {"AGC wins over normalisation", true, true, 40, 10},
      {"AGC window longer than the trace", true, false, 5000, 199},
      {"AGC window below one sample", true, true, 0.1, 0},
      {"normalisation uses the longest window", false, true, 40, 199},
      {"neither", false, false, 40, 0},
  };
  const std::vector<float> trace = randomTrace(400, 21);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> x = trace;
    ProcessingParams p;
    p.agcOn = c.agcOn;
    p.normOn = c.normOn;
    p.agcWindowMs = c.windowMs;
    processSamples(x.data(), 400, p, 0.004, 0.0);
    const std::vector<float> expected = c.window ? normalisedAndGained(trace, c.window) : trace;
    EXPECT_EQ(expected, x);
  }
}

// The largest magnitude is 0 here, and dividing 0 by it would fill the trace with NaN.
TEST(ProcessSamples, GainOfASilentTraceIsSilent) {
  for (bool agcOn : {true, false}) {
    std::vector<float> x(400, 0.0f);
    ProcessingParams p;
    p.agcOn = agcOn;
    p.normOn = !agcOn;
    p.agcWindowMs = 1000;
    processSamples(x.data(), 400, p, 0.004, 0.0);
    EXPECT_EQ(std::vector<float>(400, 0.0f), x) << (agcOn ? "AGC" : "normalisation");
  }
}

// With everything on, the filter sees the inverted, weighted and gained trace.
TEST(ProcessSamples, RunsTheStepsInOrder) {
  const std::vector<float> trace = randomTrace(1000, 5);
  ProcessingParams p;
  p.inversionOn = p.weightingOn = p.agcOn = p.bandPassOn = true;
  p.agcWindowMs = 100;  // 50 samples at 2 ms
  std::vector<float> x = trace;
  processSamples(x.data(), 1000, p, 0.002, 3);

  std::vector<float> expected = trace;
  // Inversion together with exponent 3, that is division by 2^3. Both are exact, so their order
  // relative to each other cannot show in the result.
  for (float& v : expected) v = -v / 8;
  expected = normalisedAndGained(expected, 50);
  // The corners are written out here while p keeps its defaults, so the comparison depends on
  // those defaults being 5, 10, 100 and 200 Hz.
  ASSERT_EQ(0, bandPass(expected.data(), expected.data(), 5, 10, 100, 200, 0.002, 1000));
  EXPECT_EQ(expected, x);

  // filtering before the gain gives a different trace
  std::vector<float> otherOrder = trace;
  for (float& v : otherOrder) v = -v / 8;
  ASSERT_EQ(0, bandPass(otherOrder.data(), otherOrder.data(), 5, 10, 100, 200, 0.002, 1000));
  otherOrder = normalisedAndGained(otherOrder, 50);
  // Without this check the equality above would not prove the order, since it would also hold if
  // gain and filter could be swapped.
  EXPECT_NE(otherOrder, x);
}

}  // namespace
}  // namespace lumbra
