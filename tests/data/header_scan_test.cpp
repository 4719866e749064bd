// The pass over the trace headers: label marks from a header field, the range of the delay
// recording times, unreadable headers left out, and stopping on request.

#include "data/header_scan.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// The catalogue field stored as a 4-byte integer at byte 21.
int fieldAt21() {
  const SegyHdrDescr d;
  for (int i = 0; i < d.fieldCount(); ++i)
    if (d.typeCode(i) == 4 && d.position(i) == 21 && d.expressionText(i).empty()) return i;
  return -1;
}

class RefusingFile : public SegyFile {
 public:
  bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) override {
    if (refused.count(k)) return false;
    return SegyFile::readTraceHeader(k, buffer, reverse);
  }
  std::set<int64_t> refused;
};

// 12 traces: the field at byte 21 holds 100 + 5 k, the delay 30 - 7 k (negative from trace 5 on).
void openFile(RefusingFile& file, const test::TempDir& dir) {
  SeismicFixture f;
  f.traces = 12;
  f.samples = 8;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& fields) {
    fields.push_back({21, 4, 100.0 + 5.0 * static_cast<double>(k)});
    fields.push_back({109, 2, 30.0 - 7.0 * static_cast<double>(k)});
  };
  const std::string path = dir.file("scan.sgy");
  f.write(path);
  ASSERT_GE(file.open(path), 0);
}

std::vector<int> marked(const bitArray& b) {
  std::vector<int> out;
  for (int i = 0; i < b.Count(); ++i)
    if (b[i]) out.push_back(i);
  return out;
}

TEST(HeaderScan, MarksLabelsAndFindsTheDelayRange) {
  const int field = fieldAt21();
  ASSERT_GE(field, 0);
  struct Case {
    std::string name;
    std::set<int64_t> refused;
    int from, step;
    std::vector<int> marks;
    int delayMin, delayMax;
  };
  const Case cases[] = {
      // values 100, 105, ..., 155
      {"every value", {}, 0, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 30 - 77, 30},
      {"every third trace", {}, 100, 15, {0, 3, 6, 9}, -47, 30},
      {"start between the values", {}, 102, 10, {}, -47, 30},
      {"start beyond the values", {}, 150, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, -47, 30},
      {"unreadable headers are left out", {0, 3, 11}, 100, 15, {6, 9}, -40, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    RefusingFile file;
    openFile(file, dir);
    file.refused = c.refused;
    bitArray marks(3), unused(2);
    marks.Fill(1);
    HeaderScan scan;
    scan.AddLabel(field, c.from, c.step, &marks);
    scan.AddLabel(field, 0, 0, &unused);  // no step: ignored, left alone
    EXPECT_EQ(scan.LabelCount(), 1);
    std::vector<int> percents;
    EXPECT_TRUE(scan.Run(file, Progress{[&](int p) {
                           percents.push_back(p);
                           return true;
                         }}));
    EXPECT_EQ(marks.Count(), 12);
    EXPECT_EQ(marked(marks), c.marks);
    EXPECT_EQ(unused.Count(), 2);
    ASSERT_TRUE(scan.DelayFound());
    EXPECT_EQ(scan.DelayMin(), c.delayMin);
    EXPECT_EQ(scan.DelayMax(), c.delayMax);
    // Every percentage reached, once, in order: 0, 8, 16, ... for 12 traces.
    ASSERT_EQ(percents.size(), 12u);
    for (size_t i = 0; i < percents.size(); ++i) EXPECT_EQ(percents[i], static_cast<int>(i * 100 / 12));
  }
}

TEST(HeaderScan, NothingReadableAndStopping) {
  const int field = fieldAt21();
  ASSERT_GE(field, 0);
  test::TempDir dir;
  RefusingFile file;
  openFile(file, dir);
  {
    file.refused = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    bitArray marks;
    HeaderScan scan;
    scan.AddLabel(field, 100, 5, &marks);
    EXPECT_TRUE(scan.Run(file));
    EXPECT_FALSE(scan.DelayFound());
    EXPECT_EQ(marks.Count(), 12);
    EXPECT_TRUE(marked(marks).empty());
  }
  {
    // Stopping when 25 % is reported: traces 0 ... 2 are looked at, not trace 3.
    file.refused.clear();
    bitArray marks;
    HeaderScan scan;
    scan.AddLabel(field, 100, 5, &marks);
    EXPECT_FALSE(scan.Run(file, Progress{[](int p) { return p < 25; }}));
    EXPECT_EQ(marked(marks), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(scan.DelayMin(), 16);
    EXPECT_EQ(scan.DelayMax(), 30);
  }
  {
    // A file that is not open has no traces.
    SegyFile closed;
    bitArray marks(5);
    HeaderScan scan;
    scan.AddLabel(field, 100, 5, &marks);
    EXPECT_TRUE(scan.Run(closed));
    EXPECT_EQ(marks.Count(), 0);
    EXPECT_FALSE(scan.DelayFound());
  }
}

}  // namespace
}  // namespace lumbra
