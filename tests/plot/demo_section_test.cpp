// The synthetic demo section: written as a SEG-Y file and read back through the program's reader
// (and through segyio when it is installed).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/demo_section.h"
#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/error.h"

#ifdef LUMBRA_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

namespace lumbra {
namespace {

// Fields of a header record read independently of the program's codecs (big-endian).
int32_t be32(const uint8_t* rec, int pos) {
  // Positions count from 1, as SEG-Y byte numbers do, hence the -1 to reach the array offset.
  return static_cast<int32_t>(test::fixtureLoad32(rec + pos - 1, true));
}
// The cast to int16_t restores the sign, so the stored bytes FF F6 read as -10.
int16_t be16(const uint8_t* rec, int pos) {
  return static_cast<int16_t>(test::fixtureLoad16(rec + pos - 1, true));
}

// The value an IBM single keeps of v (fraction truncated), by the fixture's own encoder.
double ibmKept(float v) { return test::fixtureIbmValue(test::fixtureIbmWord(v)); }

// Writes the default demo section once for the whole suite; the tests then open that file
// separately and only read it. A test that changed the file would affect those that run after it.
class DemoSectionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    path_ = dir_->file("demo.sgy");
    std::string error;
    ASSERT_TRUE(DemoSection().write(path_, error)) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Static because googletest makes a new fixture object for each test, while the directory and
  // the path must outlive them all.
  static test::TempDir* dir_;
  static std::string path_;
};

test::TempDir* DemoSectionTest::dir_ = nullptr;
std::string DemoSectionTest::path_;

TEST_F(DemoSectionTest, OpensAsBigEndianIbmSegyWithTheDemoGeometry) {
  SegyFile file;
  const int result = file.open(path_);
  ASSERT_GE(result, 0);
  // A negative result is a failure; otherwise the result carries flag bits. With all three clear
  // the file was taken as big-endian, and as neither of the two other variants.
  EXPECT_EQ(result & (kOpenLittleEndian | kOpenSu | kOpenCggStage), 0);
  EXPECT_EQ(file.traceCount(), 600);
  EXPECT_EQ(file.sampleCount(false), 1500);
  EXPECT_DOUBLE_EQ(file.sampleInterval(), 0.002);
  EXPECT_EQ(file.formatCode(), 1);
  EXPECT_TRUE(file.isEbcdic());
  // 3600 is the 3200-byte text header plus the 400-byte binary header. Each trace adds 240 + 6000
  // bytes, so the file has 3600 + 600 x 6240 = 3747600 bytes.
  EXPECT_EQ(std::filesystem::file_size(path_), 3600u + 600u * (240u + 1500u * 4u));

  const uint8_t* bin = file.binaryHeader();
  // Positions are relative to the binary header, so 17 is byte 3217 of the file, which is what the
  // failure message prints.
  const std::vector<std::pair<int, int>> binaryFields = {{17, 2000}, {19, 2000}, {21, 1500}, {23, 1500},
                                                         {25, 1},    {29, 4},    {55, 1}};
  for (const auto& [pos, value] : binaryFields) EXPECT_EQ(be16(bin, pos), value) << "byte " << 3200 + pos;
}

TEST_F(DemoSectionTest, TextHeaderIsFortyCardImages) {
  SegyFile file;
  ASSERT_GE(file.open(path_), 0);
  // The file holds EBCDIC, yet the checks below compare with ASCII, so they also require
  // textHeader() to return translated text.
  const std::string text(reinterpret_cast<const char*>(file.textHeader()), 3200);
  for (int i = 0; i < 40; ++i) {
    const std::string card = text.substr(static_cast<size_t>(i) * 80, 80);
    char prefix[16];
    // The width of 2 keeps the prefix at four characters: "C 1 " for the first card, "C40 " for
    // the last.
    std::snprintf(prefix, sizeof prefix, "C%2d ", i + 1);
    EXPECT_EQ(card.substr(0, 4), prefix) << card;
    // Nothing was cut at the end of the card, and everything is printable.
    EXPECT_EQ(card[79], ' ') << card;
    for (char c : card) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << card;
  }
  EXPECT_NE(text.find("TRACES: 600  SAMPLES/TRACE: 1500  SAMPLE INTERVAL: 2 MS"), std::string::npos);
  EXPECT_NE(text.find("RICKER"), std::string::npos);
  EXPECT_EQ(text.substr(39 * 80, 22), "C40 END TEXTUAL HEADER");
}

TEST_F(DemoSectionTest, TraceHeadersAreConsistent) {
  SegyFile file;
  ASSERT_GE(file.open(path_), 0);
  std::vector<uint8_t> h(240);
  double previousX = 0, previousY = 0;
  // Traces 0 to 3 are consecutive for the spacing check, 298 and 299 share a shot, and 599 is the
  // last trace.
  for (int64_t k : {0, 1, 2, 3, 298, 299, 599}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(file.readTraceHeader(k, h.data()));
    const uint8_t* r = h.data();
    EXPECT_EQ(be32(r, 1), k + 1);
    EXPECT_EQ(be32(r, 5), k + 1);
    // Integer division pairs the traces: 298 and 299 both give 101 + 149 = 250, hence FFID 1250.
    EXPECT_EQ(be32(r, 17), 101 + k / 2);        // a shot every second CDP
    EXPECT_EQ(be32(r, 9), be32(r, 17) + 1000);  // FFID
    EXPECT_EQ(be32(r, 21), 1001 + k);           // CDP
    EXPECT_EQ(be32(r, 193), be32(r, 21));       // crossline
    EXPECT_EQ(be32(r, 197), be32(r, 17));       // shot point (revision 1 field)
    EXPECT_EQ(be16(r, 29), 1);
    EXPECT_EQ(be16(r, 115), 1500);
    EXPECT_EQ(be16(r, 117), 2000);
    // A negative coordinate scalar is a divisor: stored values are tenths of a metre, which is why
    // x and y below are divided by 10.
    EXPECT_EQ(be16(r, 71), -10);
    // Zero offset: source, receiver and CDP share their position.
    EXPECT_EQ(be32(r, 73), be32(r, 81));
    EXPECT_EQ(be32(r, 77), be32(r, 85));
    EXPECT_EQ(be32(r, 73), be32(r, 181));
    EXPECT_EQ(be32(r, 77), be32(r, 185));
    EXPECT_GT(be32(r, 61), 150);  // water depth in metres
    EXPECT_LT(be32(r, 61), 350);
    const double x = be32(r, 73) / 10.0, y = be32(r, 77) / 10.0;
    // Only neighbouring traces can be compared, so the check stops before the jump from 3 to 298.
    // Storing decimetres can shift each coordinate difference by up to 0.1 m, and thus the
    // distance by up to 0.142 m, just inside the tolerance of 0.15.
    if (k == 0) {
      previousX = x, previousY = y;
    } else if (k < 4) {
      // 12.5 m from the previous CDP, to the decimetre.
      EXPECT_NEAR(std::hypot(x - previousX, y - previousY), 12.5, 0.15);
      previousX = x, previousY = y;
    }
  }
  // The program's own header reading agrees, in the byte order the file was opened with.
  ASSERT_TRUE(file.readTraceHeader(42, h.data()));
  EXPECT_EQ(readInt32At(h.data(), 21, file.isBigEndian()), 1043);
}

TEST_F(DemoSectionTest, SamplesAreTheGeneratorsInIbmPrecision) {
  SegyFile file;
  ASSERT_GE(file.open(path_), 0);
  const DemoSection demo;
  for (int64_t k : {0, 137, 599}) {
    SCOPED_TRACE(k);
    const std::vector<float> expected = demo.traceSamples(k);
    const float* got = file.traceSamples(k);
    ASSERT_NE(got, nullptr);
    // The comparison can be exact because the expected value goes through the same loss as the
    // file. An IBM single has a base-16 exponent and may keep as few as 21 significant bits, so
    // the raw floats need not match.
    for (int i = 0; i < 1500; ++i) ASSERT_EQ(got[i], ibmKept(expected[i])) << "sample " << i;
  }
}

TEST_F(DemoSectionTest, LooksLikeSeismicData) {
  const DemoSection demo;
  // Amplitudes: the sea floor is the strongest event at about 1.0; the water column above it is
  // quiet (noise only).
  double peak = 0;
  double waterRms = 0;
  int waterCount = 0;
  double deepRms = 0;
  int deepCount = 0;
  // The index is the frequency in Hz, so the position of the maximum further down can be read
  // directly as a frequency.
  std::vector<double> spectrum(61, 0.0);  // amplitude at 0 ... 60 Hz, summed over traces
  // A step of 23 samples 27 traces, from 0 to 598, which spreads the check over the line and keeps
  // the slow transform affordable.
  for (int64_t k = 0; k < 600; k += 23) {
    const std::vector<float> s = demo.traceSamples(k);
    for (int i = 0; i < 1500; ++i) peak = std::max(peak, std::fabs(double{s[i]}));
    for (int i = 0; i < 100; ++i) waterRms += double{s[i]} * s[i], ++waterCount;   // 0-200 ms
    for (int i = 600; i < 1400; ++i) deepRms += double{s[i]} * s[i], ++deepCount;  // 1.2-2.8 s
    // A direct Fourier sum per frequency. The trace lasts 1500 x 0.002 = 3 s, so each whole
    // frequency f completes exactly 3f cycles and needs no taper.
    for (int f = 0; f <= 60; ++f) {
      double re = 0, im = 0;
      for (int i = 0; i < 1500; ++i) {
        const double a = 2 * M_PI * f * i * 0.002;
        re += s[i] * std::cos(a);
        im -= s[i] * std::sin(a);
      }
      spectrum[static_cast<size_t>(f)] += std::hypot(re, im);
    }
  }
  waterRms = std::sqrt(waterRms / waterCount);
  deepRms = std::sqrt(deepRms / deepCount);
  EXPECT_GT(peak, 0.8);
  EXPECT_LT(peak, 2.0);
  EXPECT_GT(waterRms, 0.01);         // the noise is there
  EXPECT_LT(waterRms, 0.05);         // and mild
  EXPECT_GT(deepRms, 4 * waterRms);  // deep reflections stand well above the noise
  const auto strongest = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
  // The peak may lie anywhere from 18 to 32 Hz, since noise and overlapping reflections shift it.
  EXPECT_GE(strongest, 18);
  EXPECT_LE(strongest, 32);
}

TEST(DemoSectionParamsTest, TheSeedMakesTheSamplesRepeatable) {
  DemoSectionParams a;
  a.traces = 40;
  a.samples = 400;
  DemoSectionParams b = a;
  b.seed = a.seed + 1;
  DemoSectionParams quiet = a;
  quiet.noiseLevel = 0;
  // da and da2 are separate objects with equal parameters, so their equality shows that the
  // samples depend on the parameters alone. db differs only in its seed and dq only in its noise
  // level.
  const DemoSection da(a), da2(a), db(b), dq(quiet);
  EXPECT_EQ(da.traceSamples(7), da2.traceSamples(7));
  const auto sa = da.traceSamples(7), sb = db.traceSamples(7), sq = dq.traceSamples(7);
  EXPECT_NE(sa, sb);
  // Without noise the water column above the sea floor is exactly zero.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(sq[i], 0.0f) << i;
  // The seed changes the samples, never the headers.
  EXPECT_EQ(da.traceHeader(7), db.traceHeader(7));
}

TEST(DemoSectionParamsTest, RejectsSettingsOutsideTheirLimits) {
  const struct {
    int traces, samples, intervalUs;
  } bad[] = {{0, 10, 2000}, {10, 0, 2000}, {10, 32768, 2000}, {10, 10, 0}, {10, 10, 65536}};
  for (const auto& c : bad) {
    DemoSectionParams p;
    p.traces = c.traces;
    p.samples = c.samples;
    p.intervalUs = c.intervalUs;
    // The braces matter: DemoSection(p); as a statement would declare a new variable p and never
    // pass the parameters to the constructor.
    EXPECT_THROW(DemoSection{p}, Error) << c.traces << " " << c.samples << " " << c.intervalUs;
  }
}

TEST(DemoSectionWriteTest, ReportsAFileThatCannotBeCreated) {
  test::TempDir dir;
  std::string error;
  // The directory "missing" does not exist and the writer must not create it, so opening the file
  // fails.
  const std::string path = dir.file("missing/demo.sgy");
  EXPECT_FALSE(DemoSection().write(path, error));
  // rfind with position 0 matches only at the start, so the message may go on after the path, for
  // example with a reason.
  EXPECT_EQ(error.rfind("Cannot create file: " + path, 0), 0u) << error;
}

TEST(DemoSectionWriteTest, AbortLeavesNoFile) {
  test::TempDir dir;
  DemoSectionParams p;
  p.traces = 30;
  p.samples = 100;
  std::string error;
  int calls = 0;
  // Returning false asks the writer to stop. The first ten calls return true and the eleventh
  // false, so the test relies on write() reporting progress at least eleven times for 30 traces.
  const Progress stopAtTen{[&calls](int) { return ++calls <= 10; }};
  const std::string path = dir.file("demo.sgy");
  EXPECT_FALSE(DemoSection(p).write(path, error, stopAtTen));
  EXPECT_FALSE(std::filesystem::exists(path));
}

#ifdef LUMBRA_HAVE_SEGYIO
// Reads the file with segyio as a second, independent reader and compares headers, text and
// samples with what SegyFile returns.
TEST_F(DemoSectionTest, SegyioReadsTheSameFile) {
  SegyFile file;
  ASSERT_GE(file.open(path_), 0);

  segy_file* fp = segy_open(path_.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  char bin[SEGY_BINARY_HEADER_SIZE];
  ASSERT_EQ(segy_binheader(fp, bin), SEGY_OK);
  EXPECT_EQ(segy_format(bin), SEGY_IBM_FLOAT_4_BYTE);
  EXPECT_EQ(segy_samples(bin), 1500);
  const long trace0 = segy_trace0(bin);
  EXPECT_EQ(trace0, 3600);
  // The size covers the samples only, 1500 x 4 = 6000 bytes; segyio accounts for the 240-byte
  // trace header itself.
  const int bsize = segy_trsize(SEGY_IBM_FLOAT_4_BYTE, 1500);
  int traces = 0;
  ASSERT_EQ(segy_traces(fp, &traces, trace0, bsize), SEGY_OK);
  EXPECT_EQ(traces, 600);
  float dt = 0;
  // The 0.0f is the fallback for a file without an interval, so 2000 microseconds can only have
  // come from the headers.
  ASSERT_EQ(segy_sample_interval(fp, 0.0f, &dt), SEGY_OK);
  EXPECT_EQ(dt, 2000.0f);

  char text[SEGY_TEXT_HEADER_SIZE + 1];
  ASSERT_EQ(segy_read_textheader(fp, text), SEGY_OK);
  EXPECT_EQ(std::memcmp(text, file.textHeader(), SEGY_TEXT_HEADER_SIZE), 0);

  std::vector<char> buffer(static_cast<size_t>(bsize));
  std::vector<uint8_t> ours(240);
  for (int k = 0; k < 600; k += 37) {
    SCOPED_TRACE(k);
    ASSERT_EQ(segy_readtrace(fp, k, buffer.data(), trace0, bsize), SEGY_OK);
    // Converts the raw IBM words in place to native floats; before this call the buffer cannot be
    // compared.
    ASSERT_EQ(segy_to_native(SEGY_IBM_FLOAT_4_BYTE, 1500, buffer.data()), SEGY_OK);
    const float* mine = file.traceSamples(k);
    ASSERT_NE(mine, nullptr);
    for (int i = 0; i < 1500; ++i) {
      float v;
      // Copying the bytes avoids reading a char buffer through a float pointer, which the aliasing
      // rules forbid.
      std::memcpy(&v, buffer.data() + 4 * i, 4);
      ASSERT_EQ(v, mine[i]) << "sample " << i;
    }
    char header[SEGY_TRACE_HEADER_SIZE];
    ASSERT_EQ(segy_traceheader(fp, k, header, trace0, bsize), SEGY_OK);
    ASSERT_TRUE(file.readTraceHeader(k, ours.data()));
    for (int pos : {1, 5, 9, 13, 17, 21, 29, 71, 73, 77, 81, 85, 115, 117, 181, 185, 189, 193}) {
      int32_t theirs = 0;
      ASSERT_EQ(segy_get_field(header, pos, &theirs), SEGY_OK) << pos;
      // segyio widens two-byte fields to int32_t, so these four positions must be read with be16;
      // be32 would take in the two bytes of the next field as well.
      const bool shortField = pos == 29 || pos == 71 || pos == 115 || pos == 117;
      EXPECT_EQ(theirs, shortField ? be16(ours.data(), pos) : be32(ours.data(), pos)) << "byte " << pos;
    }
  }
  segy_close(fp);
}
#endif

}  // namespace
}  // namespace lumbra
