// lumbra_bench: times the program's file reading, header scanning, Save As, rendering and opening
// on generated files, next to segyio doing the same work in the same run on the same files.
//
//   lumbra_bench --size small|large --dir FOLDER [--only
//   decode|headers|saveas|render|open|output|formats|survey]
//                [--pictures FOLDER] [--reps N] [--frames N] [--case TEXT]
//
// --only runs one measurement (for profiling; data only writes the section file and keeps it); --pictures
// keeps the last frame of every rendering case as a PPM file, to see what was timed; --reps and --frames
// change the repetitions of the file passes and the timed frames per rendering case; --case keeps only the
// rendering cases whose label contains TEXT (for profiling one of them).
//
// The data files are written into FOLDER and removed at the end. Every time is taken with the
// monotonic clock; each measurement is repeated, the sides alternate, and the median is reported
// with the best run and the median processor time of the thread in brackets (on a busy machine the
// wall time also counts waiting for a core). Targets are judged on the wall-time medians. The page cache is
// warmed by one plain read of each file before anything is timed, so every side reads from memory.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_report.h"
#include "bench_data.h"
#include "bench_output.h"
#include "bench_hardcopy.h"
#include "bench_dir.h"
#include "bench_formats.h"
#include "bench_hdr_list.h"
#include "bench_hdr_write.h"
#include "bench_process.h"
#include "bench_remote.h"
#include "bench_render.h"
#include "bench_spectrum.h"
#include "bench_survey.h"
#include "segyio_peer.h"
#include "data/header_scan.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "output/save_as.h"
#include "codec/byte_order.h"
#include "codec/ibm_float.h"

namespace lumbra::bench {
namespace {

struct Config {
  std::string size = "small";
  std::string dir;
  SectionGeometry section;
  int reps = 5;            // repetitions of the file passes
  int saveReps = 5;        // repetitions of the Save As passes
  int openReps = 21;       // repetitions of each open
  int frames = 25;         // timed frames per rendering case
  std::string only;        // one measurement, or all when empty
  std::string pictures;    // where rendered frames are kept, or nowhere when empty
  std::string renderCase;  // only the rendering cases whose label contains this
};

// ----- output ----------------------------------------------------------------------------------

// a / b on the wall-time medians, and on the processor-time medians.
struct Ratio {
  double wall;
  double cpu;
};
Ratio ratioOf(const Timings& a, const Timings& b) {
  return {a.median() / b.median(), a.cpuMedian() / b.cpuMedian()};
}

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// ----- our side ------------------------------------------------------------------------------

template <class F = SegyFile>
std::unique_ptr<F> openOurs(const std::string& path) {
  auto f = std::make_unique<F>();
  const int r = f->open(path);
  check(r >= 0, "SegyFile::open of " + path + " returned " + std::to_string(r));
  return f;
}

// Every trace through traceSamples (decoded into the trace cache), in file order; the same checksum
// as peerDecodeAll.
double oursDecodeAll(const std::string& path) {
  std::unique_ptr<SegyFile> f = openOurs(path);
  const int64_t n = f->displayCount();
  const int ns = f->sampleCount();
  double sum = 0;
  for (int64_t d = 0; d < n; ++d) {
    const float* s = f->traceSamples(d);
    check(s != nullptr, "traceSamples failed");
    sum += s[d % ns];
  }
  return sum;
}

// The least one thread does for the decode: the plain read, whole records at a time into one
// buffer of at most 2 MiB, with each trace's samples converted from IBM into one reused array of
// floats (no cache, no headers kept); the same checksum as oursDecodeAll.
double readAndConvert(const std::string& path, const SectionGeometry& g) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  check(fd >= 0, "cannot open " + path);
  const int64_t record = g.recordSize();
  std::vector<uint8_t> buf(static_cast<size_t>(std::max<int64_t>(1, (int64_t{2} << 20) / record) * record));
  std::vector<float> samples(static_cast<size_t>(g.samples));
  double sum = 0;
  int64_t k = 0;
  off_t at = 3600;
  for (;;) {
    const ssize_t got = ::pread(fd, buf.data(), buf.size(), at);
    if (got <= 0) break;
    at += got;
    for (int64_t p = 0; p + record <= got; p += record, ++k) {
      ibmToIeeeArray(buf.data() + p + 240, samples.data(), g.samples);
      sum += samples[static_cast<size_t>(k % g.samples)];
    }
  }
  ::close(fd);
  return sum;
}

int64_t oursHeaderScanRaw(const std::string& path) {
  std::unique_ptr<SegyFile> f = openOurs(path);
  uint8_t h[240];
  int64_t sum = 0;
  for (int64_t k = 0, n = f->traceCount(); k < n; ++k) {
    check(f->readTraceHeader(k, h), "readTraceHeader failed");
    sum += readInt32At(h, kScanFieldPosition, f->isBigEndian());
  }
  return sum;
}

// The catalogue field stored as a 4-byte integer at the scanned position.
int scanField() {
  const SegyHdrDescr d;  // the catalogue of the SEG-Y files the bench opens
  for (int i = 0; i < d.fieldCount(); ++i)
    if (d.typeCode(i) == 4 && d.position(i) == kScanFieldPosition && d.expressionText(i).empty()) return i;
  throw std::runtime_error("no catalogue field at byte 21");
}

// The same field through headerValueFromFile, the program's per-trace header value from the file.
int64_t oursHeaderScanValues(const std::string& path) {
  std::unique_ptr<SegyFile> f = openOurs(path);
  const int field = scanField();
  int64_t sum = 0;
  for (int64_t k = 0, n = f->traceCount(); k < n; ++k)
    sum += static_cast<int64_t>(f->headerValueFromFile(k, field));
  return sum;
}

// The view's header pass (HeaderScan) with one label on the scanned field, step 1 (every trace is
// marked), delay range included; the number of marks.
int64_t oursViewScan(const std::string& path) {
  std::unique_ptr<SegyFile> f = openOurs(path);
  bitArray marks;
  HeaderScan scan;
  scan.AddLabel(scanField(), 0, 1, &marks);
  check(scan.Run(*f), "HeaderScan stopped");
  int64_t count = 0;
  for (int i = 0; i < marks.Count(); ++i) count += marks[i];
  return count;
}

// ----- measurements --------------------------------------------------------------------------

// Runs the sides in turn, rotating which goes first, reps times.
void alternate(int reps, const std::vector<std::function<void()>>& sides) {
  const size_t n = sides.size();
  for (int r = 0; r < reps; ++r)
    for (size_t i = 0; i < n; ++i) sides[(i + static_cast<size_t>(r)) % n]();
}

void measureDecode(const Config& c, const std::string& path) {
  std::printf("\n[1] Full-file decode: every trace read and converted to 32-bit floats, in file order\n");
  Timings ours, peer, read, floor;
  double oursSum = 0, peerSum = 0, floorSum = 0;
  int64_t readBytes = 0;
  alternate(c.reps, {[&] { ours.add(timeRun([&] { oursSum = oursDecodeAll(path); })); },
                     [&] { peer.add(timeRun([&] { peerSum = peerDecodeAll(path); })); },
                     [&] { read.add(timeRun([&] { readBytes = plainRead(path); })); },
                     [&] { floor.add(timeRun([&] { floorSum = readAndConvert(path, c.section); })); }});
  check(readBytes == c.section.fileSize(), "the plain read did not read the whole file");
  const Ratio ratio = ratioOf(peer, ours);
  const Ratio toRead = ratioOf(ours, read);
  const Ratio floorToRead = ratioOf(floor, read);
  const Ratio toFloor = ratioOf(ours, floor);
  line("SeisFile traceSamples, every display index", "ours   " + timeText(ours));
  line("segyio segy_readtrace + segy_to_native", "segyio " + timeText(peer));
  line("plain sequential read (the machine's limit)",
       "read   " + timeText(read) + fmt("   %.0f MB/s", readBytes / 1e3 / read.median()));
  line("decode: segyio / ours", fmt("%.2fx faster (cpu %.2fx)   target >= 3x: ", ratio.wall, ratio.cpu) +
                                    verdict(ratio.wall >= 3.0, ratio.cpu >= 3.0));
  line("decode: ours / plain read",
       fmt("%.2fx the read time (cpu %.2fx)   target <= 2x: ", toRead.wall, toRead.cpu) +
           verdict(toRead.wall <= 2.0, toRead.cpu <= 2.0));
  // What the read and the conversion alone take on one thread, for judging the line above.
  line("plain read + IBM conversion into one buffer", "floor  " + timeText(floor));
  line("  (read + conversion) / plain read",
       fmt("%.2fx the read time (cpu %.2fx)", floorToRead.wall, floorToRead.cpu));
  line("  ours / (read + conversion)",
       fmt("%.2fx (cpu %.2fx): the cache and headers on top of that   target <= 1.15x: ", toFloor.wall,
           toFloor.cpu) +
           verdict(toFloor.wall <= 1.15, toFloor.cpu <= 1.15));
  if (oursSum != peerSum)
    line("WARNING",
         fmt("the two sides decoded different values (checksums %.17g and %.17g)", oursSum, peerSum));
  if (oursSum != floorSum)
    line("WARNING", fmt("the floor decoded different values (checksums %.17g and %.17g)", oursSum, floorSum));
}

void measureHeaderScan(const Config& c, const std::string& path) {
  std::printf("\n[2] Header scan: the 4-byte field at byte %d of every trace header\n", kScanFieldPosition);
  Timings ours, raw, peer;
  int64_t oursSum = 0, rawSum = 0, peerSum = 0;
  alternate(c.reps,
            {[&] { ours.add(timeRun([&] { oursSum = oursHeaderScanValues(path); })); },
             [&] { raw.add(timeRun([&] { rawSum = oursHeaderScanRaw(path); })); },
             [&] { peer.add(timeRun([&] { peerSum = peerHeaderScan(path, kScanFieldPosition); })); }});
  line("SeisFile headerValueFromFile, every file index", "ours   " + timeText(ours));
  line("SeisFile readTraceHeader + readInt32At", "ours   " + timeText(raw));
  line("segyio segy_field_forall", "segyio " + timeText(peer));
  const Ratio ratio = ratioOf(peer, ours);
  const Ratio rawRatio = ratioOf(peer, raw);
  line("header scan: segyio / headerValueFromFile",
       fmt("%.2fx faster (cpu %.2fx)   target >= 4x: ", ratio.wall, ratio.cpu) +
           verdict(ratio.wall >= 4.0, ratio.cpu >= 4.0));
  line("header scan: segyio / readTraceHeader",
       fmt("%.2fx faster (cpu %.2fx)   (for reference)", rawRatio.wall, rawRatio.cpu));
  if (oursSum != peerSum || rawSum != peerSum) line("WARNING", "the sides read different header values");
  Timings view, viewPeer;
  int64_t viewMarks = 0;
  alternate(c.reps,
            {[&] { view.add(timeRun([&] { viewMarks = oursViewScan(path); })); },
             [&] { viewPeer.add(timeRun([&] { peerSum = peerHeaderScan(path, kScanFieldPosition); })); }});
  line("ScanTraceHeaders of the view (HeaderScan, 1 label)", "ours   " + timeText(view));
  line("segyio segy_field_forall", "segyio " + timeText(viewPeer));
  const Ratio viewRatio = ratioOf(viewPeer, view);
  line("view header scan: segyio / HeaderScan",
       fmt("%.2fx faster (cpu %.2fx)   target >= 4x: ", viewRatio.wall, viewRatio.cpu) +
           verdict(viewRatio.wall >= 4.0, viewRatio.cpu >= 4.0));
  if (viewMarks != c.section.traces) line("WARNING", "the view's header pass did not mark every trace");
}

// Whether two IEEE SEG-Y files hold the same samples in every trace: the same size and, trace by
// trace, the same sample bytes. Returns an empty text, or what differs.
std::string compareSamples(const std::string& a, const std::string& b, const SectionGeometry& g) {
  const int fa = ::open(a.c_str(), O_RDONLY);
  const int fb = ::open(b.c_str(), O_RDONLY);
  std::string problem;
  if (fa < 0 || fb < 0) problem = "an output file cannot be read";
  const int64_t record = g.recordSize();
  std::vector<uint8_t> ra(static_cast<size_t>(record)), rb(static_cast<size_t>(record));
  if (problem.empty() &&
      (::lseek(fa, 0, SEEK_END) != g.fileSize() || ::lseek(fb, 0, SEEK_END) != g.fileSize()))
    problem = "the output files differ in size from the source";
  for (int64_t k = 0; problem.empty() && k < g.traces; ++k) {
    const off_t at = static_cast<off_t>(3600 + k * record);
    if (::pread(fa, ra.data(), ra.size(), at) != record || ::pread(fb, rb.data(), rb.size(), at) != record)
      problem = "an output file cannot be read";
    else if (std::memcmp(ra.data() + 240, rb.data() + 240, ra.size() - 240) != 0)
      problem = "the samples of trace " + std::to_string(k + 1) + " differ";
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return problem;
}

// The program's Save As: every trace, whole traces, IEEE SEG-Y, no processing.
void oursSaveAsIeee(const std::string& source, const std::string& target) {
  std::unique_ptr<SegyFile> f = openOurs(source);
  SaveAsParams params;
  params.kind = SaveKind::IeeeSegy;
  params.path = target;
  params.choice.allTraces = true;
  params.choice.wholeTraces = true;
  params.choice.max = f->traceCount();
  SaveAs save(*f, params);
  const OutputResult r = save.Save();
  check(r.finished(), "Save As failed: " + r.message);
}

void measureSaveAs(const Config& c, const std::string& path) {
  std::printf("\n[3] Save As: the whole file written as SEG-Y with IEEE samples, all traces\n");
  const std::string oursTarget = c.dir + "/saved-by-lumbra.sgy";
  const std::string peerTarget = c.dir + "/saved-by-segyio.sgy";
  Timings ours, peer;
  // Each output is removed before the next run; the last two are compared first.
  std::vector<std::function<void()>> sides = {[&] {
                                                ::unlink(oursTarget.c_str());
                                                ours.add(timeRun([&] { oursSaveAsIeee(path, oursTarget); }));
                                              },
                                              [&] {
                                                ::unlink(peerTarget.c_str());
                                                peer.add(timeRun([&] { peerSaveAsIeee(path, peerTarget); }));
                                              }};
  alternate(c.saveReps, sides);
  const std::string problem = compareSamples(oursTarget, peerTarget, c.section);
  ::unlink(oursTarget.c_str());
  ::unlink(peerTarget.c_str());
  line("SaveAs (IEEE SEG-Y, all traces, whole traces)", "ours   " + timeText(ours));
  line("segyio read + convert + write loop", "segyio " + timeText(peer));
  const Ratio ratio = ratioOf(peer, ours);
  line("Save As: segyio / ours", fmt("%.2fx faster (cpu %.2fx)   target >= 2x: ", ratio.wall, ratio.cpu) +
                                     verdict(ratio.wall >= 2.0, ratio.cpu >= 2.0));
  if (!problem.empty()) line("WARNING", "the two outputs differ: " + problem);
}

void measureRender(const Config& c, const std::string& path) {
  std::printf("\n[4] Rendering: the view's picture, %dx%d canvas, warm trace cache, one thread\n", 1920,
              1080);
  std::unique_ptr<SegyFile> f = openOurs(path);
  for (const RenderOutcome& o : measureRendering(*f, c.frames, c.pictures, c.renderCase)) {
    if (!o.measured) {
      line(o.label, o.reason);
      continue;
    }
    const double ms = o.frames.median();
    line(o.label, fmt("%8.2f ms/frame %7.1f frames/s", ms, 1000.0 / ms) +
                      fmt(" (best %.2f, cpu %.2f)", o.frames.best(), o.frames.cpuMedian()) +
                      "   target >= 120 frames/s: " +
                      verdict(1000.0 / ms >= 120.0, 1000.0 / o.frames.cpuMedian() >= 120.0));
  }
  if (!c.renderCase.empty()) return;
  const Timings wheel = measureWheelSteps(*f, 12);
  line("wheel step, wiggle with fill, 2 px/trace zoomed out",
       fmt("%8.2f ms per step, worst %.2f", wheel.median(), wheel.worst()) +
           fmt(" (cpu %.2f) over 12 steps to 0.5 px/trace   target < 15 ms: ", wheel.cpuMedian()) +
           verdict(wheel.median() < 15.0, wheel.cpuMedian() < 15.0));
}

void measureOpen(const Config& c, const std::string& sectionPath) {
  std::printf("\n[5] Opening\n");
  const int ns = c.section.samples;
  const std::string small = c.dir + "/small.sgy";
  const std::string sparse = c.dir + "/sparse-10g.sgy";
  const SectionGeometry smallGeometry{100, ns, c.section.intervalUs};
  writeIbmSection(small, smallGeometry);
  const int64_t sparseSize = int64_t{10} << 30;
  const int64_t sparseTraces = writeSparseSection(sparse, sparseSize, ns, c.section.intervalUs);
  plainRead(small);

  struct Target {
    std::string label;
    std::string path;
    int64_t traces;
    Timings ours, peer;
  };
  std::vector<Target> targets = {
      {"small file, 100 traces (0.8 MB)", small, smallGeometry.traces, {}, {}},
      {fmt("section file, %.0f traces", double(c.section.traces)), sectionPath, c.section.traces, {}, {}},
      {fmt("sparse 10 GiB file, %.0f traces", double(sparseTraces)), sparse, sparseTraces, {}, {}}};
  std::vector<std::function<void()>> sides;
  for (Target& t : targets) {
    sides.push_back([&t] {
      auto f = std::make_unique<SegyFile>();
      int r = 0;
      t.ours.add(timeRun([&] { r = f->open(t.path); }));
      check(r >= 0 && f->traceCount() == t.traces, "SegyFile::open of " + t.path + " went wrong");
      check(readInt32At(f->lastTraceHeader(), 1, f->isBigEndian()) == t.traces,
            "the last trace header of " + t.path + " was not read");
    });
    sides.push_back([&t] {
      int64_t n = 0;
      t.peer.add(timeRun([&] { n = peerOpen(t.path); }));
      check(n == t.traces, "segyio counted other traces in " + t.path);
    });
  }
  alternate(c.openReps, sides);
  for (const Target& t : targets) {
    line("open, " + t.label, "ours   " + timeText(t.ours));
    line("", "segyio " + timeText(t.peer) + "  (segy_open, binary header, trace count)");
  }
  const Timings& small_t = targets[0].ours;
  const Timings& big_t = targets[2].ours;
  const double more = big_t.median() - small_t.median();
  const double moreCpu = big_t.cpuMedian() - small_t.cpuMedian();
  // Reading even a small part of 10 GiB would take far more than 10 ms on this machine.
  line("open: 10 GiB file / small file",
       fmt("%.2fx (%.2f ms more)", big_t.median() / small_t.median(), more) +
           "   target: independent of the file size (within 10 ms of the small file): " +
           verdict(more <= 10.0, moreCpu <= 10.0));
  ::unlink(small.c_str());
  ::unlink(sparse.c_str());
}

constexpr const char* kUsage =
    "usage: lumbra_bench --size small|large --dir FOLDER [--only decode|headers|saveas|render|open|spectrum|output|hardcopy|hdrlist|formats|data|process|dir|remote|survey]\n"
    "                    [--pictures FOLDER] [--reps N] [--frames N] [--case TEXT]\n";

int run(int argc, char** argv) {
  Config c;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      c.size = argv[++i];
    } else if (a == "--dir" && i + 1 < argc) {
      c.dir = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      c.only = argv[++i];
    } else if (a == "--case" && i + 1 < argc) {
      c.renderCase = argv[++i];
    } else if (a == "--pictures" && i + 1 < argc) {
      c.pictures = argv[++i];
    } else if ((a == "--reps" || a == "--frames") && i + 1 < argc) {
      const int n = std::atoi(argv[++i]);
      if (n < 1) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
      }
      (a == "--reps" ? c.reps : c.frames) = n;
    } else {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    }
  }
  const bool knownPart = c.only.empty() || c.only == "decode" || c.only == "headers" || c.only == "saveas" ||
                         c.only == "render" || c.only == "open" || c.only == "spectrum" ||
                         c.only == "output" || c.only == "hardcopy" || c.only == "hdrlist" ||
                         c.only == "formats" || c.only == "data" || c.only == "process" || c.only == "dir" ||
                         c.only == "remote" || c.only == "survey";
  if (c.dir.empty() || (c.size != "small" && c.size != "large") || !knownPart) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  c.section = SectionGeometry{c.size == "large" ? 100000 : 10000, 2000, 2000};
  c.saveReps = std::min(c.reps, c.size == "large" ? 3 : 5);

  const std::string path = c.dir + "/section.sgy";
  std::printf("Lumbra benchmarks, size %s: %lld traces x %d IBM samples at %d us, %.1f MB\n", c.size.c_str(),
              static_cast<long long>(c.section.traces), c.section.samples, c.section.intervalUs,
              c.section.fileSize() / 1e6);
  std::printf(
      "Times: wall-clock median of %d runs (in brackets the best run and the median processor time "
      "of the thread;\nSave As: %d runs; opens: %d runs; rendering: up to %d frames per case), sides "
      "alternating, warm page cache, one thread.\n"
      "Peer: segyio, in the same run on the same files.\n",
      c.reps, c.saveReps, c.openReps, c.frames);
  const double genMs = timeMs([&] { writeIbmSection(path, c.section); });
  std::printf("Data written in %.1f s.\n", genMs / 1000);
  plainRead(path);  // warm the page cache for every side
  if (c.only == "data") {
    std::printf("Kept %s.\n", path.c_str());  // for profiling and comparing outputs by hand
    return 0;
  }

  const auto wanted = [&](const char* part) { return c.only.empty() || c.only == part; };
  if (wanted("decode")) measureDecode(c, path);
  if (wanted("headers")) measureHeaderScan(c, path);
  if (wanted("saveas")) measureSaveAs(c, path);
  if (wanted("render")) measureRender(c, path);
  if (wanted("open")) measureOpen(c, path);
  if (wanted("spectrum")) measureSpectrum(path, c.section, c.reps);
  if (wanted("output")) measureOutput(c.dir, path, c.saveReps);
  if (wanted("output")) measureHdrWrite(path, c.section, c.dir, c.saveReps);
  if (wanted("hardcopy")) measureHardcopy(c.dir, path, std::min(c.reps, 3));
  if (wanted("hdrlist")) measureHdrList(path, c.section, c.dir, c.reps);
  if (wanted("formats")) measureFormats(c.dir, c.reps);
  if (wanted("dir")) measureDirListing(c.dir, c.reps);
  if (wanted("process")) measureProcesses(c.dir, path, c.section, std::min(c.reps, 5));
  if (wanted("remote")) measureRemote(c.dir, path, c.section, c.reps);
  if (wanted("survey")) measureSurvey(c.dir, c.reps);
  ::unlink(path.c_str());
  return 0;
}

}  // namespace
}  // namespace lumbra::bench

int main(int argc, char** argv) {
  try {
    return lumbra::bench::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumbra_bench: %s\n", e.what());
    return 1;
  }
}
