// lumbra-cli export-headers FILE -o OUT: chosen trace headers of the selected traces into a
// trace-header text file, as the export dialog writes it.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "output/trace_choice_text.h"
#include "output/trace_header_export.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

// Writes chosen header columns of chosen traces to a text file. Required options are checked
// before the file is opened, while the trace choice and column names are parsed afterwards because
// they need the opened file. The resulting selection is stored in the file object, and the export
// then works on that file with the columns, path and info flag held in the parameters. One
// progress display serves both the selection and the export.
int runExportHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"-o", "--columns", "--traces", "--header", "--range", "--expr"}, {"--no-info"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto outPath = args.value("-o");
  if (!outPath) throw UsageError{"missing -o OUT"};
  const auto columnNames = args.value("--columns");
  if (!columnNames) throw UsageError{"missing --columns NAME,..."};

  // The file object and catalogue the desktop program takes.
  CliFile opened = openCliFile("export-headers", path, CatalogueUse::OfKindAndCustom);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();

  ExportParams params;
  const TraceChoiceText choice = parseTraceChoice(args, *file);
  try {
    params.columns = TraceChoiceText::ParseColumns(file->hdrDescr(), *columnNames);
  } catch (const Error& e) {
    // An Error from parsing the column names is rethrown as a usage error, since the fault lies in
    // the option given.
    throw UsageError{e.what()};
  }
  // Checked before the traces are selected, so too long a list ends the command before that work
  // starts.
  if (params.columns.size() > static_cast<size_t>(TraceHeaderExport::kMaxColumns))
    throw UsageError{"option --columns: at most " + std::to_string(TraceHeaderExport::kMaxColumns) +
                     " headers"};
  params.path = *outPath;
  params.writeInfo = !args.has("--no-info");

  // The traces exported are those of the file's selection.
  TerminalProgress progress;
  SelectionResult selection;
  // A value here is an exit code that ends the command before the selection is set or any output
  // is written.
  if (auto stop = selectTraces(choice, *file, selection, progress)) return *stop;
  file->setSelection(selection.list);

  const OutputResult result = TraceHeaderExport::Export(*file, params, progress.progress());
  progress.finish();
  return reportOutcome(result.finished(), result.message);
}

const CliRegistration registration(
    {"export-headers",
     "export-headers FILE -o OUT --columns NAME,... [--no-info] [--traces MIN:MAX[:STEP] | "
     "--header NAME --range MIN:MAX[:STEP] | --expr EXPR]",
     "write trace header values of the selected traces to a trace-header text file", runExportHeaders});

}  // namespace

}  // namespace lumbra::cli
