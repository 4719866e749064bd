// lumbra-cli select FILE: the traces a selection chooses, as the selection dialog makes it.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "output/trace_choice_text.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

// Prints numbers on stdout for other programs to read, so the selection's message comes last,
// after the final number.
int runSelect(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--traces", "--header", "--range", "--expr"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // The file object and catalogue the desktop program takes.
  CliFile opened = openCliFile("select", path, CatalogueUse::OfKindAndCustom);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();

  // The choice can only be read once the file is open, because it is parsed against that file.
  const TraceChoiceText choice = parseTraceChoice(args, *file);
  TerminalProgress progress("Selecting");
  SelectionResult result;
  // A returned value is the exit status and ends the command before anything is printed. Otherwise
  // result holds the chosen traces.
  if (auto stop = selectTraces(choice, *file, result, progress, false)) return *stop;

  // An empty list stands for every trace.
  std::string out;
  // Room enough for a 64-bit number of at most 20 characters with its line break and closing zero.
  char line[32];
  // Callers add 1 to the 0-based index, so the first trace prints as 1. The lines are gathered in
  // out.
  auto put = [&](long long number) {
    std::snprintf(line, sizeof line, "%lld\n", number);
    out += line;
    // Written out once it passes 65536 bytes, which keeps memory small however many traces are
    // chosen.
    if (out.size() > (1u << 16)) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  };
  if (result.list.Count() > 0) {
    for (int i = 0; i < result.list.Count(); ++i) put(static_cast<long long>(result.list[i]) + 1);
  } else {
    // The counter has 64 bits like the trace count, unlike the int index of the list above.
    for (int64_t k = 0; k < file->traceCount(); ++k) put(static_cast<long long>(k) + 1);
  }
  // Goes behind the numbers still waiting in out, so their order is kept.
  out += result.message + "\n";
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"select", "select FILE [--traces MIN:MAX[:STEP] | --header NAME --range MIN:MAX[:STEP] | --expr EXPR]",
     "print the trace numbers a selection chooses, one per line, then the selection's message", runSelect});

}  // namespace

}  // namespace lumbra::cli
