// lumbra-cli update-headers FILE --set NAME=EXPR --journal PATH: trace headers of the selected
// traces set to values computed by expressions, in place, with an undo journal (undo-headers).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "headers/seis_hdr_descr.h"
#include "expr/expr_eval.h"
#include "output/trace_choice_text.h"
#include "output/trace_header_update.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

// Checks the options and each assignment, selects the traces, then runs a single Update over them.
// The assignments can be checked only after the file is open, because names are looked up in its
// header description; a bad one throws before Update is called, so no trace has been changed by
// then.
int runUpdateHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--set", "--journal", "--traces", "--header", "--range", "--expr"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto sets = args.values("--set");
  if (sets.empty()) throw UsageError{"missing --set NAME=EXPR"};
  const auto journal = args.value("--journal");
  if (!journal || journal->empty()) throw UsageError{"missing --journal PATH"};

  CliFile opened = openCliFile("update-headers", path, CatalogueUse::OfKindAndCustom);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();
  SeisHdrDescr& descr = file->hdrDescr();

  // Only headers stored in the trace header can be set; each expression must parse.
  std::vector<int> headers;
  std::vector<std::string> expressions;
  for (const auto& set : sets) {
    // The split is at the first equals sign, so the expression may contain more of them: A=B==C
    // sets A to B==C. A leading sign would mean an empty name and is refused.
    const size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{"option --set: expected NAME=EXPR, got " + set};
    const std::string name = set.substr(0, eq);
    const int f = descr.findByName(name);
    if (f < 0) throw UsageError{"option --set: unknown header: " + name};
    // A header with type code 0 or with an expression of its own has no field in the trace header
    // to write to.
    if (descr.typeCode(f) == 0 || !descr.expressionText(f).empty())
      throw UsageError{"option --set: " + name + " is not stored in the trace header"};
    ExprEval check;
    check.setHeaderNames(&descr);
    check.setExp(set.substr(eq + 1));
    // The empty test catches NAME= with nothing after it, which may leave no error text; the
    // message then falls back to a fixed wording.
    if (check.getExp().empty() || !check.getErr().empty())
      throw UsageError{"option --set: Expression error! " + name + ": " +
                       (check.getErr().empty() ? "Empty Expression" : check.getErr())};
    // The two lists run in parallel: expressions[i] belongs to headers[i], so they must grow
    // together.
    headers.push_back(f);
    expressions.push_back(set.substr(eq + 1));
  }

  const TraceChoiceText choice = parseTraceChoice(args, *file);
  TerminalProgress progress;
  SelectionResult selection;
  // A value here is an exit code that ends the command; without one, selection holds the chosen
  // traces.
  if (auto stop = selectTraces(choice, *file, selection, progress)) return *stop;
  // Update gets no trace list of its own, so the selection has to be set on the file before the
  // call.
  file->setSelection(selection.list);

  TraceHeaderUpdate update(*journal);
  const OutputResult result = update.Update(*file, headers, expressions, progress.progress());
  progress.finish();
  // These traces do not make the command fail; the note is printed whether or not the update
  // finished.
  if (update.SoftErrorTraces() > 0)
    std::fprintf(stderr,
                 "%lld trace(s) met a division by zero or a range or domain error: the expression gave 0 "
                 "there\n",
                 static_cast<long long>(update.SoftErrorTraces()));
  if (result.finished())
    std::fprintf(stderr, "%lld trace(s) changed; undo with: lumbra-cli undo-headers FILE --journal %s\n",
                 static_cast<long long>(update.JournalRecordCount()), journal->c_str());
  return reportOutcome(result.finished(), result.message);
}

const CliRegistration registration(
    {"update-headers",
     "update-headers FILE --set NAME=EXPR [--set ...] --journal PATH [--traces MIN:MAX[:STEP] | "
     "--header NAME --range MIN:MAX[:STEP] | --expr EXPR]",
     "set trace headers of the selected traces to expressions, in place, journalling old values",
     runUpdateHeaders});

}  // namespace

}  // namespace lumbra::cli
