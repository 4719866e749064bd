// Header records read with pread, in runs of records for a pass in file order: the same bytes as
// readTraceHeader in every layout, writes through the file object seen, and a file truncated under
// a pass giving a read error instead of a bus fault.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "data/cst_file.h"
#include "data/header_records.h"
#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

TEST(HeaderRecordsTest, EveryLayoutReadsWhatReadTraceHeaderReads) {
  struct Case {
    FixtureLayout layout;
    bool bigEndian;
  };
  for (const Case c : {Case{FixtureLayout::Segy, true}, Case{FixtureLayout::Su, false},
                       Case{FixtureLayout::CggStage, true}, Case{FixtureLayout::Cst, true}}) {
    SCOPED_TRACE(int(c.layout));
    test::TempDir dir;
    SeismicFixture f;
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    f.traces = 7;
    f.samples = 20;
    if (c.layout == FixtureLayout::Cst) f.samples = 250;
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({21, 4, 1000.0 + k}); };
    const std::string path = dir.file("f.dat");
    f.write(path);
    std::unique_ptr<SeisFile> file;
    if (c.layout == FixtureLayout::Cst)
      file = std::make_unique<CstFile>();
    else
      file = std::make_unique<SegyFile>();
    ASSERT_GE(file->open(path), 0);
    HeaderRecords records(*file);
    const size_t size = static_cast<size_t>(file->headerRecordSize());
    std::vector<uint8_t> ours(size), theirs(size);
    for (int64_t k = 0; k < 7; ++k) {
      ASSERT_TRUE(records.Read(k, ours.data()));
      ASSERT_TRUE(file->readTraceHeader(k, theirs.data()));
      EXPECT_EQ(ours, theirs) << k;
      // The same bytes without a copy.
      const uint8_t* record = records.Record(k);
      ASSERT_NE(record, nullptr) << k;
      EXPECT_EQ(std::vector<uint8_t>(record, record + size), theirs) << k;
    }
    EXPECT_FALSE(records.Read(-1, ours.data()));
    EXPECT_FALSE(records.Read(7, ours.data()));
    EXPECT_EQ(records.Record(-1), nullptr);
    EXPECT_EQ(records.Record(7), nullptr);
  }
}

TEST(HeaderRecordsTest, WritesThroughTheFileAreSeenAtOnce) {
  test::TempDir dir;
  SeismicFixture f;
  f.traces = 5;
  f.samples = 10;
  const std::string path = dir.file("f.sgy");
  f.write(path);
  SegyFile file;
  ASSERT_GE(file.open(path), 0);
  HeaderRecords records(file);
  std::vector<uint8_t> h(240);
  ASSERT_TRUE(file.readTraceHeader(3, h.data()));
  h[20] = 0x55;
  ASSERT_TRUE(file.writeTraceHeader(3, h.data()));
  std::vector<uint8_t> seen(240);
  ASSERT_TRUE(records.Read(3, seen.data()));
  EXPECT_EQ(seen, h);
  EXPECT_EQ(std::vector<uint8_t>(records.Record(3), records.Record(3) + 240), h);
}

// Another program truncates the file in the middle of a pass (here between two reads; the test of
// the batch program does it from another process while a command runs). Records close together
// are read in runs with the samples between them, records far apart from a mapping of the file.
TEST(HeaderRecordsTest, AFileTruncatedUnderAPassGivesAReadErrorNotAFault) {
  for (const int samples : {100, 1000}) {
    SCOPED_TRACE(samples);
    test::TempDir dir;
    SeismicFixture f;
    f.traces = 12000;
    f.samples = samples;
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({21, 4, 1.0 + k}); };
    const std::string path = dir.file("f.sgy");
    f.write(path);
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    HeaderRecords records(file);
    const int64_t record = 240 + 4 * samples;
    for (int64_t k = 0; k < 10; ++k) ASSERT_NE(records.Record(k), nullptr);
    EXPECT_FALSE(records.Shortened());
    // Cut inside the header of trace 9000 (0-based 8999), beyond the run read so far.
    ASSERT_EQ(::truncate(path.c_str(), 3600 + 8999 * record + 100), 0);
    int64_t k = 10;
    while (k < 12000 && records.Record(k) != nullptr) ++k;
    EXPECT_EQ(k, 8999);  // every whole record before the cut is read, none after
    EXPECT_TRUE(records.Shortened());
    EXPECT_EQ(records.Record(10500), nullptr);
    uint8_t out[240];
    EXPECT_FALSE(records.Read(11999, out));
    // Records before the cut still read.
    ASSERT_TRUE(records.Read(5, out));
    EXPECT_EQ(out[23], 6);
    ASSERT_TRUE(records.Read(8998, out));
    EXPECT_EQ(readInt32At(out, 21, true), 8999);
  }
}

// readTraceHeader serves reads one trace after the other from a run of header records read ahead:
// whatever the order of reads and writes, it gives what the file holds.
TEST(HeaderRecordsTest, HeadersReadAheadAreWhatTheFileHoldsAfterWrites) {
  test::TempDir dir;
  SeismicFixture f;
  f.traces = 3000;
  f.samples = 500;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({21, 4, 1.0 + k}); };
  const std::string path = dir.file("f.sgy");
  f.write(path);
  SegyFile file;
  ASSERT_GE(file.open(path), 0);
  const int64_t record = 240 + 4 * 500;
  const auto fileHolds = [&](int64_t k) {
    std::vector<uint8_t> h(240);
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::fseek(in, static_cast<long>(3600 + k * record), SEEK_SET);
    EXPECT_EQ(std::fread(h.data(), 1, 240, in), 240u);
    std::fclose(in);
    return h;
  };
  std::vector<uint8_t> h(240);
  // Forward over the whole file, writing headers ahead of the reads and behind them as the list's
  // edits and the updates do, then backward and in jumps.
  for (int64_t k = 0; k < 3000; ++k) {
    ASSERT_TRUE(file.readTraceHeader(k, h.data())) << k;
    if (k % 97 == 5) {
      for (const int64_t at : {k + 3, k - 2}) {
        if (at < 0 || at >= 3000) continue;
        std::vector<uint8_t> w(240);
        ASSERT_TRUE(file.readTraceHeader(at, w.data()));
        writeInt32At(w.data(), 21, static_cast<int32_t>(-at), true);
        ASSERT_TRUE(file.writeTraceHeader(at, w.data()));
      }
      ASSERT_TRUE(file.readTraceHeader(k, h.data()));
    }
    ASSERT_EQ(h, fileHolds(k)) << k;
  }
  for (const int64_t k : {2999, 2998, 2997, 10, 11, 12, 1500, 1501, 8, 2000}) {
    ASSERT_TRUE(file.readTraceHeader(k, h.data())) << k;
    EXPECT_EQ(h, fileHolds(k)) << k;
  }
  EXPECT_EQ(readInt32At(h.data(), 21, true), 2001);
  ASSERT_TRUE(file.readTraceHeader(8, h.data()));
  EXPECT_EQ(readInt32At(h.data(), 21, true), -8);
  EXPECT_FALSE(file.readTraceHeader(3000, h.data()));
}

}  // namespace
}  // namespace lumbra
