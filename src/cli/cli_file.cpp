#include "cli/cli_file.h"

#include <unistd.h>

#include <cstdio>

#include "cli/cli_command.h"
#include "data/cst_file.h"
#include "data/segy_file.h"
#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_choice_text.h"
#include "util/error.h"

namespace lumbra::cli {

CliFile openCliFile(const std::string& command, const std::string& path, CatalogueUse catalogue,
                    bool acceptRecovery) {
  CliFile out;
  const bool cst = isCstFile(path);
  if (cst)
    out.file = std::make_unique<CstFile>();
  else
    out.file = std::make_unique<SegyFile>();
  if (catalogue != CatalogueUse::Keep) {
    if (cst)
      setCurrentHdrDescr(std::make_unique<CstHdrDescr>());
    else
      setCurrentHdrDescr(std::make_unique<SegyHdrDescr>());
    if (catalogue == CatalogueUse::OfKindAndCustom && currentHdrDescr().loadCustomHeaders() != 0)
      std::fprintf(stderr, "lumbra-cli %s: the custom headers could not all be read\n", command.c_str());
  }

  out.openResult = out.file->open(path);
  if (out.openResult == kOpenCannotOpen || out.openResult == kOpenTooShort) {
    std::fprintf(stderr,
                 out.openResult == kOpenCannotOpen ? "Cannot open file: %s\n" : "Invalid file (too short): %s\n",
                 path.c_str());
    out.exitCode = kExitUsage;
  } else if (out.recovery()) {
    std::fprintf(stderr, "%s(Invalid File Format  - Recovery mode)\n", out.file->fullPath().c_str());
    if (!acceptRecovery) out.exitCode = kExitRecovery;
  }
  return out;
}

TerminalProgress::TerminalProgress(std::string label)
    : label_(std::make_shared<std::string>(std::move(label))),
      width_(std::make_shared<size_t>(0)),
      terminal_(::isatty(2) == 1) {
  if (!terminal_) return;
  progress_.step = [label = label_, width = width_, last = -1, lastLabel = std::string()](int percent) mutable {
    if (percent == last && *label == lastLabel) return true;
    last = percent;
    lastLabel = *label;
    const std::string line = (label->empty() ? std::string() : *label + " ") + std::to_string(percent) + "%";
    std::fprintf(stderr, "\r%-*s", static_cast<int>(*width), line.c_str());
    if (line.size() > *width) *width = line.size();
    return true;
  };
}

void TerminalProgress::finish() {
  if (terminal_ && *width_ > 0) std::fprintf(stderr, "\r%*s\r", static_cast<int>(*width_), "");
  *width_ = 0;
}

TraceChoiceText parseTraceChoice(const CliArgs& args) {
  try {
    return TraceChoiceText::Parse(args.value("--traces"), args.value("--header"), args.value("--range"),
                                  args.value("--expr"));
  } catch (const Error& e) {
    throw UsageError{e.what()};
  }
}

std::optional<int> selectTraces(const TraceChoiceText& choice, SeisFile& file, SelectionResult& result,
                                TerminalProgress& progress) {
  std::string error;
  const bool ok = choice.Select(file, result, error, progress.progress());
  progress.finish();
  if (ok) return std::nullopt;
  std::fprintf(stderr, "%s\n", error.c_str());
  return kExitUsage;
}

int reportOutcome(bool finished, const std::string& message) {
  if (!finished) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return kExitFailed;
  }
  std::printf("%s\n", message.c_str());
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace lumbra::cli
