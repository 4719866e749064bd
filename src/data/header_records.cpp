#include "data/header_records.h"

#include <algorithm>
#include <cstring>

#include "data/seis_file.h"

namespace lumbra {

HeaderRecords::HeaderRecords(SeisFile& file)
    : file_(file), headerSize_(file.headerRecordSize()), traces_(file.traceCount()) {
  if (!file.isOpen() || headerSize_ <= 0) return;
  // Records at a fixed distance can be read in runs.
  if (traces_ >= 2) {
    const int64_t a = file.headerOffset(0), b = file.headerOffset(1);
    if (a >= 0 && b - a >= headerSize_ && file.headerOffset(traces_ - 1) == a + (traces_ - 1) * (b - a))
      stride_ = b - a;
  }
}

int64_t HeaderRecords::loadRun(int64_t first, int64_t count) {
  runFirst_ = first;
  runCount_ = 0;
  const int64_t start = file_.headerOffset(first);
  if (start < 0) return 0;
  const auto bytes = static_cast<size_t>(count * headerSize_);
  if (run_.size() < bytes) run_.resize(bytes);
  // The header records alone, one after the other: whole records only, so a file that ends inside
  // one has become shorter than the trace count says.
  runCount_ = std::max<int64_t>(0, file_.readRawStrided(start, stride_, headerSize_, count, run_.data()));
  if (runCount_ < count) shortened_ = true;
  return runCount_;
}

const uint8_t* HeaderRecords::Record(int64_t k) {
  if (k < 0 || k >= traces_ || headerSize_ <= 0) return nullptr;
  const int64_t previous = last_;
  last_ = k;
  if (k >= runFirst_ && k < runFirst_ + runCount_) return run_.data() + (k - runFirst_) * headerSize_;
  if (stride_ <= 0) {
    // Records at no fixed distance: the file object finds each one.
    run_.resize(static_cast<size_t>(headerSize_));
    runCount_ = 0;
    return file_.readTraceHeader(k, run_.data()) ? run_.data() : nullptr;
  }
  // The trace after the one before: the pass goes through the file in order, read a run of records.
  int64_t count = 1;
  if (k == previous + 1) count = std::clamp<int64_t>(kRunBytes / headerSize_, 1, traces_ - k);
  if (loadRun(k, count) < 1) return nullptr;
  return run_.data();
}

bool HeaderRecords::Read(int64_t k, uint8_t* out) {
  const uint8_t* record = Record(k);
  if (!record) return false;
  std::memcpy(out, record, static_cast<size_t>(headerSize_));
  return true;
}

}  // namespace lumbra
