#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumbra {

// The order in which the traces of a survey follow each other in the file.
enum class SurveySorting {
  None,           // neither key runs in one block per line
  InlineMajor,    // all traces of one inline together, inline after inline
  CrosslineMajor  // all traces of one crossline together
};
const char* surveySortingName(SurveySorting sorting);

// The values one key takes on the grid: first, first + step, ..., last (step > 0, count values).
struct SurveyAxis {
  int64_t first = 0;
  int64_t last = 0;
  int64_t step = 1;
  int64_t count = 0;
  // Position of value v on the axis, or -1 when v is not one of its values.
  int64_t indexOf(int64_t v) const;
  int64_t valueAt(int64_t i) const { return first + i * step; }
  bool operator==(const SurveyAxis&) const = default;
};

// The grid of a 3-D survey from the inline and crossline key of every trace: the axes, the trace
// of every cell, and the traces that do not fit in one cell each (duplicates and off-grid traces),
// counted and listed. Built from the keys alone, so that the rules are tested without files.
//
// An axis runs with the step that separates most neighbouring values (the commonest gap between
// the sorted distinct values) from the smallest to the largest value of its key, leaving out
// groups of values far from the others (more than 16 steps) that hold under 1% of the traces: a
// few traces with a wrong key do not stretch the grid. A trace whose key is not on its axis is off
// the grid. The grid is refused (valid() false, reason() says why) when it
// has no trace, or when its cells are far more than the traces could fill: more than four times
// the trace count (plus 64), or fewer than the share minFilled of them holding a trace (keys found
// by looking need half the cells filled; keys the user names need none). A key that never changes
// gives an axis of one value (a single line).
class SurveyGrid {
 public:
  static SurveyGrid FromKeys(const std::vector<int32_t>& inlines, const std::vector<int32_t>& crosslines,
                             double minFilled = 0.5);

  bool valid() const { return valid_; }
  const std::string& reason() const { return reason_; }

  const SurveyAxis& inlineAxis() const { return il_; }
  const SurveyAxis& crosslineAxis() const { return xl_; }
  SurveySorting sorting() const { return sorting_; }
  int64_t traceCount() const { return traces_; }

  // The first trace (file index) in the cell, or -1 for a hole or a position off the grid.
  int64_t cellTrace(int64_t inlineIndex, int64_t crosslineIndex) const;
  // How many traces fall in the cell.
  int cellFold(int64_t inlineIndex, int64_t crosslineIndex) const;
  // Every trace in the cell, the first one first, then its duplicates in file order; empty for a
  // hole or a position off the grid.
  std::vector<int64_t> cellTraces(int64_t inlineIndex, int64_t crosslineIndex) const;

  int64_t cellCount() const { return il_.count * xl_.count; }
  int64_t filledCells() const { return filled_; }
  int64_t holeCount() const { return cellCount() - filled_; }
  int maxFold() const { return maxFold_; }
  // Traces beyond the first of their cell, and traces whose keys are off the axes (file order).
  const std::vector<int64_t>& duplicateTraces() const { return duplicates_; }
  const std::vector<int64_t>& offGridTraces() const { return offGrid_; }

  // The traces of one line in the order of the other key, one per filled cell (the first trace of
  // the cell); empty when the value is not on the axis.
  std::vector<int64_t> inlineTraces(int64_t inlineValue) const;
  std::vector<int64_t> crosslineTraces(int64_t crosslineValue) const;

 private:
  // The first trace of each filled cell of n cells from (i, j) in steps of (di, dj).
  std::vector<int64_t> lineTraces(int64_t i, int64_t j, int64_t di, int64_t dj, int64_t n) const;

  bool valid_ = false;
  std::string reason_;
  SurveyAxis il_, xl_;
  SurveySorting sorting_ = SurveySorting::None;
  int64_t traces_ = 0;
  int64_t filled_ = 0;
  int maxFold_ = 0;
  std::vector<int64_t> first_;  // il-major cells: first trace or -1
  std::vector<int32_t> fold_;
  std::vector<int64_t> duplicates_;
  // The duplicates as (cell, trace), sorted: the traces beyond the first of each cell.
  std::vector<std::pair<int64_t, int64_t>> byCell_;
  std::vector<int64_t> offGrid_;
};

// The axis of a key's values as SurveyGrid builds it (count 0 for no values).
SurveyAxis surveyAxisOf(const std::vector<int32_t>& values);

// Ensembles (gathers): runs of consecutive traces with the same key value, in file order.
struct SurveyEnsemble {
  double value = 0;
  int64_t first = 0;
  int64_t count = 0;
};
struct SurveyEnsembles {
  std::vector<SurveyEnsemble> runs;
  // Values that come back after another value came between (the file is not grouped by the key).
  int64_t splitValues = 0;
};
SurveyEnsembles ensemblesOf(const std::vector<double>& keys);

}  // namespace lumbra
