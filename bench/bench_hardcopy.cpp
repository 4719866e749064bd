/*
 * Measures the bitmap export of a seismic section for speed, memory and growth with the trace
 * count. measureHardcopy sets up one file and one section, then exports a tenth of the traces and
 * after that all of them. In each round the size of the exported picture decides how many bytes
 * writeBytes then writes to the same folder, which gives the plain time the export is held
 * against. The time per trace of both parts is compared at the end.
 */
#include "bench_hardcopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "data/segy_file.h"
#include "graphics/palette.h"
#include "plot/gfx_seis_section.h"
#include "plot/section_export.h"

namespace lumbra::bench {

namespace {

constexpr int kDpi = 300;
constexpr double kTracesPerCm = 10;
constexpr double kCmPerSec = 5;

// A value of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The colon makes the whole name match, not just its beginning. strtol skips the blanks before
  // the number and stops at the unit.
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0)
      return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool resetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return false;
  const bool ok = ::write(fd, "5", 1) == 1;
  ::close(fd);
  return ok;
}

// The physical limit: the same number of bytes written to the same folder in 4 MiB pieces.
void writeBytes(const std::string& path, int64_t bytes) {
  // The last piece is shorter: 10 MiB go out as 4, 4 and 2. The result of fclose is checked too,
  // because buffered bytes may reach the file only then.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::vector<char> block(size_t{4} << 20, 'x');
  for (int64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
    if (std::fwrite(block.data(), 1, n, f) != n) throw std::runtime_error("cannot write " + path);
    left -= static_cast<int64_t>(n);
  }
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

int64_t fileSize(const std::string& path) {
  // Opening with ate puts the position at the end, so tellg gives the size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<int64_t>(in.tellg()) : -1;
}

}  // namespace

void measureHardcopy(const std::string& dir, const std::string& sectionPath, int reps) {
  std::printf("\n[6] Hardcopy: bitmap export of the whole file, %d dpi, %g traces/cm, %g cm/s, 8-bit BMP\n",
              kDpi, kTracesPerCm, kCmPerSec);
  // Declared before the section, which is given its address, so the file is destroyed after it.
  SegyFile file;
  if (file.open(sectionPath) < 0) throw std::runtime_error("cannot open " + sectionPath);
  GfxSeisSection section;
  section.SetFile(&file);
  // Centimetres become millimetres here: 5 cm/s is 50 mm per second, and 10 traces per cm is 1 mm
  // per trace.
  section.SetGeometry(0, kCmPerSec * 10, 0, 10 / kTracesPerCm);
  section.SetResolution(kDpi, kDpi);
  section.SetMode(GfxSeisObj::kModeWiggle);
  section.SetFill(1);
  section.SetTimeStep(0.1);
  section.SetTimeLines(true);
  section.SetColors(15, 15);
  section.SetTitle(sectionPath);
  PalEntry ramp[256] = {};
  CreatePalette(SeismicDefaultPalette(), ramp);
  section.SetPalette(ramp);

  SectionExportOptions options;
  options.format = ImageFileFormat::Bmp8;
  options.dpi = kDpi;
  // The picture's colour table comes from the same ramp as the section's palette; a change of
  // palette has to reach both.
  options.colours = SectionColourTable(ramp);
  options.tile = 2048;

  const std::string out = dir + "/hardcopy.bmp";
  const std::string peer = dir + "/plain-bytes.bin";
  // The page of the first tenth of the traces, then of all of them: the time per trace must not
  // grow with the trace count.
  const int64_t all = file.displayCount();
  double perTrace[2] = {0, 0};
  // Below ten traces the tenth would round down to 0, so at least one is taken.
  int64_t traceCounts[2] = {std::max<int64_t>(1, all / 10), all};
  for (int part = 0; part < 2; ++part) {
    const int64_t traces = traceCounts[part];
    // The last sample lies at (count - 1) intervals: 1001 samples span 1000.
    section.SetWindow(0, (file.sampleCount(true) - 1) * file.sampleInterval(), 0,
                      static_cast<double>(traces + 1));
    Timings ours, plain;
    long peakKb = -1, baseKb = -1;
    int64_t bytes = 0;
    for (int r = 0; r < reps; ++r) {
      ::unlink(out.c_str());
      // The cache is reset in each round, outside the timed call, so that a round does not profit
      // from traces the previous one read.
      file.resetCache();
      const bool reset = resetPeak();
      const long before = statusKb("VmRSS");
      SectionExportResult result;
      ours.add(timeRun([&] { result = ExportSection(section, out, options); }));
      if (result.status != SectionExportResult::Status::Done)
        throw std::runtime_error("export failed: " + result.message);
      if (reset) {
        // The peak is read before writeBytes runs, whose 4 MiB block could otherwise count towards
        // it. The largest peak is kept with the resident size from its own round.
        const long peak = statusKb("VmHWM");
        if (peak > peakKb) peakKb = peak, baseKb = before;
      }
      bytes = fileSize(out);
      if (r == 0)
        std::printf("  %lld traces: picture %d x %d pixels, %.1f MB\n", static_cast<long long>(traces),
                    result.width, result.height, bytes / 1e6);
      ::unlink(out.c_str());
      plain.add(timeRun([&] { writeBytes(peer, bytes); }));
      ::unlink(peer.c_str());
    }
    perTrace[part] = ours.median() / static_cast<double>(traces);
    const double ratio = ours.median() / plain.median();
    // The lower bound of 0.001 ms avoids a division by zero when the plain write shows no
    // processor time.
    const double cpuRatio = ours.cpuMedian() / std::max(plain.cpuMedian(), 1e-3);
    std::string verdict = ratio <= 3.0 ? "MET" : "MISSED";
    // Wall time decides the verdict, and processor time is mentioned only when it disagrees: 3.4x
    // with 2.1x on the processor prints MISSED (MET on processor time).
    if ((ratio <= 3.0) != (cpuRatio <= 3.0))
      verdict += cpuRatio <= 3.0 ? " (MET on processor time)" : " (MISSED on processor time)";
    char buf[320];
    std::snprintf(
        buf, sizeof buf, "%9.1f ms vs %8.1f ms: %.2fx (cpu %.1f vs %.1f ms: %.2fx)   target <= 3x: %s",
        ours.median(), plain.median(), ratio, ours.cpuMedian(), plain.cpuMedian(), cpuRatio, verdict.c_str());
    std::printf("  %-50s %s\n", "export 8-bit BMP / plain write of as many bytes", buf);
    std::snprintf(buf, sizeof buf, "%.4f ms per trace", perTrace[part]);
    std::printf("  %-50s %s\n", "export: time per trace", buf);
    // peakKb is still -1 when no round could reset the peak.
    if (peakKb >= 0) {
      std::snprintf(buf, sizeof buf, "%9.1f MB (%.1f MB before the export)   target < 150 MB: %s",
                    peakKb / 1024.0, baseKb / 1024.0, peakKb / 1024.0 < 150 ? "MET" : "MISSED");
    } else {
      std::snprintf(buf, sizeof buf, "unknown (the peak cannot be reset on this system)");
    }
    std::printf("  %-50s %s\n", "export: peak resident memory", buf);
  }
  char buf[200];
  // Near 1 when the time grows in step with the traces: 0.020 ms per trace for the tenth and 0.024
  // ms for all give 1.20x, which is MET.
  const double growth = perTrace[1] / perTrace[0];
  std::snprintf(buf, sizeof buf, "%.2fx the time per trace of a tenth of the traces   target <= 1.25x: %s",
                growth, growth <= 1.25 ? "MET" : "MISSED");
  std::printf("  %-50s %s\n", "export: linear in the trace count", buf);
  std::fflush(stdout);
}

}  // namespace lumbra::bench
