// lumbra-cli update-headers FILE --set NAME=EXPR --journal PATH: trace headers of the selected
// traces set to values computed by expressions, in place, with an undo journal (undo-headers).

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "data/cst_file.h"
#include "data/segy_file.h"
#include "expr/expr_eval.h"
#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_choice_text.h"
#include "output/trace_header_update.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

int runUpdateHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--set", "--journal", "--traces", "--header", "--range", "--expr"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto sets = args.values("--set");
  if (sets.empty()) throw UsageError{"missing --set NAME=EXPR"};
  const auto journal = args.value("--journal");
  if (!journal || journal->empty()) throw UsageError{"missing --journal PATH"};

  std::unique_ptr<SeisFile> file;
  if (isCstFile(path)) {
    file = std::make_unique<CstFile>();
    setCurrentHdrDescr(std::make_unique<CstHdrDescr>());
  } else {
    file = std::make_unique<SegyFile>();
    setCurrentHdrDescr(std::make_unique<SegyHdrDescr>());
  }
  SeisHdrDescr& descr = currentHdrDescr();
  if (descr.loadCustomHeaders() != 0)
    std::fprintf(stderr, "lumbra-cli update-headers: the custom headers could not all be read\n");

  // Only headers stored in the trace header can be set; each expression must parse.
  std::vector<int> headers;
  std::vector<std::string> expressions;
  for (const auto& set : sets) {
    const size_t eq = set.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{"option --set: expected NAME=EXPR, got " + set};
    const std::string name = set.substr(0, eq);
    const int f = descr.findByName(name);
    if (f < 0) throw UsageError{"option --set: unknown header: " + name};
    if (descr.typeCode(f) == 0 || !descr.expressionText(f).empty())
      throw UsageError{"option --set: " + name + " is not stored in the trace header"};
    ExprEval check;
    check.setExp(set.substr(eq + 1));
    if (check.getExp().empty() || !check.getErr().empty())
      throw UsageError{"option --set: Expression error! " + name + ": " +
                       (check.getErr().empty() ? "Empty Expression" : check.getErr())};
    headers.push_back(f);
    expressions.push_back(set.substr(eq + 1));
  }

  const int opened = file->open(path);
  if (opened == kOpenCannotOpen || opened == kOpenTooShort) {
    std::fprintf(stderr, opened == kOpenCannotOpen ? "Cannot open file: %s\n"
                                                   : "Invalid file (too short): %s\n",
                 path.c_str());
    return kExitUsage;
  }
  if (opened == kOpenRecovery) {
    std::fprintf(stderr, "%s(Invalid File Format  - Recovery mode)\n", file->fullPath().c_str());
    return kExitRecovery;
  }

  TraceChoiceText choice;
  try {
    choice = TraceChoiceText::Parse(args.value("--traces"), args.value("--header"),
                                    args.value("--range"), args.value("--expr"));
  } catch (const Error& e) {
    throw UsageError{e.what()};
  }
  const bool terminal = ::isatty(2) == 1;
  Progress progress;
  if (terminal) {
    progress.step = [last = -1](int percent) mutable {
      if (percent != last) std::fprintf(stderr, "\r%3d%%", percent);
      last = percent;
      return true;
    };
  }
  SelectionResult selection;
  std::string error;
  if (!choice.Select(*file, selection, error, progress)) {
    if (terminal) std::fprintf(stderr, "\r    \r");
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitUsage;
  }
  file->setSelection(selection.list);

  TraceHeaderUpdate update(*journal);
  const OutputResult result = update.Update(*file, headers, expressions, progress);
  if (terminal) std::fprintf(stderr, "\r    \r");
  if (!result.finished()) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return kExitFailed;
  }
  std::fprintf(stderr, "%lld trace(s) changed; undo with: lumbra-cli undo-headers FILE --journal %s\n",
               static_cast<long long>(update.JournalRecordCount()), journal->c_str());
  std::printf("%s\n", result.message.c_str());
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"update-headers",
     "update-headers FILE --set NAME=EXPR [--set ...] --journal PATH [--traces MIN:MAX[:STEP] | "
     "--header NAME --range MIN:MAX[:STEP] | --expr EXPR]",
     "set trace headers of the selected traces to expressions, in place, journalling old values",
     runUpdateHeaders});

}  // namespace

}  // namespace lumbra::cli
