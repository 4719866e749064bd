#include "bench_hdr_list.h"

#include <segyio/segy.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "data/header_search.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "util/number_text.h"

namespace lumbra::bench {

namespace {

// The catalogue of the SEG-Y files the bench opens (the built-in one).
const SeisHdrDescr& segyCatalogue() {
  static const SegyHdrDescr catalogue;
  return catalogue;
}

constexpr int kScreenRows = 50;
constexpr int kScreenColumns = 10;

std::string fmt(const char* f, double a, double b = 0, double c = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c);
  return buf;
}

void line(const std::string& label, const std::string& rest) {
  std::printf("  %-50s %s\n", label.c_str(), rest.c_str());
  std::fflush(stdout);
}

std::string timeText(const Timings& t) {
  return fmt("%9.3f ms (best %.3f, cpu %.3f)", t.median(), t.best(), t.cpuMedian());
}

std::string verdict(bool met) { return met ? "MET" : "MISSED"; }

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

std::unique_ptr<SegyFile> openOurs(const std::string& path) {
  auto f = std::make_unique<SegyFile>();
  require(f->open(path) >= 0, "SegyFile::open of " + path + " failed");
  return f;
}

// The first `count` stored fields of the catalogue: the columns of the screen.
std::vector<int> screenColumns(int count) {
  std::vector<int> out;
  const SeisHdrDescr& d = segyCatalogue();
  for (int i = 1; i < d.fieldCount() && static_cast<int>(out.size()) < count; ++i)
    if (d.typeCode(i) != 0 && d.expressionText(i).empty()) out.push_back(i);
  return out;
}

// One screenful as the list's table model paints it: the screen's headers read once
// (HeaderListScreen, made by the model when the table starts painting), then per row the trace
// number, per header cell the text ("%.12g" of the value) and the red mark (the value and its two
// neighbours). Returns the number of characters formatted, so that nothing is optimised away.
size_t paintScreen(SeisFile& file, const std::vector<int>& columns, int64_t firstRow) {
  size_t chars = 0;
  const HeaderListScreen screen(&file, false, firstRow, firstRow + kScreenRows - 1);
  for (int64_t row = firstRow; row < firstRow + kScreenRows; ++row) {
    chars += std::to_string(screen.traceNumber(row)).size();
    for (int f : columns) {
      chars += g12Text(screen.value(row, f)).size();
      chars += screen.marked(row, f) ? 1 : 0;
    }
  }
  return chars;
}

struct Closer {
  void operator()(segy_file* f) const { segy_close(f); }
};

struct Peer {
  std::unique_ptr<segy_file, Closer> file;
  long trace0 = 0;
  int traceBytes = 0;
  int traces = 0;
};

Peer openPeer(const std::string& path) {
  Peer p;
  p.file.reset(segy_open(path.c_str(), "rb"));
  require(p.file != nullptr, "segyio cannot open " + path);
  char bin[SEGY_BINARY_HEADER_SIZE];
  require(segy_binheader(p.file.get(), bin) == SEGY_OK, "segy_binheader");
  p.trace0 = segy_trace0(bin);
  p.traceBytes = segy_trsize(segy_format(bin), segy_samples(bin));
  require(segy_traces(p.file.get(), &p.traces, p.trace0, p.traceBytes) == SEGY_OK, "segy_traces");
  return p;
}

// segyio reading the same screen: the headers of the rows and their neighbours, the same fields
// formatted the same way (no marks).
size_t peerScreen(Peer& p, const std::vector<int>& positions, int64_t firstRow) {
  size_t chars = 0;
  char header[SEGY_TRACE_HEADER_SIZE];
  const int64_t from = std::max<int64_t>(1, firstRow - 1);
  const int64_t to = std::min<int64_t>(p.traces, firstRow + kScreenRows);
  for (int64_t row = from; row <= to; ++row) {
    require(
        segy_traceheader(p.file.get(), static_cast<int>(row - 1), header, p.trace0, p.traceBytes) == SEGY_OK,
        "segy_traceheader");
    if (row < firstRow || row >= firstRow + kScreenRows) continue;
    chars += std::to_string(row).size();
    for (int pos : positions) {
      int32_t v = 0;
      segy_get_field(header, pos, &v);
      char text[64];
      chars += static_cast<size_t>(std::snprintf(text, sizeof text, "%.12g", double(v)));
    }
  }
  return chars;
}

// A file object that counts the header records it reads.
class CountingFile : public SegyFile {
 public:
  bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) override {
    ++reads;
    return SegyFile::readTraceHeader(k, buffer, reverse);
  }
  int64_t reads = 0;
};

void measurePaint(const std::string& dir, int samples, int intervalUs, int reps) {
  const std::string sparse = dir + "/sparse-hdrlist.sgy";
  const int64_t traces = writeSparseSection(sparse, int64_t{10} << 30, samples, intervalUs);
  std::unique_ptr<SegyFile> file = openOurs(sparse);
  // The file's own catalogue, as the program's opener gives every file.
  file->setHdrDescr(std::make_shared<SegyHdrDescr>());
  Peer peer = openPeer(sparse);
  const std::vector<int> columns = screenColumns(kScreenColumns);
  std::vector<int> positions;
  for (int f : columns) positions.push_back(segyCatalogue().position(f));
  const int64_t n = file->displayCount();
  require(n == traces, "the sparse file's trace count");
  struct Place {
    const char* label;
    int64_t first;
    Timings ours, peer;
  };
  std::vector<Place> places = {{"first screen", 1, {}, {}},
                               {"middle screen", n / 2, {}, {}},
                               {"last screen", n - kScreenRows + 1, {}, {}}};
  // The places take turns, so that every paint starts away from the previous one (nothing read
  // before is at hand).
  size_t sink = 0;
  const int rounds = std::max(reps, 1) * 10;
  for (int r = 0; r < rounds; ++r) {
    for (Place& p : places) {
      p.ours.add(timeRun([&] { sink += paintScreen(*file, columns, p.first); }));
      p.peer.add(timeRun([&] { sink += peerScreen(peer, positions, p.first); }));
    }
  }
  std::printf(
      "  (%d rows x %d header columns and the trace numbers of a %.0f-trace sparse 10 GiB file; "
      "%zu characters)\n",
      kScreenRows, int(columns.size()), double(n), sink);
  for (const Place& p : places) {
    line(std::string("list screen, ") + p.label,
         "ours   " + timeText(p.ours) + "   target < 2 ms: " + verdict(p.ours.median() < 2.0));
    line("", "segyio " + timeText(p.peer) + "  (its headers and values alone)");
    const double ratio = p.peer.median() / p.ours.median();
    line("", fmt("segyio / ours %.2fx   target >= 4x: ", ratio) + verdict(ratio >= 4.0));
  }
  ::unlink(sparse.c_str());
}

void measureSearch(const std::string& path, const SectionGeometry& g, int reps) {
  const int field = segyCatalogue().findByName("CDP");
  require(field > 0 && segyCatalogue().position(field) == kScanFieldPosition, "the CDP field");
  const int64_t n = g.traces;
  const double target = scanFieldValue(n - 1);
  Timings ours, peer;
  int64_t oursRow = 0, peerRow = 0;
  int64_t steps = 0;
  // The same cache state for both sides, as for the header export.
  std::printf(
      "  (the file's page cache dropped and the file read again before the search, then read through before each "
      "run of either side: both start from the same warm cache)\n");
  freshCache(path);
  for (int r = 0; r < reps; ++r) {
    plainRead(path);
    ours.add(timeRun([&] {
      std::unique_ptr<SegyFile> f = openOurs(path);
      // The column as the list's search reads it.
      HeaderListColumn column(f.get(), false, field);
      // The window's progress step without its event loop: the percentage kept when it changes.
      int last = -1;
      const Progress progress{[&](int percent) {
        ++steps;
        if (percent != last) last = percent;
        return true;
      }};
      const SearchOutcome out = searchForward(column, 1, n, SearchMode::Equal, target, n + 1, progress);
      oursRow = out.kind == SearchOutcome::Kind::Found ? out.row : -1;
    }));
    plainRead(path);
    peer.add(timeRun([&] {
      Peer p = openPeer(path);
      std::vector<int> values(static_cast<size_t>(p.traces));
      require(segy_field_forall(p.file.get(), kScanFieldPosition, 0, p.traces, 1, values.data(), p.trace0,
                                p.traceBytes) == SEGY_OK,
              "segy_field_forall");
      // The rows after the current first one, as the list searches them.
      const auto at = std::find(values.begin() + 1, values.end(), static_cast<int>(target));
      peerRow = at == values.end() ? -1 : (at - values.begin()) + 1;
    }));
  }
  require(oursRow == n && peerRow == n, "the searches did not find the last trace");
  line(fmt("forward search, %.0f traces, value of the last", double(n)), "ours   " + timeText(ours));
  line("segyio segy_field_forall + std::find", "segyio " + timeText(peer));
  const double ratio = peer.median() / ours.median();
  line("search: segyio / ours",
       fmt("%.2fx faster (cpu %.2fx)   target >= 4x: ", ratio, peer.cpuMedian() / ours.cpuMedian()) +
           verdict(ratio >= 4.0));
}

void measureBinaryReads(const std::string& path, const SectionGeometry& g) {
  // The trace sequence number (bytes 1-4) ascends through the file.
  CountingFile f;
  require(f.open(path) >= 0, "open");
  const HeaderListRows rows(&f, false);
  const int field = 1;
  int64_t worst = 0;
  const int64_t n = g.traces;
  for (int64_t t : {int64_t{1}, n / 3, n / 2, n - 1, n, n + 7}) {
    f.reads = 0;
    binarySearch([&](int64_t row) { return rows.value(row, field); }, n, double(t), n + 1);
    worst = std::max(worst, f.reads);
  }
  const double limit = 2 * std::log2(double(n)) + 4;
  line("binary search, headers read (worst of 6 targets)",
       fmt("%.0f of at most %.1f   target <= 2 log2(n) + 4: ", double(worst), limit) +
           verdict(worst <= limit));
}

}  // namespace

void measureHdrList(const std::string& sectionPath, const SectionGeometry& g, const std::string& dir,
                    int reps) {
  std::printf("\n[6] Trace-headers list: painting, search and binary search (the list model's data path)\n");
  measurePaint(dir, g.samples, g.intervalUs, reps);
  measureSearch(sectionPath, g, reps);
  measureBinaryReads(sectionPath, g);
}

}  // namespace lumbra::bench
