// lumbra-cli trace FILE N: the samples of one trace as the trace data panel lists them.

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/trace_dump.h"

namespace lumbra::cli {

namespace {

// Lists one trace by reading its whole record once and decoding the samples from that buffer one
// by one. N counts from 1 up to traceCount(), while readTrace takes an index from 0.
int runTrace(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {}, {});
  const std::string& path = args.require(0, "FILE");
  const long long number = parseInt64Option("N", args.require(1, "trace number N"));
  if (args.positional().size() > 2) throw UsageError{"unexpected argument " + args.positional()[2]};

  CliFile opened = openCliFile("trace", path, CatalogueUse::OfKind);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();
  const int64_t count = file->traceCount();
  // The check runs on the full long long before the subtraction below; with a count of 0 it
  // rejects each N.
  if (number < 1 || number > count) {
    std::fprintf(stderr, "lumbra-cli trace: trace %lld is outside the file (traces 1 to %lld)\n", number,
                 static_cast<long long>(count));
    return kExitUsage;
  }

  std::vector<uint8_t> record(static_cast<size_t>(file->recordSize()));
  if (!file->readTrace(number - 1, record.data())) {
    std::fprintf(stderr, "lumbra-cli trace: cannot read trace %lld of %s\n", number, shownName(path).c_str());
    return kExitFailed;
  }
  const int n = file->sampleCount(false);
  const double dt = file->sampleInterval();
  std::string out = "Index\tTime (ms)\tSample\n";
  char line[128];
  for (int j = 0; j < n; ++j) {
    // The interval is in seconds, hence the factor 1000: with dt = 0.002, sample 3 is listed at 6
    // ms.
    std::snprintf(line, sizeof line, "%d\t%g\t", j, j * dt * 1000);
    out += line;
    out += sampleValueText(file->decodeSample(j, record.data()));
    out += '\n';
    // Handing the text over once it passes 65536 bytes keeps memory use small for long traces; the
    // remainder goes out after the loop.
    if (out.size() > (1u << 16)) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration({"trace", "trace FILE N",
                                    "list the samples of trace N (index, time in ms, value)", runTrace});

}  // namespace

}  // namespace lumbra::cli
