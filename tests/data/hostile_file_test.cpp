// Damaged and hostile files: geometry that overflows, records that cannot be held, files that
// are cut short. None may crash or allocate beyond what the file can fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

class HostileFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(HostileFileTest, ExtendedSampleCountsThatCannotBeHeld) {
  struct Case {
    const char* name;
    double ns;
    int format;
    int result;
  } cases[] = {
      // records or cache slots beyond the int range: recovery
      {"2^31-1 samples of 4 bytes", 2147483647.0, 1, kOpenRecovery},
      {"2^31-1 samples of 1 byte", 2147483647.0, 8, kOpenRecovery},
      {"2^29 samples of 1 byte (2 GiB slots)", 536870912.0, 8, kOpenRecovery},
      {"2^30 samples of 2 bytes", 1073741824.0, 3, kOpenRecovery},
      // a negative count gives a record not above the header
      {"negative count", -5.0, 1, kOpenRecovery},
      {"most negative count", -2147483648.0, 1, kOpenRecovery},
      // counts the small file cannot hold: recovery, and nothing is allocated for one trace
      {"2^26 samples of 1 byte", 67108864.0, 8, kOpenRecovery},
      {"2^27 samples of 4 bytes", 134217728.0, 5, kOpenRecovery},
  };
  for (const auto& c : cases) {
    SeismicFixture f;
    f.format = c.format;
    f.samples = 10;
    f.traces = 2;
    f.binaryFields = {{21, 12, 0}, {63, 4, c.ns}};
    const std::string path = dir.file("h.sgy");
    f.write(path);
    SegyFile file;
    ASSERT_EQ(file.open(path), c.result) << c.name;
    EXPECT_EQ(file.traceCount(), 0) << c.name;
    EXPECT_EQ(file.traceSamples(0), nullptr) << c.name;
    EXPECT_EQ(file.traceHeader(0), nullptr) << c.name;
    EXPECT_EQ(file.cache().slotCount(), 0) << c.name;
    // The first trace's header stays readable for repair, whatever the geometry.
    uint8_t header[240];
    ASSERT_TRUE(file.readTraceHeader(0, header)) << c.name;
    EXPECT_EQ(0, std::memcmp(header, f.traceHeader(0).data(), 240)) << c.name;
    EXPECT_FALSE(file.readTraceHeader(-1, header)) << c.name;
    file.setHeaderDelay(0, 1000);
    EXPECT_EQ(file.traceSamples(-1), nullptr) << c.name;
  }
}

TEST_F(HostileFileTest, CacheOfLargeTracesIsLimitedInMemory) {
  // 700 traces of 200000 one-byte samples: slots of 800240 bytes, at most 670 of them in 512 MiB.
  SeismicFixture f;
  f.format = 8;
  f.samples = 200000;
  f.extendedCount = true;
  f.traces = 700;
  const std::string path = dir.file("big.sgy");
  {
    auto bytes = f.leadBytes();
    const auto first = f.traceBytes(0);
    bytes.insert(bytes.end(), first.begin(), first.end());
    test::writeFileBytes(path, bytes);
  }
  std::filesystem::resize_file(path, f.fileSize());
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  EXPECT_EQ(file.traceCount(), 700);
  EXPECT_EQ(file.cache().slotSize(), 240 + 4 * 200000);
  EXPECT_EQ(file.cache().slotCount(), (int64_t{512} << 20) / (240 + 4 * 200000));
  const float* s = file.traceSamples(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[199999], static_cast<float>(f.stored(0, 199999)));
  ASSERT_NE(file.traceSamples(699), nullptr);
  EXPECT_EQ(file.traceSamples(699)[5], 0.0f);
}

TEST_F(HostileFileTest, GarbageBinaryHeadersNeverCrash) {
  // Every plausible-looking and implausible value of the geometry fields, in both byte orders.
  const double values[] = {0, 1, -1, 255, 32767, -32768, 65535, 2147483647.0, -2147483648.0};
  int opened = 0;
  for (const bool big : {true, false}) {
    for (const double interval : {0.0, 1.0, 65535.0}) {
      for (const double ns : values) {
        for (const double format : {0.0, 1.0, 3.0, 8.0, 9.0, -1.0, 32767.0}) {
          SeismicFixture f;
          f.bigEndian = big;
          f.traces = 3;
          f.samples = 8;
          f.binaryFields = {{17, 12, interval}, {21, 12, ns}, {63, 4, ns}, {25, 2, format}};
          const std::string path = dir.file("g.sgy");
          f.write(path);
          SegyFile file;
          const int r = file.open(path);
          ASSERT_GE(r, kOpenRecovery);
          ASSERT_TRUE(file.isOpen());
          if (r >= 0) ++opened;
          for (int64_t k = -1; k < std::min<int64_t>(file.traceCount(), 4); ++k) {
            const float* s = file.traceSamples(k);
            if (file.traceCount() > 0) {
              ASSERT_NE(s, nullptr);
            }
          }
          std::vector<uint8_t> record(std::max(file.recordSize(), 240));
          file.readTrace(0, record.data());
          for (int i = 0; i < std::min(file.sampleCount(false), 16); ++i) file.decodeSample(i, record.data());
        }
      }
    }
  }
  EXPECT_GT(opened, 0);
}

TEST_F(HostileFileTest, FramedFileWithBrokenTrailingWords) {
  SeismicFixture f;
  f.layout = FixtureLayout::CggStage;
  f.traces = 3;
  f.cggEndWord = 5;  // positive: not the end marker
  SegyFile file;
  f.write(dir.file("a.sgy"));
  EXPECT_EQ(file.open(dir.file("a.sgy")), kOpenRecovery);
  // Cut in the middle of the last trace: the count steps back to the last whole trace, but the
  // word after it is a leading length word, not the end marker.
  SeismicFixture g = f;
  g.cggEndWord = -1;
  auto bytes = g.bytes();
  bytes.erase(bytes.end() - 100, bytes.end());
  test::writeFileBytes(dir.file("b.sgy"), bytes);
  EXPECT_EQ(file.open(dir.file("b.sgy")), kOpenRecovery);
  EXPECT_EQ(file.traceCount(), 0);
}

TEST_F(HostileFileTest, FileShrinkingWhileOpen) {
  SeismicFixture f;
  f.traces = 20;
  f.format = 5;
  const std::string path = dir.file("s.sgy");
  f.write(path);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  std::filesystem::resize_file(path, 100);
  file.resetCache();
  for (int64_t k = 0; k < 20; ++k) {
    const float* s = file.traceSamples(k);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 50; ++i) ASSERT_EQ(s[i], 0.0f);
  }
  uint8_t header[240];
  EXPECT_FALSE(file.readTraceHeader(3, header));
  EXPECT_FALSE(file.readBinaryHeader(0));
  EXPECT_EQ(file.traceCount(), 0);
  EXPECT_EQ(file.traceSamples(0), nullptr);
}

}  // namespace
}  // namespace lumbra
