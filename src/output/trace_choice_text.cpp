/*
 * Turns command-line style trace choices into the same text a dialog would hold, then into dialog
 * edits or a finished selection. Parse settles which way of choosing applies and splits ranges,
 * but leaves the numbers as unchecked strings. These reach the selection or Save As code through
 * the two edits methods, and Select runs the checks before its pass. Malformed options raise
 * Error, while a choice Select rejects comes back as false with a message.
 */
#include "output/trace_choice_text.h"

#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "util/error.h"

namespace lumbra {

namespace {

// Keeps empty parts, so "10:" gives "10" and "", and an empty text gives one empty part; callers
// rely on this to reject gaps.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

void setRange(TraceChoiceText& c, const std::string& option, const std::string& text) {
  const auto parts = split(text, ':');
  if (parts.size() < 2 || parts.size() > 3)
    throw Error("option " + option + ": expected MIN:MAX[:STEP], got " + text);
  for (const auto& p : parts)
    if (p.empty()) throw Error("option " + option + ": expected MIN:MAX[:STEP], got " + text);
  c.allTraces = false;
  c.min = parts[0];
  c.max = parts[1];
  // "10:20" becomes min "10", max "20", step "1".
  c.step = parts.size() == 3 ? parts[2] : "1";
}

}  // namespace

TraceChoiceText TraceChoiceText::Parse(const SeisHdrDescr& catalogue,
                                       const std::optional<std::string>& traces,
                                       const std::optional<std::string>& header,
                                       const std::optional<std::string>& range,
                                       const std::optional<std::string>& expression) {
  TraceChoiceText c;
  // A header and a range count as one way together, so either one alone passes this check and is
  // caught by the pairing check below, which also guarantees that range has a value wherever
  // header does.
  const int ways = (traces ? 1 : 0) + (header || range ? 1 : 0) + (expression ? 1 : 0);
  if (ways > 1) throw Error("choose one of --traces, --header with --range, or --expr");
  if (header.has_value() != range.has_value()) throw Error("--header and --range go together");
  if (traces) {
    setRange(c, "--traces", *traces);
  } else if (header) {
    c.header = catalogue.findByName(*header);
    if (c.header < 0) throw Error("unknown header: " + *header);
    setRange(c, "--range", *range);
  } else if (expression) {
    c.expressionPage = true;
    c.expression = *expression;
  }
  return c;
}

std::vector<int> TraceChoiceText::ParseColumns(const SeisHdrDescr& catalogue, const std::string& names) {
  std::vector<int> columns;
  const SeisHdrDescr& descr = catalogue;
  for (const auto& name : split(names, ',')) {
    if (name.empty()) throw Error("expected NAME,NAME,... got " + names);
    const int f = descr.findByName(name);
    if (f < 0) throw Error("unknown header: " + name);
    columns.push_back(f);
  }
  return columns;
}

SelectionEdits TraceChoiceText::selectionEdits() const {
  SelectionEdits e;
  e.allTraces = allTraces;
  e.header = header;
  e.min = min;
  e.max = max;
  e.step = step;
  return e;
}

// The time window keeps its defaults, so whole traces are asked for.
SaveAsEdits TraceChoiceText::saveAsEdits() const {
  SaveAsEdits e;
  e.expressionPage = expressionPage;
  e.expression = expression;
  e.allTraces = allTraces;
  e.header = header;
  e.trMin = min;
  e.trMax = max;
  e.trStep = step;
  return e;
}

// True means only that the choice passed its checks; how the pass itself went is in result.
bool TraceChoiceText::Select(SeisFile& file, SelectionResult& result, std::string& error,
                             const Progress& progress) const {
  SelectionParams params;
  if (expressionPage) {
    ExprEval check;
    check.setHeaderNames(&file.hdrDescr());
    check.setExp(expression);
    // An expression can be empty without an error being set, so both are tested before any trace
    // is visited.
    if (check.getExp().empty() || !check.getErr().empty()) {
      error = "Parameter error : Expression error!" + unknownNameOf(check);
      return false;
    }
    params.expressionPage = true;
    params.expression = expression;
  } else {
    // selectionEdits carries no expression, which is why that case is handled separately above.
    const SelectionParamsResult read = TraceSelection::ReadParams(selectionEdits(), file.traceCount());
    if (!read.ok) {
      error = read.message;
      return false;
    }
    params = read.params;
  }
  result = TraceSelection::DoSelect(file, params, progress);
  return true;
}

}  // namespace lumbra
