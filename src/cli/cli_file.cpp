/*
 * Gives the commands a common way to open a file, choose its traces, set its processing, show
 * progress and report the outcome. The open options are stripped from the arguments first and kept
 * for the whole run, and each later open uses them. Opening turns the result into an exit code
 * when the command must stop, and otherwise may mark the run as doubtful. Helpers that can stop a
 * command return an optional exit code, where empty means go on, while malformed options throw
 * UsageError.
 */
#include "cli/cli_file.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/cli_command.h"
#include "data/open_option_text.h"
#include "output/trace_choice_text.h"
#include "remote/remote_address.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {
// Shared by the whole run: takeOpenOptions fills it and openCliFile reads it, so the options have
// to be taken before the first file is opened.
SegyOpenOptions openOptions;
// Set by openCliFile and not cleared again, so one doubtful file marks the run even if later files
// open normally.
bool doubtful = false;
}  // namespace

const SegyOpenOptions& cliOpenOptions() { return openOptions; }
std::string shownName(const std::string& path) { return addressWithoutCredentials(path); }
bool cliOpenedDoubtfulFile() { return doubtful; }

void takeOpenOptions(std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size();) {
    // The "--" itself stays in args, because CliArgs still needs it to end its own options.
    if (args[i] == "--") break;
    const bool ibm = args[i] == "--ibm-order", su = args[i] == "--su-interval";
    if (!ibm && !su) {
      ++i;
      continue;
    }
    if (i + 1 >= args.size()) throw UsageError{"option " + args[i] + ": a value is needed"};
    const std::string value = args[i + 1];
    if (ibm) {
      const std::optional<IbmWordOrder> order = ibmWordOrderFromName(value);
      if (!order) throw UsageError{"option --ibm-order: expected auto, msb or lsb"};
      openOptions.ibmWordOrder = *order;
    } else {
      double ms = 0;
      const std::string refused = parseSuIntervalMs(value, ms);
      if (!refused.empty()) throw UsageError{"option --su-interval: " + refused};
      // The option is in milliseconds and the opener takes seconds: 2 becomes 0.002.
      openOptions.suIntervalSeconds = ms / 1000.0;
    }
    // Removes the option with its value and leaves i in place, since the next argument moves into
    // that slot: from {a, --ibm-order, msb, b} remains {a, b} with i at b. A repeated option
    // overwrites the earlier value.
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
  }
}

CliFile openCliFile(const std::string& command, const std::string& path, CatalogueUse catalogue,
                    bool acceptRecovery) {
  CliFile out;
  OpenedSeisFile opened = openSeisFile(path, catalogue, nullptr, openOptions);
  if (opened.customHeadersIncomplete)
    std::fprintf(stderr, "lumbra-cli %s: the custom headers could not all be read\n", command.c_str());
  out.file = std::move(opened.file);
  out.kind = opened.kind;
  out.openResult = opened.result;
  if (!opened.message.empty()) std::fprintf(stderr, "%s\n", opened.message.c_str());
  // The order matters: failure to open comes first, then recovery, and only a file opened normally
  // with warnings counts as doubtful. That last case leaves exitCode empty, so the command still
  // runs.
  if (out.openResult == kOpenCannotOpen || out.openResult == kOpenTooShort) {
    out.exitCode = kExitUsage;
  } else if (out.recovery()) {
    if (!acceptRecovery) out.exitCode = kExitRecovery;
  } else if (out.file && !out.file->openWarnings().empty()) {
    doubtful = true;
  }
  return out;
}

// Descriptor 2 is stderr. When it is not a terminal the step callback stays unset, so redirected
// output holds no progress lines.
TerminalProgress::TerminalProgress(std::string label)
    : label_(std::make_shared<std::string>(std::move(label))),
      width_(std::make_shared<size_t>(0)),
      terminal_(::isatty(2) == 1) {
  if (!terminal_) return;
  // The callback holds the shared label and width rather than this, so it sees label changes and
  // does not depend on the object's address. Starting last at -1 makes 0% count as a change.
  progress_.step = [label = label_, width = width_, last = -1,
                    lastLabel = std::string()](int percent) mutable {
    if (percent == last && *label == lastLabel) return true;
    last = percent;
    lastLabel = *label;
    const std::string line = (label->empty() ? std::string() : *label + " ") + std::to_string(percent) + "%";
    // Pads with blanks to the longest line so far, so a shorter line covers the old one: "Reading
    // 5%" after "Reading 100%" gets two blanks.
    std::fprintf(stderr, "\r%-*s", static_cast<int>(*width), line.c_str());
    if (line.size() > *width) *width = line.size();
    return true;
  };
}

// Blanks out the widest line drawn and returns to column one. Resetting the width makes a second
// call do nothing.
void TerminalProgress::finish() {
  if (terminal_ && *width_ > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(*width_), "");
  *width_ = 0;
}

TraceChoiceText parseTraceChoice(const CliArgs& args) {
  try {
    return TraceChoiceText::Parse(args.value("--traces"), args.value("--header"), args.value("--range"),
                                  args.value("--expr"));
  } catch (const Error& e) {
    // Rethrown as a usage error, so a bad trace choice ends like any other malformed option.
    throw UsageError{e.what()};
  }
}

std::optional<int> selectTraces(const TraceChoiceText& choice, SeisFile& file, SelectionResult& result,
                                TerminalProgress& progress, bool writes) {
  std::string error;
  const bool ok = choice.Select(file, result, error, progress.progress());
  // The progress line is cleared before any message, or the text would be printed behind the
  // percentage.
  progress.finish();
  if (ok && writes && result.matchedNone) {
    // The dialog's rule (nothing found: all traces) would write every trace instead of none.
    std::fprintf(stderr, "%s\n", kNoTraceSelected);
    return kExitFailed;
  }
  if (ok) return std::nullopt;
  std::fprintf(stderr, "%s\n", error.c_str());
  return kExitUsage;
}

ProcessingOptions parseProcessingOptions(const CliArgs& args) {
  ProcessingOptions out;
  if (auto v = args.value("--agc")) {
    out.agcMs = parseDoubleOption("--agc", *v);
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(out.agcMs > 0) || !std::isfinite(out.agcMs)) throw UsageError{"option --agc: must be above 0 ms"};
  }
  out.normalize = args.has("--normalize");
  out.invert = args.has("--invert");
  out.weight = args.has("--weight");
  if (auto v = args.value("--filter")) {
    out.filter = true;
    std::string text = *v;
    double f[4];
    for (int i = 0; i < 4; ++i) {
      const size_t comma = text.find(',');
      // A comma must follow each of the first three numbers and not the fourth: "5,10,60" fails at
      // the third, and a list of five fails at the fourth.
      if ((i < 3) != (comma != std::string::npos))
        throw UsageError{"option --filter: expected F1,F2,F3,F4 in Hz"};
      f[i] = parseDoubleOption("--filter", text.substr(0, comma));
      text = comma == std::string::npos ? "" : text.substr(comma + 1);
    }
    // NaN in any corner fails the comparisons. Only the last corner needs the finite test, since
    // the others must lie below it.
    if (!(f[0] >= 0 && f[0] < f[1] && f[1] < f[2] && f[2] < f[3]) || !std::isfinite(f[3]))
      throw UsageError{"option --filter: the corners must satisfy 0 <= F1 < F2 < F3 < F4"};
    for (int i = 0; i < 4; ++i) out.corners[i] = static_cast<float>(f[i]);
  }
  return out;
}

// Only switches steps on. Processing already on in the parameters stays on when its option was not
// given.
void ProcessingOptions::applyTo(ProcessingParams& params) const {
  if (agcMs > 0) {
    params.agcWindowMs = agcMs;
    params.agcOn = true;
  }
  if (normalize) params.normOn = true;
  if (invert) params.inversionOn = true;
  if (weight) params.weightingOn = true;
  if (filter) {
    params.f1 = corners[0];
    params.f2 = corners[1];
    params.f3 = corners[2];
    params.f4 = corners[3];
    params.bandPassOn = true;
  }
}

void ProcessingOptions::applyTo(SeisFile& file) const {
  // Works on a copy and hands it back through setProcessing, so the file gets all changes in one
  // step.
  ProcessingParams params = file.processingParams();
  applyTo(params);
  file.setProcessing(params);
}

int reportOutcome(bool finished, const std::string& message) {
  if (!finished) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitFailed;
  }
  std::printf("%s\n", message.c_str());
  // The flush brings out write errors still hidden by buffering, so a lost message does not count
  // as success.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace lumbra::cli
