// lumbra-cli info FILE: the summary report of the "&Summary" page.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "data/cst_file.h"
#include "data/segy_file.h"
#include "data/summary_report.h"

namespace lumbra::cli {

namespace {

int runInfo(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // The same choice of file object as the desktop program makes.
  std::unique_ptr<SeisFile> file;
  if (isCstFile(path))
    file = std::make_unique<CstFile>();
  else
    file = std::make_unique<SegyFile>();
  const int result = file->open(path);
  if (result == kOpenCannotOpen) {
    std::fprintf(stderr, "Cannot open file: %s\n", path.c_str());
    return kExitUsage;
  }
  if (result == kOpenTooShort) {
    std::fprintf(stderr, "Invalid file (too short): %s\n", path.c_str());
    return kExitUsage;
  }

  std::fputs(joinReportLines(summaryReport(*file), "\n").c_str(), stdout);
  if (std::fflush(stdout) != 0) return kExitFailed;
  if (result == kOpenRecovery) {
    std::fprintf(stderr, "%s(Invalid File Format  - Recovery mode)\n", file->fullPath().c_str());
    return kExitRecovery;
  }
  return kExitOk;
}

const CliRegistration registration({"info", "info FILE",
                                    "print the summary report of a seismic file", runInfo});

}  // namespace

}  // namespace lumbra::cli
