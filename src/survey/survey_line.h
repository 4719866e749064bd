#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "survey/survey_grid.h"

namespace lumbra {

class SeisFile;

// One line of a survey: an inline or a crossline of the grid, or an ensemble (gather).
enum class SurveyLineKind { Inline, Crossline, Ensemble };
// "Inline", "Crossline", "Ensemble".
const char* surveyLineKindName(SurveyLineKind kind);

// Which line: its kind and its key value (the inline or crossline number, the ensemble's value).
struct SurveyLineChoice {
  SurveyLineKind kind = SurveyLineKind::Inline;
  double value = 0;
  bool operator==(const SurveyLineChoice&) const = default;
};

// The traces of one line as the file model shows them (file indexes, in display order), or why
// the line cannot be shown.
//
// An inline runs along the crosslines, a crossline along the inlines, in rising key order; each
// filled cell gives its first trace, followed by the cell's other traces (duplicates, prestack
// fold) in file order, so nothing of the line is left out. Cells without a trace are skipped and
// counted. An ensemble is every trace with the key value, in file order, whether or not the file
// keeps them together.
struct SurveyLine {
  SurveyLineChoice choice;
  std::vector<int64_t> traces;
  // Inline and crossline: the other key's value of each trace (parallel to traces); empty for an
  // ensemble.
  std::vector<int64_t> positions;
  int64_t holes = 0;       // cells of the line without a trace
  int64_t duplicates = 0;  // traces beyond the first of their cell
  int64_t runs = 0;        // ensemble: the separate runs its traces come in (1 when grouped)
  // Empty when the line can be shown; else why not, as one sentence: "Inline 7 is not on the grid
  // (inlines 1 to 5 step 1)", "Crossline 12 holds no trace", "No ensemble has the value 3".
  std::string problem;

  bool ok() const { return problem.empty(); }
  // "Inline 105", "Crossline 20", "Ensemble 1003" (the value as the key holds it).
  std::string caption() const;
  // The caption with what the line holds: "Inline 105: 48 traces, crosslines 101 to 150, 2 holes,
  // 1 duplicate"; for an ensemble: "Ensemble 7: 24 traces" (", in 2 runs" when split).
  std::string status() const;
};

// The line of a grid (kind Inline or Crossline; an Ensemble choice gives a problem).
SurveyLine surveyLine(const SurveyGrid& grid, const SurveyLineChoice& choice);
// The line of an ensemble list (kind Ensemble; another kind gives a problem).
SurveyLine surveyLine(const SurveyEnsembles& ensembles, const SurveyLineChoice& choice);

// The values previous / next walk through: the inline or crossline axis of the grid in rising
// order (every value of the axis, holes or not), or the ensemble values in the order of their
// first trace (each value once).
std::vector<double> surveyLineValues(const SurveyGrid& grid, SurveyLineKind kind);
std::vector<double> surveyLineValues(const SurveyEnsembles& ensembles);
// The value steps places from value in values (negative: back), held at the first and last one;
// a value not among them counts from the nearest one below it (the first one when none is). NaN
// for an empty list.
double surveyLineStep(const std::vector<double>& values, double value, int64_t steps);

// Shows the line in the file model: the file's selection becomes the line's traces, so that the
// section, the trace-headers list, header export and rendering all work on that line (display
// index d is line.traces[d]). False, the selection left alone, when the line cannot be shown, has
// no trace, or holds a file index beyond what a selection can list (2^31 - 1).
bool showSurveyLine(SeisFile& file, const SurveyLine& line);
// Every trace in file order again (an empty selection).
void showAllTraces(SeisFile& file);

}  // namespace lumbra
