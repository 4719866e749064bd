/*
 * Times the section spectrum of a whole SEG-Y file, computed in process, against a Python child
 * doing the same job with segyio and numpy. Each repetition runs our side first and the child
 * second with one shared transform length, and the last one also compares the two spectra point by
 * point. If the child cannot run, the loop ends there and only our time is reported. A second part
 * steps through up to 2000 traces and reports the average cost of one step.
 */
#include "bench_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "data/segy_file.h"
#include "data/spectrum.h"
#include "data/trace_dump.h"
#include "headers/segy_hdr_descr.h"

namespace lumbra::bench {

namespace {

// The Python peer: segyio reads every trace, numpy transforms them (real FFT zero-padded to the
// same length), takes magnitudes and their mean, scaled to 100 at the largest. It times itself
// (interpreter start and imports excluded) and prints the milliseconds, then the spectrum.
constexpr const char* kPeerScript = R"PY(
import sys, time
import numpy as np
import segyio
path, N = sys.argv[1], int(sys.argv[2])
t0 = time.perf_counter()
with segyio.open(path, ignore_geometry=True) as f:
    data = f.trace.raw[:]
mean = np.abs(np.fft.rfft(data, n=N, axis=1)).mean(axis=0)
mean = mean / mean.max() * 100
ms = (time.perf_counter() - t0) * 1000
print(ms)
print(" ".join("%.9g" % v for v in mean[: N // 2]))
)PY";

struct PeerRun {
  // Stays at -1 when the child cannot be started or exits with an error, which is how the caller
  // tells.
  double ms = -1;
  std::vector<double> values;
};

// The script travels to the shell between single quotes, so its text has to do without them.
PeerRun runPeer(const std::string& path, int N) {
  PeerRun out;
  const std::string command =
      "/usr/bin/python3 -c '" + std::string(kPeerScript) + "' '" + path + "' " + std::to_string(N);
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  std::string text;
  char buf[65536];
  size_t got = 0;
  while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, got);
  // A missing interpreter or module shows up here as a non-zero status, and whatever was printed
  // is dropped.
  if (::pclose(p) != 0) return out;
  std::istringstream in(text);
  in >> out.ms;
  for (double v; in >> v;) out.values.push_back(v);
  return out;
}

// Takes a copy, so the caller's list keeps its run order. An even count gives the mean of the
// middle two: 1, 2, 4, 9 gives 3.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void line(const std::string& label, const std::string& rest) {
  std::printf("  %-50s %s\n", label.c_str(), rest.c_str());
  std::fflush(stdout);
}

// Each value is passed as a double, so a format needs floating-point conversions even for counts;
// surplus values are ignored.
std::string fmt(const char* f, double a, double b = 0, double c = 0) {
  char text[256];
  std::snprintf(text, sizeof text, f, a, b, c);
  return text;
}

}  // namespace

void measureSpectrum(const std::string& path, const SectionGeometry& g, int reps) {
  std::printf("\n[6] Spectra: section spectrum of every trace; one step of the current trace\n");
  const int N = spectrumLength(g.samples);
  std::vector<double> ours, peer;
  SectionSpectrumResult result;
  bool peerOk = true;
  for (int r = 0; r < reps; ++r) {
    // Opening is inside the timing because the child's clock also starts before segyio.open.
    ours.push_back(timeMs([&] {
      SegyFile f;
      if (f.open(path) < 0) return;
      result = sectionSpectrum(f);
    }));
    PeerRun p = runPeer(path, N);
    if (p.ms < 0) {
      peerOk = false;
      break;
    }
    peer.push_back(p.ms);
    if (r == reps - 1 && result.complete) {
      double worst = 0;
      // The child scales its mean to 100 at the peak, so differences read as per cent; only the
      // shorter length is compared.
      const size_t n = std::min(p.values.size(), result.values.size());
      for (size_t k = 0; k < n; ++k) worst = std::max(worst, std::fabs(p.values[k] - result.values[k]));
      line("largest difference to numpy (per cent)",
           fmt("%.4f over %.0f points", worst, static_cast<double>(n)));
    }
  }
  line("sectionSpectrum (open + every trace)", fmt("ours   %9.2f ms", median(ours)));
  if (!peerOk) {
    line("segyio + numpy rfft", "not measured: /usr/bin/python3 with segyio and numpy is needed");
  } else {
    line("segyio trace.raw[:] + numpy rfft, abs, mean", fmt("peer   %9.2f ms", median(peer)));
    const double ratio = median(peer) / median(ours);
    line("section spectrum: peer / ours",
         fmt("%.2fx faster   target >= 1.5x: ", ratio) + (ratio >= 1.5 ? "MET" : "MISSED"));
  }

  // One step of the current trace: what the trace header, trace data and spectrum pages compute.
  SegyFile f;
  if (f.open(path) < 0) return;
  SegyHdrDescr descr;
  std::vector<float> spectrum;
  std::vector<uint8_t> record(static_cast<size_t>(f.recordSize()));
  std::vector<float> samples(static_cast<size_t>(f.sampleCount(false)));
  const int steps = static_cast<int>(std::min<int64_t>(2000, f.traceCount()));
  // Collects the sizes of the results so that the optimiser cannot drop the work being timed.
  size_t sink = 0;
  const double ms = timeMs([&] {
    for (int n = 1; n <= steps; ++n) {
      // n counts from 1, positions from 0; readTrace wants the index in the file, hence the
      // fileTraceIndex translation.
      const uint8_t* header = f.traceHeader(n - 1);
      sink += traceFieldValueTexts(f, descr, f.fileTraceIndex(n - 1), header).size();
      f.readTrace(f.fileTraceIndex(n - 1), record.data());
      for (size_t j = 0; j < samples.size(); ++j)
        samples[j] = f.decodeSample(static_cast<int64_t>(j), record.data());
      for (int j = 0; j < 40; ++j)
        sink += sampleValueText(samples[static_cast<size_t>(j)]).size();  // the rows shown
      traceSpectrum(f, n - 1, spectrum);
      sink += spectrum.size();
    }
  });
  const double perStep = ms / steps;
  line("one current-trace step (header, data, spectrum)",
       fmt("%.3f ms per step over %.0f steps   target < 5 ms: ", perStep, steps) +
           (perStep < 5 ? "MET" : "MISSED"));
  if (sink == 0) line("WARNING", "nothing was computed");
}

}  // namespace lumbra::bench
