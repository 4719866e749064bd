/*
 * Turns the selection dialog's typed input into checked numbers, and checked numbers into a list
 * of zero-based trace indexes. ReadParams parses the boxes and stops at the first one it cannot
 * accept; DoSelect then runs one of four ways: by expression, all traces, by header value, or by
 * trace number. An empty list stands for the whole file, so a pass that matched every trace,
 * matched none or was stopped ends with the same empty list, and only the message and the two
 * flags tell these apart.
 */
#include "output/trace_selection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "util/error.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

constexpr const char* kParameterError = "Parameter error : ";

SelectionParamsResult failure(std::string reason, SelectionField focus) {
  SelectionParamsResult r;
  r.message = kParameterError + reason;
  r.focus = focus;
  return r;
}

std::string countText(int64_t n) { return formatInt64("%lld", static_cast<long long>(n)); }

// The percentage done before trace i of n.
int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

// The whole-number test of the header pass: the quotient equals its own truncation.
bool onStep(double v, double min, double step) {
  // A zero step takes every value in the range, and leaving here also keeps the division below
  // from dividing by zero.
  if (step <= 0) return true;
  // With min 10 and step 5, the value 20 gives 2 and passes, while 22 gives 2.4 and is left out.
  const double q = (v - min) / step;
  return q == std::trunc(q);
}

}  // namespace

SelectionParamsResult TraceSelection::ReadParams(const SelectionEdits& edits, int64_t traceCount) {
  SelectionParamsResult r;
  r.params.allTraces = edits.allTraces;
  r.params.header = edits.header;
  if (edits.allTraces) {
    r.ok = true;
    return r;
  }
  double min = 0, max = 0, step = 0;
  struct Box {
    const std::string* text;
    double* value;
    SelectionField field;
  } boxes[] = {{&edits.min, &min, SelectionField::Min},
               {&edits.max, &max, SelectionField::Max},
               {&edits.step, &step, SelectionField::Step}};
  for (const auto& box : boxes) {
    try {
      *box.value = parseReal(*box.text);
    } catch (const Error& e) {
      return failure(e.what(), box.field);
    }
  }
  // Written as a negated test so that a NaN on either side is refused too; the tests below are
  // built the same way.
  if (!(max >= min)) return failure("'Hdr max' should be >= 'Hdr min.'", SelectionField::Min);
  if (edits.header == 0) {
    // The message gives an exclusive upper bound: for 100 traces it says "< 101", which is the
    // same as the 1 to 100 tested here.
    const std::string limit = countText(traceCount + 1);
    if (!(min >= 1 && min <= static_cast<double>(traceCount)))
      return failure("'Hdr min' should be > 0 and < " + limit, SelectionField::Min);
    if (!(max >= 1 && max <= static_cast<double>(traceCount)))
      return failure("'Hdr max' should be > 0 and < " + limit, SelectionField::Max);
  }
  if (!(step >= 0)) return failure("'Step' should be >= 0", SelectionField::Step);
  r.params.min = min;
  r.params.max = max;
  r.params.step = step;
  r.ok = true;
  return r;
}

std::string TraceSelection::SelectionLabel(int selectionCount) {
  if (selectionCount > 0) return countText(selectionCount) + " trace(s) selected";
  return "All traces are selectd";
}

std::string TraceSelection::HeaderReference(const SeisHdrDescr& descr, int f) {
  if (f == 0) return "N";
  const std::string expression = descr.expressionText(f);
  if (!expression.empty()) return "(" + expression + ")";
  return "H(" + countText(descr.position(f)) + "," + countText(descr.typeCode(f)) + ")";
}

SelectionResult TraceSelection::DoSelect(SeisFile& file, const SelectionParams& params,
                                         const Progress& progress) {
  SelectionResult r;
  const int64_t n = file.traceCount();
  // Collected here and handed over once: the list type grows in small steps.
  std::vector<int> found;
  bool scanned = false;  // a header or expression pass, which may find nothing

  if (params.expressionPage) {
    scanned = true;
    ExprEval expression;
    expression.setHeaderNames(&file.hdrDescr());
    expression.setExp(params.expression);
    for (int64_t i = 0; i < n; ++i) {
      if (!progress(percent(i, n))) {
        r.stopped = true;
        found.clear();
        break;
      }
      if (file.evalFromFile(i, expression) != 0) found.push_back(static_cast<int>(i));
    }
  } else if (params.allTraces) {
    // nothing to append: all traces
  } else if (params.header > 0) {
    scanned = true;
    for (int64_t i = 0; i < n; ++i) {
      if (!progress(percent(i, n))) {
        r.stopped = true;
        found.clear();
        break;
      }
      const double v = file.headerValueFromFile(i, params.header);
      if (params.min <= v && v <= params.max && onStep(v, params.min, params.step))
        found.push_back(static_cast<int>(i));
    }
  } else {
    // Trace numbers move in whole steps: 2.7 becomes 2, and anything below 1, such as 0 or 0.5,
    // becomes 1 so that the loop below advances.
    double stride = std::trunc(params.step);
    if (!(stride > 0)) stride = 1;
    // Checked parameters keep t inside the file; steps below the first trace name no trace.
    const double limit = std::min(params.max, static_cast<double>(n));
    double t = std::trunc(params.min);
    // Jumps to the first number inside the file without shifting the sequence: from -4 with stride
    // 3, ceil(5 / 3) is 2 steps, so t becomes 2, as in -4, -1, 2.
    if (t < 1) t += std::ceil((1 - t) / stride) * stride;
    for (; t <= limit; t += stride) found.push_back(static_cast<int>(t - 1));
  }

  // Every trace found is the same as no selection.
  const bool all = static_cast<int64_t>(found.size()) == n;
  if (all) found.clear();
  if (!found.empty()) {
    r.list.Set(found.data(), static_cast<int>(found.size()));
    r.message = countText(static_cast<int64_t>(found.size())) + " trace(s) selected";
  } else if (scanned && !all) {
    // A stopped pass ends up here as well, with its list emptied, so matchedNone is set only for a
    // pass that ran to its end. A file without traces does not come here, because zero found
    // equals zero traces.
    r.message = "No traces have been found, so selecting all";
    r.matchedNone = !r.stopped;
  } else {
    r.message = "All traces are selected";
  }
  return r;
}

}  // namespace lumbra
