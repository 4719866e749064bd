// libFuzzer target: arbitrary bytes as the arguments of a lumbra-cli command (split at NUL bytes).
// Option parsing, number options, the trace choice and the processing options must accept the
// arguments or refuse them with a usage message; a choice that parses is run over a small file.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/segy_file.h"
#include "fuzz/fuzz_input.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_choice_text.h"
#include "util/error.h"

using namespace lumbra;
using namespace lumbra::cli;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const std::vector<uint8_t> bytes = fuzz::smallSegy();
    return fuzz::writeFile(fuzz::tempFile("args.sgy"), bytes.data(), bytes.size());
  }();
  if (!ready) std::abort();
  std::vector<std::string> args = fuzz::split(data, size, '\0');
  if (args.size() == 1 && args[0].empty()) args.clear();
  try {
    const CliArgs parsed(args,
                         {"--set", "--journal", "--traces", "--header", "--range", "--expr", "--agc",
                          "--filter", "--dpi", "--columns", "--trace", "-o"},
                         {"--strict", "--normalize", "--invert", "--weight", "--json"});
    for (const std::string& v : parsed.values("--dpi")) {
      try {
        (void)parseIntOption("--dpi", v);
      } catch (const UsageError& e) {
        if (e.message.empty()) std::abort();
      }
    }
    for (const std::string& v : parsed.values("--trace")) {
      try {
        (void)parseInt64Option("--trace", v);
      } catch (const UsageError& e) {
        if (e.message.empty()) std::abort();
      }
    }
    SegyFile file;
    if (file.open(fuzz::tempFile("args.sgy")) < 0) std::abort();
    if (auto columns = parsed.value("--columns")) {
      try {
        (void)TraceChoiceText::ParseColumns(file.hdrDescr(), *columns);
      } catch (const Error&) {
      }
    }
    (void)parseProcessingOptions(parsed);
    const TraceChoiceText choice = parseTraceChoice(parsed, file);
    SelectionResult result;
    std::string error;
    if (!choice.Select(file, result, error) && error.empty()) std::abort();
    for (int i = 0; i < result.list.Count(); ++i)
      if (result.list[i] < 0 || result.list[i] >= file.traceCount()) std::abort();
  } catch (const UsageError& e) {
    if (e.message.empty()) std::abort();
  }
  return 0;
}
