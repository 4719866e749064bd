// Header writing benchmarks: update by an expression and import of a text column, against segyio
// reading each trace header, setting the field and writing the header back.

#include "bench_hdr_write.h"

#include <segyio/segy.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_clock.h"
#include "bench_report.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_header_import.h"
#include "output/trace_header_update.h"

namespace lumbra::bench {

namespace {

// The field written: "CDP-X", a 4-byte integer at byte 181 that no other measurement reads.
constexpr int kWritePosition = 181;

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

// Runs the sides in turn, reps times, so that both see the same machine load.
void alternate(int reps, const std::vector<std::function<void()>>& sides) {
  for (int r = 0; r < reps; ++r)
    for (const auto& side : sides) side();
}

struct Closer {
  void operator()(segy_file* f) const { segy_close(f); }
};

// segyio writing value(k) into the field of every trace: each header read, set and written back.
template <class Value>
void peerWrite(const std::string& path, Value value) {
  std::unique_ptr<segy_file, Closer> fp(segy_open(path.c_str(), "r+b"));
  require(fp != nullptr, "segyio cannot open " + path);
  char bin[SEGY_BINARY_HEADER_SIZE];
  require(segy_binheader(fp.get(), bin) == SEGY_OK, "segy_binheader");
  const long trace0 = segy_trace0(bin);
  const int bsize = segy_trsize(segy_format(bin), segy_samples(bin));
  int traces = 0;
  require(segy_traces(fp.get(), &traces, trace0, bsize) == SEGY_OK, "segy_traces");
  char header[SEGY_TRACE_HEADER_SIZE];
  for (int k = 0; k < traces; ++k) {
    require(segy_traceheader(fp.get(), k, header, trace0, bsize) == SEGY_OK, "segy_traceheader");
    require(segy_set_field(header, kWritePosition, value(k)) == SEGY_OK, "segy_set_field");
    require(segy_write_traceheader(fp.get(), k, header, trace0, bsize) == SEGY_OK, "segy_write_traceheader");
  }
  require(segy_flush(fp.get(), false) == SEGY_OK, "segy_flush");
}

// The least any in-place update does with a write per header: each header read with pread, the
// field set, and the header written back with pwrite; nothing else (no journal).
void plainWrite(const std::string& path, const SectionGeometry& g, int base) {
  const int fd = ::open(path.c_str(), O_RDWR);
  require(fd >= 0, "cannot open " + path);
  uint8_t header[240];
  for (int64_t k = 0; k < g.traces; ++k) {
    const off_t at = static_cast<off_t>(3600 + k * g.recordSize());
    require(::pread(fd, header, sizeof header, at) == static_cast<ssize_t>(sizeof header), "pread");
    const auto v = static_cast<uint32_t>(base + k + 1);
    for (int i = 0; i < 4; ++i) header[kWritePosition - 1 + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    require(::pwrite(fd, header, sizeof header, at) == static_cast<ssize_t>(sizeof header), "pwrite");
  }
  ::close(fd);
}

// The field of trace k as the file holds it.
int storedValue(const std::string& path, int64_t k) {
  SegyFile f;
  require(f.open(path) >= 0, "open " + path);
  std::vector<uint8_t> h(240);
  require(f.readTraceHeader(k, h.data()), "readTraceHeader");
  return static_cast<int>((uint32_t(h[kWritePosition - 1]) << 24) | (uint32_t(h[kWritePosition]) << 16) |
                          (uint32_t(h[kWritePosition + 1]) << 8) | uint32_t(h[kWritePosition + 2]));
}

// A trace-header text file of the trace numbers and value base + k + 1 for the field.
void writeImportFile(const std::string& out, int64_t traces, int base) {
  std::FILE* o = std::fopen(out.c_str(), "wb");
  require(o != nullptr, "cannot create " + out);
  std::fprintf(o, "P  0 F 0 Trace index in file\nP%3d F 4 CDP X\n+----------+----------\n", kWritePosition);
  for (int64_t k = 0; k < traces; ++k)
    std::fprintf(o, "%11lld %10lld\n", static_cast<long long>(k + 1), static_cast<long long>(base + k + 1));
  require(std::fclose(o) == 0, "write " + out);
}

// segyio importing the same text file: each line read and parsed, its trace's header read, set and
// written back.
void peerImport(const std::string& path, const std::string& text) {
  std::FILE* in = std::fopen(text.c_str(), "rb");
  require(in != nullptr, "cannot open " + text);
  std::vector<std::pair<int, int>> lines;
  char buf[256];
  for (int skip = 0; skip < 3 && std::fgets(buf, sizeof buf, in); ++skip) {
  }
  while (std::fgets(buf, sizeof buf, in)) {
    char* end = nullptr;
    const double number = std::strtod(buf, &end);
    const double value = std::strtod(end, nullptr);
    lines.emplace_back(static_cast<int>(number) - 1, static_cast<int>(value));
  }
  std::fclose(in);
  size_t at = 0;
  peerWrite(path, [&](int k) {
    // The lines name the traces in file order.
    return at < lines.size() && lines[at].first == k ? lines[at++].second : 0;
  });
}

}  // namespace

void measureHdrWrite(const std::string& sectionPath, const SectionGeometry& g, const std::string& dir,
                     int reps) {
  std::printf("\n[8] Header writing in place: one header of every trace (CDP X, byte %d)\n", kWritePosition);
  const SegyHdrDescr catalogue;  // that of the SEG-Y files the bench opens
  const int field = catalogue.findByName("CDP-X");
  require(field > 0 && catalogue.position(field) == kWritePosition, "the CDP-X field");
  const int64_t n = g.traces;
  const std::string journal = dir + "/update-journal.txt";

  // Every run writes values that differ from those present, so that every header is written.
  // Earlier parts push the section partly out of the page cache: it is read through before each
  // run of every side, so that all start from the same warm cache.
  std::printf(
      "  (the file's page cache dropped and the file read again before the job, then read through before each "
      "run of every side: all start from the same warm cache)\n");
  freshCache(sectionPath);
  int run = 0;
  Timings ours, peer, plain;
  int oursBase = 0, peerBase = 0;
  alternate(reps,
            {[&] {
               oursBase = ++run * 1000000;
               plainRead(sectionPath);
               ours.add(timeRun([&] {
                 SegyFile f;
                 require(f.open(sectionPath) >= 0, "open");
                 TraceHeaderUpdate u(journal);
                 const OutputResult r =
                     u.Update(f, {field}, std::vector<std::string>{std::to_string(oursBase) + "+N"});
                 require(r.finished(), "update: " + r.message);
               }));
               require(storedValue(sectionPath, n - 1) == oursBase + n, "the update's last value");
             },
             [&] {
               peerBase = ++run * 1000000;
               plainRead(sectionPath);
               peer.add(timeRun([&] { peerWrite(sectionPath, [&](int k) { return peerBase + k + 1; }); }));
               require(storedValue(sectionPath, n - 1) == peerBase + n, "segyio's last value");
             },
             [&] {
               const int base = ++run * 1000000;
               plainRead(sectionPath);
               plain.add(timeRun([&] { plainWrite(sectionPath, g, base); }));
               require(storedValue(sectionPath, n - 1) == base + n, "the plain writes' last value");
             }});
  ::unlink(journal.c_str());
  line("TraceHeaderUpdate, CDP-X = base + N (undo journal)", "ours   " + timeText(ours));
  line("segyio traceheader + set_field + write_traceheader", "segyio " + timeText(peer));
  line("pread + pwrite of each header alone", "floor  " + timeText(plain));
  line("Header update: segyio / ours",
       fmt("%.2fx faster (cpu %.2fx)   target >= 3x: ", peer.median() / ours.median(),
           peer.cpuMedian() / ours.cpuMedian()) +
           verdict(peer.median() / ours.median() >= 3.0, peer.cpuMedian() / ours.cpuMedian() >= 3.0));
  line("Header update: floor / ours",
       fmt("%.2f (cpu %.2f)", plain.median() / ours.median(), plain.cpuMedian() / ours.cpuMedian()));

  // Two text files taken in turns, so that every import changes every header.
  const std::string a = dir + "/import-a.txt", b = dir + "/import-b.txt";
  writeImportFile(a, n, 3000000);
  writeImportFile(b, n, 7000000);
  Timings oursImport, peerImport_;
  alternate(reps, {[&] {
                     plainRead(sectionPath);
                     oursImport.add(timeRun([&] {
                       SegyFile f;
                       require(f.open(sectionPath) >= 0, "open");
                       ImportParams p;
                       p.path = a;
                       const ImportResult r = TraceHeaderImport::Import(f, p);
                       require(r.finished() && r.written == n, "import: " + r.message);
                     }));
                     require(storedValue(sectionPath, n - 1) == 3000000 + n, "the import's last value");
                   },
                   [&] {
                     plainRead(sectionPath);
                     peerImport_.add(timeRun([&] { peerImport(sectionPath, b); }));
                     require(storedValue(sectionPath, n - 1) == 7000000 + n, "segyio's last imported value");
                   }});
  ::unlink(a.c_str());
  ::unlink(b.c_str());
  line("TraceHeaderImport of one column (undo journal)", "ours   " + timeText(oursImport));
  line("segyio: lines parsed, headers read, set, written", "segyio " + timeText(peerImport_));
  line("Header import: segyio / ours",
       fmt("%.2fx faster (cpu %.2fx)   target >= 2.5x: ", peerImport_.median() / oursImport.median(),
           peerImport_.cpuMedian() / oursImport.cpuMedian()) +
           verdict(peerImport_.median() / oursImport.median() >= 2.5,
                   peerImport_.cpuMedian() / oursImport.cpuMedian() >= 2.5));
}

}  // namespace lumbra::bench
