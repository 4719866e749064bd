#include "data/header_search.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"

namespace lumbra {

namespace {

int percentOf(int64_t step, int64_t rowCount) {
  if (rowCount <= 0 || step <= 0) return 0;
  // step * 100 without overflow for any 64-bit row count.
  return static_cast<int>(step / rowCount * 100 + (step % rowCount) * 100 / rowCount);
}

bool hits(SearchMode mode, double value, double target) {
  return mode == SearchMode::NotEqual ? value != target : value == target;
}

// The linear walk of both directions (step +1 or -1) from row `from` to row `to`, both included.
// The row at which the whole per cent next changes is worked out once per change, so that a row
// costs neither a division nor a progress call.
template <class Value>
SearchOutcome walk(Value& value, int64_t from, int64_t to, int step, SearchMode mode, double target,
                   int64_t rowCount, const Progress& progress) {
  int percent = -1;
  int64_t nextCheck = from;  // the next row whose per cent may differ from `percent`
  for (int64_t row = from; step > 0 ? row <= to : row >= to; row += step) {
    if (row == nextCheck) {
      const int p = percentOf(row, rowCount);
      if (p != percent) {
        percent = p;
        if (!progress(p)) return {SearchOutcome::Kind::Terminated, -1};
      }
      // The first row of the next per cent: forward the least row r with r * 100 / rowCount > p,
      // backward the greatest row r with r * 100 / rowCount < p.
      if (rowCount <= 0) {
        nextCheck = to + step;
      } else if (step > 0) {
        nextCheck = (static_cast<int64_t>(p) + 1) * (rowCount / 100) +
                    ((static_cast<int64_t>(p) + 1) * (rowCount % 100) + 99) / 100;
        if (nextCheck <= row) nextCheck = row + 1;
      } else {
        nextCheck = p <= 0 ? to - 1
                           : static_cast<int64_t>(p) * (rowCount / 100) +
                                 (static_cast<int64_t>(p) * (rowCount % 100) + 99) / 100 - 1;
        if (nextCheck >= row) nextCheck = row - 1;
      }
    }
    if (hits(mode, value(row), target)) return {SearchOutcome::Kind::Found, row};
  }
  return {};
}

}  // namespace

HeaderListRows::HeaderListRows(SeisFile* file, bool reverse)
    : file_(file), reverse_(reverse), rows_(file ? file->displayCount() : 0) {}

int64_t HeaderListRows::displayIndex(int64_t row) const {
  if (row < 1 || row > rows_) return -1;
  return reverse_ ? rows_ - row : row - 1;
}

int64_t HeaderListRows::fileIndex(int64_t row) const {
  const int64_t d = displayIndex(row);
  return d < 0 ? -1 : file_->fileTraceIndex(d);
}

double HeaderListRows::value(int64_t row, int field) const {
  const int64_t k = fileIndex(row);
  // A negative index would stand for the last trace in the file object.
  if (k < 0) return 0.0;
  return file_->headerValueFromFile(k, field);
}

bool HeaderListRows::marked(int64_t row, int field) const {
  if (row <= 1 || row >= rows_) return false;
  // Read in file order, so that the neighbours come from the same read of the file.
  double previous = 0, v = 0, next = 0;
  if (reverse_) {
    next = value(row + 1, field);
    v = value(row, field);
    previous = value(row - 1, field);
  } else {
    previous = value(row - 1, field);
    v = value(row, field);
    next = value(row + 1, field);
  }
  return breaksProgression(previous, v, next);
}

HeaderListScreen::HeaderListScreen(SeisFile* file, bool reverse, int64_t first, int64_t last)
    : file_(file), rows_(file, reverse) {
  if (!file) return;
  from_ = std::max<int64_t>(1, first - 1);
  to_ = std::min<int64_t>(rows_.traceRows(), last + 1);
  if (to_ < from_) return;
  size_ = file->headerRecordSize();
  const auto count = static_cast<size_t>(to_ - from_ + 1);
  records_.assign(count * static_cast<size_t>(size_), 0);
  read_.assign(count, false);
  fields_ = std::max(0, file->hdrDescr().fieldCount());
  values_.resize(count * static_cast<size_t>(fields_));
  known_.assign(count * static_cast<size_t>(fields_), 0);
  // In file order, so that the file object reads them in one pass.
  std::vector<std::pair<int64_t, size_t>> order;
  order.reserve(count);
  for (int64_t row = from_; row <= to_; ++row)
    order.emplace_back(rows_.fileIndex(row), static_cast<size_t>(row - from_));
  std::sort(order.begin(), order.end());
  for (const auto& [k, slot] : order)
    if (k >= 0) read_[slot] = file->readTraceHeader(k, records_.data() + slot * static_cast<size_t>(size_));
}

double HeaderListScreen::value(int64_t row, int field) const {
  if (!holds(row)) return rows_.value(row, field);
  const auto slot = static_cast<size_t>(row - from_);
  // A header that could not be read gives 0.0, as a read from the file does.
  if (!read_[slot]) return 0.0;
  if (field < 0 || field >= fields_)
    return file_->headerValueOf(rows_.fileIndex(row), field,
                                records_.data() + slot * static_cast<size_t>(size_));
  const size_t at = slot * static_cast<size_t>(fields_) + static_cast<size_t>(field);
  if (!known_[at]) {
    values_[at] = file_->headerValueOf(rows_.fileIndex(row), field,
                                       records_.data() + slot * static_cast<size_t>(size_));
    known_[at] = 1;
  }
  return values_[at];
}

bool HeaderListScreen::marked(int64_t row, int field) const {
  if (row <= 1 || row >= rows_.traceRows()) return false;
  return breaksProgression(value(row - 1, field), value(row, field), value(row + 1, field));
}

HeaderListColumn::HeaderListColumn(SeisFile* file, bool reverse, int field)
    : file_(file),
      rows_(file, reverse),
      records_(*file),
      field_(field),
      known_(field >= 0 && field < file->hdrDescr().fieldCount()) {}

double HeaderListColumn::value(int64_t row) {
  const int64_t k = rows_.fileIndex(row);
  // As HeaderListRows::value: 0.0 outside the rows or the catalogue, or for a header not read.
  if (k < 0 || !known_) return 0.0;
  const uint8_t* header = records_.Record(k);
  return header ? file_->headerValueOf(k, field_, header) : 0.0;
}

bool breaksProgression(double previous, double value, double next) {
  return (next - value) != (value - previous);
}

SearchMode searchModeOf(const std::string& item) {
  if (item.empty()) return SearchMode::Equal;
  switch (static_cast<unsigned char>(item[0])) {
    case '+': return SearchMode::Plus;
    case '-': return SearchMode::Minus;
    case 0xB9: return SearchMode::NotEqual;
    default: break;
  }
  if (item.rfind("\xE2\x89\xA0", 0) == 0) return SearchMode::NotEqual;  // U+2260 in UTF-8
  return SearchMode::Equal;
}

double searchTarget(SearchMode mode, double v, double current) {
  switch (mode) {
    case SearchMode::Plus: return current + v;
    case SearchMode::Minus: return current - v;
    default: return v;
  }
}

SearchOutcome searchForward(const RowValue& value, int64_t current, int64_t lastRow, SearchMode mode,
                            double target, int64_t rowCount, const Progress& progress) {
  return walk(value, current + 1, lastRow, 1, mode, target, rowCount, progress);
}

SearchOutcome searchBackward(const RowValue& value, int64_t current, SearchMode mode, double target,
                             int64_t rowCount, const Progress& progress) {
  return walk(value, current - 1, 1, -1, mode, target, rowCount, progress);
}

SearchOutcome searchForward(HeaderListColumn& column, int64_t current, int64_t lastRow, SearchMode mode,
                            double target, int64_t rowCount, const Progress& progress) {
  return walk(column, current + 1, lastRow, 1, mode, target, rowCount, progress);
}

SearchOutcome searchBackward(HeaderListColumn& column, int64_t current, SearchMode mode, double target,
                             int64_t rowCount, const Progress& progress) {
  return walk(column, current - 1, 1, -1, mode, target, rowCount, progress);
}

SearchOutcome binarySearch(const RowValue& value, int64_t lastRow, double target, int64_t rowCount,
                           const Progress& progress) {
  if (lastRow < 1) return {};
  int64_t lo = 1;
  int64_t hi = lastRow;
  const bool ascending = value(hi) > value(lo);
  // The range can become empty (hi = mid - 1 below lo): the search has failed then, rather than
  // reading the row before the first one.
  while (lo <= hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (!progress(percentOf(mid, rowCount))) return {SearchOutcome::Kind::Terminated, -1};
    const double v = value(mid);
    if (v == target) return {SearchOutcome::Kind::Found, mid};
    if (lo >= hi) break;
    const bool below = ascending ? target < v : target > v;
    if (below)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return {};
}

int64_t goToRow(SearchMode mode, double v, int64_t current, int64_t rowCount) {
  double row = v;
  if (mode == SearchMode::Plus) row = static_cast<double>(current) + v;
  if (mode == SearchMode::Minus) row = static_cast<double>(current) - v;
  const int64_t last = rowCount - 1;
  if (std::isnan(row) || row < 1) return 1;
  if (row >= static_cast<double>(rowCount)) return last < 1 ? 1 : last;
  return static_cast<int64_t>(std::trunc(row));
}

}  // namespace lumbra
