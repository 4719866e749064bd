// lumbra-cli import-headers FILE TEXTFILE: the values of a trace-header text file written into the
// trace headers of FILE, in place, as the import dialog writes them.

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
#include "output/trace_header_import.h"

namespace lumbra::cli {

namespace {

int runImportHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {}, {});
  const std::string& path = args.require(0, "FILE");
  const std::string& textPath = args.require(1, "TEXTFILE");
  if (args.positional().size() > 2) throw UsageError{"unexpected argument " + args.positional()[2]};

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

  const bool terminal = ::isatty(2) == 1;
  ImportParams params;
  params.path = textPath;
  Progress progress;
  if (terminal) {
    auto label = std::make_shared<std::string>();
    params.status = [label](const std::string& text) { *label = text; };
    progress.step = [label, last = -1](int percent) mutable {
      if (percent != last) std::fprintf(stderr, "\r%-14s %3d%%", label->c_str(), percent);
      last = percent;
      return true;
    };
  }
  const ImportResult result = TraceHeaderImport::Import(*file, params, progress);
  if (terminal) std::fprintf(stderr, "\r                    \r");
  if (!result.finished()) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return kExitFailed;
  }
  if (result.skipped > 0)
    std::fprintf(stderr, "%lld line(s) named no trace of the file\n",
                 static_cast<long long>(result.skipped));
  std::printf("%s\n", result.message.c_str());
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"import-headers", "import-headers FILE TEXTFILE",
     "write the values of a trace-header text file into the trace headers of FILE, in place",
     runImportHeaders});

}  // namespace

}  // namespace lumbra::cli
