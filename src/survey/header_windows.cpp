#include "survey/header_windows.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "data/header_records.h"
#include "data/seis_file.h"
#include "survey/percent_steps.h"

namespace lumbra {

namespace {

// One read brings a run of consecutive records of at most this many bytes.
constexpr int64_t kRunBytes = int64_t{256} << 10;
// Records further apart than this are read one by one: the samples between them would cost more
// to copy than a read of its own per record.
constexpr int64_t kFarApart = int64_t{16} << 10;
// Traces a thread takes at a time when it reads the records one by one.
constexpr int64_t kSingleBlock = 1024;
// A pass shorter than this (bytes of the file it spans, or records read one by one) stays on the
// calling thread.
constexpr int64_t kParallelBytes = int64_t{32} << 20;
constexpr int64_t kParallelRecords = int64_t{32} << 10;
constexpr unsigned kMostThreads = 8;

// The traces of a pass: a range (list empty) or a list.
struct Traces {
  int64_t first = 0;
  int64_t count = 0;
  const std::vector<int64_t>* list = nullptr;
  int64_t at(int64_t i) const { return list ? (*list)[static_cast<size_t>(i)] : first + i; }
};

class WindowPass {
 public:
  WindowPass(SeisFile& file, const Traces& traces, int from, int length, const HeaderWindowTake& take)
      : file_(file), traces_(traces), from_(from), length_(length), take_(take) {
    header_ = file.headerRecordSize();
    base_ = file.headerOffset(0);
    const int64_t n = file.traceCount();
    if (n >= 2) {
      const int64_t b = file.headerOffset(1);
      if (base_ >= 0 && b - base_ >= header_ && file.headerOffset(n - 1) == base_ + (n - 1) * (b - base_))
        stride_ = b - base_;
    } else if (n == 1 && base_ >= 0) {
      stride_ = header_;
    }
    runs_ = stride_ > 0 && stride_ < kFarApart;
    perBlock_ = runs_ ? std::max<int64_t>(1, (kRunBytes - header_) / stride_ + 1) : kSingleBlock;
    // A block is no more than a per cent of the pass, so that progress moves in whole per cents.
    perBlock_ = std::min(perBlock_, std::max<int64_t>(1, traces_.count / 100));
    blocks_ = (traces_.count + perBlock_ - 1) / perBlock_;
  }

  bool run(const Progress& progress) {
    if (traces_.count <= 0 || header_ <= 0 || from_ < 0 || length_ <= 0 || from_ + length_ > header_)
      return true;
    if (stride_ <= 0) return irregular(progress);
    std::vector<std::thread> helpers;
    const unsigned threads = threadCount();
    for (unsigned t = 1; t < threads; ++t) {
      try {
        helpers.emplace_back([this] { work(nullptr); });
      } catch (const std::system_error&) {
        break;  // fewer helpers: the calling thread does the rest
      }
    }
    PercentSteps steps(progress, traces_.count);
    work(&steps);
    for (std::thread& h : helpers) h.join();
    // The per cents of the blocks the helpers read last.
    if (!stopped_.load() && !steps.at(traces_.count - 1)) stopped_ = true;
    return !stopped_.load();
  }

 private:
  unsigned threadCount() const {
    if (file_.isRemote()) return 1;
    const int64_t work = runs_ ? traces_.count * stride_ : traces_.count;
    if (work < (runs_ ? kParallelBytes : kParallelRecords)) return 1;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<int64_t>({kMostThreads, cores, blocks_}));
  }

  // Takes blocks until none is left or the pass stops; the calling thread (steps given) reports
  // the progress before each block.
  void work(PercentSteps* steps) {
    std::vector<uint8_t> buffer;
    for (;;) {
      if (stopped_.load(std::memory_order_relaxed)) return;
      if (steps && !steps->at(done_.load(std::memory_order_relaxed))) {
        stopped_ = true;
        return;
      }
      const int64_t b = next_.fetch_add(1);
      if (b >= blocks_) return;
      const int64_t i0 = b * perBlock_, i1 = std::min(traces_.count, i0 + perBlock_);
      // Runs of consecutive traces within the block.
      for (int64_t i = i0; i < i1;) {
        int64_t j = i + 1;
        if (runs_)
          while (j < i1 && traces_.at(j) == traces_.at(j - 1) + 1) ++j;
        if (runs_)
          readRun(i, j, buffer);
        else
          readSingle(i, buffer);
        i = runs_ ? j : i + 1;
      }
      done_.fetch_add(i1 - i0, std::memory_order_relaxed);
    }
  }

  // The records of list places i to j - 1 (consecutive traces) with one read from the first
  // record's start to the last record's end.
  void readRun(int64_t i, int64_t j, std::vector<uint8_t>& buffer) {
    const int64_t k0 = traces_.at(i);
    if (k0 < 0 || k0 + (j - i) > file_.traceCount()) return readEach(i, j, buffer);
    const int64_t span = (j - i - 1) * stride_ + header_;
    if (buffer.size() < static_cast<size_t>(span)) buffer.resize(static_cast<size_t>(span));
    const int64_t got = file_.readRaw(base_ + k0 * stride_, buffer.data(), span);
    for (int64_t p = i; p < j; ++p) {
      const int64_t at = (p - i) * stride_;
      if (at + header_ > got) break;  // the file ends before this record's end
      take_(p, k0 + (p - i), buffer.data() + at + from_);
    }
  }

  void readEach(int64_t i, int64_t j, std::vector<uint8_t>& buffer) {
    for (int64_t p = i; p < j; ++p) readSingle(p, buffer);
  }

  // One record's bytes from the window's start to the record's end.
  void readSingle(int64_t i, std::vector<uint8_t>& buffer) {
    const int64_t k = traces_.at(i);
    if (k < 0 || k >= file_.traceCount()) return;
    const int64_t n = header_ - from_;
    if (buffer.size() < static_cast<size_t>(n)) buffer.resize(static_cast<size_t>(n));
    if (file_.readRaw(base_ + k * stride_ + from_, buffer.data(), n) == n) take_(i, k, buffer.data());
  }

  // Records at no fixed distance: the file object finds each one, on the calling thread.
  bool irregular(const Progress& progress) {
    HeaderRecords records(file_);
    PercentSteps steps(progress, traces_.count);
    for (int64_t i = 0; i < traces_.count; ++i) {
      if (!steps.at(i)) return false;
      const int64_t k = traces_.at(i);
      if (const uint8_t* rec = records.Record(k)) take_(i, k, rec + from_);
    }
    return true;
  }

  SeisFile& file_;
  Traces traces_;
  int from_, length_;
  const HeaderWindowTake& take_;
  int header_ = 0;
  int64_t base_ = -1;
  int64_t stride_ = 0;
  bool runs_ = false;
  int64_t perBlock_ = 1;
  int64_t blocks_ = 0;
  std::atomic<int64_t> next_{0};
  std::atomic<int64_t> done_{0};
  std::atomic<bool> stopped_{false};
};

}  // namespace

bool readHeaderWindows(SeisFile& file, int64_t first, int64_t count, int from, int length,
                       const HeaderWindowTake& take, const Progress& progress) {
  if (!file.isOpen()) return true;
  first = std::max<int64_t>(first, 0);
  count = std::min(count, file.traceCount() - first);
  return WindowPass(file, {first, count, nullptr}, from, length, take).run(progress);
}

bool readHeaderWindows(SeisFile& file, const std::vector<int64_t>& traces, int from, int length,
                       const HeaderWindowTake& take, const Progress& progress) {
  if (!file.isOpen()) return true;
  return WindowPass(file, {0, static_cast<int64_t>(traces.size()), &traces}, from, length, take)
      .run(progress);
}

}  // namespace lumbra
