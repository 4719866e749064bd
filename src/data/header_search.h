#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/header_records.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

// The rows of the trace-headers list over an open file. Row 0 is the title row; rows 1 .. n
// (n = the file's displayCount) show the traces of the selection in the view's trace order: row r
// shows display index r - 1, or n - r when the view shows the traces in reverse order.
//
// Nothing is kept between calls: every value is read from the trace's header in the file (through
// the file object, never its sample cache), so a file of any length lists at once and a value
// written into the file shows at the next read.
class HeaderListRows {
 public:
  // file may be null (no rows).
  HeaderListRows(SeisFile* file, bool reverse);

  // n: traces listed (0 without a file).
  int64_t traceRows() const { return rows_; }
  // The display index shown at row r (1 .. n); -1 outside.
  int64_t displayIndex(int64_t row) const;
  // The file index of the trace at row r; -1 outside.
  int64_t fileIndex(int64_t row) const;
  // The 1-based trace number in the file shown in the "Trace#" column; 0 outside.
  int64_t traceNumber(int64_t row) const { return fileIndex(row) + 1; }
  // The value of catalogue field f for the trace at row r (0.0 outside the rows or the catalogue).
  double value(int64_t row, int field) const;
  // Whether the value at row r breaks the column's linear progression (see breaksProgression);
  // never for the first and the last row.
  bool marked(int64_t row, int field) const;

 private:
  SeisFile* file_;
  bool reverse_;
  int64_t rows_;
};

// The header records of a block of rows, each read from the file once, in file order: what one
// painting of the list needs (the rows shown and their neighbours), so that the cells of a screen
// do not read the same header again for every column and every neighbour; each value of the block
// is worked out once too (a cell's mark takes its neighbours' values). It lives for one painting
// only; rows outside the block are read from the file as HeaderListRows does.
class HeaderListScreen {
 public:
  // Reads rows first - 1 .. last + 1, those of them that exist.
  HeaderListScreen(SeisFile* file, bool reverse, int64_t first, int64_t last);

  const HeaderListRows& rows() const { return rows_; }
  bool holds(int64_t row) const { return row >= from_ && row <= to_; }
  int64_t traceNumber(int64_t row) const { return rows_.traceNumber(row); }
  // As HeaderListRows::value and marked.
  double value(int64_t row, int field) const;
  bool marked(int64_t row, int field) const;

 private:
  SeisFile* file_;
  HeaderListRows rows_;
  int64_t from_ = 1;
  int64_t to_ = 0;
  int size_ = 0;
  std::vector<uint8_t> records_;
  std::vector<bool> read_;
  // The values worked out so far, per row of the block and catalogue field.
  int fields_ = 0;
  mutable std::vector<double> values_;
  mutable std::vector<uint8_t> known_;
};

// One column of the list read for a search over many rows: the same values as HeaderListRows::value,
// taken from the header records alone (HeaderRecords: straight from a mapping of the file where it
// can be mapped), so that no sample byte is read and nothing is copied per row. It lives for one
// search; writes made through the file object meanwhile are seen.
class HeaderListColumn {
 public:
  // file must not be null and must stay open while the column lives.
  HeaderListColumn(SeisFile* file, bool reverse, int field);

  const HeaderListRows& rows() const { return rows_; }
  double value(int64_t row);
  double operator()(int64_t row) { return value(row); }

 private:
  SeisFile* file_;
  HeaderListRows rows_;
  HeaderRecords records_;
  int field_;
  bool known_;  // whether field is a field of the catalogue
};

// The red mark of a list value: the step to the next value differs from the step from the previous
// one. Numbers are compared exactly, as doubles.
bool breaksProgression(double previous, double value, double next);

// The comparisons of the search box: "=", "≠", "+" (the current row's value plus the search value)
// and "-" (minus it).
enum class SearchMode { Equal, NotEqual, Plus, Minus };
// The mode named by the first character of a comparison item ("=", "≠" or the byte 0xB9 that stood
// for it, "+", "-"); any other text is Equal.
SearchMode searchModeOf(const std::string& item);
// The value searched for: v for "=" and "≠", current + v for "+", current - v for "-".
double searchTarget(SearchMode mode, double v, double current);

struct SearchOutcome {
  enum class Kind { Found, Failed, Terminated };
  Kind kind = Kind::Failed;
  int64_t row = -1;  // the row found
};

// The value of the searched column at a row (1 .. n).
using RowValue = std::function<double(int64_t row)>;

// Walks the rows after current (forward) or before it (backward) up to lastRow (forward) or row 1
// (backward): in the "≠" mode to the first value different from target, in the others to the first
// value equal to it. progress gets row * 100 / rowCount (rowCount counts the title row, as the
// list's progress bar does) before the first row read and before every row whose whole per cent
// differs from the previous row's, so that a long search does not pay for a call per row; false
// stops the search there (Terminated) before that row is read.
SearchOutcome searchForward(const RowValue& value, int64_t current, int64_t lastRow, SearchMode mode,
                            double target, int64_t rowCount, const Progress& progress = {});
SearchOutcome searchBackward(const RowValue& value, int64_t current, SearchMode mode, double target,
                             int64_t rowCount, const Progress& progress = {});
// The same over a column of the file, without a call through a function object per row.
SearchOutcome searchForward(HeaderListColumn& column, int64_t current, int64_t lastRow, SearchMode mode,
                            double target, int64_t rowCount, const Progress& progress = {});
SearchOutcome searchBackward(HeaderListColumn& column, int64_t current, SearchMode mode, double target,
                             int64_t rowCount, const Progress& progress = {});

// Bisection of rows 1 .. lastRow for a value equal to target, in a column sorted either way (it is
// taken as ascending when its last value is greater than its first). Reads at most
// log2(lastRow) + 3 values. On an unsorted column it may fail although the value is present.
SearchOutcome binarySearch(const RowValue& value, int64_t lastRow, double target, int64_t rowCount,
                           const Progress& progress = {});

// "Go to trace #": the row for search value v (current + v for "+", current - v for "-"), kept in
// 1 .. rowCount - 1 and cut toward zero.
int64_t goToRow(SearchMode mode, double v, int64_t current, int64_t rowCount);

// The search messages of the status bar.
inline constexpr const char* kSearching = "Searching ...";
inline constexpr const char* kSearchFailed = "Search failed";
inline constexpr const char* kSearchFound = "Search item has been found";
inline constexpr const char* kSearchTerminated = "Search has been terminated";

}  // namespace lumbra
