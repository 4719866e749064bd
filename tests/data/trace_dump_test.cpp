// What the trace header and trace data panels list: field values, the raw dump, sample texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/segy_file.h"
#include "data/trace_dump.h"
#include "headers/segy_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

TEST(TraceDump, DumpRowsAndPositions) {
  // Integer 4 from byte 1: 60 rows, the last covering 237-240.
  EXPECT_EQ(dumpRowCount(240, 1, 4), 60);
  // Rows count from 0 and bytes from 1: row 59 starts at 1 + 4 * 59 = 237.
  EXPECT_EQ(dumpBytesText(1, 4, 59), "237-240 ");
  // Integer 2 from byte 2: 119 rows, the last covering 238-239.
  EXPECT_EQ(dumpRowCount(240, 2, 2), 119);
  // Byte 240 is left over, because a row needs both of its bytes inside the header.
  EXPECT_EQ(dumpBytesText(2, 2, 118), "238-239 ");
  // A position is a start byte from which a whole value still fits: 240 - 2 + 1 = 239.
  EXPECT_EQ(dumpPositionCount(240, 2), 239);
  EXPECT_EQ(dumpPositionCount(240, 4), 237);
  EXPECT_EQ(dumpRowCount(240, 241, 2), 0);
  EXPECT_EQ(dumpRowCount(256, 253, 4), 1);

  uint8_t h[240] = {};
  // The second pass overwrites the same bytes in the other order, so a reader that ignored the
  // flag would fail in one of the passes.
  for (bool big : {true, false}) {
    writeInt32At(h, 5, -70000, big);
    writeInt16At(h, 9, -3, big);
    // Row 1 of 4-byte values from byte 1 covers bytes 5-8, where the value was written.
    EXPECT_EQ(dumpValue(h, 1, 4, 1, big), -70000);
    EXPECT_EQ(dumpValue(h, 9, 2, 0, big), -3);
  }
}

TEST(TraceDump, ValueAndSampleTexts) {
  struct Case {
    double v;
    const char* field;
    const char* sample;
  } cases[] = {
      {0, "0", "0"},
      {12.9, "12", "    12.900"},
      {-12.9, "-12", "   -12.900"},
      {0.0004, "0", " 0.0004000"},
      {12.5, "12", "    12.500"},
      {0.0000005, "0", "5e-07"},
      {3e10, "30000000000", "30000000000.000"},
  };
  for (const Case& c : cases) {
    // Field texts drop the decimals without rounding, so 12.9 gives 12 and -12.9 gives -12.
    EXPECT_EQ(traceFieldValueText(c.v), c.field) << c.v;
    EXPECT_EQ(sampleValueText(c.v), c.sample) << c.v;
  }
  EXPECT_EQ(traceFieldBytesText(4, 1), "  1-  4 ");
  // The first argument is not simply a byte count: 12 at byte 115 covers two bytes.
  EXPECT_EQ(traceFieldBytesText(12, 115), "115-116 ");
  EXPECT_EQ(traceFieldBytesText(0, 0), "");
  // The delay is added in samples: (0 + 50) * 2 ms = 100 ms.
  EXPECT_EQ(sampleTimeText(0, 50, 0.002), "100");
  EXPECT_EQ(sampleTimeText(3, 0, 0.0005), "1.5");
}

TEST(TraceDump, DelayCountsOnlyWhenTheHeaderDelayIsApplied) {
  test::TempDir dir;
  test::SeismicFixture f;
  f.traces = 3;
  f.samples = 40;
  f.intervalUs = 2000;
  // Trace k stores a delay of 100 + k ms at byte 109, so the record read below, index 1, holds
  // 101.
  f.traceFields = [](int64_t k, std::vector<test::FixtureField>& h) { h.push_back({109, 2, 100.0 + k}); };
  f.write(dir.file("a.sgy"));
  SegyFile file;
  ASSERT_GE(file.open(dir.file("a.sgy")), 0);
  std::vector<uint8_t> record(static_cast<size_t>(file.recordSize()));
  ASSERT_TRUE(file.readTrace(1, record.data()));
  EXPECT_EQ(traceDelaySamples(file, record.data()), 0);
  // The result below is the full delay of 51 samples, not the part above the 100 ms minimum.
  file.setHeaderDelay(100, 102);
  EXPECT_EQ(traceDelaySamples(file, record.data()), 51);  // 101 ms / 2 ms + 0.5, cut
  EXPECT_EQ(sampleTimeText(0, 50, file.sampleInterval()), "100");

  SegyHdrDescr descr;
  const auto values = traceFieldValueTexts(file, descr, 1, record.data());
  ASSERT_EQ(static_cast<int>(values.size()), descr.fieldCount());
  EXPECT_EQ(values[0], "2");  // trace sequence number of the second trace
}

}  // namespace
}  // namespace lumbra
