// lumbra-cli save-as FILE OUT: a new SEG-Y, SU or text file from chosen traces of a file, as the
// Save As dialog writes it.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "cli/cli_line.h"
#include "output/save_as.h"
#include "output/trace_choice_text.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

// The match is exact, so "IBM" in capitals is refused.
SaveKind kindOption(const std::string& text) {
  if (text == "ibm") return SaveKind::IbmSegy;
  if (text == "ieee") return SaveKind::IeeeSegy;
  if (text == "su") return SaveKind::Su;
  if (text == "text") return SaveKind::Text;
  throw UsageError{"option --format: expected ibm, ieee, su or text, got " + text};
}

// Option combinations that need no file are checked first. The trace choice is then read against
// the opened file into SaveAsParams, and SaveAs writes the output.
int runSaveAs(const std::vector<std::string>& argv) {
  std::vector<std::string> valueOptions = {"--format", "--traces",  "--header", "--range", "--expr",
                                           "--time",   "--columns", "--agc",    "--filter"};
  valueOptions.insert(valueOptions.end(), kLineOptions.begin(), kLineOptions.end());
  const CliArgs args(
      argv, valueOptions,
      {"--reverse", "--include-headers", "--big-endian", "--normalize", "--invert", "--weight"});
  const std::optional<SurveyLineChoice> line = parseLineChoice(args);
  // A line brings its own list of traces, which would compete with a choice made by these options.
  if (line && (args.has("--traces") || args.has("--header") || args.has("--expr")))
    throw UsageError{"a line goes with none of --traces, --header and --expr"};
  if (!line && (args.has("--inline-byte") || args.has("--crossline-byte")))
    throw UsageError{"--inline-byte and --crossline-byte go with --inline or --crossline"};
  const std::string& path = args.require(0, "FILE");
  const std::string& outPath = args.require(1, "OUT");
  if (args.positional().size() > 2) throw UsageError{"unexpected argument " + args.positional()[2]};
  const auto format = args.value("--format");
  if (!format) throw UsageError{"missing --format ibm|ieee|su|text"};
  const SaveKind kind = kindOption(*format);
  if (args.has("--include-headers") && kind != SaveKind::Text)
    throw UsageError{"--include-headers goes with --format text"};
  if (args.has("--big-endian") && kind == SaveKind::Text)
    throw UsageError{"--big-endian goes with --format ibm, ieee or su"};
  // The comparison of the two flags is true when just one is given, so the pair must be present
  // together or absent together.
  if (args.has("--include-headers") != args.has("--columns"))
    throw UsageError{"--include-headers and --columns go together"};

  // Processing switches.
  const ProcessingOptions processing = parseProcessingOptions(args);
  // The times stay as text, because ReadSaveParams takes them as texts and judges them against the
  // file. They remain empty without --time.
  std::string tmMin, tmMax;
  if (auto v = args.value("--time")) {
    // Exactly one colon with text on both sides is accepted: "0:500" passes, while ":500", "500:"
    // and "0:500:2" are refused.
    const size_t colon = v->find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= v->size() ||
        v->find(':', colon + 1) != std::string::npos)
      throw UsageError{"option --time: expected TMIN:TMAX in ms, got " + *v};
    tmMin = v->substr(0, colon);
    tmMax = v->substr(colon + 1);
  }

  // The file object and catalogue the desktop program takes.
  CliFile opened = openCliFile("save-as", path, CatalogueUse::OfKindAndCustom);
  if (opened.exitCode) return *opened.exitCode;
  // A borrowed pointer; opened owns the file and must outlive the saver, which works on it.
  SeisFile* file = opened.file.get();

  SaveAsParams params;
  // An Error raised while the choice or the columns are read is the fault of an option, so it is
  // passed on as a UsageError and gives the usage status instead of the failure status.
  try {
    const TraceChoiceText choice = parseTraceChoice(args, *file);
    SaveAsEdits edits = choice.saveAsEdits();
    // Without --time the whole traces are saved, and the two empty time texts go along with that.
    edits.wholeTraces = !args.has("--time");
    edits.tmMin = tmMin;
    edits.tmMax = tmMax;
    const SaveAsParamsResult read = SaveAs::ReadSaveParams(edits, *file);
    // A choice that does not fit the file comes back as a result and not as an exception, so it is
    // reported here.
    if (!read.ok) {
      std::fprintf(stderr, "%s\n", read.message.c_str());
      return kExitUsage;
    }
    // The whole choice is copied first and the line then replaces only the listed traces. The time
    // range read from --time therefore still applies to a line; the opposite order would lose the
    // list.
    params.choice = read.choice;
    if (line) {
      SurveyLine found;
      if (auto stop = findCliLine("save-as", *file, args, *line, found)) return *stop;
      params.choice.listed = true;
      params.choice.traces = found.traces;
    }
    if (auto columns = args.value("--columns"))
      params.textHeaders = TraceChoiceText::ParseColumns(file->hdrDescr(), *columns);
  } catch (const Error& e) {
    throw UsageError{e.what()};
  }
  params.kind = kind;
  params.path = outPath;
  params.reverse = args.has("--reverse");
  params.includeHeaders = args.has("--include-headers");
  params.bigEndian = args.has("--big-endian");

  // Any processing switch turns "Apply Processing" on, with the file's processing chain.
  processing.applyTo(*file);
  // Set from the command line alone: with no processing switch given the flag is false.
  params.processing = processing.any();

  // The saver reports to this object while it runs. finish is called before the outcome is
  // reported, so the message comes after the progress display.
  TerminalProgress progress("Saving");
  SaveAs saver(*file, params);
  const OutputResult result = saver.Save(progress.progress());
  progress.finish();
  return reportOutcome(result.finished(), result.message);
}

// The same object name is used in other command files. The unnamed namespace keeps each one local
// to its file, so they do not clash when linked.
const CliRegistration registration(
    {"save-as",
     "save-as FILE OUT --format ibm|ieee|su|text [--traces MIN:MAX[:STEP] | --header NAME "
     "--range MIN:MAX[:STEP] | --expr EXPR] [--time TMIN:TMAX] [--reverse] [--big-endian] [--include-headers "
     "--columns NAME,...] [--agc MS] [--normalize] [--invert] [--weight] [--filter F1,F2,F3,F4] "
     "[--inline N | --crossline N | --ensemble V [--ensemble-key FIELD]] [--inline-byte B[:TYPE] "
     "--crossline-byte B[:TYPE]]",
     "write chosen traces of FILE to a new SEG-Y (IBM or IEEE samples), SU or text file, in the byte "
     "order of FILE or most significant byte first (--big-endian)",
     runSaveAs});

}  // namespace

}  // namespace lumbra::cli
