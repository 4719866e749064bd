// The rows of the trace-headers list, its red progression marks and its searches.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/header_search.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/int_array.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Counts the header records read from the file.
class CountingFile : public SegyFile {
 public:
  bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) override {
    ++headerReads;
    return SegyFile::readTraceHeader(k, buffer, reverse);
  }
  int headerReads = 0;
};

// A file whose field at byte 181 (Integer 4) holds values[k] for trace k, and a catalogue field
// "V181" for it.
class ListFile {
 public:
  explicit ListFile(std::vector<double> values) {
    file.hdrDescr().addField(4, 181, "value at 181", "V181", "");
    field = file.hdrDescr().findByName("V181");
    SeismicFixture f;
    f.traces = static_cast<int64_t>(values.size());
    f.samples = 4;
    f.traceFields = [values](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({181, 4, values[static_cast<size_t>(k)]});
    };
    f.write(dir.file("list.sgy"));
    EXPECT_GE(file.open(dir.file("list.sgy")), 0);
  }
  test::TempDir dir;
  CountingFile file;
  int field = -1;
};

TEST(HeaderSearchTest, ProgressionMarks) {
  struct Case {
    double previous, value, next;
    bool marked;
  };
  const Case cases[] = {{10, 20, 30, false}, {20, 30, 45, true}, {30, 45, 50, true},    {-5, 0, 5, false},
                        {7, 7, 7, false},    {1, 2, 4, true},    {0.5, 1.5, 2.5, false}};
  for (const Case& c : cases)
    EXPECT_EQ(breaksProgression(c.previous, c.value, c.next), c.marked)
        << c.previous << " " << c.value << " " << c.next;
}

TEST(HeaderSearchTest, RowsFollowTheViewOrderAndMarkBreaksButNeverTheEnds) {
  ListFile list({10, 20, 30, 45, 50});
  const HeaderListRows rows(&list.file, false);
  ASSERT_EQ(rows.traceRows(), 5);
  const bool marks[] = {false, false, true, true, false};
  for (int64_t r = 1; r <= 5; ++r) {
    EXPECT_EQ(rows.traceNumber(r), r);
    EXPECT_EQ(rows.value(r, list.field), std::vector<double>({10, 20, 30, 45, 50})[size_t(r - 1)]);
    EXPECT_EQ(rows.marked(r, list.field), marks[r - 1]) << "row " << r;
  }
  // Reversed: row 1 lists the last trace; the marks move with the values.
  const HeaderListRows back(&list.file, true);
  const bool backMarks[] = {false, true, true, false, false};
  for (int64_t r = 1; r <= 5; ++r) {
    EXPECT_EQ(back.traceNumber(r), 6 - r);
    EXPECT_EQ(back.value(r, list.field), std::vector<double>({50, 45, 30, 20, 10})[size_t(r - 1)]);
    EXPECT_EQ(back.marked(r, list.field), backMarks[r - 1]) << "row " << r;
  }
  // Outside the rows: nothing, and never the last trace (which a negative index would name).
  for (int64_t r : {int64_t{0}, int64_t{-1}, int64_t{6}}) {
    EXPECT_EQ(rows.fileIndex(r), -1);
    EXPECT_EQ(rows.value(r, list.field), 0.0);
  }
  // The trace-number pseudo-field and the rows of a selection.
  intArray selection;
  for (int k : {4, 1, 3}) selection.Add(k);
  list.file.setSelection(selection);
  const HeaderListRows selected(&list.file, true);
  ASSERT_EQ(selected.traceRows(), 3);
  EXPECT_EQ(selected.traceNumber(1), 4);  // the last of the selection first
  EXPECT_EQ(selected.value(1, 0), 4.0);
  EXPECT_EQ(selected.value(1, list.field), 45.0);
  EXPECT_EQ(selected.value(3, list.field), 50.0);

  const HeaderListRows none(nullptr, false);
  EXPECT_EQ(none.traceRows(), 0);
  EXPECT_EQ(none.value(1, 0), 0.0);
}

// A screen reads each header of its rows and their neighbours once and gives what the rows give.
TEST(HeaderSearchTest, ScreenReadsEachHeaderOnce) {
  ListFile list({10, 20, 30, 45, 50, 50, 70, 71});
  for (bool reverse : {false, true}) {
    const HeaderListRows rows(&list.file, reverse);
    for (int64_t first : {int64_t{1}, int64_t{3}, int64_t{6}}) {
      const int64_t last = std::min<int64_t>(first + 2, 8);
      struct Cell {
        int64_t row;
        int field;
        double value;
        bool marked;
      };
      std::vector<Cell> expected;
      for (int64_t r = first; r <= last; ++r)
        for (int f : {0, list.field, 6}) expected.push_back({r, f, rows.value(r, f), rows.marked(r, f)});
      list.file.headerReads = 0;
      const HeaderListScreen screen(&list.file, reverse, first, last);
      const int64_t held = std::min<int64_t>(8, last + 1) - std::max<int64_t>(1, first - 1) + 1;
      EXPECT_EQ(list.file.headerReads, held);
      for (const Cell& c : expected) {
        EXPECT_EQ(screen.value(c.row, c.field), c.value) << c.row << " " << c.field;
        EXPECT_EQ(screen.marked(c.row, c.field), c.marked) << c.row << " " << c.field;
        EXPECT_EQ(screen.traceNumber(c.row), rows.traceNumber(c.row));
      }
      EXPECT_EQ(list.file.headerReads, held);
      // Rows outside the block are read from the file.
      EXPECT_EQ(screen.value(8, list.field), rows.value(8, list.field));
    }
  }
}

TEST(HeaderSearchTest, SearchModesAndTargets) {
  EXPECT_EQ(searchModeOf("="), SearchMode::Equal);
  EXPECT_EQ(searchModeOf("\xB9"), SearchMode::NotEqual);
  EXPECT_EQ(searchModeOf("\xE2\x89\xA0"), SearchMode::NotEqual);
  EXPECT_EQ(searchModeOf("+"), SearchMode::Plus);
  EXPECT_EQ(searchModeOf("-"), SearchMode::Minus);
  EXPECT_EQ(searchModeOf(""), SearchMode::Equal);
  EXPECT_EQ(searchTarget(SearchMode::Equal, 5, 100), 5);
  EXPECT_EQ(searchTarget(SearchMode::NotEqual, 5, 100), 5);
  EXPECT_EQ(searchTarget(SearchMode::Plus, 5, 100), 105);
  EXPECT_EQ(searchTarget(SearchMode::Minus, 5, 100), 95);
}

// Linear searches over a column given as values of rows 1 .. n.
TEST(HeaderSearchTest, ForwardAndBackwardSearches) {
  const std::vector<double> column = {100, 50, 101, 101, 7, 100};  // rows 1 .. 6
  const auto value = [&](int64_t row) { return column.at(static_cast<size_t>(row - 1)); };
  const int64_t last = 6, rowCount = 7;
  using K = SearchOutcome::Kind;
  struct Case {
    const char* what;
    bool forward;
    int64_t current;
    SearchMode mode;
    double v;
    K kind;
    int64_t row;
  };
  const Case cases[] = {
      {"+1 from 100 finds the next 101", true, 1, SearchMode::Plus, 1, K::Found, 3},
      {"= starts after the current row", true, 3, SearchMode::Equal, 101, K::Found, 4},
      {"= absent", true, 1, SearchMode::Equal, 55, K::Failed, -1},
      {"not-equal finds the first other value", true, 3, SearchMode::NotEqual, 101, K::Found, 5},
      {"- from the last row", false, 6, SearchMode::Minus, 93, K::Found, 5},
      {"backward = finds the nearest before", false, 6, SearchMode::Equal, 101, K::Found, 4},
      {"backward from row 1 has nothing to look at", false, 1, SearchMode::Equal, 100, K::Failed, -1},
      {"forward from the last row has nothing to look at", true, 6, SearchMode::Equal, 100, K::Failed, -1},
  };
  for (const Case& c : cases) {
    const double target = searchTarget(c.mode, c.v, value(c.current));
    std::vector<int> percents;
    const Progress progress{[&](int p) {
      percents.push_back(p);
      return true;
    }};
    const SearchOutcome out = c.forward
                                  ? searchForward(value, c.current, last, c.mode, target, rowCount, progress)
                                  : searchBackward(value, c.current, c.mode, target, rowCount, progress);
    EXPECT_EQ(out.kind, c.kind) << c.what;
    EXPECT_EQ(out.row, c.row) << c.what;
    // Here every row has a whole per cent of its own, so one progress step per row looked at: the
    // row's share of the table, cut toward zero.
    const int64_t first = c.forward ? c.current + 1 : c.current - 1;
    for (size_t i = 0; i < percents.size(); ++i) {
      const int64_t row = c.forward ? first + int64_t(i) : first - int64_t(i);
      EXPECT_EQ(percents[i], row * 100 / rowCount) << c.what;
    }
  }
}

TEST(HeaderSearchTest, StoppingEndsTheSearchAtOnce) {
  int reads = 0;
  const auto value = [&](int64_t) {
    ++reads;
    return 0.0;
  };
  int steps = 0;
  const Progress stopAtThird{[&](int) { return ++steps < 3; }};
  using K = SearchOutcome::Kind;
  // 50 rows: every row has a whole per cent of its own, so a progress step comes before each.
  EXPECT_EQ(searchForward(value, 1, 50, SearchMode::Equal, 1, 51, stopAtThird).kind, K::Terminated);
  EXPECT_EQ(reads, 2);
  steps = reads = 0;
  EXPECT_EQ(searchBackward(value, 50, SearchMode::Equal, 1, 51, stopAtThird).kind, K::Terminated);
  EXPECT_EQ(reads, 2);
  steps = 0;
  EXPECT_EQ(binarySearch(value, 1000, 1, 1001, stopAtThird).kind, K::Terminated);
}

// On longer tables a linear search reports progress before its first row and before every row whose
// whole per cent differs from the previous row's, never in between; stopping at any step reads no
// row from there on.
TEST(HeaderSearchTest, ProgressAtEveryNewPerCentAndStopAtOnce) {
  struct Case {
    const char* what;
    bool forward;
    int64_t current, last, rowCount;
  };
  const Case cases[] = {
      {"forward over 1000 rows", true, 1, 1000, 1001},
      {"backward over 1000 rows", false, 1000, 1000, 1001},
      {"forward over 100 rows", true, 0, 100, 101},
      {"backward over 37 rows", false, 38, 37, 38},
      {"forward from the middle, uneven table", true, 4321, 12345, 12346},
      {"backward from the middle, uneven table", false, 9876, 12345, 12346},
      {"forward, twelve million rows", true, 11'600'000, 12'000'000, 12'345'679},
      {"backward, twelve million rows", false, 12'000'000, 12'345'678, 12'345'679},
  };
  for (const Case& c : cases) {
    const int64_t from = c.forward ? c.current + 1 : c.current - 1;
    const int64_t to = c.forward ? c.last : std::max<int64_t>(1, c.current - 600'000);
    const int64_t stepRow = c.forward ? 1 : -1;
    // The expected steps, each the row it comes before and its per cent.
    std::vector<std::pair<int64_t, int>> expected;
    for (int64_t r = from; c.forward ? r <= to : r >= to; r += stepRow) {
      const int p = static_cast<int>(static_cast<__int128>(r) * 100 / c.rowCount);
      if (expected.empty() || expected.back().second != p) expected.emplace_back(r, p);
    }
    ASSERT_GE(expected.size(), 3u) << c.what;
    // The rows read so far give the row each step comes before.
    int64_t reads = 0;
    const auto value = [&](int64_t) {
      ++reads;
      return 0.0;
    };
    const auto run = [&](const Progress& progress) {
      reads = 0;
      return c.forward ? searchForward(value, c.current, to, SearchMode::Equal, 1, c.rowCount, progress)
                       : searchBackward(value, c.current, SearchMode::Equal, 1, c.rowCount, progress);
    };
    // A backward search runs to row 1: it is stopped at the first step past `to`.
    std::vector<std::pair<int64_t, int>> seen;
    const Progress record{[&](int p) {
      seen.emplace_back(from + stepRow * reads, p);
      return seen.size() <= expected.size();
    }};
    const SearchOutcome all = run(record);
    if (seen.size() > expected.size()) {
      EXPECT_FALSE(c.forward) << c.what;
      EXPECT_LT(seen.back().first, to) << c.what;
      EXPECT_EQ(all.kind, SearchOutcome::Kind::Terminated) << c.what;
      seen.pop_back();
    } else {
      EXPECT_EQ(all.kind, SearchOutcome::Kind::Failed) << c.what;
    }
    EXPECT_EQ(seen, expected) << c.what;
    for (size_t stopAt : {size_t{0}, size_t{1}, expected.size() - 1}) {
      size_t steps = 0;
      const Progress stop{[&](int) { return steps++ < stopAt; }};
      EXPECT_EQ(run(stop).kind, SearchOutcome::Kind::Terminated) << c.what << " stop " << stopAt;
      EXPECT_EQ(reads, (expected[stopAt].first - from) * stepRow) << c.what << " stop " << stopAt;
    }
  }
}

// The column a search reads from the header records gives what the rows give, in either order,
// over a selection, for the trace number and outside the rows; a search over it finds what a
// search over the rows finds, without reading a record through the file object.
TEST(HeaderSearchTest, ColumnSearchesAsTheRowsDo) {
  const std::vector<double> values = {10, 20, 30, 45, 50, 50, 70, -71, 30};
  ListFile list(values);
  const int unknown = list.file.hdrDescr().fieldCount() + 3;
  for (bool selected : {false, true}) {
    if (selected) {
      intArray selection;
      for (int k : {8, 1, 3, 4, 6}) selection.Add(k);
      list.file.setSelection(selection);
    }
    for (bool reverse : {false, true}) {
      const HeaderListRows rows(&list.file, reverse);
      const int64_t n = rows.traceRows();
      for (int f : {list.field, 0, unknown}) {
        HeaderListColumn column(&list.file, reverse, f);
        for (int64_t r = -1; r <= n + 1; ++r)
          EXPECT_EQ(column.value(r), rows.value(r, f))
              << "row " << r << " field " << f << " reverse " << reverse;
      }
      HeaderListColumn column(&list.file, reverse, list.field);
      const auto byRows = [&](int64_t r) { return rows.value(r, list.field); };
      for (SearchMode mode : {SearchMode::Equal, SearchMode::NotEqual})
        for (double target : {30.0, 50.0, -71.0, 99.0})
          for (int64_t current = 1; current <= n; ++current) {
            list.file.headerReads = 0;
            const SearchOutcome fwd = searchForward(column, current, n, mode, target, n + 1);
            const SearchOutcome back = searchBackward(column, current, mode, target, n + 1);
            EXPECT_EQ(list.file.headerReads, 0);
            const SearchOutcome fwdRows = searchForward(byRows, current, n, mode, target, n + 1);
            const SearchOutcome backRows = searchBackward(byRows, current, mode, target, n + 1);
            EXPECT_EQ(fwd.kind, fwdRows.kind);
            EXPECT_EQ(fwd.row, fwdRows.row) << "from " << current << " target " << target;
            EXPECT_EQ(back.kind, backRows.kind);
            EXPECT_EQ(back.row, backRows.row) << "from " << current << " target " << target;
          }
    }
  }
}

TEST(HeaderSearchTest, BinarySearchInEitherDirection) {
  using K = SearchOutcome::Kind;
  struct Case {
    const char* what;
    std::vector<double> column;
    double target;
    K kind;
  };
  const Case cases[] = {
      {"ascending", {1, 3, 5, 7, 9, 11, 13}, 11, K::Found},
      {"descending", {90, 80, 70, 60, 50, 40}, 80, K::Found},
      {"descending, last row", {90, 80, 70, 60, 50, 40}, 40, K::Found},
      {"descending, absent", {90, 80, 70, 60, 50, 40}, 65, K::Failed},
      {"one row", {5}, 5, K::Found},
      {"below the first of two rows", {10, 20}, 5, K::Failed},
      {"above the last of two rows", {10, 20}, 25, K::Failed},
      {"above the first of two descending rows", {20, 10}, 25, K::Failed},
      {"unsorted: present but missed", {5, 1, 9, 2, 8, 3, 7}, 9, K::Failed},
  };
  for (const Case& c : cases) {
    std::vector<int64_t> read;
    const auto value = [&](int64_t row) {
      read.push_back(row);
      return c.column.at(static_cast<size_t>(row - 1));
    };
    const int64_t n = static_cast<int64_t>(c.column.size());
    const SearchOutcome out = binarySearch(value, n, c.target, n + 1);
    EXPECT_EQ(out.kind, c.kind) << c.what;
    if (out.kind == K::Found) {
      EXPECT_EQ(c.column[size_t(out.row - 1)], c.target) << c.what;
    }
    // Only rows of the table are ever read (never the title row before row 1).
    for (int64_t r : read) {
      EXPECT_GE(r, 1) << c.what;
      EXPECT_LE(r, n) << c.what;
    }
  }
}

// The list's binary search reads at most 2 log2(n) + 4 headers from the file, counted at the file
// object, for every value of a descending column and for absent ones.
TEST(HeaderSearchTest, BinarySearchReadsFewHeaders) {
  for (int n : {1, 2, 3, 64, 1000}) {
    std::vector<double> values;
    for (int k = 0; k < n; ++k) values.push_back(5000.0 - 3 * k);
    ListFile list(values);
    const HeaderListRows rows(&list.file, false);
    const double limit = 2 * std::log2(double(n)) + 4;
    std::vector<double> targets = values;
    targets.push_back(5001);
    targets.push_back(4999);
    targets.push_back(values.back() - 1);
    for (double target : targets) {
      list.file.headerReads = 0;
      // The target is taken from the current row first, as the "+" and "-" modes do.
      const double current = rows.value(1, list.field);
      const SearchOutcome out =
          binarySearch([&](int64_t r) { return rows.value(r, list.field); }, n,
                       searchTarget(SearchMode::Plus, target - current, current), n + 1);
      const bool present = target <= 5000 && std::fmod(5000 - target, 3) == 0 && target > 5000 - 3 * n;
      EXPECT_EQ(out.kind == SearchOutcome::Kind::Found, present) << "n " << n << " target " << target;
      EXPECT_LE(list.file.headerReads, limit) << "n " << n << " target " << target;
    }
  }
}

TEST(HeaderSearchTest, GoToTrace) {
  struct Case {
    SearchMode mode;
    double v;
    int64_t current;
    int64_t row;
  };
  const int64_t rowCount = 11;  // rows 1 .. 10
  const Case cases[] = {{SearchMode::Equal, 0, 5, 1},
                        {SearchMode::Equal, 4, 5, 4},
                        {SearchMode::Equal, 2.9, 5, 2},
                        {SearchMode::Equal, 10, 5, 10},
                        {SearchMode::Equal, 11, 5, 10},
                        {SearchMode::Equal, 1e300, 5, 10},
                        {SearchMode::Plus, 3, 5, 8},
                        {SearchMode::Plus, 30, 5, 10},
                        {SearchMode::Minus, 3, 5, 2},
                        {SearchMode::Minus, 30, 5, 1},
                        {SearchMode::NotEqual, 7, 5, 7},
                        {SearchMode::Equal, -1e300, 5, 1},
                        {SearchMode::Equal, std::numeric_limits<double>::quiet_NaN(), 5, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(goToRow(c.mode, c.v, c.current, rowCount), c.row) << c.v << " from " << c.current;
  // A table without traces has its one empty row.
  EXPECT_EQ(goToRow(SearchMode::Equal, 5, 1, 2), 1);
}

}  // namespace
}  // namespace lumbra
