// lumbra-cli export-headers FILE -o OUT: chosen trace headers of the selected traces into a
// trace-header text file, as the export dialog writes it.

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
#include "output/trace_header_export.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

int runExportHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"-o", "--columns", "--traces", "--header", "--range", "--expr"},
                     {"--no-info"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto outPath = args.value("-o");
  if (!outPath) throw UsageError{"missing -o OUT"};
  const auto columnNames = args.value("--columns");
  if (!columnNames) throw UsageError{"missing --columns NAME,..."};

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
    std::fprintf(stderr, "lumbra-cli export-headers: the custom headers could not all be read\n");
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

  ExportParams params;
  TraceChoiceText choice;
  try {
    params.columns = TraceChoiceText::ParseColumns(*columnNames);
    choice = TraceChoiceText::Parse(args.value("--traces"), args.value("--header"),
                                    args.value("--range"), args.value("--expr"));
  } catch (const Error& e) {
    throw UsageError{e.what()};
  }
  if (params.columns.size() > static_cast<size_t>(TraceHeaderExport::kMaxColumns))
    throw UsageError{"option --columns: at most " + std::to_string(TraceHeaderExport::kMaxColumns) +
                     " headers"};
  params.path = *outPath;
  params.writeInfo = !args.has("--no-info");

  const bool terminal = ::isatty(2) == 1;
  Progress progress;
  if (terminal) {
    progress.step = [last = -1](int percent) mutable {
      if (percent != last) std::fprintf(stderr, "\r%3d%%", percent);
      last = percent;
      return true;
    };
  }
  // The traces exported are those of the file's selection.
  SelectionResult selection;
  std::string error;
  if (!choice.Select(*file, selection, error, progress)) {
    if (terminal) std::fprintf(stderr, "\r    \r");
    std::fprintf(stderr, "%s\n", error.c_str());
    return kExitUsage;
  }
  file->setSelection(selection.list);

  const OutputResult result = TraceHeaderExport::Export(*file, params, progress);
  if (terminal) std::fprintf(stderr, "\r    \r");
  if (!result.finished()) {
    std::fprintf(stderr, "%s\n", result.message.c_str());
    return kExitFailed;
  }
  std::printf("%s\n", result.message.c_str());
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"export-headers",
     "export-headers FILE -o OUT --columns NAME,... [--no-info] [--traces MIN:MAX[:STEP] | "
     "--header NAME --range MIN:MAX[:STEP] | --expr EXPR]",
     "write trace header values of the selected traces to a trace-header text file",
     runExportHeaders});

}  // namespace

}  // namespace lumbra::cli
