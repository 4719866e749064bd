/*
 * Turns the line options of a command into a survey line of the open file and makes that line the
 * file's selection. The choice is parsed first, then the trace headers are searched by ensemble
 * key or by grid keys, and the line found is shown in the file. Keys come from the command line or
 * from what was remembered for the file's path. Malformed or conflicting options throw UsageError,
 * while a failed search returns an exit code; an empty result lets the command go on.
 */
#include "cli/cli_line.h"

#include <cstdio>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "codec/header_field.h"
#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "survey/survey_key_rules.h"
#include "util/text_util.h"

namespace lumbra::cli {

// "189:4" gives position 189 and type 4. Without a colon substr takes the whole text and the type
// keeps its default, while "189:" is refused because the type text is empty.
SurveyKeyField parseKeyField(const std::string& option, const std::string& text, int recordSize) {
  SurveyKeyField key;
  const size_t colon = text.find(':');
  key.position = parseIntOption(option, text.substr(0, colon));
  if (colon != std::string::npos) key.type = parseIntOption(option, text.substr(colon + 1));
  if (const std::string problem = surveyKeyFieldProblem(key, recordSize); !problem.empty())
    throw UsageError{option + ": " + problem};
  return key;
}

SurveyKeyField parseHeaderField(const std::string& option, const std::string& text, const SeisFile& file) {
  // A leading digit decides for a byte position, so a catalogue name that starts with a digit
  // cannot be chosen by name.
  if (!text.empty() && text[0] >= '0' && text[0] <= '9')
    return parseKeyField(option, text, file.headerRecordSize());
  const SeisHdrDescr& d = file.hdrDescr();
  // The first entry with the name, a positive position and a type of known size wins. Entries
  // without these are passed over, as no key could be read from them.
  for (int i = 0; i < d.fieldCount(); ++i)
    if (trimText(d.fieldName(i)) == text && d.position(i) > 0 && headerTypeSize(d.typeCode(i)) > 0)
      return {d.position(i), d.typeCode(i)};
  throw UsageError{option + ": unknown header " + text};
}

std::optional<SurveyKeys> parseGridKeys(const CliArgs& args, int recordSize) {
  // After this check one option stands for both, which is what allows both values to be
  // dereferenced below.
  if (args.has("--inline-byte") != args.has("--crossline-byte"))
    throw UsageError{"--inline-byte and --crossline-byte go together"};
  if (!args.has("--inline-byte")) return std::nullopt;
  const SurveyKeys keys{parseKeyField("--inline-byte", *args.value("--inline-byte"), recordSize),
                        parseKeyField("--crossline-byte", *args.value("--crossline-byte"), recordSize)};
  // Each key was already checked on its own while parsing; this checks the two as a pair.
  if (const std::string problem = surveyKeysProblem(keys, recordSize); !problem.empty())
    throw UsageError{"--inline-byte and --crossline-byte: " + problem};
  return keys;
}

std::optional<SurveyLineChoice> parseLineChoice(const CliArgs& args) {
  std::optional<SurveyLineChoice> choice;
  const std::pair<const char*, SurveyLineKind> kinds[] = {{"--inline", SurveyLineKind::Inline},
                                                          {"--crossline", SurveyLineKind::Crossline},
                                                          {"--ensemble", SurveyLineKind::Ensemble}};
  for (const auto& [option, kind] : kinds) {
    const auto v = args.value(option);
    if (!v) continue;
    // Refuses two different kinds. The same option given twice is no conflict, because value()
    // takes the last: "--inline 5 --inline 7" means 7.
    if (choice) throw UsageError{"give one of --inline, --crossline and --ensemble"};
    choice = SurveyLineChoice{kind, parseDoubleOption(option, *v)};
  }
  // An ensemble key would have no effect on an inline or crossline search, so it is refused rather
  // than ignored.
  if (args.has("--ensemble-key") && !(choice && choice->kind == SurveyLineKind::Ensemble))
    throw UsageError{"--ensemble-key goes with --ensemble"};
  if (args.has("--inline-byte") && choice && choice->kind == SurveyLineKind::Ensemble)
    throw UsageError{"--inline-byte and --crossline-byte go with --inline or --crossline"};
  return choice;
}

std::optional<SurveyKeys> gridKeysFor(const CliArgs& args, const SeisFile& file) {
  const std::optional<SurveyKeys> given = parseGridKeys(args, file.headerRecordSize());
  if (given) {
    // Failing to store the keys only prints a notice, since this run can use the given keys
    // anyway.
    if (!rememberSurveyKeys(file.fullPath(), given))
      std::fprintf(stderr, "lumbra-cli: the keys could not be remembered for the file (settings store)\n");
    return given;
  }
  return rememberedSurveyKeys(file.fullPath());
}

std::optional<int> findCliLine(const std::string& command, SeisFile& file, const CliArgs& args,
                               const SurveyLineChoice& choice, SurveyLine& line) {
  TerminalProgress progress("Reading the trace headers");
  if (choice.kind == SurveyLineKind::Ensemble) {
    // The default key, position 9 with type 4. A key on the command line replaces it and is
    // remembered; failing that, one remembered for the file does.
    SurveyKeyField key{9, 4};  // FFID
    if (auto v = args.value("--ensemble-key")) {
      key = parseHeaderField("--ensemble-key", *v, file);
      (void)rememberEnsembleKey(file.fullPath(), key);
    } else if (auto remembered = rememberedEnsembleKey(file.fullPath())) {
      key = *remembered;
    }
    const std::optional<SurveyEnsembles> e = findSurveyEnsembles(file, key, progress.progress());
    progress.finish();
    if (!e) return kExitFailed;
    line = surveyLine(*e, choice);
  } else {
    SurveyGeometryOptions options;
    // Without given or remembered keys this stays empty, which leaves the search to its own
    // candidates.
    options.keys = gridKeysFor(args, file);
    const std::optional<SurveyGeometry> g = findSurveyGeometry(file, options, progress.progress());
    // Ends the progress line before a message can be printed.
    progress.finish();
    if (!g) return kExitFailed;
    if (!g->found) {
      std::fprintf(stderr, "lumbra-cli %s: %s\n", command.c_str(), g->summary().c_str());
      return kExitFailed;
    }
    line = surveyLine(g->grid, choice);
  }
  // Both searches meet here: the headers may have been read well and still hold no line with the
  // chosen number.
  if (!line.ok()) {
    std::fprintf(stderr, "lumbra-cli %s: %s\n", command.c_str(), line.problem.c_str());
    return kExitFailed;
  }
  return std::nullopt;
}

std::optional<int> applyLineChoice(const std::string& command, SeisFile& file, const CliArgs& args) {
  const std::optional<SurveyLineChoice> choice = parseLineChoice(args);
  if (!choice) {
    // Grid keys without a line would do nothing, so they are refused. With no line option at all
    // the file's selection is left as it is.
    if (args.has("--inline-byte") || args.has("--crossline-byte"))
      throw UsageError{"--inline-byte and --crossline-byte go with --inline or --crossline"};
    return std::nullopt;
  }
  SurveyLine line;
  if (auto stop = findCliLine(command, file, args, *choice, line)) return stop;
  // The selection changes only after the line was found, so a failed search leaves the earlier one
  // in place.
  if (!showSurveyLine(file, line)) {
    std::fprintf(stderr, "lumbra-cli %s: %s cannot be shown\n", command.c_str(), line.caption().c_str());
    return kExitFailed;
  }
  return std::nullopt;
}

}  // namespace lumbra::cli
