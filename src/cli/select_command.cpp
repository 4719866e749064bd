// lumbra-cli select FILE: the traces a selection chooses, as the selection dialog makes it.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "data/cst_file.h"
#include "data/segy_file.h"
#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_choice_text.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

int runSelect(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--traces", "--header", "--range", "--expr"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // The file object and catalogue (with the user's custom headers) the desktop program takes.
  std::unique_ptr<SeisFile> file;
  if (isCstFile(path)) {
    file = std::make_unique<CstFile>();
    setCurrentHdrDescr(std::make_unique<CstHdrDescr>());
  } else {
    file = std::make_unique<SegyFile>();
    setCurrentHdrDescr(std::make_unique<SegyHdrDescr>());
  }
  if (currentHdrDescr().loadCustomHeaders() != 0)
    std::fprintf(stderr, "lumbra-cli select: the custom headers could not all be read\n");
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
      if (percent != last) std::fprintf(stderr, "\rSelecting %3d%%", percent);
      last = percent;
      return true;
    };
  }
  SelectionResult result;
  std::string error;
  const bool ok = choice.Select(*file, result, error, progress);
  if (terminal) std::fprintf(stderr, "\r              \r");
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitUsage;
  }

  // An empty list stands for every trace.
  std::string out;
  char line[32];
  auto put = [&](long long number) {
    std::snprintf(line, sizeof line, "%lld\n", number);
    out += line;
    if (out.size() > (1u << 16)) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  };
  if (result.list.Count() > 0) {
    for (int i = 0; i < result.list.Count(); ++i) put(static_cast<long long>(result.list[i]) + 1);
  } else {
    for (int64_t k = 0; k < file->traceCount(); ++k) put(static_cast<long long>(k) + 1);
  }
  out += result.message + "\n";
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"select",
     "select FILE [--traces MIN:MAX[:STEP] | --header NAME --range MIN:MAX[:STEP] | --expr EXPR]",
     "print the trace numbers a selection chooses, one per line, then the selection's message",
     runSelect});

}  // namespace

}  // namespace lumbra::cli
