#pragma once

#include <cstdint>
#include <string>

#include "util/int_array.h"
#include "util/progress.h"

namespace lumbra {

class SeisHdrDescr;

class SeisFile;

// The number page of the selection dialog as typed: "&All Traces", the chosen header (catalogue
// index; 0 means trace numbers) and the texts of the min, max and step boxes.
struct SelectionEdits {
  bool allTraces = true;
  int header = 0;
  std::string min, max, step;
};

// The box a parameter error names (the dialog gives it the focus).
enum class SelectionField { None, Min, Max, Step };

// Parameters of one selection pass.
struct SelectionParams {
  bool expressionPage = false;  // select by expression instead of the number page
  std::string expression;       // the expression page's text
  bool allTraces = true;        // number page: "&All Traces"
  int header = 0;               // number page: catalogue index, 0 = trace numbers
  double min = 1, max = 0, step = 1;
};

// ReadParams: either the parameters (ok) or the alert text "Parameter error : " followed by the
// reason, with the box to focus.
struct SelectionParamsResult {
  bool ok = false;
  SelectionParams params;  // the number-page fields filled from the edits when ok
  std::string message;
  SelectionField focus = SelectionField::None;
};

// The outcome of a selection pass: the file indexes chosen, in the order found (empty means all
// traces), and the text the dialog centres in its message box.
struct SelectionResult {
  intArray list;
  std::string message;
  bool stopped = false;  // a stop was requested during the pass
  // A header or expression pass that ran to its end and found no trace: the list is empty (all
  // traces, as the dialog says), but a command that writes the chosen traces writes none.
  bool matchedNone = false;
};

// Choosing the traces of the open file that are shown and processed: by a range and step of trace
// numbers, by a range and step of one header's values, or by an expression evaluated for every
// trace. The dialog collects the parameters and hands the list to the file (setSelection).
class TraceSelection {
 public:
  // Reads and checks the number page for a file of traceCount traces. With "&All Traces" nothing is
  // read.
  static SelectionParamsResult ReadParams(const SelectionEdits& edits, int64_t traceCount);

  // One selection pass over file (its trace count, headers read from the file, never the cache).
  // The header and expression passes call progress before every trace and stop, emptying the list,
  // when it returns false.
  static SelectionResult DoSelect(SeisFile& file, const SelectionParams& params,
                                  const Progress& progress = {});

  // The label of the dialog's message box for a file's present selection: "<n> trace(s)
  // selected", or "All traces are selectd" without one.
  static std::string SelectionLabel(int selectionCount);

  // The reference to field f of a catalogue that the "HV" buttons insert into an expression: "N" for the
  // trace-number field (index 0), "(" expression ")" for a field defined by an expression,
  // "H(" position "," type code ")" for a stored field.
  static std::string HeaderReference(const SeisHdrDescr& catalogue, int f);
};

}  // namespace lumbra
