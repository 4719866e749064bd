// lumbra-cli demo OUT.sgy: writes the synthetic demo section.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "codec/byte_order.h"
#include "codec/ibm_float.h"
#include "data/demo_section.h"
#include "util/error.h"
#include "util/file_io.h"

namespace lumbra::cli {

namespace {

// A 3-D cube of inlines x crosslines from the demo section: crossline j of every inline is demo
// trace j, shifted in time by a gentle fold along the inlines; the inline and crossline numbers
// (from 1) stand at bytes 189 and 193, the CDP at 21 counts the cells. Unless regular, a block of
// cells is left out (as around a platform), the last cell too, and two cells are shot twice (the
// second trace right after the first, a little different).
struct DemoCube {
  int inlines = 0, crosslines = 0;
  bool regular = false;
  // Counted by write as it goes, so they are meaningful only after it has run.
  int holes = 0, duplicates = 0;

  // Indices count from 0. For 30 x 16 cells the block covers inlines 10 to 12 and crosslines 8 and
  // 9, which is 6 cells; with the last cell (29, 15) that makes 7 holes. The max calls keep the
  // block at least one cell wide in small cubes.
  bool hole(int i, int j) const {
    if (regular) return false;
    if (i == inlines - 1 && j == crosslines - 1) return true;
    const int i0 = inlines / 3, j0 = crosslines / 2;
    return i >= i0 && i < i0 + std::max(1, inlines / 10) && j >= j0 && j < j0 + std::max(1, crosslines / 8);
  }
  // For 30 x 16 cells these are (1, 1) and (15, 4). The remainder keeps the index inside a cube
  // with a single inline or crossline, where 1 would lie outside. The caller tests hole first, so
  // a cell that is both is left out.
  bool twice(int i, int j) const {
    return !regular &&
           ((i == 1 % inlines && j == 1 % crosslines) || (i == inlines / 2 && j == crosslines / 4));
  }

  // Writes the text header, the binary header and then the traces inline by inline. The flag ok
  // runs through all the loops, so the first failed write ends them, and the file is committed
  // only when everything was written.
  bool write(const DemoSection& demo, const std::string& path, std::string& error) {
    ReplacementFile out;
    std::FILE* f = out.create(path) ? out.stream() : nullptr;
    if (!f) {
      error = "Cannot create file: " + path + " (" + std::strerror(errno) + ")";
      return false;
    }
    const int ns = demo.params().samples;
    const auto text = demo.textHeader();
    const auto binary = demo.binaryHeader();
    bool ok = ioFwrite(text.data(), text.size(), f) == text.size() &&
              ioFwrite(binary.data(), binary.size(), f) == binary.size();
    // The demo traces of the crosslines, once.
    std::vector<std::vector<float>> columns;
    // Each inline reuses the same crossline traces, so they are computed once. The price is memory
    // for crosslines times samples floats.
    for (int j = 0; j < crosslines && ok; ++j) columns.push_back(demo.traceSamples(j));
    std::vector<float> samples(static_cast<size_t>(ns));
    // One buffer for a whole trace: a 240-byte header and 4 bytes per sample, so 1500 samples take
    // 6240 bytes.
    std::vector<uint8_t> record(240 + 4 * static_cast<size_t>(ns));
    for (int i = 0; i < inlines && ok; ++i) {
      // The fold is one full sine over the inlines with an amplitude of 12 samples: with 40
      // inlines the shift is 12 at i = 10, 0 at i = 20 and -12 at i = 30.
      const int shift =
          static_cast<int>(std::lround(12.0 * std::sin(6.283185307179586 * i / std::max(inlines, 2))));
      for (int j = 0; j < crosslines && ok; ++j) {
        if (hole(i, j)) {
          ++holes;
          continue;
        }
        // One pass for a normal cell, two for a doubled one. The second copy has the same numbers
        // in its header and samples scaled by 0.9.
        for (int copy = 0; copy < (twice(i, j) ? 2 : 1) && ok; ++copy) {
          const auto header = demo.traceHeader(j);
          std::memcpy(record.data(), header.data(), header.size());
          // Buffer offsets count from 0 and header bytes from 1, so offset 188 is byte 189. These
          // stores must follow the memcpy, which would overwrite them.
          storeUInt32(record.data() + 188, static_cast<uint32_t>(i + 1), true);
          storeUInt32(record.data() + 192, static_cast<uint32_t>(j + 1), true);
          // Holes are counted too, so the number depends only on the cell: with 16 crosslines, the
          // first cell of the second inline is 17.
          storeUInt32(record.data() + 20, static_cast<uint32_t>(i * crosslines + j + 1), true);
          const std::vector<float>& src = columns[static_cast<size_t>(j)];
          for (int s = 0; s < ns; ++s) {
            // A positive shift moves the trace later in time. Samples that would come from outside
            // the trace become zero: the first 12 for a shift of 12, the last 12 for -12.
            const int from = s - shift;
            samples[static_cast<size_t>(s)] =
                from >= 0 && from < ns ? src[static_cast<size_t>(from)] * (copy ? 0.9f : 1.0f) : 0.0f;
          }
          ieeeToIbmArray(samples.data(), record.data() + 240, ns);
          ok = ioFwrite(record.data(), record.size(), f) == record.size();
          // copy is 0 for the first trace of a cell and 1 for the second, so the sum counts just
          // the repeats.
          duplicates += copy;
        }
      }
    }
    // The commit is skipped once a write has failed, so an incomplete cube is not committed to the
    // path.
    if (!ok || !out.commit()) {
      error = "Cannot write to file: " + path;
      return false;
    }
    return true;
  }
};

// Checks the options before creating the output, so a usage error leaves the path alone. After
// that it writes either a cube or a plain section and prints a summary line.
int runDemo(const std::vector<std::string>& argv) {
  const CliArgs args(argv,
                     {"--traces", "--samples", "--interval", "--seed", "--noise", "--peak-hz", "--cube"},
                     {"--regular"});
  const std::string& path = args.require(0, "output file OUT.sgy");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // Options not given keep the defaults of this structure.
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
    // Read as a signed 64-bit number, so the largest seed that can be given is
    // 9223372036854775807.
    const long long seed = parseInt64Option("--seed", *v);
    if (seed < 0) throw UsageError{"option --seed: must not be negative"};
    params.seed = static_cast<uint64_t>(seed);
  }
  if (auto v = args.value("--noise")) {
    params.noiseLevel = parseDoubleOption("--noise", *v);
    // The negated range also refuses NaN, which strtod accepts as a number.
    if (!(params.noiseLevel >= 0 && params.noiseLevel <= 10))
      throw UsageError{"option --noise: must lie between 0 and 10"};
  }
  if (auto v = args.value("--peak-hz")) {
    params.peakHz = parseDoubleOption("--peak-hz", *v);
    if (!(params.peakHz > 0 && params.peakHz < 1000))
      throw UsageError{"option --peak-hz: must lie above 0 and below 1000"};
  }

  if (args.has("--regular") && !args.has("--cube")) throw UsageError{"--regular goes with --cube"};
  if (auto v = args.value("--cube")) {
    if (args.has("--traces")) throw UsageError{"--traces goes with no --cube"};
    // "30x16" splits into 30 and 16. A further part, as in "30x16x2", leaves "16x2" for the second
    // number, which the integer parser refuses.
    const size_t x = v->find('x');
    if (x == std::string::npos) throw UsageError{"option --cube: expected INLINESxCROSSLINES, got " + *v};
    DemoCube cube;
    cube.inlines = parseIntOption("--cube", v->substr(0, x));
    cube.crosslines = parseIntOption("--cube", v->substr(x + 1));
    cube.regular = args.has("--regular");
    // The product is taken in 64 bits because two valid ints can overflow 32. The limit of
    // 100000000 cells also keeps the CDP number computed in write within an int.
    if (cube.inlines < 1 || cube.crosslines < 1 || cube.crosslines > DemoSectionParams::kMaxTraces ||
        int64_t{cube.inlines} * cube.crosslines > 100000000)
      throw UsageError{"option --cube: at least 1 x 1, at most 100000000 cells"};
    // The cube takes its crosslines from demo traces 0 to crosslines - 1, so the section needs
    // exactly that many.
    params.traces = cube.crosslines;
    const DemoSection demo(params);
    std::string error;
    if (!cube.write(demo, path, error)) {
      std::fprintf(stderr, "lumbra-cli demo: %s\n", error.c_str());
      return kExitFailed;
    }
    // Printed after the write, which is what counts the holes and duplicates.
    std::printf(
        "%s: %d inlines x %d crosslines (bytes 189 and 193), %d holes, %d duplicates, %d samples at %g ms, "
        "IBM floats, big-endian\n",
        path.c_str(), cube.inlines, cube.crosslines, cube.holes, cube.duplicates, params.samples,
        params.intervalUs / 1000.0);
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
  }

  const DemoSection demo(params);
  std::string error;
  // Without --cube the section writes itself, and nothing is printed on stdout unless that
  // succeeded.
  if (!demo.write(path, error)) {
    std::fprintf(stderr, "lumbra-cli demo: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("%s: %d traces, %d samples at %g ms, IBM floats, big-endian, %lld bytes\n", path.c_str(),
              params.traces, params.samples, params.intervalUs / 1000.0,
              static_cast<long long>(demo.fileSize()));
  // A summary that cannot be written gives kExitFailed, although the section itself is already in
  // place.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"demo", "demo OUT.sgy [--traces N | --cube ILxXL [--regular]] [--samples N] [--seed S]",
     "write a synthetic demo section (SEG-Y, IBM floats; default 600 traces x 1500 samples at "
     "2 ms; also --interval US, --noise LEVEL, --peak-hz F), or with --cube a 3-D cube of that many "
     "inlines and crosslines (bytes 189, 193) with a few holes and duplicates (none with --regular)",
     runDemo});

}  // namespace

}  // namespace lumbra::cli
