// CGG CST files: detection, geometry and the decoding of every sample format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// GoogleTest builds a new fixture object for each test, and with it a temporary folder, so tests
// can reuse names such as "c.cst" without meeting each other's files.
class CstFileTest : public ::testing::Test {
 protected:
  // Builds only a description in memory. A test can still set traceFields or value on the result
  // before write() or bytes() turns it into file contents.
  static SeismicFixture cst(int format, int64_t traces = 10, int samples = 2000, int intervalUs = 2000) {
    SeismicFixture f;
    f.layout = FixtureLayout::Cst;
    f.format = format;
    f.traces = traces;
    f.samples = samples;
    f.intervalUs = intervalUs;
    return f;
  }

  std::string write(const SeismicFixture& f, const std::string& name = "f.cst") {
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }

  test::TempDir dir;
};

TEST_F(CstFileTest, GeometryOfTheFirstHeaderAndTheFileSize) {
  // 2 ms, 4000 ms, format 1: 2000 samples, records of 4256 bytes in blocks of 4608.
  const SeismicFixture f = cst(1);
  const std::string path = write(f);
  // A record is 256 header bytes plus 2000 samples of 2 bytes, 4256 in all. Ten blocks of 4608
  // make 46080, so the last trace is padded to a whole block as well.
  ASSERT_EQ(test::readFileBytes(path).size(), 46080u);
  EXPECT_TRUE(isCstFile(path));

  CstFile file;
  // The result is a sum of flags, so comparing for equality also proves that no further flag was
  // set.
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenLittleEndian);
  EXPECT_FALSE(file.isBigEndian());
  EXPECT_EQ(file.typeName(), "CST");
  EXPECT_EQ(file.traceCount(), 10);
  EXPECT_EQ(file.sampleCount(), 2000);
  EXPECT_EQ(file.formatCode(), 1);
  EXPECT_EQ(file.bytesPerSample(), 2);
  EXPECT_EQ(file.recordSize(), 4256);
  EXPECT_EQ(file.blockSize(), 4608);
  EXPECT_DOUBLE_EQ(file.sampleInterval(), 0.002);
  EXPECT_EQ(file.junkBytes(), 0);
  EXPECT_FALSE(file.isSu());
  EXPECT_FALSE(file.isCggStage());
  EXPECT_FALSE(file.isEbcdic());
  EXPECT_EQ(file.textHeader()[0], ' ');
  EXPECT_EQ(file.textHeader()[3199], ' ');
  const auto first = f.traceHeader(0), last = f.traceHeader(9);
  // Trace 0 starts at offset 0, with no file header before it. Its 256-byte header therefore
  // doubles as the binary header, and the byte after it reads as zero.
  EXPECT_EQ(0, std::memcmp(file.binaryHeader(), first.data(), 256));
  EXPECT_EQ(file.binaryHeader()[256], 0);
  EXPECT_EQ(0, std::memcmp(file.firstTraceHeader(), first.data(), 256));
  EXPECT_EQ(0, std::memcmp(file.lastTraceHeader(), last.data(), 256));
  for (int64_t k = 0; k < 10; ++k) {
    EXPECT_EQ(file.traceOffset(k), 4608 * k);
    const uint8_t* h = file.traceHeader(k);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(0, std::memcmp(h, f.traceHeader(k).data(), 256));
  }

  // One byte more is not a CST file.
  auto bytes = test::readFileBytes(path);
  // The size becomes 46081, which is no longer a whole number of 4608-byte blocks.
  bytes.push_back(0);
  test::writeFileBytes(dir.file("plus.cst"), bytes);
  EXPECT_FALSE(isCstFile(dir.file("plus.cst")));
}

TEST_F(CstFileTest, DetectionRefusesOtherFiles) {
  EXPECT_FALSE(isCstFile(write(cst(1, 10, 2000, 500), "fast.cst")));  // interval below 1 ms
  // Geometry is the same for every code here and in the next loop, so the format code decides the
  // result. The refused codes include the neighbours of both accepted ranges, 1 to 4 and 7 to 8.
  for (const int code : {0, 5, 6, 9, 10, 11})
    EXPECT_FALSE(isCstFile(write(cst(code, 4, 100), "c.cst"))) << code;
  for (const int code : {1, 2, 3, 4, 7, 8}) EXPECT_TRUE(isCstFile(write(cst(code, 4, 100), "c.cst"))) << code;
  EXPECT_FALSE(isCstFile(dir.file("missing")));
  EXPECT_FALSE(isCstFile(dir.path().string()));
  test::writeFileBytes(dir.file("tiny"), std::vector<uint8_t>(256, 0));
  EXPECT_FALSE(isCstFile(dir.file("tiny")));
  // A SEG-Y file is no CST file.
  SeismicFixture segy;
  EXPECT_FALSE(isCstFile(write(segy, "a.sgy")));
}

struct FormatCase {
  const char* name;
  int format;
  int exponent;
};

class CstFormatTest : public CstFileTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CstFormatTest, SamplesAreDecodedAndScaled) {
  const FormatCase c = GetParam();
  SeismicFixture f = cst(c.format, 5, 37);
  const int p = c.exponent;
  // The exponent alternates between traces: with p = -3 the five headers hold -3, -2, -3, -2, -3.
  // A reader that applied the first trace's exponent to the whole file would fail on trace 1.
  f.traceFields = [p](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({49, 4, static_cast<double>(p + k % 2)});
  };
  // The factor i % 3 - 1 runs through -1, 0 and 1, so every trace has both signs and zeros. For k
  // = 1, sample 5 is (85 + 0.5) / 4 = 21.375. An integer format cannot hold such fractions
  // exactly, so the expected values below come from stored() and not from this function.
  f.value = [](int64_t k, int i) { return (i % 3 - 1) * (i * 17.0 + k * 0.5) / 4.0; };
  const std::string path = write(f);
  ASSERT_TRUE(isCstFile(path));
  CstFile file;
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenLittleEndian);
  std::vector<uint8_t> record(file.recordSize());
  for (int64_t k = 0; k < 5; ++k) {
    const float* s = file.traceSamples(k);
    ASSERT_NE(s, nullptr);
    // Two paths must agree to the last bit: traceSamples() hands out decoded floats, while
    // readTrace() fills a buffer of recordSize() bytes from which decodeSample() takes one sample
    // at a time.
    ASSERT_TRUE(file.readTrace(k, record.data()));
    for (int i = 0; i < 37; ++i) {
      ASSERT_EQ(s[i], static_cast<float>(f.stored(k, i))) << "trace " << k << " sample " << i;
      ASSERT_EQ(file.decodeSample(i, record.data()), s[i]);
    }
  }
}

// The lambda makes each case's name part of the test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, CstFormatTest,
                         ::testing::Values(FormatCase{"int16", 1, 0}, FormatCase{"int16_scaled", 1, -3},
                                           FormatCase{"bgn", 2, 0}, FormatCase{"bgn_scaled", 2, 4},
                                           FormatCase{"ibm", 3, 0}, FormatCase{"ibm_scaled", 3, -6},
                                           FormatCase{"segd8022", 4, 0}, FormatCase{"vax", 7, 2},
                                           FormatCase{"ieee", 8, 0}, FormatCase{"ieee_unscaled", 8, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CstFileTest, WordsDecodeByTheirFormulas) {
  // Hand-made samples: the formulas rather than the fixture's encoders.
  SeismicFixture f = cst(1, 1, 4);
  // An exponent of -3 scales the 16-bit integers by 2^-3, hence the divisions by 8 below.
  f.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({49, 4, -3}); };
  auto bytes = f.bytes();
  // Captures bytes by reference and asks for data() on each call, so it keeps working after bytes
  // is assigned a new file image further down. The offset of 256 skips the trace header, and false
  // selects little-endian storage.
  auto put16 = [&](int i, uint16_t w) { test::fixtureStore16(bytes.data() + 256 + 2 * i, w, false); };
  put16(0, 80);                         // 80 / 8
  put16(1, static_cast<uint16_t>(-8));  // -1
  test::writeFileBytes(dir.file("a.cst"), bytes);
  CstFile file;
  ASSERT_GE(file.open(dir.file("a.cst")), 0);
  EXPECT_EQ(file.traceSamples(0)[0], 10.0f);
  EXPECT_EQ(file.traceSamples(0)[1], -1.0f);

  // BGN: mantissa = word >> 4 (arithmetic), scale 2^(p - (word & 15) + 15).
  SeismicFixture g = cst(2, 1, 4);
  g.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({49, 4, 2}); };
  bytes = g.bytes();
  // The low four bits are 15 here, so the scale is 2^(2 - 15 + 15) = 4 and the sample is 291 * 4 =
  // 1164. In the next word they are 0, which gives 2^17 = 131072.
  put16(0, 0x123F);  // 291 * 2^2
  put16(1, 0x1230);  // 291 * 2^17
  // Needs the sign-extending shift: 0xFFFF >> 4 must give -1. A logical shift would give 4095 and
  // a sample of 16380.
  put16(2, 0xFFFF);  // -1 * 2^2
  put16(3, 0x8000);  // -2048 * 2^17
  test::writeFileBytes(dir.file("b.cst"), bytes);
  // The same object is opened again, so trace 0 must come from the new file and not from samples
  // kept from the last one.
  ASSERT_GE(file.open(dir.file("b.cst")), 0);
  EXPECT_EQ(file.traceSamples(0)[0], 291.0f * 4);
  EXPECT_EQ(file.traceSamples(0)[1], 291.0f * 131072);
  EXPECT_EQ(file.traceSamples(0)[2], -4.0f);
  EXPECT_EQ(file.traceSamples(0)[3], -2048.0f * 131072);

  // A BGN scale beyond the float range decodes as 0; zero mantissas stay 0.
  SeismicFixture h = cst(2, 1, 4);
  h.traceFields = [](int64_t, std::vector<FixtureField>& fl) { fl.push_back({49, 4, 200}); };
  bytes = h.bytes();
  // With p = 200 the low bits 0 give 2^(200 + 15), far above the float limit of about 2^128. The
  // second word has mantissa 0; multiplying it by an infinite scale would give NaN, which fails
  // any equality check.
  put16(0, 0x0010);  // 1 * 2^215
  put16(1, 0x000F);  // 0 * 2^200
  test::writeFileBytes(dir.file("c.cst"), bytes);
  ASSERT_GE(file.open(dir.file("c.cst")), 0);
  EXPECT_EQ(file.traceSamples(0)[0], 0.0f);
  EXPECT_EQ(file.traceSamples(0)[1], 0.0f);

  // IBM words stored little-endian: 0x41100000 is 1.0, 0xC2760000 is -118.
  SeismicFixture m = cst(3, 1, 4);
  bytes = m.bytes();
  // 0x41 is exponent 65, so the value is 16^(65 - 64) * 0x100000 / 2^24 = 1. In the next word the
  // top bit is the sign and 0x42 gives 16^2 * 0x76 / 256 = 118.
  test::fixtureStore32(bytes.data() + 256, 0x41100000u, false);
  test::fixtureStore32(bytes.data() + 260, 0xC2760000u, false);
  test::writeFileBytes(dir.file("d.cst"), bytes);
  ASSERT_GE(file.open(dir.file("d.cst")), 0);
  EXPECT_EQ(file.traceSamples(0)[0], 1.0f);
  EXPECT_EQ(file.traceSamples(0)[1], -118.0f);
}

TEST_F(CstFileTest, NoHeaderDelayAndNoWeighting) {
  SeismicFixture f = cst(8, 3, 20, 4000);
  // The header delays are 0, 100 and 200, all inside the range 0 to 400 requested below. Ignoring
  // that request is what keeps the count at 20 samples.
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({109, 2, 100.0 * k}); };
  CstFile file;
  ASSERT_GE(file.open(write(f)), 0);
  file.setHeaderDelay(0, 400);
  EXPECT_FALSE(file.headerDelayOn());
  EXPECT_EQ(file.sampleCount(), 20);
  EXPECT_EQ(file.delayRoom(), 0);
  file.clearHeaderDelay();
  EXPECT_EQ(file.sampleCount(), 20);
  EXPECT_EQ(file.weightingExponent(file.traceHeader(1)), 0.0);
  // Trace 2 has the largest delay, so its samples would show a shift as well as a weighting if
  // either were applied.
  file.setWeightingOn(true);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(file.traceSamples(2)[i], static_cast<float>(f.stored(2, i)));
}

TEST_F(CstFileTest, SamplesBeyondTheSelectionAreNull) {
  CstFile file;
  SeismicFixture f = cst(8, 6, 10);
  ASSERT_GE(file.open(write(f)), 0);
  const int list[] = {4, 1};
  // Arguments of traceSamples() and traceHeader() are now positions in this list. Position 1 is
  // file trace 1, while position 2 is null although the file has a trace 2.
  file.setSelection(intArray(list, 2));
  EXPECT_EQ(file.displayCount(), 2);
  EXPECT_EQ(file.traceSamples(1)[3], static_cast<float>(f.stored(1, 3)));
  EXPECT_EQ(file.traceSamples(2), nullptr);
  EXPECT_EQ(file.traceSamples(100), nullptr);
  EXPECT_EQ(file.traceHeader(2), nullptr);
  // Reversal applies to the selection: {4, 1} is shown as 1, 4, so position 0 is file trace 1 and
  // position 1 is file trace 4.
  file.setReverseOrder(true);
  EXPECT_EQ(file.traceSamples(0)[3], static_cast<float>(f.stored(1, 3)));
  EXPECT_EQ(file.fileTraceIndex(1), 4);
}

TEST_F(CstFileTest, UnusableFirstHeadersOpenInRecoveryMode) {
  CstFile file;
  // A file that cannot be opened has its own result. Recovery mode, in contrast, leaves the file
  // open with zero traces.
  EXPECT_EQ(file.open(dir.file("missing")), kOpenCannotOpen);
  // Each case overwrites one 4-byte header field: the interval at 33, the length at 37 or the
  // format at 41. The format code sits above the low 20 bits of its field, hence 9 * 2^20. The
  // huge length is the largest signed 32-bit value, so byte sizes derived from it no longer fit in
  // 32 bits.
  struct Case {
    const char* name;
    int pos;
    double value;
  } cases[] = {
      {"interval below a millisecond", 33, 999},
      {"zero interval", 33, 0},
      {"negative interval", 33, -2000},
      {"unknown format", 41, 9.0 * (1 << 20)},
      {"negative length", 37, -100},
      {"huge length", 37, 2147483647.0},
  };
  for (const auto& c : cases) {
    SeismicFixture f = cst(1, 3, 100);
    f.traceFields = [&c](int64_t, std::vector<FixtureField>& h) { h.push_back({c.pos, 4, c.value}); };
    EXPECT_EQ(file.open(write(f, "bad.cst")), kOpenRecovery) << c.name;
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.traceCount(), 0) << c.name;
    EXPECT_EQ(file.traceSamples(0), nullptr);
  }
  // 100 bytes do not even hold one 256-byte trace header.
  test::writeFileBytes(dir.file("short.cst"), std::vector<uint8_t>(100, 0));
  EXPECT_EQ(file.open(dir.file("short.cst")), kOpenRecovery);

  // A later good file opens normally in the same object.
  SeismicFixture good = cst(8, 2, 10);
  ASSERT_EQ(file.open(write(good, "good.cst")), kOpenWritable + kOpenLittleEndian);
  EXPECT_EQ(file.traceCount(), 2);
}

}  // namespace
}  // namespace lumbra
