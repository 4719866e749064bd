// Header records read through a mapping of the file: the same bytes as readTraceHeader, the
// fallback where no mapping serves, and writes through the file object seen at once.

#include <gtest/gtest.h>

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
    bool mapped;
  };
  for (const Case c : {Case{FixtureLayout::Segy, true, true}, Case{FixtureLayout::Su, false, true},
                       Case{FixtureLayout::CggStage, true, true}, Case{FixtureLayout::Cst, true, false}}) {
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
    EXPECT_EQ(records.Mapped(), c.mapped);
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
  ASSERT_TRUE(records.Mapped());
  std::vector<uint8_t> h(240);
  ASSERT_TRUE(file.readTraceHeader(3, h.data()));
  h[20] = 0x55;
  ASSERT_TRUE(file.writeTraceHeader(3, h.data()));
  std::vector<uint8_t> seen(240);
  ASSERT_TRUE(records.Read(3, seen.data()));
  EXPECT_EQ(seen, h);
  EXPECT_EQ(std::vector<uint8_t>(records.Record(3), records.Record(3) + 240), h);
}

}  // namespace
}  // namespace lumbra
