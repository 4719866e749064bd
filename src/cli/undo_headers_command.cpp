// lumbra-cli undo-headers FILE --journal PATH: the trace headers changed by the last update-headers
// with that journal get their old values back.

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
#include "output/trace_header_update.h"

namespace lumbra::cli {

namespace {

int runUndoHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--journal"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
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

  TraceHeaderUpdate update(*journal);
  if (::access(journal->c_str(), R_OK) != 0) {
    std::fprintf(stderr, "Cannot open file: %s\n", journal->c_str());
    return kExitFailed;
  }
  update.LoadJournal();
  const bool terminal = ::isatty(2) == 1;
  Progress progress;
  if (terminal) {
    progress.step = [last = -1](int percent) mutable {
      if (percent != last) std::fprintf(stderr, "\rUndoing ... %3d%%", percent);
      last = percent;
      return true;
    };
  }
  const OutputResult result = update.Undo(*file, progress);
  if (terminal) std::fprintf(stderr, "\r                 \r");
  if (!result.finished()) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return kExitFailed;
  }
  std::printf("%s\n", result.message.c_str());
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"undo-headers", "undo-headers FILE --journal PATH",
     "give the trace headers changed by the last update-headers with that journal their old values",
     runUndoHeaders});

}  // namespace

}  // namespace lumbra::cli
