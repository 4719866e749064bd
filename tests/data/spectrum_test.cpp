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

  // labels every 10 units while 10 units span more than the text, else 20, 30, ...
  EXPECT_EQ(spectrumLabelStep(20, 15), 10);
  EXPECT_EQ(spectrumLabelStep(15, 15), 20);
  EXPECT_EQ(spectrumLabelStep(6, 15), 30);
  EXPECT_EQ(spectrumLabelStep(0, 15), 0);
  EXPECT_EQ(spectrumAxisPixel(125, 0, 250, 400), 200);
  EXPECT_EQ(spectrumAxisPixel(100, 100, 0, 300), 0);
  EXPECT_EQ(spectrumAxisPixel(0, 100, 0, 300), 300);
  EXPECT_EQ(spectrumAxisPixel(5, 0, 0, 300), 0);
  EXPECT_EQ(spectrumAxisPixel(0.5, 0, 3, 3), 1);  // 0.5 pixel rounds away from zero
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
