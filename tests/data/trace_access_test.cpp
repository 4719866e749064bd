// Trace access of an open file: display mapping, the trace cache, the header delay, the
// processing switches and the reading of records in any order.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/error.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// Overwrites bytes of a file behind the file object's back.
void patchFile(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

class TraceAccessTest : public ::testing::Test {
 protected:
  // A file whose trace k holds the value 1000 k + i at sample i.
  std::string writeNumbered(SeismicFixture& f, const std::string& name = "f.sgy") {
    f.format = 5;
    f.value = [](int64_t k, int i) { return 1000.0 * k + i; };
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }

  test::TempDir dir;
};

TEST_F(TraceAccessTest, SelectionAndReverseOrderMapDisplayToFile) {
  SeismicFixture f;
  f.traces = 12;
  SegyFile file;
  ASSERT_EQ(file.open(writeNumbered(f)), kOpenWritable);

  // Without a selection the mapping is the identity; a negative index is the last trace.
  EXPECT_EQ(file.fileTraceIndex(4), 4);
  EXPECT_EQ(file.fileTraceIndex(-1), 11);
  file.setReverseOrder(true);
  EXPECT_EQ(file.fileTraceIndex(0), 11);
  EXPECT_EQ(file.fileTraceIndex(11), 0);
  EXPECT_EQ(file.traceSamples(0)[0], 11000.0f);
  EXPECT_EQ(file.traceSamples(0, true)[0], 0.0f);  // reversal of the reversal
  EXPECT_EQ(file.traceSamples(-1)[0], 0.0f);       // last of the file, then reversed
  file.setReverseOrder(false);

  const int list[] = {5, 2, 9};
  file.setSelection(intArray(list, 3));
  EXPECT_EQ(file.selectionCount(), 3);
  EXPECT_EQ(file.displayCount(), 3);
  EXPECT_EQ(file.fileTraceIndex(1), 2);
  EXPECT_EQ(file.fileTraceIndex(7), 9);  // limited to the last selected trace
  EXPECT_EQ(file.traceHeader(3), nullptr);
  EXPECT_EQ(file.traceSamples(3), nullptr);
  EXPECT_EQ(readInt32At(file.traceHeader(1), 1, file.isBigEndian()), 3);    // trace number of file index 2
  EXPECT_EQ(readInt32At(file.traceHeader(-1), 1, file.isBigEndian()), 10);  // last displayed: file index 9
  EXPECT_EQ(file.traceSamples(0)[7], 5007.0f);
  EXPECT_EQ(file.traceSamples(2, true)[7], 5007.0f);
  EXPECT_EQ(readInt32At(file.traceHeaderDir(0, true), 1, file.isBigEndian()), 10);

  file.setReverseOrder(true);
  EXPECT_EQ(file.fileTraceIndex(0), 9);
  EXPECT_EQ(file.fileTraceIndex(2), 5);
  EXPECT_EQ(file.traceSamples(0)[1], 9001.0f);
  EXPECT_EQ(readInt32At(file.traceHeader(-1), 1, file.isBigEndian()), 6);  // last displayed is file index 5

  // The selection is copied.
  intArray other(list, 3);
  file.setSelection(other);
  other[0] = 0;
  EXPECT_EQ(file.fileTraceIndex(2), 5);

  // A display position beyond the selection that reversal turns negative reaches the
  // selection's own index check.
  EXPECT_THROW(file.traceHeader(5), Error);
  EXPECT_THROW(file.fileTraceIndex(5), Error);
  EXPECT_THROW(file.fileTraceIndex((int64_t{1} << 32) + 10), Error);
  file.setReverseOrder(false);

  // Selected file indexes outside the file give no trace.
  const int outside[] = {1, 40};
  file.setSelection(intArray(outside, 2));
  EXPECT_NE(file.traceSamples(0), nullptr);
  EXPECT_EQ(file.traceSamples(1), nullptr);
  EXPECT_EQ(file.traceHeader(1), nullptr);
}

TEST_F(TraceAccessTest, SelectionAndOrderDoNotClearTheCache) {
  SeismicFixture f;
  f.traces = 6;
  const std::string path = writeNumbered(f);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  ASSERT_EQ(file.traceSamples(2)[0], 2000.0f);
  // Change the file behind the object: a cached trace keeps what was decoded.
  SeismicFixture changed = f;
  changed.value = [](int64_t, int) { return -1.0; };
  changed.write(path);
  const int list[] = {2};
  file.setSelection(intArray(list, 1));
  file.setReverseOrder(true);
  EXPECT_EQ(file.traceSamples(0)[0], 2000.0f);
  file.resetCache();
  EXPECT_EQ(file.traceSamples(0)[0], -1.0f);
}

// Counts the traces decoded into the cache.
class CountingSegyFile : public SegyFile {
 public:
  void loadTrace(int64_t k) override {
    ++loads[k];
    SegyFile::loadTrace(k);
  }
  std::map<int64_t, int> loads;
};

TEST_F(TraceAccessTest, CacheReplacesTheOldestTraceFirst) {
  SeismicFixture f;
  f.traces = 2100;
  f.samples = 4;
  CountingSegyFile file;
  ASSERT_EQ(file.open(writeNumbered(f)), kOpenWritable);
  EXPECT_EQ(file.cache().slotCount(), 2048);
  EXPECT_EQ(file.cache().indexCount(), 2100);
  EXPECT_EQ(file.cache().slotSize(), 240 + 4 * 4);

  for (int64_t k = 0; k < 2048; ++k) ASSERT_EQ(file.traceSamples(k)[2], 1000.0f * k + 2);
  for (int64_t k = 0; k < 2048; ++k) ASSERT_EQ(file.traceSamples(k)[1], 1000.0f * k + 1);
  EXPECT_EQ(file.loads[0], 1);
  EXPECT_EQ(file.loads[2047], 1);
  // The 2049th distinct trace takes the slot of the first one read.
  EXPECT_EQ(file.traceSamples(2048)[0], 2048000.0f);
  EXPECT_EQ(file.traceSamples(1)[3], 1003.0f);
  EXPECT_EQ(file.loads[1], 1);
  EXPECT_EQ(file.traceSamples(0)[3], 3.0f);
  EXPECT_EQ(file.loads[0], 2);  // decoded again
  // ... which in turn evicted trace 1, the next oldest.
  EXPECT_EQ(file.traceSamples(1)[3], 1003.0f);
  EXPECT_EQ(file.loads[1], 2);
  EXPECT_EQ(file.loads[2], 1);

  // resetCache and the processing switches make every trace decode again; selection does not.
  file.resetCache();
  file.traceSamples(5);
  EXPECT_EQ(file.loads[5], 2);
  const int list[] = {5};
  file.setSelection(intArray(list, 1));
  file.setReverseOrder(true);
  file.traceSamples(0);
  EXPECT_EQ(file.loads[5], 2);
  file.setAgcWindow(50);
  file.setBandPassCorners(1, 2, 3, 4);
  file.traceSamples(0);
  EXPECT_EQ(file.loads[5], 2);
  file.setNormOn(false);
  file.traceSamples(0);
  EXPECT_EQ(file.loads[5], 3);
}

TEST_F(TraceAccessTest, ProcessingSwitchesClearTheCacheAndCornersDoNot) {
  SeismicFixture f;
  f.traces = 3;
  f.samples = 400;
  f.intervalUs = 2000;
  f.format = 5;
  const std::string path = dir.file("p.sgy");
  f.value = [](int64_t k, int i) { return 10.0 * std::sin(i * 0.3) + (k + 1) * std::sin(i * 0.05); };
  f.write(path);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  const ProcessingParams defaults;
  EXPECT_EQ(file.processingParams().f4, defaults.f4);
  EXPECT_FALSE(file.processingParams().bandPassOn);
  EXPECT_DOUBLE_EQ(file.processingParams().agcWindowMs, 0.1);

  auto decoded = [&](int64_t k) {
    return std::vector<float>(file.traceSamples(k), file.traceSamples(k) + 400);
  };
  const auto plain = decoded(1);
  EXPECT_EQ(plain[10], static_cast<float>(f.stored(1, 10)));

  file.setInversionOn(true);
  auto inverted = decoded(1);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(inverted[i], -plain[i]);
  file.setInversionOn(false);
  EXPECT_EQ(decoded(1), plain);

  // Each processing result equals the chain run by hand over the decoded samples.
  auto byHand = [&](const ProcessingParams& p) {
    std::vector<float> x = plain;
    processSamples(x.data(), 400, p, file.sampleInterval(), 0.0);
    return x;
  };
  file.setBandPassCorners(5, 10, 40, 60);
  EXPECT_EQ(decoded(1), plain);  // corners alone keep the cache
  file.setBandPassOn(true);
  ProcessingParams p;
  p.f1 = 5, p.f2 = 10, p.f3 = 40, p.f4 = 60, p.bandPassOn = true;
  const auto filtered = decoded(1);
  EXPECT_EQ(filtered, byHand(p));
  EXPECT_NE(filtered, plain);
  file.setBandPassCorners(1, 2, 3, 4);
  EXPECT_EQ(decoded(1), filtered);  // still cached with the old corners
  file.setBandPassOn(false);
  EXPECT_EQ(decoded(1), plain);

  file.setAgcWindow(100);
  EXPECT_EQ(decoded(1), plain);
  file.setAgcOn(true);
  ProcessingParams agc;
  agc.agcWindowMs = 100, agc.agcOn = true;
  EXPECT_EQ(decoded(1), byHand(agc));
  file.setAgcOn(false);
  file.setNormOn(true);
  ProcessingParams norm;
  norm.agcWindowMs = 100, norm.normOn = true;
  EXPECT_EQ(decoded(1), byHand(norm));
  file.setNormOn(false);
  EXPECT_EQ(decoded(1), plain);
}

TEST_F(TraceAccessTest, WeightingUsesEachTracesOwnFactor) {
  SeismicFixture f;
  f.traces = 3;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({169, 2, k == 1 ? 3.0 : 0.0}); };
  SegyFile file;
  ASSERT_EQ(file.open(writeNumbered(f)), kOpenWritable);
  EXPECT_EQ(file.weightingExponent(file.traceHeader(1)), 3.0);
  file.setWeightingOn(true);
  EXPECT_EQ(file.traceSamples(1)[8], 1008.0f / 8);
  EXPECT_EQ(file.traceSamples(2)[8], 2008.0f);
  file.setWeightingOn(false);
  EXPECT_EQ(file.traceSamples(1)[8], 1008.0f);
}

TEST_F(TraceAccessTest, HeaderDelayShiftsEachTraceByItsDelay) {
  // Delays 0 .. 400 ms at 4 ms: 100 samples of room.
  SeismicFixture f;
  f.traces = 5;
  f.samples = 30;
  f.intervalUs = 4000;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    const double delays[] = {0, 200, 400, -40, 6};
    h.push_back({109, 2, delays[k]});
  };
  SegyFile file;
  ASSERT_EQ(file.open(writeNumbered(f)), kOpenWritable);
  ASSERT_EQ(file.traceSamples(1)[0], 1000.0f);  // cached before the delay is switched on

  file.setHeaderDelay(0, 400);
  EXPECT_TRUE(file.headerDelayOn());
  EXPECT_EQ(file.delayRoom(), 100);
  EXPECT_EQ(file.minimumDelay(), 0);
  EXPECT_EQ(file.sampleCount(), 130);
  EXPECT_EQ(file.sampleCount(false), 30);
  EXPECT_DOUBLE_EQ(file.traceDuration(), 130 * 0.004);
  EXPECT_EQ(file.cache().slotSize(), 240 + 4 * 130);

  struct Expect {
    int64_t trace;
    int shift;
  } cases[] = {{0, 0}, {1, 50}, {2, 100}, {3, 0}, {4, 2}};  // 6 ms is 1.5 samples: 2
  for (const auto& c : cases) {
    const float* s = file.traceSamples(c.trace);
    ASSERT_NE(s, nullptr);
    for (int j = 0; j < 130; ++j) {
      const int i = j - c.shift;
      const float expected = (i >= 0 && i < 30) ? 1000.0f * c.trace + i : 0.0f;
      ASSERT_EQ(s[j], expected) << "trace " << c.trace << " float " << j;
    }
  }

  // A smaller room caps the shift.
  file.setHeaderDelay(8, 100);
  EXPECT_EQ(file.delayRoom(), 25);
  EXPECT_EQ(file.minimumDelay(), 2);
  EXPECT_EQ(file.traceSamples(2)[25], 2000.0f);
  EXPECT_EQ(file.traceSamples(2)[24], 0.0f);

  file.clearHeaderDelay();
  EXPECT_FALSE(file.headerDelayOn());
  EXPECT_EQ(file.sampleCount(), 30);
  EXPECT_EQ(file.delayRoom(), 0);
  EXPECT_EQ(file.traceSamples(1)[0], 1000.0f);
  EXPECT_EQ(file.cache().slotSize(), 240 + 4 * 30);
}

TEST_F(TraceAccessTest, HeaderDelayKeepsTheExtendedSampleCount) {
  SeismicFixture f;
  f.extendedCount = true;
  f.traces = 2;
  f.samples = 70000;
  f.intervalUs = 1000;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({109, 2, 10.0 * k}); };
  SegyFile file;
  ASSERT_EQ(file.open(writeNumbered(f)), kOpenWritable);
  file.setHeaderDelay(0, 10);
  EXPECT_EQ(file.sampleCount(), 70010);
  EXPECT_EQ(file.sampleCount(false), 70000);
  EXPECT_EQ(file.traceSamples(1)[10], 1000.0f);
  EXPECT_EQ(file.traceSamples(1)[70009], 1000.0f + 69999);
  file.clearHeaderDelay();
  EXPECT_EQ(file.sampleCount(), 70000);
}

TEST_F(TraceAccessTest, ImpossibleDelayRoomsAreRefused) {
  SeismicFixture f;
  f.traces = 2;
  SegyFile file;
  ASSERT_EQ(file.open(writeNumbered(f)), kOpenWritable);
  file.setHeaderDelay(0, -400);  // negative delays give no room
  EXPECT_TRUE(file.headerDelayOn());
  EXPECT_EQ(file.delayRoom(), 0);
  EXPECT_EQ(file.traceSamples(1)[3], 1003.0f);
  file.clearHeaderDelay();
  file.setHeaderDelay(0, 1e12);  // more samples than a trace slot can hold: nothing changes
  EXPECT_FALSE(file.headerDelayOn());
  EXPECT_EQ(file.sampleCount(), 50);
  EXPECT_EQ(file.traceSamples(1)[3], 1003.0f);
}

TEST_F(TraceAccessTest, RecordsReadInAnyOrderMatchTheFile) {
  SeismicFixture f;
  f.traces = 3000;  // about 1.3 MB of records with 100 samples
  f.samples = 100;
  f.layout = FixtureLayout::CggStage;
  const std::string path = writeNumbered(f);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenCggStage);
  ASSERT_EQ(file.traceCount(), 3000);

  std::vector<int64_t> order(3000);
  for (int64_t k = 0; k < 3000; ++k) order[k] = k;
  std::vector<std::vector<int64_t>> orders = {order, order};
  std::reverse(orders[1].begin(), orders[1].end());
  orders.push_back(order);
  std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
  std::vector<int64_t> strided;
  for (int64_t k = 0; k < 3000; k += 97) strided.push_back(k);
  for (int64_t k = 2999; k >= 0; k -= 89) strided.push_back(k);
  orders.push_back(strided);

  std::vector<uint8_t> record(file.recordSize());
  for (const auto& o : orders) {
    for (const int64_t k : o) {
      ASSERT_TRUE(file.readTrace(k, record.data()));
      const auto expected = f.traceBytes(k);
      ASSERT_EQ(0, std::memcmp(record.data(), expected.data(), record.size())) << "trace " << k;
      uint8_t header[240];
      ASSERT_TRUE(file.readTraceHeader(k, header));
      ASSERT_EQ(0, std::memcmp(header, expected.data(), 240));
    }
  }
  // Through the cache, in reverse display order.
  file.setReverseOrder(true);
  for (int64_t d = 0; d < 3000; ++d) ASSERT_EQ(file.traceSamples(d)[99], 1000.0f * (2999 - d) + 99);

  // readTrace and readTraceHeader: negative is the last trace, reverse counts from the end.
  ASSERT_TRUE(file.readTrace(-1, record.data()));
  EXPECT_EQ(readInt32At(record.data(), 1, file.isBigEndian()), 3000);
  ASSERT_TRUE(file.readTrace(0, record.data(), true));
  EXPECT_EQ(readInt32At(record.data(), 1, file.isBigEndian()), 3000);
  ASSERT_TRUE(file.readTraceHeader(2, record.data(), true));
  EXPECT_EQ(readInt32At(record.data(), 1, file.isBigEndian()), 2998);
  EXPECT_FALSE(file.readTrace(3000, record.data()));
  EXPECT_FALSE(file.readTraceHeader(int64_t{1} << 62, record.data()));
}

TEST_F(TraceAccessTest, TracePositionsOfEachLayout) {
  struct Case {
    FixtureLayout layout;
    int64_t first, stride;
  } cases[] = {
      {FixtureLayout::Segy, 3600, 440}, {FixtureLayout::CggStage, 3620, 448}, {FixtureLayout::Su, 0, 440}};
  for (const auto& c : cases) {
    SeismicFixture f;
    f.layout = c.layout;
    f.format = 5;
    f.traces = 4;
    const std::string path = dir.file("pos.sgy");
    f.write(path);
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    for (int64_t k = 0; k < 4; ++k) {
      EXPECT_EQ(file.traceOffset(k), c.first + k * c.stride);
      EXPECT_EQ(f.traceOffset(k), c.first + k * c.stride);
    }
    EXPECT_EQ(file.traceOffset(-1), -1);
  }
}

TEST_F(TraceAccessTest, ShortReadLeavesZerosNotAnotherTrace) {
  SeismicFixture f;
  f.traces = 4;
  f.samples = 60;
  f.value = [](int64_t k, int i) { return 7.0 + k; };
  f.format = 5;
  const std::string path = dir.file("short.sgy");
  f.write(path);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  ASSERT_EQ(file.traceSamples(0)[59], 7.0f);  // the trace buffer now holds trace 0
  // Cut the last trace after its header and 20 samples.
  std::filesystem::resize_file(path, f.traceOffset(3) + 240 + 4 * 20);
  file.resetCache();
  const float* s = file.traceSamples(3);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(s[i], 10.0f) << i;
  for (int i = 20; i < 60; ++i) EXPECT_EQ(s[i], 0.0f) << i;
  EXPECT_EQ(readInt32At(file.traceHeader(3), 1, file.isBigEndian()), 4);
  std::vector<uint8_t> record(file.recordSize());
  EXPECT_FALSE(file.readTrace(3, record.data()));
  EXPECT_TRUE(file.readTraceHeader(3, record.data()));

  // A trace gone entirely decodes to zeros with an empty header.
  std::filesystem::resize_file(path, f.traceOffset(2) + 10);
  file.resetCache();
  ASSERT_EQ(file.traceSamples(0)[0], 7.0f);
  s = file.traceSamples(2);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(s[i], 0.0f);
  EXPECT_EQ(readInt32At(file.traceHeader(2), 1, file.isBigEndian()), 3);   // within the 10 bytes left
  EXPECT_EQ(readInt32At(file.traceHeader(2), 21, file.isBigEndian()), 0);  // beyond them
}

// Gives the tests the write path the header writers use.
class WritableSegyFile : public SegyFile {
 public:
  using SeisFile::readAheadSpan;
  using SeisFile::readAt;
  using SeisFile::writeAt;
};

TEST_F(TraceAccessTest, WritesThroughTheObjectAreReadBack) {
  SeismicFixture f;
  f.traces = 50;
  const std::string path = writeNumbered(f);
  WritableSegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  uint8_t header[240];
  for (int64_t k = 0; k < 50; ++k) ASSERT_TRUE(file.readTraceHeader(k, header));  // fills read-ahead
  std::vector<uint8_t> number(4);
  test::fixtureStore32(number.data(), 777, true);
  ASSERT_TRUE(file.writeAt(file.traceOffset(20), number.data(), 4));
  ASSERT_TRUE(file.readTraceHeader(20, header));
  EXPECT_EQ(readInt32At(header, 1, file.isBigEndian()), 777);
  EXPECT_EQ(readInt32At(file.traceHeader(20), 1, file.isBigEndian()), 777);
  EXPECT_EQ(test::readFileBytes(path)[f.traceOffset(20) + 3], 777 & 0xFF);
}

// Writes inside, across either end of and beyond the bytes the read-ahead buffer holds: whatever
// is read afterwards, record by record, equals the file. The file is larger than the buffer, so
// that reading 150 headers on from trace s (read at their offsets, as records are: header passes
// read ahead on their own) moves the buffer along the file.
TEST_F(TraceAccessTest, ReadsAfterWritesEqualTheFile) {
  SeismicFixture f;
  f.traces = 300;
  f.samples = 2000;  // 2.4 MiB
  const std::string pristine = writeNumbered(f, "pristine.sgy");
  const std::string path = dir.file("f.sgy");
  const int64_t stride = f.traceStride();
  struct Write {
    int64_t from, length;  // from counted from the buffer's start; -1 length: to the buffer's end
  };
  const Write writes[] = {{-5, 20}, {100, 50}, {-30, -1}, {-3 * stride, -2}, {0, 240}, {7, -3}};
  uint8_t seed = 1;
  int moved = 0;
  for (const int64_t s : {int64_t{0}, int64_t{40}, int64_t{120}}) {
    for (const Write& w : writes) {
      // The last case may have written over anything.
      std::filesystem::copy_file(pristine, path, std::filesystem::copy_options::overwrite_existing);
      WritableSegyFile file;
      ASSERT_EQ(file.open(path), kOpenWritable);
      uint8_t header[240];
      for (int64_t k = s; k < s + 150; ++k) ASSERT_EQ(file.readAt(f.traceOffset(k), header, 240), 240);
      const auto [start, end] = file.readAheadSpan();
      ASSERT_LT(start, end);
      moved += start > 0;
      const int64_t at = std::max<int64_t>(0, start + w.from);
      // Lengths -1, -2, -3: to 10 bytes past the buffer's end, to 20 past it, to 5 short of it.
      const int64_t reach = w.length == -1   ? end + 10
                            : w.length == -2 ? end + 20
                            : w.length == -3 ? end - 5
                                             : at + w.length;
      const int64_t length = std::min(reach, f.fileSize()) - at;
      std::vector<uint8_t> bytes(static_cast<size_t>(length));
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
      ++seed;
      ASSERT_TRUE(file.writeAt(at, bytes.data(), length));
      const std::vector<uint8_t> want = test::readFileBytes(path);
      std::vector<uint8_t> got(static_cast<size_t>(stride));
      // The traces the buffer holds first, while it holds them, then all.
      std::vector<int64_t> order;
      for (int64_t k = 0; k < f.traces; ++k)
        if (f.traceOffset(k) >= start && f.traceOffset(k) + stride <= end) order.push_back(k);
      ASSERT_FALSE(order.empty());
      for (int64_t k = 0; k < f.traces; ++k) order.push_back(k);
      for (const int64_t k : order) {
        const int64_t offset = f.traceOffset(k);
        ASSERT_EQ(file.readAt(offset, got.data(), stride), stride);
        ASSERT_EQ(0, std::memcmp(got.data(), want.data() + offset, static_cast<size_t>(stride)))
            << "trace " << k << " after " << length << " bytes at " << at << ", buffer at " << start
            << " ... " << end;
      }
    }
  }
  EXPECT_GT(moved, 0);  // some buffers started inside the file, so writes crossed their start
}

TEST_F(TraceAccessTest, FilesBeyondFourGigabytesUse64BitOffsets) {
  SeismicFixture f;
  f.samples = 1000;
  f.format = 1;
  const int64_t stride = f.traceStride();
  const int64_t traces = ((int64_t{5} << 30) - 3600) / stride + 1;
  f.traces = traces;
  const std::string path = dir.file("huge.sgy");
  {
    auto lead = f.leadBytes();
    auto first = f.traceBytes(0);
    lead.insert(lead.end(), first.begin(), first.end());
    test::writeFileBytes(path, lead);
  }
  std::filesystem::resize_file(path, f.fileSize());  // sparse in between
  patchFile(path, f.traceOffset(traces - 1), f.traceBytes(traces - 1));
  patchFile(path, f.traceOffset(traces / 2), f.traceBytes(traces / 2));

  EXPECT_TRUE(isSegyCandidate(path));
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  ASSERT_EQ(file.traceCount(), traces);
  EXPECT_GT(file.traceOffset(traces - 1), int64_t{4} << 30);
  const auto last = f.traceHeader(traces - 1);
  EXPECT_EQ(0, std::memcmp(file.lastTraceHeader(), last.data(), 240));
  for (const int64_t k : {traces - 1, traces / 2, int64_t{0}}) {
    const float* s = file.traceSamples(k);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(s[i], static_cast<float>(f.stored(k, i))) << k;
  }
  EXPECT_EQ(file.traceSamples(1)[5], 0.0f);  // a hole reads as zeros
}

}  // namespace
}  // namespace lumbra
