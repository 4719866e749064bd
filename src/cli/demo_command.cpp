// lumbra-cli demo OUT.sgy: writes the synthetic demo section.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "data/demo_section.h"
#include "util/error.h"

namespace lumbra::cli {

namespace {

int runDemo(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--traces", "--samples", "--interval", "--seed", "--noise", "--peak-hz"}, {});
  const std::string& path = args.require(0, "output file OUT.sgy");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  DemoSectionParams params;
  if (auto v = args.value("--traces")) {
    params.traces = parseIntOption("--traces", *v);
    if (params.traces < 1 || params.traces > DemoSectionParams::kMaxTraces)
      throw UsageError{"option --traces: must lie between 1 and " +
                       std::to_string(DemoSectionParams::kMaxTraces)};
  }
  if (auto v = args.value("--samples")) {
    params.samples = parseIntOption("--samples", *v);
    if (params.samples < 1 || params.samples > DemoSectionParams::kMaxSamples)
      throw UsageError{"option --samples: must lie between 1 and " +
                       std::to_string(DemoSectionParams::kMaxSamples)};
  }
  if (auto v = args.value("--interval")) {
    params.intervalUs = parseIntOption("--interval", *v);
    if (params.intervalUs < 1 || params.intervalUs > DemoSectionParams::kMaxIntervalUs)
      throw UsageError{"option --interval: must lie between 1 and " +
                       std::to_string(DemoSectionParams::kMaxIntervalUs) + " microseconds"};
  }
  if (auto v = args.value("--seed")) {
    const long long seed = parseInt64Option("--seed", *v);
    if (seed < 0) throw UsageError{"option --seed: must not be negative"};
    params.seed = static_cast<uint64_t>(seed);
  }
  if (auto v = args.value("--noise")) {
    params.noiseLevel = parseDoubleOption("--noise", *v);
    if (!(params.noiseLevel >= 0 && params.noiseLevel <= 10))
      throw UsageError{"option --noise: must lie between 0 and 10"};
  }
  if (auto v = args.value("--peak-hz")) {
    params.peakHz = parseDoubleOption("--peak-hz", *v);
    if (!(params.peakHz > 0 && params.peakHz < 1000))
      throw UsageError{"option --peak-hz: must lie above 0 and below 1000"};
  }

  const DemoSection demo(params);
  std::string error;
  if (!demo.write(path, error)) {
    std::fprintf(stderr, "lumbra-cli demo: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("%s: %d traces, %d samples at %g ms, IBM floats, big-endian, %lld bytes\n", path.c_str(),
              params.traces, params.samples, params.intervalUs / 1000.0,
              static_cast<long long>(demo.fileSize()));
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"demo", "demo OUT.sgy [--traces N] [--samples N] [--seed S]",
     "write a synthetic demo section (SEG-Y, IBM floats; default 600 traces x 1500 samples at "
     "2 ms; also --interval US, --noise LEVEL, --peak-hz F)",
     runDemo});

}  // namespace

}  // namespace lumbra::cli
