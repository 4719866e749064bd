/*
 * Turns the choice of one inline, crossline or ensemble into a list of trace indices and makes
 * that list the selection of a SeisFile. surveyLineValues gives the values to choose from and
 * surveyLineStep moves among them. surveyLine then collects the traces, from the grid or from the
 * ensemble runs, or leaves a message in problem. showSurveyLine takes the result, and
 * showAllTraces sets an empty selection array instead.
 */
#include "survey/survey_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "data/seis_file.h"
#include "util/int_array.h"
#include "util/text_util.h"

namespace lumbra {

const char* surveyLineKindName(SurveyLineKind kind) {
  switch (kind) {
    case SurveyLineKind::Crossline: return "Crossline";
    case SurveyLineKind::Ensemble: return "Ensemble";
    case SurveyLineKind::Inline: break;
  }
  return "Inline";
}

namespace {

// Ten significant digits print any 32-bit key in full, without an exponent: 2147483647 stays as it
// is.
std::string valueText(double v) { return formatText("%.10g", v); }

std::string plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The axis position of a line value, or -1 when it is not one of the axis values.
int64_t axisIndex(const SurveyAxis& axis, double value) {
  if (!std::isfinite(value) || value != std::floor(value) || value < -9.2e18 || value > 9.2e18) return -1;
  return axis.indexOf(static_cast<int64_t>(value));
}

}  // namespace

std::string SurveyLine::caption() const {
  return std::string(surveyLineKindName(choice.kind)) + " " + valueText(choice.value);
}

std::string SurveyLine::status() const {
  std::string s = caption() + ": " + plural(static_cast<int64_t>(traces.size()), "trace", "traces");
  if (choice.kind == SurveyLineKind::Ensemble) {
    if (runs > 1) s += ", in " + std::to_string(runs) + " runs";
    return s;
  }
  // front() and back() need a non-empty list. Positions are gathered in rising axis order, so
  // these are the lowest and highest that hold a trace.
  if (!positions.empty())
    s += std::string(choice.kind == SurveyLineKind::Inline ? ", crosslines " : ", inlines ") +
         std::to_string(positions.front()) + " to " + std::to_string(positions.back());
  if (holes > 0) s += ", " + plural(holes, "hole", "holes");
  if (duplicates > 0) s += ", " + plural(duplicates, "duplicate", "duplicates");
  return s;
}

SurveyLine surveyLine(const SurveyGrid& grid, const SurveyLineChoice& choice) {
  SurveyLine line;
  line.choice = choice;
  if (choice.kind == SurveyLineKind::Ensemble) {
    line.problem = "The survey grid has no ensembles";
    return line;
  }
  // Tested before the axes are used: a refused grid can keep its axes although its cells were
  // cleared.
  if (!grid.valid()) {
    line.problem = "The file has no survey grid";
    return line;
  }
  const bool isInline = choice.kind == SurveyLineKind::Inline;
  const SurveyAxis& axis = isInline ? grid.inlineAxis() : grid.crosslineAxis();
  const SurveyAxis& along = isInline ? grid.crosslineAxis() : grid.inlineAxis();
  const int64_t at = axisIndex(axis, choice.value);
  if (at < 0) {
    line.problem = line.caption() + " is not on the grid (" + (isInline ? "inlines " : "crosslines ") +
                   std::to_string(axis.first) + " to " + std::to_string(axis.last) + " step " +
                   std::to_string(axis.step) + ")";
    return line;
  }
  for (int64_t s = 0; s < along.count; ++s) {
    const int64_t i = isInline ? at : s;
    const int64_t j = isInline ? s : at;
    // Holes leave here, so the cell below has at least one trace and size() - 1 cannot go
    // negative. A cell of three traces adds two duplicates and repeats its position three times,
    // which keeps positions parallel to traces.
    if (grid.cellFold(i, j) == 0) {
      ++line.holes;
      continue;
    }
    const std::vector<int64_t> cell = grid.cellTraces(i, j);
    line.duplicates += static_cast<int64_t>(cell.size()) - 1;
    for (int64_t t : cell) {
      line.traces.push_back(t);
      line.positions.push_back(along.valueAt(s));
    }
  }
  // A value can be on the axis without any trace: inlines 1, 2 and 4 give step 1, so inline 3 is
  // accepted but finds only holes.
  if (line.traces.empty()) line.problem = line.caption() + " holds no trace";
  return line;
}

SurveyLine surveyLine(const SurveyEnsembles& ensembles, const SurveyLineChoice& choice) {
  SurveyLine line;
  line.choice = choice;
  if (choice.kind != SurveyLineKind::Ensemble) {
    line.problem = "The file has no survey grid";
    return line;
  }
  for (const SurveyEnsemble& run : ensembles.runs) {
    // A value that comes back later in the file is gathered from all its runs: runs of 5, 7, 5
    // give both blocks of 5 and a run count of 2.
    if (run.value != choice.value) continue;
    ++line.runs;
    for (int64_t k = 0; k < run.count; ++k) line.traces.push_back(run.first + k);
  }
  if (line.traces.empty()) line.problem = "No ensemble has the value " + valueText(choice.value);
  return line;
}

std::vector<double> surveyLineValues(const SurveyGrid& grid, SurveyLineKind kind) {
  std::vector<double> values;
  if (!grid.valid() || kind == SurveyLineKind::Ensemble) return values;
  const SurveyAxis& axis = kind == SurveyLineKind::Inline ? grid.inlineAxis() : grid.crosslineAxis();
  values.reserve(static_cast<size_t>(axis.count));
  for (int64_t i = 0; i < axis.count; ++i) values.push_back(static_cast<double>(axis.valueAt(i)));
  return values;
}

std::vector<double> surveyLineValues(const SurveyEnsembles& ensembles) {
  std::vector<double> values;
  // Keeps one entry per value in order of first appearance, not sorted, so stepping follows the
  // file.
  std::unordered_set<double> seen;
  for (const SurveyEnsemble& run : ensembles.runs)
    if (seen.insert(run.value).second) values.push_back(run.value);
  return values;
}

// Steps count entries of the list, not units of the value. From 25 in 10, 20, 30 the start is 20,
// and one step up gives 30.
double surveyLineStep(const std::vector<double>& values, double value, int64_t steps) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  const auto n = static_cast<int64_t>(values.size());
  int64_t at = -1;
  if (auto it = std::find(values.begin(), values.end(), value); it != values.end()) {
    at = it - values.begin();
  } else {
    // The nearest value below, else the first one.
    double best = -std::numeric_limits<double>::infinity();
    for (int64_t i = 0; i < n; ++i)
      if (values[static_cast<size_t>(i)] < value && values[static_cast<size_t>(i)] > best) {
        best = values[static_cast<size_t>(i)];
        at = i;
      }
    if (at < 0) at = 0;
  }
  // Stops at the ends of the list. Comparing with the room left first means a huge positive step
  // is never added to the index.
  const int64_t to = steps >= 0 ? (steps > n - 1 - at ? n - 1 : at + steps) : (-steps > at ? 0 : at + steps);
  return values[static_cast<size_t>(to)];
}

bool showSurveyLine(SeisFile& file, const SurveyLine& line) {
  if (!line.ok() || line.traces.empty()) return false;
  if (line.traces.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return false;
  std::vector<int> list;
  list.reserve(line.traces.size());
  for (int64_t t : line.traces) {
    // Every index is checked before the selection is touched, so a refused line leaves the current
    // one in place.
    if (t < 0 || t >= file.traceCount() || t > std::numeric_limits<int>::max()) return false;
    list.push_back(static_cast<int>(t));
  }
  file.setSelection(intArray(list.data(), static_cast<int>(list.size())));
  return true;
}

void showAllTraces(SeisFile& file) { file.setSelection(intArray()); }

}  // namespace lumbra
