#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "util/progress.h"

namespace lumbra {
class TraceChoiceText;
struct SelectionResult;
}  // namespace lumbra

namespace lumbra::cli {

class CliArgs;

// A command's file: the file object of the kind the desktop program takes for the path, opened.
// On a file that cannot be opened the alert is printed and exitCode holds kExitUsage; in recovery
// mode the recovery line is printed and, unless the command accepts recovery, exitCode holds
// kExitRecovery. With exitCode empty the command goes on.
struct CliFile {
  std::unique_ptr<SeisFile> file;
  SeisFileKind kind = SeisFileKind::None;
  int openResult = 0;
  std::optional<int> exitCode;
  bool recovery() const { return openResult == kOpenRecovery; }
};
CliFile openCliFile(const std::string& command, const std::string& path, CatalogueUse catalogue,
                    bool acceptRecovery = false);

// How a command names its file in what it prints: a web address without its credentials
// (user name, password, the signature of a pre-signed address), any other path as given.
std::string shownName(const std::string& path);

// The options of every command that reach the file before it opens: --ibm-order auto|msb|lsb (the
// byte order of IBM samples in little-endian files) and --su-interval MS (the sample interval of
// SU files whose traces give none). takeOpenOptions removes them from args (up to a "--"); a
// malformed value is a usage error.
void takeOpenOptions(std::vector<std::string>& args);
const SegyOpenOptions& cliOpenOptions();
// Whether a file opened by this run had headers that do not fit its data (warnings printed): the
// run then ends with kExitRecovery instead of success.
bool cliOpenedDoubtfulFile();

// Percentages on stderr while it is a terminal ("\r<label> 42%"); nothing otherwise.
class TerminalProgress {
 public:
  explicit TerminalProgress(std::string label = std::string());
  Progress& progress() { return progress_; }
  void setLabel(const std::string& label) { *label_ = label; }
  // Clears the progress line.
  void finish();

 private:
  std::shared_ptr<std::string> label_;
  std::shared_ptr<size_t> width_;
  bool terminal_ = false;
  Progress progress_;
};

// The trace choice of --traces, --header/--range or --expr; a malformed choice is a usage error.
TraceChoiceText parseTraceChoice(const CliArgs& args);

// Runs the choice over the file; on failure prints the reason and gives kExitUsage. For a command
// that writes the chosen traces (writes), a header or expression choice that matches no trace
// prints kNoTraceSelected and gives kExitFailed.
std::optional<int> selectTraces(const TraceChoiceText& choice, SeisFile& file, SelectionResult& result,
                                TerminalProgress& progress, bool writes = true);
inline constexpr const char* kNoTraceSelected = "No trace matches the trace choice; nothing was written";

// The display processing options --agc MS, --normalize, --invert, --weight and
// --filter F1,F2,F3,F4 (Hz); a malformed value is a usage error.
struct ProcessingOptions {
  double agcMs = 0;  // 0: no AGC
  bool normalize = false;
  bool invert = false;
  bool weight = false;
  bool filter = false;
  float corners[4] = {0, 0, 0, 0};
  bool any() const { return agcMs > 0 || normalize || invert || weight || filter; }
  // Switches the chosen processing on in the parameters, or in the file.
  void applyTo(ProcessingParams& params) const;
  void applyTo(SeisFile& file) const;
};
ProcessingOptions parseProcessingOptions(const CliArgs& args);

// The end of an output command: a finished result's message on stdout (exit 0, or 1 when stdout
// cannot be written), any other result's message on stderr (exit 1).
int reportOutcome(bool finished, const std::string& message);

}  // namespace lumbra::cli
