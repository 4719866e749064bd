// The FFT and the amplitude spectrum, checked against a direct DFT computed in double precision.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "data/processing.h"

namespace lumbra {
namespace {

// The generator is seeded by the caller, so a given n and seed repeat the same samples on every
// run and a failure can be reproduced. The values lie in [-1, 1), which the error bounds of the
// tests below count on.
std::vector<float> randomSamples(std::int64_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> v(static_cast<std::size_t>(n));
  for (auto& s : v) s = dist(gen);
  return v;
}

// (1/size) * sum over j < n of (re[j] + i im[j]) e^(-2 pi i j k / size); samples from n on are 0.
std::complex<double> dftBin(const float* re, const float* im, std::int64_t n, std::int64_t size,
                            std::int64_t k) {
  std::complex<double> sum = 0.0;
  for (std::int64_t j = 0; j < n; ++j) {
    // The product is reduced modulo size before it becomes a double, because whole turns do not
    // change the exponential and a small angle keeps its precision. With size 8, j = 3 and k = 5,
    // 15 turns into 7 eighths of a turn. The 64-bit type matters: at size 65536 the product can
    // exceed 32 bits signed.
    const double angle =
        -2.0 * std::numbers::pi * static_cast<double>((j * k) % size) / static_cast<double>(size);
    // A null im means a real signal, as the spectrum tests pass it.
    const std::complex<double> v(re[j], im ? im[j] : 0.0f);
    sum += v * std::polar(1.0, angle);
  }
  return sum / static_cast<double>(size);
}

// Every bin of small transforms; for large ones the edges and a spread of bins in between.
std::vector<std::int64_t> binsToCheck(std::int64_t size) {
  std::vector<std::int64_t> bins;
  // Each direct bin costs n terms, so checking all of them grows with the square of the length and
  // is kept to short transforms.
  if (size <= 1024) {
    for (std::int64_t k = 0; k < size; ++k) bins.push_back(k);
    return bins;
  }
  for (std::int64_t k : {std::int64_t{0}, std::int64_t{1}, size / 2 - 1, size / 2, size / 2 + 1, size - 1}) {
    bins.push_back(k);
  }
  // 7919 is odd and the sizes are powers of two, so the 150 steps land on different bins. For size
  // 16384, i = 3 gives 23757 - 16384 = 7373.
  for (std::int64_t i = 1; i <= 150; ++i) bins.push_back((i * 7919) % size);
  return bins;
}

// The parameter is the number of stages, the base 2 logarithm of N.
class FftSize : public ::testing::TestWithParam<int> {};

TEST_P(FftSize, ForwardIsTheScaledDftAndInverseRestoresTheInput) {
  const int stages = GetParam();
  const int size = 1 << stages;
  std::vector<float> re = randomSamples(size, 11u + stages);
  std::vector<float> im = randomSamples(size, 101u + stages);
  // fft overwrites its arrays, so the direct DFT and the round trip both need the untouched input.
  const std::vector<float> re0 = re, im0 = im;

  ASSERT_TRUE(fft(re.data(), im.data(), size, stages, -1));
  // a bin of random data is about 0.8 / sqrt(N); allow a small fraction of that
  const double binScale = 1.0 / std::sqrt(static_cast<double>(size));
  double worst = 0.0;
  for (std::int64_t k : binsToCheck(size)) {
    const std::complex<double> expected = dftBin(re0.data(), im0.data(), size, size, k);
    worst = std::max(worst, std::abs(std::complex<double>(re[k], im[k]) - expected));
  }
  // The bound shrinks with the bins themselves: for N = 16384 it is 2e-4 / 128, about 1.6e-6.
  EXPECT_LT(worst, 2e-4 * binScale) << "N = " << size;

  // The forward result already holds the factor 1/N, so direction 1 must be a plain unscaled sum
  // for the input to come back.
  ASSERT_TRUE(fft(re.data(), im.data(), size, stages, 1));
  double worstBack = 0.0;
  for (int j = 0; j < size; ++j) {
    worstBack = std::max(worstBack, std::abs(static_cast<double>(re[j]) - re0[j]));
    worstBack = std::max(worstBack, std::abs(static_cast<double>(im[j]) - im0[j]));
  }
  // Here the values are samples of order 1 again, so the bound does not depend on N.
  EXPECT_LT(worstBack, 2e-4) << "N = " << size;
}

// 2 and 14 stages, 4 and 16384 points, are the ends of the accepted range; the refusal test below
// takes 1 and 15.
INSTANTIATE_TEST_SUITE_P(PowersOfTwo, FftSize, ::testing::Values(2, 3, 5, 8, 10, 14));

// One call that fft must turn down; nullRe and nullIm replace that array by a null pointer.
struct RefusedFft {
  const char* name;
  int size;
  int stages;
  int direction;
  bool nullRe;
  bool nullIm;
};

TEST(Fft, RefusesBadArgumentsAndLeavesTheArraysAlone) {
  const RefusedFft cases[] = {
      {"two points", 2, 1, -1, false, false},        {"32768 points", 32768, 15, -1, false, false},
      {"stages not log2 N", 8, 4, -1, false, false}, {"N not a power of two", 12, 3, 1, false, false},
      {"N not 2^stages", 16, 3, 1, false, false},    {"direction 0", 8, 3, 0, false, false},
      {"direction 2", 8, 3, 2, false, false},        {"no real part", 8, 3, -1, true, false},
      {"no imaginary part", 8, 3, -1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The arrays hold 32768 samples, enough for the largest size in the table.
    std::vector<float> re = randomSamples(32768, 5), im = randomSamples(32768, 6);
    const std::vector<float> re0 = re, im0 = im;
    EXPECT_FALSE(
        fft(c.nullRe ? nullptr : re.data(), c.nullIm ? nullptr : im.data(), c.size, c.stages, c.direction));
    // Comparing bytes also notices a change that float equality would miss, such as 0 becoming -0.
    EXPECT_EQ(0, std::memcmp(re.data(), re0.data(), re.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(im.data(), im0.data(), im.size() * sizeof(float)));
  }
}

// size is the expected return value, the padded transform length, while magnitudes has one entry
// per input sample.
struct SpectrumCase {
  const char* name;
  std::vector<float> samples;
  int size;
  std::vector<double> magnitudes;
};

TEST(AmplitudeSpectrum, SmallTracesGiveTheScaledMagnitudesOfTheLowerHalf) {
  const double r2 = std::sqrt(2.0);
  // Bins from size / 2 on are expected as 0 even where the DFT is not: {1, 2, 3} has 2 / 4 in bin
  // 2. Its bin 1 is |1 - 2i - 3| / 4 = sqrt(2) / 2. A single sample still keeps its bin 0,
  // although size / 2 is 0 there.
  const SpectrumCase cases[] = {
      {"constant of length 8", {1, 1, 1, 1, 1, 1, 1, 1}, 8, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"constant of length 6, padded to 8",
       {1, 1, 1, 1, 1, 1},
       8,
       {0.75, std::sqrt(2 + r2) / 8, r2 / 8, std::sqrt(2 - r2) / 8, 0, 0}},
      {"three samples", {1, 2, 3}, 4, {1.5, r2 / 2, 0}},
      {"two samples", {3, 1}, 2, {2, 0}},
      {"one sample", {-2.5f}, 1, {2.5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.samples.size());
    // No magnitude is negative, so an entry that was not written shows up as -7.
    std::vector<float> out(n, -7.0f);
    ASSERT_EQ(c.size, amplitudeSpectrum(c.samples.data(), out.data(), 0.004, n));
    for (int k = 0; k < n; ++k) EXPECT_NEAR(c.magnitudes[k], out[k], 1e-6) << "bin " << k;
  }
}

TEST(AmplitudeSpectrum, RefusesEmptyTracesAndIntervalsNotAboveZero) {
  const std::vector<float> x = randomSamples(16, 3);
  std::vector<float> out(16, -7.0f);
  EXPECT_EQ(-1, amplitudeSpectrum(x.data(), out.data(), 0.004, 0));
  EXPECT_EQ(-1, amplitudeSpectrum(x.data(), out.data(), 0.0, 16));
  EXPECT_EQ(-1, amplitudeSpectrum(x.data(), out.data(), -0.004, 16));
  EXPECT_EQ(-1, amplitudeSpectrum(x.data(), out.data(), std::numeric_limits<double>::quiet_NaN(), 16));
  // A refused call must not touch the output.
  for (float v : out) EXPECT_EQ(-7.0f, v);
}

class LongSpectrum : public ::testing::TestWithParam<int> {};

// Random traces of every length class, including those whose transform is longer than fft accepts.
TEST_P(LongSpectrum, MatchesTheDirectDft) {
  const int n = GetParam();
  std::int64_t size = 1;
  while (size < n) size <<= 1;
  const std::vector<float> x = randomSamples(n, 1000u + n);
  std::vector<float> out(n, -7.0f);
  ASSERT_EQ(size, amplitudeSpectrum(x.data(), out.data(), 0.002, n));

  // Random terms add up to about sqrt(n), and the transform then divides by the padded size, not
  // by n.
  const double binScale = std::sqrt(static_cast<double>(n)) / static_cast<double>(size);
  double worst = 0.0;
  for (std::int64_t k : binsToCheck(size)) {
    // The output has only n entries; for n = 300 the bins 300 to 511 of the transform have no
    // place in it.
    if (k >= n) continue;
    const double expected = k < size / 2 ? std::abs(dftBin(x.data(), nullptr, n, size, k)) : 0.0;
    worst = std::max(worst, std::abs(out[k] - expected));
  }
  EXPECT_LT(worst, 1e-3 * binScale);
}

// 300 and 1000 pad to at most 1024 and get every bin checked. 16384 needs no padding, and 20000
// and 40000 pad to 32768 and 65536.
INSTANTIATE_TEST_SUITE_P(Lengths, LongSpectrum, ::testing::Values(300, 1000, 16384, 20000, 40000));

}  // namespace
}  // namespace lumbra
