#include "bench_survey.h"

#include <fcntl.h>
#include <segyio/segy.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_data.h"
#include "bench_report.h"
#include "codec/byte_order.h"
#include "codec/sample_codec.h"
#include "data/segy_file.h"
#include "survey/survey_geometry.h"
#include "survey/survey_line.h"
#include "survey/time_slice.h"

namespace lumbra::bench {

namespace {

constexpr int kInlines = 500, kCrosslines = 500, kSamples = 1000;
constexpr int kFirstInline = 1001, kFirstCrossline = 2001;
constexpr int64_t kRecord = 240 + 4 * kSamples;

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("survey bench: " + what);
}

void alternate(int reps, const std::vector<std::function<void()>>& sides) {
  const size_t n = sides.size();
  for (int r = 0; r < reps; ++r)
    for (size_t i = 0; i < n; ++i) sides[(i + static_cast<size_t>(r)) % n]();
}

// The cube: inline-major, inline and crossline numbers at bytes 189 and 193 (big-endian), CDP at 21;
// sample s of trace k a smooth value of (k, s) as an IBM single.
void writeCube(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  require(f != nullptr, "cannot create " + path);
  std::vector<uint8_t> head(3600, 0x40);
  std::memset(head.data() + 3200, 0, 400);
  storeUInt16(head.data() + 3216, 2000, true);      // interval
  storeUInt16(head.data() + 3220, kSamples, true);  // samples
  storeUInt16(head.data() + 3224, 1, true);         // IBM
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  std::vector<uint8_t> rec(static_cast<size_t>(kRecord));
  std::vector<float> s(kSamples);
  for (int i = 0; i < kInlines && ok; ++i)
    for (int j = 0; j < kCrosslines && ok; ++j) {
      const int64_t k = int64_t{i} * kCrosslines + j;
      std::memset(rec.data(), 0, 240);
      storeUInt32(rec.data(), static_cast<uint32_t>(k + 1), true);
      storeUInt32(rec.data() + 20, static_cast<uint32_t>(k + 1), true);
      storeUInt16(rec.data() + 114, kSamples, true);
      storeUInt16(rec.data() + 116, 2000, true);
      storeUInt32(rec.data() + 188, static_cast<uint32_t>(kFirstInline + i), true);
      storeUInt32(rec.data() + 192, static_cast<uint32_t>(kFirstCrossline + j), true);
      for (int t = 0; t < kSamples; ++t)
        s[static_cast<size_t>(t)] =
            static_cast<float>(std::sin(0.05 * t + 0.01 * i) * std::cos(0.03 * j + 0.002 * t));
      encodeIbmSamples(s.data(), rec.data() + 240, kSamples, true);
      ok = std::fwrite(rec.data(), 1, rec.size(), f) == rec.size();
    }
  ok = std::fclose(f) == 0 && ok;
  require(ok, "cannot write " + path);
}

// ----- segyio, as its Python module drives it ----------------------------------------------

struct Closer {
  void operator()(segy_file* f) const { segy_close(f); }
};

struct PeerCube {
  std::unique_ptr<segy_file, Closer> fp;
  int samples = 0, format = 0, traces = 0, bsize = 0;
  long trace0 = 0;
  int sorting = 0, offsets = 0, ilCount = 0, xlCount = 0;
  std::vector<int> ilines, xlines;
};

void peerCheck(int err, const char* what) {
  if (err != SEGY_OK) throw std::runtime_error(std::string("segyio: ") + what + " failed");
}

// segyio.open(path, iline=189, xline=193): the binary header, the trace count, the sorting, the
// offsets, the line counts and the line numbers (and the sample times).
PeerCube peerOpenCube(const std::string& path) {
  PeerCube c;
  c.fp.reset(segy_open(path.c_str(), "rb"));
  require(c.fp != nullptr, "segyio cannot open " + path);
  char bin[SEGY_BINARY_HEADER_SIZE];
  peerCheck(segy_binheader(c.fp.get(), bin), "segy_binheader");
  c.samples = segy_samples(bin);
  c.format = segy_format(bin);
  c.trace0 = segy_trace0(bin);
  c.bsize = segy_trsize(c.format, c.samples);
  peerCheck(segy_traces(c.fp.get(), &c.traces, c.trace0, c.bsize), "segy_traces");
  std::vector<float> times(static_cast<size_t>(c.samples));
  peerCheck(segy_sample_indices(c.fp.get(), 0, 4, c.samples, times.data()), "segy_sample_indices");
  peerCheck(segy_sorting(c.fp.get(), 189, 193, 37, &c.sorting, c.trace0, c.bsize), "segy_sorting");
  peerCheck(segy_offsets(c.fp.get(), 189, 193, c.traces, &c.offsets, c.trace0, c.bsize), "segy_offsets");
  peerCheck(
      segy_lines_count(c.fp.get(), 189, 193, c.sorting, c.offsets, &c.ilCount, &c.xlCount, c.trace0, c.bsize),
      "segy_lines_count");
  c.ilines.resize(static_cast<size_t>(c.ilCount));
  c.xlines.resize(static_cast<size_t>(c.xlCount));
  peerCheck(segy_inline_indices(c.fp.get(), 189, c.sorting, c.ilCount, c.xlCount, c.offsets, c.ilines.data(),
                                c.trace0, c.bsize),
            "segy_inline_indices");
  peerCheck(segy_crossline_indices(c.fp.get(), 193, c.sorting, c.ilCount, c.xlCount, c.offsets,
                                   c.xlines.data(), c.trace0, c.bsize),
            "segy_crossline_indices");
  return c;
}

// f.iline[n] or f.xline[n]: segy_read_line and the conversion to native floats.
float peerLine(PeerCube& c, bool isInline, int value, std::vector<float>& buf) {
  const int length = isInline ? segy_inline_length(c.xlCount) : segy_crossline_length(c.ilCount);
  int stride = 0;
  if (isInline)
    peerCheck(segy_inline_stride(c.sorting, c.ilCount, &stride), "segy_inline_stride");
  else
    peerCheck(segy_crossline_stride(c.sorting, c.xlCount, &stride), "segy_crossline_stride");
  const std::vector<int>& numbers = isInline ? c.ilines : c.xlines;
  int first = 0;
  peerCheck(segy_line_trace0(value, length, stride, c.offsets, numbers.data(),
                             static_cast<int>(numbers.size()), &first),
            "segy_line_trace0");
  buf.resize(static_cast<size_t>(length) * static_cast<size_t>(c.samples));
  peerCheck(segy_read_line(c.fp.get(), first, length, stride, c.offsets, buf.data(), c.trace0, c.bsize),
            "segy_read_line");
  peerCheck(segy_to_native(c.format, static_cast<long long>(buf.size()), buf.data()), "segy_to_native");
  return buf[buf.size() / 2];
}

// f.depth_slice[k]: one sample of every trace with segy_readsubtr, then converted.
float peerDepthSlice(PeerCube& c, int k, std::vector<float>& buf) {
  buf.resize(static_cast<size_t>(c.traces));
  std::vector<char> range(static_cast<size_t>(c.bsize));
  for (int t = 0; t < c.traces; ++t)
    peerCheck(segy_readsubtr(c.fp.get(), t, k, k + 1, 1, &buf[static_cast<size_t>(t)], range.data(), c.trace0,
                             c.bsize),
              "segy_readsubtr");
  peerCheck(segy_to_native(c.format, static_cast<long long>(buf.size()), buf.data()), "segy_to_native");
  return buf[buf.size() / 3];
}

// ----- ours ----------------------------------------------------------------------------------

std::unique_ptr<SegyFile> openOurs(const std::string& path) {
  auto f = std::make_unique<SegyFile>();
  require(f->open(path) >= 0, "SegyFile::open of " + path);
  return f;
}

// The line shown in the file model and every trace of it decoded, as the section draws it.
float oursLine(SeisFile& file, const SurveyGrid& grid, SurveyLineKind kind, int value) {
  const SurveyLine line = surveyLine(grid, {kind, static_cast<double>(value)});
  require(showSurveyLine(file, line), "the line " + line.caption() + " cannot be shown");
  file.resetCache();
  float sum = 0;
  for (int64_t d = 0; d < file.displayCount(); ++d) {
    const float* s = file.traceSamples(d);
    require(s != nullptr, "a trace of the line cannot be read");
    sum += s[kSamples / 2];
  }
  return sum;
}

// The records of the line's traces read with one pread each: no decoding, nothing else.
int64_t plainLine(const std::string& path, const std::vector<int64_t>& traces) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  require(fd >= 0, "cannot open " + path);
  std::vector<uint8_t> rec(static_cast<size_t>(kRecord));
  int64_t total = 0;
  for (int64_t t : traces) total += ::pread(fd, rec.data(), rec.size(), 3600 + t * kRecord);
  ::close(fd);
  return total;
}

int64_t statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stoll(line.substr(n + 1));
  return -1;
}

std::string verdict(bool met) { return met ? "MET" : "MISSED"; }

}  // namespace

void measureSurvey(const std::string& dir, int reps) {
  const std::string path = dir + "/survey-cube.sgy";
  const std::string cacheFolder = dir + "/survey-slices";
  std::printf("\nSurveys: a regular inline-major cube of %d x %d traces of %d IBM samples (%.2f GB)\n",
              kInlines, kCrosslines, kSamples, (3600.0 + double(kInlines) * kCrosslines * kRecord) / 1e9);
  std::printf(
      "  segyio: its C library driven as its Python module does (segyio.open, f.iline, f.xline, "
      "f.depth_slice)\n");
  writeCube(path);
  plainRead(path);  // warm the page cache
  std::error_code ec;
  std::filesystem::remove(surveyIndexBeside(path), ec);

  // Geometry: our pass over every header against segyio's inference.
  Timings ourGeometry, peerGeometry;
  SurveyGeometryOptions noIndex;
  noIndex.useIndex = false;
  int64_t cells = 0;
  int peerLines = 0;
  alternate(reps, {[&] {
                     ourGeometry.add(timeRun([&] {
                       auto f = openOurs(path);
                       const auto g = findSurveyGeometry(*f, noIndex);
                       require(g && g->found, "no geometry found");
                       cells = g->grid.filledCells();
                     }));
                   },
                   [&] {
                     peerGeometry.add(timeRun([&] {
                       PeerCube c = peerOpenCube(path);
                       peerLines = c.ilCount + c.xlCount;
                     }));
                   }});
  require(cells == int64_t{kInlines} * kCrosslines && peerLines == kInlines + kCrosslines,
          "the geometries differ");
  line("geometry pass (open, every header read)", "ours   " + timeText(ourGeometry));
  line("", "segyio " + timeText(peerGeometry) + "  (segyio.open inferring the geometry)");
  const double geometryRatio = peerGeometry.median() / ourGeometry.median();
  line("geometry: segyio / ours",
       fmt("%.2fx", geometryRatio) + "   target: at least 3x: " + verdict(geometryRatio >= 3));

  // The second open: the sidecar index instead of the pass.
  {
    auto f = openOurs(path);
    require(findSurveyGeometry(*f) && std::filesystem::exists(surveyIndexBeside(path)), "no index written");
  }
  Timings second;
  for (int r = 0; r < 2 * reps + 1; ++r)
    second.add(timeRun([&] {
      auto f = openOurs(path);
      const auto g = findSurveyGeometry(*f);
      require(g && g->found && g->fromIndex, "the index was not used");
    }));
  line("second open with the sidecar index",
       "ours   " + timeText(second) + "   target: under 50 ms: " + verdict(second.median() < 50));

  // Lines.
  auto file = openOurs(path);
  const auto geometry = findSurveyGeometry(*file);
  require(geometry && geometry->found, "no geometry");
  const SurveyGrid& grid = geometry->grid;
  PeerCube peer = peerOpenCube(path);
  std::vector<float> peerBuf;
  for (const bool isInline : {true, false}) {
    const int value = isInline ? kFirstInline + kInlines / 2 : kFirstCrossline + kCrosslines / 2;
    const SurveyLineKind kind = isInline ? SurveyLineKind::Inline : SurveyLineKind::Crossline;
    const std::vector<int64_t> traces = surveyLine(grid, {kind, double(value)}).traces;
    Timings ours, theirs, plain;
    float a = 0, b = 0;
    alternate(3 * reps, {[&] { ours.add(timeRun([&] { a = oursLine(*file, grid, kind, value); })); },
                         [&] { theirs.add(timeRun([&] { b = peerLine(peer, isInline, value, peerBuf); })); },
                         [&] { plain.add(timeRun([&] { plainLine(path, traces); })); }});
    (void)a;
    (void)b;
    const std::string what = isInline ? "an inline" : "a crossline";
    line(what + " (500 traces, read and decoded)", "ours   " + timeText(ours));
    line("", "segyio " + timeText(theirs) + (isInline ? "  (f.iline[n])" : "  (f.xline[n])"));
    line("", "plain  " + timeText(plain) + "  (the same records, one pread each: the limit)");
    const double ratio = theirs.median() / ours.median();
    line(what + ": segyio / ours", fmt("%.2fx", ratio) + "   target: at least 2x: " + verdict(ratio >= 2));
  }
  showAllTraces(*file);

  // The slice cache: build against a plain sequential read, and its memory.
  clearSliceCaches(cacheFolder);
  Timings build, plain;
  int64_t hwmKb = 0, rssKb = 0;
  const int buildReps = std::max(1, std::min(reps, 3));
  for (int r = 0; r < buildReps; ++r) {
    plain.add(timeRun([&] { require(plainRead(path, size_t{8} << 20) > 0, "plain read"); }));
    clearSliceCaches(cacheFolder);
    {
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak resident size starts again from here
      rssKb = statusKb("VmRSS:");
      SliceCache cache(*file, cacheFolder, int64_t{8} << 30);
      build.add(timeRun([&] { require(cache.build(), "the cache build failed: " + cache.message()); }));
      hwmKb = std::max(hwmKb, statusKb("VmHWM:") - rssKb);
    }
  }
  line("slice cache build (read, turn, write, sync)", "ours   " + timeText(build));
  line("", "plain  " + timeText(plain) + "  (sequential read of the file, 8 MiB reads)");
  const double buildRatio = build.median() / plain.median();
  line("cache build / plain read",
       fmt("%.2fx", buildRatio) + "   target: within 1.5x: " + verdict(buildRatio <= 1.5));
  const double gridIndexMb = (double(grid.cellCount()) * 12 + double(file->traceCount()) * 8) / 1048576.0;
  line("memory while building (peak resident growth)",
       fmt("%.1f MiB", hwmKb / 1024.0) + fmt("   (grid index about %.1f MiB, in memory before", gridIndexMb) +
           "; the block buffers about 25 MiB)");

  // Slices.
  SliceCache cache(*file, cacheFolder, int64_t{8} << 30);
  require(cache.ready(), "the cache is not ready");
  Timings fromCache, direct, depth;
  const int k = kSamples / 2;
  TimeSlice s;
  alternate(reps,
            {[&] { fromCache.add(timeRun([&] { require(cache.read(grid, k, s), "cache read"); })); },
             [&] { direct.add(timeRun([&] { require(readTimeSlice(*file, grid, k, s), "direct read"); })); },
             [&] { depth.add(timeRun([&] { peerDepthSlice(peer, k, peerBuf); })); }});
  // The same values on both sides.
  require(cache.read(grid, k, s), "cache read");
  peerDepthSlice(peer, k, peerBuf);
  for (size_t c = 0; c < peerBuf.size(); c += 997)
    require(std::fabs(s.values[c] - peerBuf[c]) <= 1e-6f * std::max(1.0f, std::fabs(peerBuf[c])),
            "the slices differ");
  line("a time slice (250000 cells) from the cache", "ours   " + timeText(fromCache));
  line("", "direct " + timeText(direct) + "  (one read per cell, before the cache is ready)");
  line("", "segyio " + timeText(depth) + "  (f.depth_slice[k])");
  const double sliceRatio = depth.median() / fromCache.median();
  line("slice: segyio / ours from the cache",
       fmt("%.1fx", sliceRatio) + "   target: at least 50x: " + verdict(sliceRatio >= 50));
  clearSliceCaches(cacheFolder);
  std::filesystem::remove(cacheFolder, ec);
  std::filesystem::remove(surveyIndexBeside(path), ec);
  ::unlink(path.c_str());
}

}  // namespace lumbra::bench
