// Opening SEG-Y and SU files: detection, open results, geometry, headers and decoded samples,
// checked against files written by the test fixture writer.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

class SegyOpenTest : public ::testing::Test {
 protected:
  std::string write(const SeismicFixture& f, const std::string& name = "f.sgy") {
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }

  test::TempDir dir;
};

// Every sample of every trace as the fixture wrote it, and every header byte.
void expectTraces(SeisFile& file, const SeismicFixture& f) {
  ASSERT_EQ(file.traceCount(), f.traces);
  for (int64_t k = 0; k < f.traces; ++k) {
    const float* s = file.traceSamples(k);
    ASSERT_NE(s, nullptr) << "trace " << k;
    for (int i = 0; i < f.samples; ++i)
      ASSERT_EQ(s[i], static_cast<float>(f.stored(k, i))) << "trace " << k << " sample " << i;
    const uint8_t* h = file.traceHeader(k);
    ASSERT_NE(h, nullptr);
    const auto expected = f.traceHeader(k);
    ASSERT_EQ(0, std::memcmp(h, expected.data(), expected.size())) << "header of trace " << k;
  }
}

struct LayoutCase {
  const char* name;
  FixtureLayout layout;
  bool bigEndian;
  int format;
  int result;  // the open result
};

class SegyLayoutTest : public SegyOpenTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(SegyLayoutTest, OpensWithGeometryHeadersAndSamples) {
  const LayoutCase c = GetParam();
  SeismicFixture f;
  f.layout = c.layout;
  f.bigEndian = c.bigEndian;
  f.format = c.format;
  f.traces = 7;
  f.samples = 33;  // odd, so whole-array decoders meet an incomplete block
  f.intervalUs = 2000;
  f.text = "C 1 CLIENT LUMBRA   AREA NORTH SEA 1987";
  f.value = [](int64_t k, int i) { return (i % 2 ? -1.0 : 1.0) * (k * 13 + i) + (i % 4) * 0.25; };
  if (c.format == 8 || c.format == 16)
    f.value = [](int64_t k, int i) { return static_cast<double>((k * 13 + i) % 250 - 125); };
  const std::string path = write(f);

  SegyFile file;
  ASSERT_EQ(file.open(path), c.result);
  EXPECT_EQ(file.typeName(), "SEG-Y");
  EXPECT_EQ(file.formatCode(), c.layout == FixtureLayout::Su ? 5 : c.format);
  EXPECT_EQ(file.sampleCount(), 33);
  EXPECT_EQ(file.sampleCount(false), 33);
  EXPECT_DOUBLE_EQ(file.sampleInterval(), 0.002);
  EXPECT_DOUBLE_EQ(file.traceDuration(), 33 * 0.002);
  EXPECT_EQ(file.recordSize(), f.recordSize());
  EXPECT_EQ(file.displayCount(), 7);
  EXPECT_EQ(file.isSu(), c.layout == FixtureLayout::Su);
  EXPECT_EQ(file.isCggStage(), c.layout == FixtureLayout::CggStage);
  EXPECT_EQ(file.isBigEndian(), c.bigEndian);
  EXPECT_EQ(file.junkBytes(), 0);
  EXPECT_FALSE(file.isReadOnly());
  EXPECT_EQ(file.fullPath(), path);
  expectTraces(file, f);

  if (c.layout != FixtureLayout::Su) {
    EXPECT_TRUE(file.isEbcdic());
    EXPECT_EQ(0, std::memcmp(file.textHeader(), f.text.data(), f.text.size()));
    EXPECT_EQ(file.textHeader()[3199], ' ');
    EXPECT_EQ(0,
              std::memcmp(file.binaryHeader(),
                          f.leadBytes().data() + (c.layout == FixtureLayout::CggStage ? 3212 : 3200), 400));
  } else {
    // The synthesised binary header: interval, samples and format 5 in the file's byte order.
    EXPECT_EQ(readUInt16At(file.binaryHeader(), 17, file.isBigEndian()), 2000);
    EXPECT_EQ(readUInt16At(file.binaryHeader(), 21, file.isBigEndian()), 33);
    EXPECT_EQ(readInt16At(file.binaryHeader(), 25, file.isBigEndian()), 5);
    EXPECT_FALSE(file.isEbcdic());
    EXPECT_EQ(file.textHeader()[0], ' ');
  }
  const auto first = f.traceHeader(0), last = f.traceHeader(6);
  EXPECT_EQ(0, std::memcmp(file.firstTraceHeader(), first.data(), 240));
  EXPECT_EQ(0, std::memcmp(file.lastTraceHeader(), last.data(), 240));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SegyLayoutTest,
    ::testing::Values(LayoutCase{"big_ibm", FixtureLayout::Segy, true, 1, 1},
                      LayoutCase{"big_int32", FixtureLayout::Segy, true, 2, 1},
                      LayoutCase{"big_int16", FixtureLayout::Segy, true, 3, 1},
                      LayoutCase{"big_fixed_with_gain", FixtureLayout::Segy, true, 4, 1},
                      LayoutCase{"big_ieee", FixtureLayout::Segy, true, 5, 1},
                      LayoutCase{"big_ieee_double", FixtureLayout::Segy, true, 6, 1},
                      LayoutCase{"big_int24", FixtureLayout::Segy, true, 7, 1},
                      LayoutCase{"big_int8", FixtureLayout::Segy, true, 8, 1},
                      LayoutCase{"big_int64", FixtureLayout::Segy, true, 9, 1},
                      LayoutCase{"big_uint32", FixtureLayout::Segy, true, 10, 1},
                      LayoutCase{"big_uint16", FixtureLayout::Segy, true, 11, 1},
                      LayoutCase{"big_uint64", FixtureLayout::Segy, true, 12, 1},
                      LayoutCase{"big_uint24", FixtureLayout::Segy, true, 15, 1},
                      LayoutCase{"big_uint8", FixtureLayout::Segy, true, 16, 1},
                      LayoutCase{"little_ibm", FixtureLayout::Segy, false, 1, 1 + 4},
                      LayoutCase{"little_int32", FixtureLayout::Segy, false, 2, 1 + 4},
                      LayoutCase{"little_int16", FixtureLayout::Segy, false, 3, 1 + 4},
                      LayoutCase{"little_ieee", FixtureLayout::Segy, false, 5, 1 + 4},
                      LayoutCase{"little_int8", FixtureLayout::Segy, false, 8, 1 + 4},
                      LayoutCase{"little_fixed_with_gain", FixtureLayout::Segy, false, 4, 1 + 4},
                      LayoutCase{"little_ieee_double", FixtureLayout::Segy, false, 6, 1 + 4},
                      LayoutCase{"little_int24", FixtureLayout::Segy, false, 7, 1 + 4},
                      LayoutCase{"little_int64", FixtureLayout::Segy, false, 9, 1 + 4},
                      LayoutCase{"little_uint32", FixtureLayout::Segy, false, 10, 1 + 4},
                      LayoutCase{"little_uint16", FixtureLayout::Segy, false, 11, 1 + 4},
                      LayoutCase{"little_uint64", FixtureLayout::Segy, false, 12, 1 + 4},
                      LayoutCase{"little_uint24", FixtureLayout::Segy, false, 15, 1 + 4},
                      LayoutCase{"little_uint8", FixtureLayout::Segy, false, 16, 1 + 4},
                      LayoutCase{"framed_big_ibm", FixtureLayout::CggStage, true, 1, 1 + 2},
                      LayoutCase{"framed_big_int16", FixtureLayout::CggStage, true, 3, 1 + 2},
                      LayoutCase{"framed_little_ieee", FixtureLayout::CggStage, false, 5, 1 + 2 + 4},
                      LayoutCase{"su_little", FixtureLayout::Su, false, 5, 1 + 4 + 8},
                      LayoutCase{"su_big", FixtureLayout::Su, true, 5, 1 + 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SegyOpenTest, MissingFileCannotBeOpened) {
  SegyFile file;
  EXPECT_EQ(file.open(dir.file("nothing.sgy")), kOpenCannotOpen);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.displayCount(), 0);
  EXPECT_EQ(file.sampleCount(), 0);
  EXPECT_EQ(file.open(dir.path().string()), kOpenCannotOpen);  // a folder is no file
}

TEST_F(SegyOpenTest, FilesShorterThanTheHeadersAreTooShort) {
  SeismicFixture f;
  f.traces = 0;
  auto bytes = f.bytes();
  ASSERT_EQ(bytes.size(), 3600u);

  // 3600 bytes with a valid binary header: open, no traces.
  test::writeFileBytes(dir.file("a.sgy"), bytes);
  SegyFile file;
  EXPECT_EQ(file.open(dir.file("a.sgy")), kOpenWritable);
  EXPECT_EQ(file.traceCount(), 0);
  EXPECT_EQ(file.displayCount(), 0);
  EXPECT_EQ(file.traceSamples(0), nullptr);
  EXPECT_EQ(file.traceHeader(-1), nullptr);

  bytes.pop_back();
  test::writeFileBytes(dir.file("b.sgy"), bytes);
  EXPECT_EQ(file.open(dir.file("b.sgy")), kOpenTooShort);
  EXPECT_FALSE(file.isOpen());

  // A framed file needs its 16 framing bytes too.
  SeismicFixture g;
  g.layout = FixtureLayout::CggStage;
  g.traces = 0;
  g.cggEndWordPresent = false;
  auto framed = g.bytes();
  ASSERT_EQ(framed.size(), 3616u);
  framed.resize(3615);
  test::writeFileBytes(dir.file("c.sgy"), framed);
  EXPECT_NE(file.open(dir.file("c.sgy")), kOpenTooShort);  // no longer framed: plain rules apply
  EXPECT_FALSE(file.isCggStage());
}

TEST_F(SegyOpenTest, JunkAfterTheLastTraceIsCountedAndIgnored) {
  SeismicFixture f;
  f.traces = 5;
  f.tail.assign(100, 0xAB);
  const std::string path = write(f);
  EXPECT_FALSE(isSegyCandidate(path));  // the size does not fit whole traces

  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  EXPECT_EQ(file.junkBytes(), 100);
  EXPECT_EQ(file.traceCount(), 5);
  f.tail.clear();
  expectTraces(file, f);
}

TEST_F(SegyOpenTest, ExtendedSampleCountComesFromBytes63To66) {
  SeismicFixture f;
  f.extendedCount = true;
  f.samples = 3000;
  f.traces = 3;
  f.format = 5;
  const std::string path = write(f);
  EXPECT_TRUE(isSegyCandidate(path));
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  EXPECT_TRUE(file.hasExtendedCount());
  EXPECT_EQ(file.sampleCount(), 3000);
  expectTraces(file, f);

  SeismicFixture g;  // a count in 21-22 leaves the flag clear
  const std::string other = write(g, "g.sgy");
  ASSERT_EQ(file.open(other), kOpenWritable);
  EXPECT_FALSE(file.hasExtendedCount());
}

TEST_F(SegyOpenTest, RecordSizeFollowsTheFormat) {
  struct Case {
    int format, record;
  } cases[] = {{1, 240 + 4 * 50},  {2, 240 + 4 * 50},  {3, 240 + 2 * 50},  {4, 240 + 4 * 50},
               {5, 240 + 4 * 50},  {6, 240 + 8 * 50},  {7, 240 + 3 * 50},  {8, 240 + 50},
               {9, 240 + 8 * 50},  {10, 240 + 4 * 50}, {11, 240 + 2 * 50}, {12, 240 + 8 * 50},
               {15, 240 + 3 * 50}, {16, 240 + 50}};
  for (const auto& c : cases) {
    SeismicFixture f;
    f.format = c.format;
    f.traces = 4;
    const std::string path = write(f, "r" + std::to_string(c.format) + ".sgy");
    SegyFile file;
    ASSERT_GE(file.open(path), 0) << c.format;
    EXPECT_EQ(file.recordSize(), c.record) << c.format;
    EXPECT_EQ(file.bytesPerSample(), (c.record - 240) / 50) << c.format;
    EXPECT_EQ(file.traceCount(), 4) << c.format;
  }
}

TEST_F(SegyOpenTest, ImplausibleBinaryHeaderIsReadBigEndianAsItStands) {
  // Format 13 is known in neither byte order: the values are taken big-endian as they are, and
  // the file opens in recovery mode naming the code.
  SeismicFixture f;
  f.format = 13;
  f.traces = 3;
  const std::string path = write(f);
  EXPECT_FALSE(isSegyCandidate(path));
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenRecovery);
  EXPECT_TRUE(file.isBigEndian());
  EXPECT_EQ(file.formatCode(), 13);
  ASSERT_FALSE(file.openWarnings().empty());
  EXPECT_EQ(file.openWarnings()[0], "Unknown sample format code 13 (bytes 3225-3226)");

  // Little-endian with format 13: big-endian values give format 3328.
  SeismicFixture g = f;
  g.bigEndian = false;
  const std::string little = write(g, "g.sgy");
  EXPECT_EQ(file.open(little), kOpenRecovery);
  EXPECT_EQ(file.formatCode(), 13 << 8);
  EXPECT_TRUE(file.isOpen());
  EXPECT_EQ(file.traceCount(), 0);
  EXPECT_EQ(file.displayCount(), 0);
  EXPECT_EQ(file.traceSamples(0), nullptr);

  // A zero sample count is unusable too; the text header is still read for repair.
  SeismicFixture h;
  h.binaryFields = {{21, 12, 0}, {17, 12, 0}};
  h.text = "C 1 REPAIR ME";
  const std::string zero = write(h, "h.sgy");
  EXPECT_EQ(file.open(zero), kOpenRecovery);
  EXPECT_EQ(0, std::memcmp(file.textHeader(), "C 1 REPAIR ME", 13));
  EXPECT_TRUE(file.isEbcdic());
}

TEST_F(SegyOpenTest, ByteOrderModesOfTheBinaryHeader) {
  SeismicFixture f;
  f.bigEndian = false;
  f.traces = 4;
  const std::string path = write(f);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenLittleEndian);
  // Big-endian only: the values are taken as they read big-endian: format 256, no known code.
  EXPECT_FALSE(file.readBinaryHeader(1));
  EXPECT_TRUE(file.isBigEndian());
  EXPECT_EQ(file.formatCode(), 256);
  EXPECT_EQ(file.traceCount(), 0);
  EXPECT_EQ(file.traceSamples(0), nullptr);
  ASSERT_FALSE(file.openWarnings().empty());
  EXPECT_EQ(file.openWarnings()[0], "Unknown sample format code 256 (bytes 3225-3226)");
  ASSERT_TRUE(file.readBinaryHeader(2));
  EXPECT_FALSE(file.isBigEndian());
  expectTraces(file, f);
}

TEST_F(SegyOpenTest, SuFiles) {
  // Ten traces of 500 samples without text or binary header.
  SeismicFixture f;
  f.layout = FixtureLayout::Su;
  f.bigEndian = false;
  f.format = 5;
  f.traces = 10;
  f.samples = 500;
  f.intervalUs = 4000;
  const std::string path = write(f, "a.su");
  EXPECT_TRUE(isSuCandidate(path));
  EXPECT_FALSE(isSegyCandidate(path));
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenLittleEndian + kOpenSu);
  EXPECT_EQ(file.formatCode(), 5);
  EXPECT_EQ(file.traceCount(), 10);
  EXPECT_EQ(file.recordSize(), 240 + 4 * 500);
  EXPECT_DOUBLE_EQ(file.sampleInterval(), 0.004);
  expectTraces(file, f);

  // A zero interval is an SU file still (the interval comes from the options); a size that does
  // not fit the records, or a trace whose sample count differs from the first one's, is none.
  SeismicFixture g = f;
  g.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({117, 12, 0}); };
  EXPECT_TRUE(isSuCandidate(write(g, "b.su")));
  SeismicFixture differs = f;
  differs.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    if (k == 9) h.push_back({115, 12, 499});
  };
  EXPECT_FALSE(isSuCandidate(write(differs, "d.su")));
  SeismicFixture j = f;
  j.tail = {1, 2, 3};
  EXPECT_FALSE(isSuCandidate(write(j, "c.su")));
}

// Files of both byte orders open at once, read in turn: each keeps the order it was opened with.
TEST_F(SegyOpenTest, EachOpenFileKeepsItsOwnByteOrder) {
  SeismicFixture big;
  SeismicFixture little;
  little.bigEndian = false;
  SeismicFixture su;
  su.layout = FixtureLayout::Su;
  su.format = 5;
  SeismicFixture suLittle = su;
  suLittle.bigEndian = false;
  const std::string paths[] = {write(big, "a"), write(little, "b"), write(su, "c"), write(suLittle, "d")};
  const SeismicFixture* fixtures[] = {&big, &little, &su, &suLittle};
  SegyFile files[4];
  for (int i = 0; i < 4; ++i) ASSERT_GE(files[i].open(paths[i]), 0) << paths[i];
  for (int i = 3; i >= 0; --i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(files[i].isBigEndian(), fixtures[i]->bigEndian);
    expectTraces(files[i], *fixtures[i]);
  }
  // Opening again, and re-reading one file's binary header in the other order, change nothing for
  // the others.
  ASSERT_GE(files[0].open(paths[1]), 0);
  EXPECT_FALSE(files[0].isBigEndian());
  EXPECT_FALSE(files[1].readBinaryHeader(1));  // read big-endian, its format code is no known one
  EXPECT_TRUE(files[1].isBigEndian());
  expectTraces(files[0], little);
  expectTraces(files[3], suLittle);
  EXPECT_FALSE(files[3].isBigEndian());
  EXPECT_TRUE(files[2].isBigEndian());
  EXPECT_TRUE(isSegyCandidate(paths[0]));
  EXPECT_TRUE(isSegyCandidate(paths[1]));
  EXPECT_TRUE(isSuCandidate(paths[2]));
  EXPECT_TRUE(isSuCandidate(paths[3]));
}

TEST_F(SegyOpenTest, CandidatesMustBeLargeReadableRegularFiles) {
  SeismicFixture f;
  f.format = 8;
  f.samples = 1;
  f.traces = 1;  // 3600 + 241 bytes: just above the limit
  const std::string path = write(f);
  EXPECT_TRUE(isSegyCandidate(path));
  f.traces = 0;
  f.tail.assign(240, 0);  // 3840 bytes: not above the limit
  EXPECT_FALSE(isSegyCandidate(write(f, "small.sgy")));
  EXPECT_FALSE(isSegyCandidate(dir.path().string()));
  EXPECT_FALSE(isSuCandidate(dir.path().string()));
  EXPECT_FALSE(isSegyCandidate(dir.file("missing")));
  ::chmod(path.c_str(), 0044);  // readable by others only
  EXPECT_FALSE(isSegyCandidate(path));
}

TEST_F(SegyOpenTest, FramedFileNeedsTheNegativeWordAfterTheLastTrace) {
  SeismicFixture f;
  f.layout = FixtureLayout::CggStage;
  f.traces = 6;
  EXPECT_TRUE(isSegyCandidate(write(f)));

  SeismicFixture g = f;
  g.cggEndWordPresent = false;
  SegyFile file;
  EXPECT_EQ(file.open(write(g, "g.sgy")), kOpenRecovery);
  EXPECT_TRUE(file.isCggStage());
  EXPECT_EQ(file.traceCount(), 0);

  // Trailing bytes are searched back over, one record at a time, up to seven tries.
  SeismicFixture h = f;
  h.tail.assign(3 * (h.recordSize() + 8) + 17, 0x01);
  ASSERT_EQ(file.open(write(h, "h.sgy")), kOpenWritable + kOpenCggStage);
  EXPECT_EQ(file.traceCount(), 6);
  h.tail.clear();
  expectTraces(file, h);

  // Without any trace the check looks right behind the binary header.
  SeismicFixture e = f;
  e.traces = 0;
  ASSERT_EQ(file.open(write(e, "e.sgy")), kOpenWritable + kOpenCggStage);
  EXPECT_EQ(file.traceCount(), 0);
}

TEST_F(SegyOpenTest, ReadOnlyFileOpensWithoutTheWritableBit) {
  SeismicFixture f;
  const std::string path = write(f);
  ::chmod(path.c_str(), 0444);
  const int probe = ::open(path.c_str(), O_RDWR);
  if (probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "running with privileges that ignore file modes";
  }
  SegyFile file;
  EXPECT_EQ(file.open(path), 0);
  EXPECT_TRUE(file.isReadOnly());
  expectTraces(file, f);
}

TEST_F(SegyOpenTest, ReopeningResetsTheState) {
  SeismicFixture f;
  f.traces = 9;
  SegyFile file;
  ASSERT_EQ(file.open(write(f, "a")), kOpenWritable);
  intArray sel;
  sel.Add(3);
  file.setSelection(sel);
  file.setHeaderDelay(0, 40);
  ASSERT_TRUE(file.headerDelayOn());

  SeismicFixture g;
  g.layout = FixtureLayout::Su;
  g.format = 5;
  g.traces = 4;
  g.samples = 20;
  ASSERT_EQ(file.open(write(g, "b")), kOpenWritable + kOpenSu);
  EXPECT_EQ(file.selectionCount(), 0);
  EXPECT_FALSE(file.headerDelayOn());
  EXPECT_EQ(file.sampleCount(), 20);
  EXPECT_EQ(file.displayCount(), 4);
  expectTraces(file, g);

  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.traceCount(), 0);
  EXPECT_EQ(file.displayCount(), 0);
  EXPECT_EQ(file.traceSamples(0), nullptr);
}

TEST_F(SegyOpenTest, PathsAreNotLimitedInLength) {
  std::filesystem::path deep = dir.path();
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::string path = (deep / "long-name.sgy").string();
  ASSERT_GT(path.size(), 360u);
  SeismicFixture f;
  f.write(path);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  EXPECT_EQ(file.fullPath(), path);
  expectTraces(file, f);
}

TEST_F(SegyOpenTest, RelativePathIsStoredAbsolute) {
  SeismicFixture f;
  write(f, "rel.sgy");
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  SegyFile file;
  const int result = file.open("rel.sgy");
  std::filesystem::current_path(cwd);
  ASSERT_EQ(result, kOpenWritable);
  EXPECT_EQ(file.fullPath(), dir.file("rel.sgy"));
}

}  // namespace
}  // namespace lumbra
