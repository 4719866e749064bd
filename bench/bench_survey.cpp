/*
 * Writes a synthetic cube of 500 x 500 traces and times four jobs on it: finding the survey
 * geometry, reading single lines, building the slice cache and reading time slices. Each job runs
 * against segyio, against plain reads or writes of the same bytes that mark the limit, or against
 * both. The jobs run in a fixed order because later ones use what earlier ones leave behind: the
 * index file, the grid, the open files and the finished cache. Competing sides mostly take turns,
 * so that drift in the machine's speed falls on all of them. A failed check throws and ends the
 * run, since a time for a wrong result would mean nothing.
 */
#include "bench_survey.h"

#include <fcntl.h>
#include <segyio/segy.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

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

// 250000 traces in all; with the record size below the file comes to 3600 + 250000 x 4240 =
// 1060003600 bytes.
constexpr int kInlines = 500, kCrosslines = 500, kSamples = 1000;
// The numbers run from 1001 to 1500 and from 2001 to 2500, so the two ranges do not overlap and a
// mix-up of the directions would not pass unnoticed.
constexpr int kFirstInline = 1001, kFirstCrossline = 2001;
// A 240-byte trace header and 1000 four-byte samples make 4240 bytes, so trace k starts at 3600 +
// k x 4240; trace 2 starts at 12080. The plain readers below compute their offsets from this.
constexpr int64_t kRecord = 240 + 4 * kSamples;

// Used inside timed code as well, where it costs one test; the message text is built on each call
// even when the check passes.
void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("survey bench: " + what);
}

// Runs each side once per repetition and moves the starting side on by one each time. Three sides
// run as 0 1 2, then 1 2 0, then 2 0 1, so none of them keeps the advantage of following a
// particular neighbour from the first place.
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
  // 0x40 is the EBCDIC blank, which leaves an empty 3200-byte text header; the 400 bytes of the
  // binary header after it are then zeroed, so fields not set below read as 0.
  std::vector<uint8_t> head(3600, 0x40);
  std::memset(head.data() + 3200, 0, 400);
  storeUInt16(head.data() + 3216, 2000, true);      // interval
  storeUInt16(head.data() + 3220, kSamples, true);  // samples
  storeUInt16(head.data() + 3224, 1, true);         // IBM
  // From here on ok collects the result of each write. The loops stop at the first failure, but
  // the file is still closed before the exception is thrown.
  bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  std::vector<uint8_t> rec(static_cast<size_t>(kRecord));
  std::vector<float> s(kSamples);
  for (int i = 0; i < kInlines && ok; ++i)
    for (int j = 0; j < kCrosslines && ok; ++j) {
      // Crosslines vary fastest. With i = 2 and j = 3, k is 1003 and the trace belongs to inline
      // 1003 and crossline 2004.
      const int64_t k = int64_t{i} * kCrosslines + j;
      // Only the header needs clearing, because the encoder overwrites all of the sample bytes for
      // each trace.
      std::memset(rec.data(), 0, 240);
      storeUInt32(rec.data(), static_cast<uint32_t>(k + 1), true);
      // Offsets here count from 0 while SEG-Y byte positions count from 1: offset 20 is byte 21,
      // and 188 and 192 are bytes 189 and 193.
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
  // fclose stands first in the condition so that it runs even after a failed write. It also
  // flushes the last buffered bytes, so a full disk may only show here.
  ok = std::fclose(f) == 0 && ok;
  require(ok, "cannot write " + path);
}

// ----- segyio, as its Python module drives it ----------------------------------------------

struct Closer {
  // unique_ptr calls this for a non-null handle only, so a failed segy_open needs no extra test
  // before the PeerCube goes away.
  void operator()(segy_file* f) const { segy_close(f); }
};

// What segyio learns about the file when opening it, kept for the later reads. bsize counts the
// sample bytes of a trace without its header, 4000 here, and trace0 is the file position of the
// first trace. The struct owns the open handle and can be moved but not copied.
struct PeerCube {
  std::unique_ptr<segy_file, Closer> fp;
  int samples = 0, format = 0, traces = 0, bsize = 0;
  long trace0 = 0;
  int sorting = 0, offsets = 0, ilCount = 0, xlCount = 0;
  std::vector<int> ilines, xlines;
};

// Turns the library's status codes into exceptions, so that a peer that failed early cannot appear
// as a fast one.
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
  // The calls build on each other: the binary header gives the sample count and format, those give
  // the trace size, that gives the trace count, and then sorting, offsets and line counts follow
  // in turn.
  peerCheck(segy_binheader(c.fp.get(), bin), "segy_binheader");
  c.samples = segy_samples(bin);
  c.format = segy_format(bin);
  c.trace0 = segy_trace0(bin);
  c.bsize = segy_trsize(c.format, c.samples);
  peerCheck(segy_traces(c.fp.get(), &c.traces, c.trace0, c.bsize), "segy_traces");
  // The times are not used afterwards; computing them keeps the work of this function equal to
  // that of segyio.open.
  std::vector<float> times(static_cast<size_t>(c.samples));
  peerCheck(segy_sample_indices(c.fp.get(), 0, 4, c.samples, times.data()), "segy_sample_indices");
  // Byte 37 is the offset field of the trace header. writeCube leaves it 0 in all traces, so the
  // cube has a single offset.
  peerCheck(segy_sorting(c.fp.get(), 189, 193, 37, &c.sorting, c.trace0, c.bsize), "segy_sorting");
  peerCheck(segy_offsets(c.fp.get(), 189, 193, c.traces, &c.offsets, c.trace0, c.bsize), "segy_offsets");
  peerCheck(
      segy_lines_count(c.fp.get(), 189, 193, c.sorting, c.offsets, &c.ilCount, &c.xlCount, c.trace0, c.bsize),
      "segy_lines_count");
  // The index calls write straight into these arrays, so they must have their full length first.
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
  // An inline holds one trace per crossline and the other way round, hence the swapped counts. In
  // this cube inline 1003 is traces 1000 to 1499 with stride 1, while crossline 2004 starts at
  // trace 3 and takes every 500th.
  const int length = isInline ? segy_inline_length(c.xlCount) : segy_crossline_length(c.ilCount);
  int stride = 0;
  if (isInline)
    peerCheck(segy_inline_stride(c.sorting, c.ilCount, &stride), "segy_inline_stride");
  else
    peerCheck(segy_crossline_stride(c.sorting, c.xlCount, &stride), "segy_crossline_stride");
  const std::vector<int>& numbers = isInline ? c.ilines : c.xlines;
  int first = 0;
  // Looks the line number up among those found at opening and turns it into the first trace of the
  // line; a number that is not in the list comes back as an error and throws.
  peerCheck(segy_line_trace0(value, length, stride, c.offsets, numbers.data(),
                             static_cast<int>(numbers.size()), &first),
            "segy_line_trace0");
  // 500 traces of 1000 samples make 500000 floats. Later calls for lines of the same size reuse
  // the memory.
  buf.resize(static_cast<size_t>(length) * static_cast<size_t>(c.samples));
  peerCheck(segy_read_line(c.fp.get(), first, length, stride, c.offsets, buf.data(), c.trace0, c.bsize),
            "segy_read_line");
  // segy_read_line leaves the samples in the file's format, so without this step the peer would
  // skip the IBM to IEEE conversion that our side has to do.
  peerCheck(segy_to_native(c.format, static_cast<long long>(buf.size()), buf.data()), "segy_to_native");
  return buf[buf.size() / 2];
}

// f.depth_slice[k]: one sample of every trace with segy_readsubtr, then converted.
float peerDepthSlice(PeerCube& c, int k, std::vector<float>& buf) {
  buf.resize(static_cast<size_t>(c.traces));
  // Scratch space handed to segy_readsubtr, allocated once here instead of once for each of the
  // 250000 calls.
  std::vector<char> range(static_cast<size_t>(c.bsize));
  for (int t = 0; t < c.traces; ++t)
    peerCheck(segy_readsubtr(c.fp.get(), t, k, k + 1, 1, &buf[static_cast<size_t>(t)], range.data(), c.trace0,
                             c.bsize),
              "segy_readsubtr");
  // The samples are converted in one go after the loop, because segy_readsubtr delivers them in
  // the file's format.
  peerCheck(segy_to_native(c.format, static_cast<long long>(buf.size()), buf.data()), "segy_to_native");
  return buf[buf.size() / 3];
}

// ----- ours ----------------------------------------------------------------------------------

std::unique_ptr<SegyFile> openOurs(const std::string& path) {
  // The caller owns the file. A negative return from open means failure and throws, so the pointer
  // handed back refers to an opened file.
  auto f = std::make_unique<SegyFile>();
  require(f->open(path) >= 0, "SegyFile::open of " + path);
  return f;
}

// The line shown in the file model and every trace of it decoded, as the section draws it.
float oursLine(SeisFile& file, const SurveyGrid& grid, SurveyLineKind kind, int value) {
  const SurveyLine line = surveyLine(grid, {kind, static_cast<double>(value)});
  require(showSurveyLine(file, line), "the line " + line.caption() + " cannot be shown");
  // Without this a repeated read of the same line would find its traces already decoded in the
  // cache, and the timing would leave out the reading and decoding that segyio does each time.
  file.resetCache();
  float sum = 0;
  // With the line on show, display positions cover just its traces, so the loop does not need the
  // trace list of the line.
  for (int64_t d = 0; d < file.displayCount(); ++d) {
    const float* s = file.traceSamples(d);
    require(s != nullptr, "a trace of the line cannot be read");
    // One sample per trace goes into the sum, enough to make use of the decoded data without
    // adding noticeable work.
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
  // Traces are read in the order of the list, one call per record, so a crossline jumps 500
  // records between reads while an inline reads on without gaps.
  for (int64_t t : traces) total += ::pread(fd, rec.data(), rec.size(), 3600 + t * kRecord);
  ::close(fd);
  return total;
}

// The field name must include its colon. In a line such as VmRSS: followed by a tab and 1234 kB,
// parsing starts after the tab and stops at the unit, giving 1234. A name that is not found gives
// -1.
int64_t statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stoll(line.substr(n + 1));
  return -1;
}

// An overload next to the two-argument verdict of bench_report.h; this one judges by the wall time
// alone.
std::string verdict(bool met) { return met ? "MET" : "MISSED"; }

// The peer that finds what our pass finds: segyio reads the inline and crossline of every trace
// (f.attributes, without and with its memory map), numpy builds the grid from them (the distinct
// values, the cell of every trace, the fold, the first trace of every cell, holes and duplicates).
// It times itself (interpreter start and imports excluded) and prints the milliseconds of the
// reading and of the grid, then the inline and crossline counts, the filled cells, the holes and
// the duplicates.
constexpr const char* kFactsPeer = R"PY(
import sys, time
import numpy as np
import segyio
path, mapped = sys.argv[1], sys.argv[2] == "1"
t0 = time.perf_counter()
with segyio.open(path, ignore_geometry=True) as f:
    if mapped:
        f.mmap()
    il = f.attributes(189)[:]
    xl = f.attributes(193)[:]
t1 = time.perf_counter()
ils, ii = np.unique(il, return_inverse=True)
xls, xi = np.unique(xl, return_inverse=True)
cell = ii.astype(np.int64) * len(xls) + xi
fold = np.bincount(cell, minlength=len(ils) * len(xls))
first = np.full(fold.size, -1, dtype=np.int64)
first[cell[::-1]] = np.arange(cell.size - 1, -1, -1)
holes = int((fold == 0).sum())
dups = int((fold[fold > 1] - 1).sum())
t2 = time.perf_counter()
print((t1 - t0) * 1000, (t2 - t1) * 1000, len(ils), len(xls), int((fold > 0).sum()), holes, dups)
)PY";

// A negative readMs marks a run that gave no usable answer; ok() tests just that.
struct FactsRun {
  double readMs = -1, gridMs = -1;
  int64_t inlines = 0, crosslines = 0, filled = 0, holes = 0, duplicates = 0;
  bool ok() const { return readMs >= 0; }
};

// Starts the script with its error output thrown away, so that a missing module does not print a
// traceback into the report. As with any script between single quotes, its text must not contain
// one.
FactsRun runFactsPeer(const std::string& path, bool mapped) {
  FactsRun r;
  const std::string command = "/usr/bin/python3 -c '" + std::string(kFactsPeer) + "' '" + path + "' " +
                              (mapped ? "1" : "0") + " 2>/dev/null";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  // The zeroed buffer and the read of at most 511 bytes keep the text terminated for sscanf.
  char text[512] = {};
  const size_t got = std::fread(text, 1, sizeof text - 1, p);
  if (::pclose(p) != 0 || got == 0) return r;
  long long a = 0, b = 0, c = 0, d = 0, e = 0;
  double readMs = 0, gridMs = 0;
  // The values go into locals first and are copied only when all seven were parsed, so a broken
  // answer leaves the result marked as failed and not half filled.
  if (std::sscanf(text, "%lf %lf %lld %lld %lld %lld %lld", &readMs, &gridMs, &a, &b, &c, &d, &e) != 7)
    return r;
  r = {readMs, gridMs, a, b, c, d, e};
  return r;
}

// The floors of reading the key bytes of every header: one pread of each header record, on one
// thread; and the records read in runs as our pass reads them (256 KiB reads, the file split over
// `threads` threads), nothing decoded.
int64_t plainHeaderPreads(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  require(fd >= 0, "cannot open " + path);
  uint8_t h[240];
  int64_t sum = 0;
  for (int64_t k = 0; k < int64_t{kInlines} * kCrosslines; ++k) {
    // A short read counts as a failure, since the floor must cover all 240 bytes of each header.
    require(::pread(fd, h, sizeof h, 3600 + k * kRecord) == sizeof h, "pread");
    // Offset 191 is the lowest byte of the big-endian inline number; adding it up makes the loop
    // depend on what was read.
    sum += h[191];
  }
  ::close(fd);
  return sum;
}

int64_t plainRuns(const std::string& path, unsigned threads) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  require(fd >= 0, "cannot open " + path);
  const int64_t n = int64_t{kInlines} * kCrosslines;
  // The largest number of headers that one read of 256 KiB can span: (262144 - 240) / 4240 is 61,
  // plus 1 makes 62. Such a run is 61 x 4240 + 240 = 258880 bytes, because it ends with its last
  // header and leaves out the samples behind it.
  const int64_t perRun = (int64_t{256 << 10} - 240) / kRecord + 1;
  // next hands out the runs: whichever thread is free takes the following one, so no run is read
  // twice and a slow thread does not hold up a fixed share.
  std::atomic<int64_t> next{0}, sum{0};
  const auto work = [&] {
    std::vector<uint8_t> buf(static_cast<size_t>((perRun - 1) * kRecord + 240));
    int64_t local = 0;
    for (int64_t k; (k = next.fetch_add(perRun)) < n;) {
      // The last run is shorter: 4032 full runs cover 249984 traces, which leaves 16.
      const int64_t count = std::min(perRun, n - k);
      const ssize_t got =
          ::pread(fd, buf.data(), static_cast<size_t>((count - 1) * kRecord + 240), 3600 + k * kRecord);
      require(got > 0, "pread");
      local += buf[191];
    }
    // Each thread adds its own total once at the end, so the shared counter is not contended
    // during the reads.
    sum += local;
  };
  std::vector<std::thread> helpers;
  // Counting starts at 1 because the calling thread does its share too; with one thread no helper
  // is started.
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  // The helpers use the descriptor, both counters and the lambda by reference, so they must have
  // finished before the file is closed and the sum is read.
  for (std::thread& t : helpers) t.join();
  ::close(fd);
  return sum;
}

// Our own header scan of one field: the file object's header of every trace, one thread.
int64_t oursOneFieldScan(const std::string& path) {
  // Opening is part of the time here, as it is in the geometry pass this scan is compared with.
  auto f = openOurs(path);
  uint8_t h[240];
  int64_t sum = 0;
  for (int64_t k = 0, n = f->traceCount(); k < n; ++k) {
    require(f->readTraceHeader(k, h), "readTraceHeader");
    sum += static_cast<int32_t>(loadUInt32(h + 188, true));
  }
  return sum;
}

}  // namespace

// Runs the whole series in dir and prints a line per result. The cube takes about 1.06 GB there,
// and the cache and the dd file need further room while the build is measured; the clean-up stands
// at the end of the function.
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
  // An index left by an earlier run would satisfy the later check that this run writes one. The
  // error code keeps a file that does not exist from throwing.
  std::error_code ec;
  std::filesystem::remove(surveyIndexBeside(path), ec);

  // Geometry: our pass over every header against segyio's inference, against a peer that reads
  // what our pass reads, and against the floors of reading those headers.
  Timings ourGeometry, peerGeometry, preads, runs, scan;
  // With the index switched off each repetition has to go through the headers; otherwise later
  // ones could answer from the sidecar file.
  SurveyGeometryOptions noIndex;
  noIndex.useIndex = false;
  // These carry a result out of the timed lambdas, so that both answers can be checked after the
  // measurement.
  int64_t cells = 0;
  int peerLines = 0;
  // hardware_concurrency may return 0 when it does not know, so the count is kept between 1 and 8:
  // 12 processors give 8, an unknown number gives 1.
  const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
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
                   },
                   [&] { preads.add(timeRun([&] { plainHeaderPreads(path); })); },
                   [&] { runs.add(timeRun([&] { plainRuns(path, threads); })); },
                   [&] { scan.add(timeRun([&] { oursOneFieldScan(path); })); }});
  // The cube is complete, so our grid must have 250000 filled cells and segyio must count 500 +
  // 500 lines.
  require(cells == int64_t{kInlines} * kCrosslines && peerLines == kInlines + kCrosslines,
          "the geometries differ");
  std::vector<double> factsRead, factsGrid, mappedRead, mappedGrid;
  bool factsOk = true;
  // One bad answer ends the loop, since a missing Python module would fail the same way in each
  // repetition.
  for (int r = 0; r < reps && factsOk; ++r)
    for (const bool mapped : {false, true}) {
      const FactsRun p = runFactsPeer(path, mapped);
      // The peer's time counts only if it found the cube that was written, complete and without
      // duplicates. A failed run still adds its -1 to the lists, but with factsOk false they are
      // not printed.
      factsOk = factsOk && p.ok() && p.inlines == kInlines && p.crosslines == kCrosslines &&
                p.filled == int64_t{kInlines} * kCrosslines && p.holes == 0 && p.duplicates == 0;
      (mapped ? mappedRead : factsRead).push_back(p.readMs);
      (mapped ? mappedGrid : factsGrid).push_back(p.gridMs);
    }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  line("geometry pass (open, every header read)",
       "ours   " + timeText(ourGeometry) + fmt("  (%.0f threads; cpu: the calling thread)", threads));
  line("", "segyio " + timeText(peerGeometry) + "  (segyio.open inferring the geometry from ~1000 headers)");
  if (factsOk) {
    // The total is the sum of the two medians, which need not be the time of one actual run.
    line("", fmt("segyio %9.2f ms", median(factsRead) + median(factsGrid)) +
                 fmt(" (read %.2f + numpy grid %.2f)", median(factsRead), median(factsGrid)) +
                 "  (f.attributes(189)[:], f.attributes(193)[:], the grid in numpy)");
    line("", fmt("segyio %9.2f ms", median(mappedRead) + median(mappedGrid)) +
                 fmt(" (read %.2f + numpy grid %.2f)", median(mappedRead), median(mappedGrid)) +
                 "  (the same after f.mmap())");
  } else {
    line("", "segyio attributes + numpy: not measured (/usr/bin/python3 with segyio and numpy is needed)");
  }
  line("", "floor  " + timeText(preads) + "  (one pread of every header record, one thread)");
  line("", "floor  " + timeText(runs) +
               fmt("  (the records in 256 KiB reads over %.0f threads, as our pass)", threads));
  line("", "scan   " + timeText(scan) + "  (our header scan of one field: readTraceHeader of every trace)");
  // Peer time over our time, so larger is better for us: 30 ms against 10 ms gives 3.000x and just
  // meets the target.
  const double geometryRatio = peerGeometry.median() / ourGeometry.median();
  line("geometry: segyio.open / ours",
       fmt("%.3fx", geometryRatio) + "   target: at least 3x: " + verdict(geometryRatio >= 3));
  if (factsOk) {
    line("geometry: segyio every header + numpy / ours",
         fmt("%.2fx", (median(factsRead) + median(factsGrid)) / ourGeometry.median()) +
             fmt("   (with f.mmap(): %.2fx)",
                 (median(mappedRead) + median(mappedGrid)) / ourGeometry.median()));
  }
  // Here the ratio is turned round: 1.00x would mean the pass costs no more than the bare reads,
  // and what lies above it is the price of finding the geometry.
  line("geometry: ours / floors",
       fmt("%.2fx the threaded runs, ", ourGeometry.median() / runs.median()) +
           fmt("%.2fx one pread per header, ", ourGeometry.median() / preads.median()) +
           fmt("%.2fx the one-field scan", ourGeometry.median() / scan.median()));

  // The second open: the sidecar index instead of the pass.
  {
    auto f = openOurs(path);
    // This untimed call uses the default options and has to leave the index behind for the timed
    // opens that follow.
    require(findSurveyGeometry(*f) && std::filesystem::exists(surveyIndexBeside(path)), "no index written");
  }
  Timings second;
  // An odd number of runs makes the median a single measured time; 5 repetitions give 11 runs.
  for (int r = 0; r < 2 * reps + 1; ++r)
    second.add(timeRun([&] {
      auto f = openOurs(path);
      const auto g = findSurveyGeometry(*f);
      // Without the test of fromIndex, a call that fell back to reading the headers would be timed
      // as an open with the index.
      require(g && g->found && g->fromIndex, "the index was not used");
    }));
  line("second open with the sidecar index",
       "ours   " + timeText(second) + "   target: under 50 ms: " + verdict(second.median() < 50));

  // Lines.
  auto file = openOurs(path);
  const auto geometry = findSurveyGeometry(*file);
  require(geometry && geometry->found, "no geometry");
  // A reference into geometry, which therefore has to stay alive for the rest of the function,
  // through the lines, the cache and the slices.
  const SurveyGrid& grid = geometry->grid;
  // Opened once outside the timing and used for lines and depth slices alike, so segyio is not
  // charged for opening the file at each read.
  PeerCube peer = peerOpenCube(path);
  std::vector<float> peerBuf;
  // Each line twice: the same line read again and again, and stepping to the next line at every
  // read (as a user walks through the cube; each side walks the same lines).
  for (const bool isInline : {true, false})
    for (const bool stepping : {false, true}) {
      const int middle = isInline ? kFirstInline + kInlines / 2 : kFirstCrossline + kCrosslines / 2;
      const int runs = 3 * reps;
      // The stepping walk is centred on the middle line. With 5 repetitions there are 15 runs, and
      // inlines 1244 to 1258 are read around 1251. Up to 500 runs stay inside the cube; a longer
      // walk would leave it.
      const int first = stepping ? middle - runs / 2 : middle;
      const SurveyLineKind kind = isInline ? SurveyLineKind::Inline : SurveyLineKind::Crossline;
      std::vector<std::vector<int64_t>> traces;
      // The trace lists for the plain reads are worked out in advance, so that looking them up in
      // the grid does not count as reading time.
      for (int r = 0; r < runs; ++r)
        traces.push_back(surveyLine(grid, {kind, double(stepping ? first + r : first)}).traces);
      Timings ours, theirs, plain;
      // Each side keeps its own counter because the order of the sides rotates; a shared one would
      // give them different lines.
      int nOurs = 0, nTheirs = 0, nPlain = 0;
      // Returns the same line each time when not stepping, and otherwise moves the given counter
      // on by one.
      const auto next = [&](int& n) { return stepping ? first + n++ : first; };
      float a = 0, b = 0;
      alternate(runs, {[&] {
                         const int v = next(nOurs);
                         ours.add(timeRun([&] { a = oursLine(*file, grid, kind, v); }));
                       },
                       [&] {
                         const int v = next(nTheirs);
                         theirs.add(timeRun([&] { b = peerLine(peer, isInline, v, peerBuf); }));
                       },
                       [&] {
                         const auto& t = traces[static_cast<size_t>(stepping ? nPlain++ : 0)];
                         plain.add(timeRun([&] { plainLine(path, t); }));
                       }});
      (void)a;
      (void)b;
      const std::string what = isInline ? "an inline" : "a crossline";
      line(what + (stepping ? ", the next one each time" : " (500 traces, read and decoded)"),
           "ours   " + timeText(ours));
      line("", "segyio " + timeText(theirs) + (isInline ? "  (f.iline[n])" : "  (f.xline[n])"));
      line("", "plain  " + timeText(plain) + "  (the same records, one pread each: the limit)");
      const double ratio = theirs.median() / ours.median();
      line(what + (stepping ? " stepping" : "") + ": segyio / ours",
           fmt("%.2fx", ratio) + "   target: at least 2x: " + verdict(ratio >= 2) +
               fmt("   (plain / ours %.2f)", plain.median() / ours.median()));
    }
  // oursLine leaves the file showing just the last line; the display is put back to all traces
  // before the slice cache is built from it.
  showAllTraces(*file);

  // The slice cache: build against a plain sequential read, against the limit of writing as many
  // bytes into the same folder (dd, synced at the end as the build is), and its memory.
  clearSliceCaches(cacheFolder);
  Timings build, plain, written, unsynced;
  int64_t hwmKb = 0, rssKb = 0;
  // A build reads and writes the whole cube, so it is repeated at most three times, and at least
  // once.
  const int buildReps = std::max(1, std::min(reps, 3));
  std::filesystem::create_directories(cacheFolder, ec);
  const std::string ddPath = cacheFolder + "/dd-limit";
  // A temporary object that is only asked for its size, so that dd can write exactly as many bytes
  // as the cache takes.
  const int64_t cacheBytes = SliceCache(*file, cacheFolder, int64_t{8} << 30).cacheBytes();
  // count_bytes makes dd read the count as bytes and not as blocks, so the amount is right even
  // when it is no multiple of 8 MiB.
  const std::string ddUnsynced = "dd if=/dev/zero of='" + ddPath +
                                 "' bs=8M count=" + std::to_string(cacheBytes) +
                                 " iflag=count_bytes status=none";
  const std::string dd = ddUnsynced + " conv=fsync";
  for (int r = 0; r < buildReps; ++r) {
    plain.add(timeRun([&] { require(plainRead(path, size_t{8} << 20) > 0, "plain read"); }));
    written.add(timeRun([&] { require(std::system(dd.c_str()) == 0, "dd into the cache folder"); }));
    ::unlink(ddPath.c_str());
    unsynced.add(timeRun([&] { require(std::system(ddUnsynced.c_str()) == 0, "dd into the cache folder"); }));
    ::unlink(ddPath.c_str());
    // Each build has to start without a finished cache in the folder. The last one is left in
    // place for the slices further down.
    clearSliceCaches(cacheFolder);
    {
      // The temporary stream is closed at the end of the statement, so the reset has reached the
      // kernel before the resident size is read.
      std::ofstream("/proc/self/clear_refs") << "5";  // the peak resident size starts again from here
      rssKb = statusKb("VmRSS:");
      // Created after the base value was taken, so the memory of the object itself counts as
      // growth.
      SliceCache cache(*file, cacheFolder, int64_t{8} << 30);
      build.add(timeRun([&] { require(cache.build(), "the cache build failed: " + cache.message()); }));
      // Growth is the peak less the size just before the build; the largest of the repetitions is
      // reported.
      hwmKb = std::max(hwmKb, statusKb("VmHWM:") - rssKb);
    }
  }
  line("slice cache build (read, turn, write, sync)", "ours   " + timeText(build));
  line("", "plain  " + timeText(plain) + "  (sequential read of the file, 8 MiB reads)");
  line("", "write  " + timeText(written) +
               fmt("  (dd of the cache's %.0f bytes into the cache folder, 8 MiB writes, then fsync)",
                   double(cacheBytes)));
  line("",
       "write  " + timeText(unsynced) + "  (the same dd without the fsync: the bytes into the page cache)");
  // Lower is better here, unlike the ratios against segyio: a build of 1.4 s against a plain read
  // of 1 s gives 1.40x and meets the target.
  const double buildRatio = build.median() / plain.median();
  line("cache build / plain read",
       fmt("%.2fx", buildRatio) + "   target: within 1.5x: " + verdict(buildRatio <= 1.5));
  line("cache build / write limit",
       fmt("%.2fx the dd without the sync, ", build.median() / unsynced.median()) +
           fmt("%.2fx the dd with it", build.median() / written.median()) +
           fmt("   (the dd without the sync alone is %.2fx the plain read)",
               unsynced.median() / plain.median()));
  // An estimate and not a measurement: 12 bytes per cell and 8 per trace give 5000000 bytes, or
  // 4.8 MiB. The grid exists before the builds, so it is not part of the growth.
  const double gridIndexMb = (double(grid.cellCount()) * 12 + double(file->traceCount()) * 8) / 1048576.0;
  line("memory while building (peak resident growth)",
       fmt("%.1f MiB", hwmKb / 1024.0) + fmt("   (grid index about %.1f MiB, in memory before", gridIndexMb) +
           "; the block buffers about 25 MiB)");

  // Slices.
  SliceCache cache(*file, cacheFolder, int64_t{8} << 30);
  // This is a new object on which build is not called, so it can only be ready through what the
  // last build left in the folder.
  require(cache.ready(), "the cache is not ready");
  Timings fromCache, direct, depth;
  const int k = kSamples / 2;
  // Shared by the cached and the direct side; which of them filled it last depends on the
  // rotation, so the slice is read from the cache again before the comparison.
  TimeSlice s;
  alternate(reps,
            {[&] { fromCache.add(timeRun([&] { require(cache.read(grid, k, s), "cache read"); })); },
             [&] { direct.add(timeRun([&] { require(readTimeSlice(*file, grid, k, s), "direct read"); })); },
             [&] { depth.add(timeRun([&] { peerDepthSlice(peer, k, peerBuf); })); }});
  // The same values on both sides.
  require(cache.read(grid, k, s), "cache read");
  peerDepthSlice(peer, k, peerBuf);
  // Compares 251 of the 250000 cells. Cell c can be set against trace c because the cube is
  // complete and stored inline by inline, and a step of 997, no multiple of 500, moves through
  // different crosslines. The tolerance is 1e-6, relative for values above 1.
  for (size_t c = 0; c < peerBuf.size(); c += 997)
    require(std::fabs(s.values[c] - peerBuf[c]) <= 1e-6f * std::max(1.0f, std::fabs(peerBuf[c])),
            "the slices differ");
  line("a time slice (250000 cells) from the cache", "ours   " + timeText(fromCache));
  line("", "direct " + timeText(direct) + "  (one read per cell, before the cache is ready)");
  line("", "segyio " + timeText(depth) + "  (f.depth_slice[k])");
  const double sliceRatio = depth.median() / fromCache.median();
  line("slice: segyio / ours from the cache",
       fmt("%.1fx", sliceRatio) + "   target: at least 50x: " + verdict(sliceRatio >= 50));
  // The caches go first because remove takes a folder only when it is empty; ec keeps leftovers
  // from throwing at this point.
  clearSliceCaches(cacheFolder);
  std::filesystem::remove(cacheFolder, ec);
  std::filesystem::remove(surveyIndexBeside(path), ec);
  ::unlink(path.c_str());
}

}  // namespace lumbra::bench
