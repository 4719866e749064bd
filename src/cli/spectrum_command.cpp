// lumbra-cli spectrum FILE [--trace N | --section]: the amplitude spectrum of one trace or the
// mean over all traces, as the spectrum window draws it: one line per point below the Nyquist
// frequency, the frequency in Hz and the amplitude in per cent of the largest.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/spectrum.h"

namespace lumbra::cli {

namespace {

int runSpectrum(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--trace"}, {"--section"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  if (args.has("--trace") && args.has("--section")) throw UsageError{"give either --trace N or --section"};
  const bool section = !args.has("--trace");
  const long long number = section ? 0 : parseInt64Option("--trace", *args.value("--trace"));

  CliFile opened = openCliFile("spectrum", path, CatalogueUse::OfKind);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile& file = *opened.file;
  if (!section && (number < 1 || number > file.displayCount())) {
    std::fprintf(stderr, "lumbra-cli spectrum: trace %lld is outside the file (traces 1 to %lld)\n", number,
                 static_cast<long long>(file.displayCount()));
    return kExitUsage;
  }

  std::vector<float> values;
  int N = -1;
  if (section) {
    TerminalProgress progress("spectrum");
    SectionSpectrumResult result = sectionSpectrum(file, progress.progress());
    progress.finish();
    N = result.transformLength;
    values = std::move(result.values);
  } else {
    N = traceSpectrum(file, number - 1, values);
  }
  if (N < 1 || values.empty()) {
    std::fprintf(stderr, "lumbra-cli spectrum: %s has no samples to transform\n", shownName(path).c_str());
    return kExitFailed;
  }

  const double df = 1.0 / (N * file.sampleInterval());
  const int points = std::min(static_cast<int>(values.size()), N == 1 ? 1 : N / 2);
  std::string out;
  char line[96];
  for (int k = 0; k < points; ++k) {
    std::snprintf(line, sizeof line, "%.9g %.9g\n", k * df,
                  static_cast<double>(values[static_cast<size_t>(k)]));
    out += line;
  }
  std::fputs(out.c_str(), stdout);
  if (std::fflush(stdout) != 0) return kExitFailed;
  return kExitOk;
}

const CliRegistration registration(
    {"spectrum", "spectrum FILE [--trace N | --section]",
     "amplitude spectrum of trace N (a number in the display order) or the mean over all traces "
     "(the default): frequency in Hz and amplitude in per cent, one point per line",
     runSpectrum});

}  // namespace

}  // namespace lumbra::cli
