#pragma once

#include <optional>
#include <string>
#include <vector>

#include "survey/survey_geometry.h"
#include "survey/survey_line.h"

namespace lumbra {
class SeisFile;
}

namespace lumbra::cli {

class CliArgs;

// "B" or "B:TYPE" (a header type code), for a key at any byte position of a header record of
// recordSize bytes; a malformed one is a usage error naming the option.
SurveyKeyField parseKeyField(const std::string& option, const std::string& text, int recordSize);
// A name of the file's catalogue (FFID, CDP, ...) or a byte position with an optional type.
SurveyKeyField parseHeaderField(const std::string& option, const std::string& text, const SeisFile& file);

// The grid keys of --inline-byte B[:TYPE] --crossline-byte B[:TYPE] (both or neither), or none.
std::optional<SurveyKeys> parseGridKeys(const CliArgs& args, int recordSize);

// The line options the commands that take a line share: one of --inline N, --crossline N,
// --ensemble V, with --inline-byte/--crossline-byte for the grid keys and --ensemble-key FIELD (a
// catalogue name or B[:TYPE]; default FFID) for ensembles.
inline const std::vector<std::string> kLineOptions = {"--inline",      "--crossline",      "--ensemble",
                                                      "--inline-byte", "--crossline-byte", "--ensemble-key"};
inline constexpr const char* kLineUsage =
    "[--inline N | --crossline N | --ensemble V [--ensemble-key FIELD]] [--inline-byte B[:TYPE] --crossline-byte "
    "B[:TYPE]]";

// The line the options name, if any (a usage error when more than one is given or a value is not
// a number).
std::optional<SurveyLineChoice> parseLineChoice(const CliArgs& args);

// The geometry keys a command uses for a file: the ones given, else the ones remembered for the
// file, else none (the candidates). Keys given are remembered for the file.
std::optional<SurveyKeys> gridKeysFor(const CliArgs& args, const SeisFile& file);

// Finds the line of the choice in the open file (its grid or its ensembles); on failure prints the
// reason and gives the exit code.
std::optional<int> findCliLine(const std::string& command, SeisFile& file, const CliArgs& args,
                               const SurveyLineChoice& choice, SurveyLine& line);

// When the options name a line: finds it and makes it the file's selection (showSurveyLine), so that
// the command works on the line's traces; nothing without a line option.
std::optional<int> applyLineChoice(const std::string& command, SeisFile& file, const CliArgs& args);

}  // namespace lumbra::cli
