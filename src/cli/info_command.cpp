// lumbra-cli info FILE: the summary report of the "&Summary" page.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/summary_report.h"

namespace lumbra::cli {

namespace {

int runInfo(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // The same choice of file object as the desktop program makes; a file in recovery mode still
  // has its report.
  const CliFile opened = openCliFile("info", path, CatalogueUse::Keep, true);
  if (opened.exitCode) return *opened.exitCode;

  std::fputs(joinReportLines(summaryReport(*opened.file), "\n").c_str(), stdout);
  if (std::fflush(stdout) != 0) return kExitFailed;
  return opened.recovery() ? kExitRecovery : kExitOk;
}

const CliRegistration registration({"info", "info FILE",
                                    "print the summary report of a seismic file", runInfo});

}  // namespace

}  // namespace lumbra::cli
