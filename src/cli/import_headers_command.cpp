// lumbra-cli import-headers FILE TEXTFILE: the values of a trace-header text file written into the
// trace headers of FILE, in place, as the import dialog writes them; with --journal the old values
// are kept there for undo-headers.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "output/trace_header_import.h"

namespace lumbra::cli {

namespace {

int runImportHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--journal"}, {});
  const std::string& path = args.require(0, "FILE");
  const std::string& textPath = args.require(1, "TEXTFILE");
  if (args.positional().size() > 2) throw UsageError{"unexpected argument " + args.positional()[2]};

  CliFile opened = openCliFile("import-headers", path, CatalogueUse::OfKind);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();

  TerminalProgress progress;
  ImportParams params;
  params.path = textPath;
  params.journalPath = args.value("--journal").value_or("");
  params.status = [&progress](const std::string& text) { progress.setLabel(text); };
  const ImportResult result = TraceHeaderImport::Import(*file, params, progress.progress());
  progress.finish();
  if (result.finished() && result.skipped > 0)
    std::fprintf(stderr, "%lld line(s) named no trace of the file\n", static_cast<long long>(result.skipped));
  return reportOutcome(result.finished(), result.message);
}

const CliRegistration registration(
    {"import-headers", "import-headers FILE TEXTFILE [--journal PATH]",
     "write the values of a trace-header text file into the trace headers of FILE, in place",
     runImportHeaders});

}  // namespace

}  // namespace lumbra::cli
