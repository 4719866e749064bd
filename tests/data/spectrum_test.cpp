// Spectra of one trace and of the section, their stop and their axes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/processing.h"
#include "data/segy_file.h"
#include "data/cst_file.h"
#include "data/spectrum.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

constexpr double kPi = 3.14159265358979323846;

// Trace k is a sine of 10 (k even) or 50 Hz (k odd) at 2 ms; trace 3 is dead.
SeismicFixture sines(int format = 5) {
  SeismicFixture f;
  f.format = format;
  f.traces = 6;
  f.samples = 1000;
  f.intervalUs = 2000;
  f.value = [](int64_t k, int i) {
    if (k == 3) return 0.0;
    return 80.0 * std::sin(2 * kPi * (k % 2 == 0 ? 10.0 : 50.0) * i * 0.002);
  };
  return f;
}

// Bin of frequency hz in a transform of N at 2 ms.
int bin(double hz, int N) { return static_cast<int>(std::lround(hz * N * 0.002)); }

TEST(Spectrum, LengthsScalingAndAxes) {
  EXPECT_EQ(spectrumLength(1000), 1024);
  EXPECT_EQ(spectrumLength(1024), 1024);
  EXPECT_EQ(spectrumLength(1), 1);
  EXPECT_EQ(spectrumLength(0), -1);
  std::vector<float> v = {1, -4, 2};
  scaleToPercent(v.data(), 3);
  EXPECT_FLOAT_EQ(v[0], 25);
  EXPECT_FLOAT_EQ(v[1], -100);
  std::vector<float> zero(4, 0.0f);
  scaleToPercent(zero.data(), 4);  // a dead trace stays along the bottom
  EXPECT_EQ(zero, std::vector<float>(4, 0.0f));

  // Labels every 10, 20, 50, 100, ... units: the first step whose labels stand more than the text
  // plus half a text apart.
  struct StepCase {
    double pixelsPer10, text;
    int step;
  } steps[] = {{23, 15, 10}, {22.5, 15, 20}, {15, 15, 20}, {11.3, 15, 20}, {11.2, 15, 50},
               {6, 15, 50},  {1, 15, 500},   {4, 1, 10},   {0, 15, 0}};
  for (const StepCase& c : steps)
    EXPECT_EQ(spectrumLabelStep(c.pixelsPer10, c.text), c.step) << c.pixelsPer10 << " " << c.text;
  EXPECT_EQ(spectrumAxisPixel(125, 0, 250, 400), 200);
  EXPECT_EQ(spectrumAxisPixel(100, 100, 0, 300), 0);
  EXPECT_EQ(spectrumAxisPixel(0, 100, 0, 300), 300);
  EXPECT_EQ(spectrumAxisPixel(5, 0, 0, 300), 0);
  EXPECT_EQ(spectrumAxisPixel(0.5, 0, 3, 3), 1);  // 0.5 pixel rounds away from zero
}

// The labels of the spectrum axes: no two texts overlap or crowd, none sticks out of the axis, the
// ends (0 and the Nyquist frequency, 100 and 0 per cent) are labelled.
TEST(Spectrum, AxisLabelsNeverOverlapAndKeepTheEnds) {
  auto values = [](const std::vector<SpectrumAxisLabel>& labels) {
    std::vector<int> out;
    for (const auto& l : labels) out.push_back(l.value);
    return out;
  };
  struct Case {
    double from, to;
    int extent, text, axis;
    std::vector<int> values;
  } cases[] = {
      // 250 Hz over 400 pixels with 13-pixel texts: 16 pixels per 10 Hz, so every 20 Hz.
      {0, 250, 400, 13, 400, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240}},
      // The same frequencies on a wider axis: every 10 Hz; the end labels moved inside the axis
      // would crowd their neighbours: 10 and 240 go, 0 and 250 stay.
      {0, 250, 600, 13, 600, {0,   20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120,
                              130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 250}},
      // An axis that ends between two steps: the last label is the last step.
      {0, 245.5, 400, 13, 400, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240}},
      // The amplitude axis, 100 at the top.
      {100, 0, 300, 13, 300, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {100, 0, 60, 13, 60, {0, 50, 100}},
      // Too short for two labels: the first alone.
      {0, 10, 12, 13, 12, {0}},
      {0, 0, 300, 13, 300, {}},
      {0, 250, 0, 13, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to) + " over " + std::to_string(c.extent));
    const auto labels = spectrumAxisLabels(c.from, c.to, c.extent, c.text, c.axis);
    EXPECT_EQ(values(labels), c.values);
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].tick, spectrumAxisPixel(labels[i].value, c.from, c.to, c.extent));
      if (c.axis >= c.text) {
        EXPECT_GE(labels[i].centre - c.text / 2, 0) << labels[i].value;
        EXPECT_LE(labels[i].centre - c.text / 2 + c.text, c.axis) << labels[i].value;
      }
      if (i > 0) {
        EXPECT_GT(std::abs(labels[i].centre - labels[i - 1].centre), c.text) << labels[i].value;
      }
    }
  }
}

TEST(Spectrum, TraceSpectrumPeaksAtItsFrequency) {
  test::TempDir dir;
  for (int format : {1, 5, 3}) {
    const std::string path = dir.file("s" + std::to_string(format) + ".sgy");
    sines(format).write(path);
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    std::vector<float> s;
    const int N = traceSpectrum(file, 1, s);
    ASSERT_EQ(N, 1024);
    ASSERT_EQ(s.size(), 1000u);
    const auto peak = std::max_element(s.begin(), s.end()) - s.begin();
    EXPECT_NEAR(peak, bin(50, N), 1) << format;
    EXPECT_FLOAT_EQ(s[static_cast<size_t>(peak)], 100.0f);
    for (size_t k = 512; k < s.size(); ++k) EXPECT_EQ(s[k], 0.0f);
    // The same as the transform of the decoded samples.
    std::vector<float> x(1000), direct(1000);
    for (int i = 0; i < 1000; ++i) x[static_cast<size_t>(i)] = static_cast<float>(sines(format).stored(1, i));
    amplitudeSpectrum(x.data(), direct.data(), 0.002, 1000);
    scaleToPercent(direct.data(), 1000);
    for (size_t k = 0; k < 512; k += 7) EXPECT_NEAR(s[k], direct[k], 1e-3) << k;
  }
}

TEST(Spectrum, SectionIsTheMeanOverTheSelection) {
  test::TempDir dir;
  sines().write(dir.file("a.sgy"));
  SegyFile file;
  ASSERT_GE(file.open(dir.file("a.sgy")), 0);

  std::vector<int> percents;
  Progress progress{[&](int p) {
    percents.push_back(p);
    return true;
  }};
  const SectionSpectrumResult all = sectionSpectrum(file, progress);
  ASSERT_TRUE(all.complete);
  EXPECT_EQ(all.traces, 6);
  EXPECT_EQ(percents, (std::vector<int>{0, 16, 33, 50, 66, 83}));
  // The mean of the traces' own (unscaled) spectra, scaled once.
  const int N = all.transformLength;
  ASSERT_EQ(N, 1024);
  std::vector<double> mean(1000, 0.0);
  for (int k = 0; k < 6; ++k) {
    std::vector<float> x(1000), out(1000);
    for (int i = 0; i < 1000; ++i) x[static_cast<size_t>(i)] = static_cast<float>(sines().stored(k, i));
    amplitudeSpectrum(x.data(), out.data(), 0.002, 1000);
    for (size_t j = 0; j < 1000; ++j) mean[j] += out[j] / 6.0;
  }
  const double largest = *std::max_element(mean.begin(), mean.end());
  for (size_t j = 0; j < 1000; ++j) EXPECT_NEAR(all.values[j], mean[j] / largest * 100, 1e-3) << j;
  EXPECT_GT(all.values[static_cast<size_t>(bin(10, N))], 50);
  EXPECT_GT(all.values[static_cast<size_t>(bin(50, N))], 50);

  // A selection of one trace gives that trace's spectrum.
  intArray one;
  one.Add(4);
  file.setSelection(one);
  const SectionSpectrumResult single = sectionSpectrum(file);
  std::vector<float> trace;
  traceSpectrum(file, 0, trace);
  ASSERT_EQ(single.values.size(), trace.size());
  for (size_t k = 0; k < trace.size(); ++k) EXPECT_FLOAT_EQ(single.values[k], trace[k]) << k;
}

// Magnitudes by the complex transform of fft: x zero-padded to N, scaled by 1/N, k < N / 2.
std::vector<float> viaComplexTransform(const std::vector<float>& x, int N) {
  std::vector<float> re(static_cast<size_t>(N), 0.0f), im(static_cast<size_t>(N), 0.0f), out(x.size(), 0.0f);
  std::copy(x.begin(), x.end(), re.begin());
  int stages = 0;
  while ((1 << stages) < N) ++stages;
  EXPECT_TRUE(fft(re.data(), im.data(), N, stages, -1));
  for (size_t k = 0; k < x.size() && k < static_cast<size_t>(N / 2); ++k)
    out[k] = static_cast<float>(std::hypot(double(re[k]), double(im[k])));
  return out;
}

TEST(Spectrum, RealTransformAgreesWithTheComplexOne) {
  uint32_t seed = 7;
  const auto noise = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f - 0.5f;
  };
  // Lengths at and between powers of two, odd ones, one that fills its transform, a long one.
  for (const int n : {4, 5, 7, 8, 9, 16, 31, 100, 1000, 1024, 2049, 8000}) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 100.0f * noise() + 30.0f * std::sin(0.3f * i);
    const int N = spectrumLength(n);
    const std::vector<float> want = viaComplexTransform(x, N);
    std::vector<float> got(static_cast<size_t>(n), -1.0f);
    ASSERT_EQ(amplitudeSpectrum(x.data(), got.data(), 0.004, n), N);
    const float largest = *std::max_element(want.begin(), want.end());
    for (int k = 0; k < n; ++k) {
      ASSERT_NEAR(got[static_cast<size_t>(k)], want[static_cast<size_t>(k)], 1e-4 * largest)
          << n << " bin " << k;
      if (k >= N / 2) {
        ASSERT_EQ(got[static_cast<size_t>(k)], 0.0f) << n << " bin " << k;
      }
    }
  }
  // The smallest transforms, by hand: one point is its own magnitude, two points their mean.
  const float one[] = {-3.0f};
  float out1[1] = {0};
  ASSERT_EQ(amplitudeSpectrum(one, out1, 0.004, 1), 1);
  EXPECT_EQ(out1[0], 3.0f);
  const float two[] = {1.0f, 5.0f};
  float out2[2] = {-1, -1};
  ASSERT_EQ(amplitudeSpectrum(two, out2, 0.004, 2), 2);
  EXPECT_FLOAT_EQ(out2[0], 3.0f);
  EXPECT_EQ(out2[1], 0.0f);
  const float three[] = {1.0f, 2.0f, 3.0f};
  float out3[3] = {-1, -1, -1};
  ASSERT_EQ(amplitudeSpectrum(three, out3, 0.004, 3), 4);
  EXPECT_FLOAT_EQ(out3[0], 1.5f);                             // (1 + 2 + 3) / 4
  EXPECT_FLOAT_EQ(out3[1], std::hypot(-2.0f, -2.0f) / 4.0f);  // 1 - 3 - 2i
  EXPECT_EQ(out3[2], 0.0f);
}

// Many traces over several batches: every thread count gives the very same values, and they agree
// within 0.01 per cent with a one-trace-at-a-time running mean of the complex transform's spectra.
TEST(Spectrum, SectionIsTheSameForEveryThreadCount) {
  test::TempDir dir;
  SeismicFixture f;
  f.format = 1;
  f.traces = 1500;
  f.samples = 300;
  f.intervalUs = 4000;
  f.value = [](int64_t k, int i) {
    return 50.0 * std::sin(0.05 * i * (1 + k % 13)) + 20.0 * std::cos(0.7 * i + static_cast<double>(k));
  };
  f.write(dir.file("many.sgy"));
  SegyFile file;
  ASSERT_GE(file.open(dir.file("many.sgy")), 0);
  std::vector<SectionSpectrumResult> results;
  for (const int threads : {1, 3, 8}) {
    int calls = 0;
    Progress counting{[&](int) { return ++calls, true; }};
    results.push_back(sectionSpectrum(file, counting, threads));
    ASSERT_TRUE(results.back().complete) << threads;
    EXPECT_EQ(calls, 1500) << "progress before every trace";
  }
  EXPECT_EQ(results[0].values, results[1].values);
  EXPECT_EQ(results[0].values, results[2].values);

  SpectrumTraceReader reader(file);
  std::vector<float> x(300), running(300, 0.0f);
  for (int64_t k = 0; k < 1500; ++k) {
    reader.read(k, x.data());
    const std::vector<float> one = viaComplexTransform(x, 512);
    for (size_t j = 0; j < 300; ++j) running[j] += (one[j] - running[j]) / static_cast<float>(k + 1);
  }
  scaleToPercent(running.data(), 300);
  for (size_t j = 0; j < 300; ++j) ASSERT_NEAR(results[0].values[j], running[j], 0.01) << j;
}

TEST(Spectrum, StopDropsThePartialResult) {
  test::TempDir dir;
  sines().write(dir.file("a.sgy"));
  SegyFile file;
  ASSERT_GE(file.open(dir.file("a.sgy")), 0);
  int calls = 0;
  Progress stopAtThird{[&](int) { return ++calls < 3; }};
  const SectionSpectrumResult r = sectionSpectrum(file, stopAtThird);
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(r.values.empty());
  EXPECT_EQ(calls, 3);
}

TEST(Spectrum, CstTracesDecodeOneSampleAtATime) {
  test::TempDir dir;
  SeismicFixture f = sines(8);
  f.layout = FixtureLayout::Cst;
  f.write(dir.file("a.cst"));
  CstFile file;
  ASSERT_GE(file.open(dir.file("a.cst")), 0);
  std::vector<float> s;
  const int N = traceSpectrum(file, 0, s);
  ASSERT_EQ(N, 1024);
  EXPECT_NEAR(std::max_element(s.begin(), s.end()) - s.begin(), bin(10, N), 1);
}

TEST(Spectrum, NothingToTransform) {
  SegyFile closed;
  std::vector<float> s{1, 2};
  EXPECT_EQ(traceSpectrum(closed, 0, s), -1);
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(sectionSpectrum(closed).complete);
}

}  // namespace
}  // namespace lumbra
