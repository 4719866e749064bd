#include "data/header_batch.h"

#include <algorithm>
#include <new>
#include <string>

#include "data/seis_file.h"

namespace lumbra {

namespace {

// A run's changed headers are written with one call when at most this many headers lie from its
// first changed one to its last per changed one (the unchanged ones are written back as read);
// sparser changes are written one header at a time.
constexpr int64_t kDenseSpanPerChange = 4;

}  // namespace

HeaderBatch::HeaderBatch(SeisFile& file)
    : file_(file), headerSize_(file.headerRecordSize()), traces_(file.traceCount()) {
  if (!file.isOpen() || headerSize_ <= 0 || traces_ <= 0) return;
  if (traces_ >= 2) {
    const int64_t a = file.headerOffset(0), b = file.headerOffset(1);
    if (a >= 0 && b - a >= headerSize_ && file.headerOffset(traces_ - 1) == a + (traces_ - 1) * (b - a))
      stride_ = b - a;
  }
  // Room for a full batch and the run that fills it, or for every record of a small file.
  int64_t room = kBatchBytes + kRunBytes + headerSize_;
  if (stride_ > 0) room = std::min(room, traces_ * headerSize_);
  capacity_ = static_cast<size_t>(room);
}

HeaderBatch::Run* HeaderBatch::runOf(int64_t k) {
  // The newest run first: a trace read again after its run was passed over is in a newer one.
  for (size_t i = runs_.size(); i-- > 0;) {
    Run& r = runs_[i];
    if (k >= r.first && k < r.first + r.count) return &r;
  }
  return nullptr;
}

uint8_t* HeaderBatch::Held(int64_t k) {
  const Run* r = runOf(k);
  if (!r) return nullptr;
  return bytes_.get() + r->at + static_cast<size_t>((k - r->first) * headerSize_);
}

uint8_t* HeaderBatch::Header(int64_t k) {
  if (k < 0 || k >= traces_ || capacity_ == 0) return nullptr;
  if (!bytes_) {
    bytes_.reset(new (std::nothrow) uint8_t[capacity_]);
    if (!bytes_) return nullptr;
  }
  const int64_t previous = last_;
  last_ = k;
  // Further on in the run read last: the records passed over stay as they were read.
  if (!runs_.empty() && stride_ > 0) {
    Run& r = runs_.back();
    if (k >= r.first + r.next && k < r.first + r.count) {
      r.next = k - r.first + 1;
      return bytes_.get() + r.at + static_cast<size_t>((k - r.first) * headerSize_);
    }
  }
  const auto room = static_cast<int64_t>(capacity_ - held_);
  if (room < headerSize_) return nullptr;
  int64_t count = 1;
  if (stride_ > 0 && k == previous + 1) {
    count = std::clamp<int64_t>(kRunBytes / headerSize_, 1, traces_ - k);
    count = std::min(count, room / headerSize_);
  }
  uint8_t* at = bytes_.get() + held_;
  int64_t records = 0;
  if (stride_ > 0) {
    records =
        std::max<int64_t>(0, file_.readRawStrided(file_.headerOffset(k), stride_, headerSize_, count, at));
    ++reads_;
    // The file ends inside a record of a trace it held when it was opened.
    if (records < count) shortened_ = true;
  } else {
    records = file_.readTraceHeader(k, at) ? 1 : 0;
    ++reads_;
    if (records == 0 && file_.headerOffset(k) >= 0) {
      FileStamp now;
      if (file_.currentStamp(now) && now.size < file_.headerOffset(k) + headerSize_) shortened_ = true;
    }
  }
  if (records < 1) return nullptr;
  Run r;
  r.first = k;
  r.count = records;
  r.at = held_;
  r.next = 1;
  runs_.push_back(r);
  held_ += static_cast<size_t>(records * headerSize_);
  return at;
}

void HeaderBatch::MarkChanged(int64_t k) {
  Run* r = runOf(k);
  if (!r) return;
  if (r->changed == 0) {
    r->firstChanged = r->lastChanged = k;
  } else {
    r->firstChanged = std::min(r->firstChanged, k);
    r->lastChanged = std::max(r->lastChanged, k);
  }
  ++r->changed;
  changed_.push_back({static_cast<size_t>(r - runs_.data()), k});
}

bool HeaderBatch::Full(int64_t next) const {
  if (capacity_ == 0) return false;
  // The next trace further on in the run read last needs no room.
  if (!runs_.empty() && stride_ > 0) {
    const Run& r = runs_.back();
    if (next >= r.first + r.next && next < r.first + r.count) return false;
  }
  // A run read next is cut to the room left; without room for one record the batch is full.
  return held_ >= static_cast<size_t>(kBatchBytes) || static_cast<int64_t>(capacity_ - held_) < headerSize_;
}

std::string HeaderBatch::FailedMessage() const {
  if (failedCount_ <= 1)
    return "Cannot write the trace header of trace " + std::to_string(failed_ + 1) + ": " + file_.fullPath();
  return "Cannot write the trace headers of traces " + std::to_string(failed_ + 1) + " to " +
         std::to_string(failed_ + failedCount_) + ": " + file_.fullPath();
}

int64_t HeaderBatch::FirstGone() const {
  FileStamp now;
  if (changed_.empty() || !file_.currentStamp(now) || now.size < 0) return -1;
  int64_t gone = -1;
  for (const Change& c : changed_) {
    const int64_t at = file_.headerOffset(c.k);
    if (at >= 0 && at + headerSize_ > now.size && (gone < 0 || c.k < gone)) gone = c.k;
  }
  return gone;
}

bool HeaderBatch::Write() {
  failed_ = -1;
  failedCount_ = 0;
  for (Run& r : runs_) {
    r.whole = false;
    if (r.changed < 2 || stride_ <= 0) continue;
    const int64_t span = r.lastChanged - r.firstChanged + 1;
    if (span > r.changed * kDenseSpanPerChange) continue;
    r.whole = true;
    const uint8_t* from = bytes_.get() + r.at + static_cast<size_t>((r.firstChanged - r.first) * headerSize_);
    ++writes_;
    if (!file_.writeHeaderRun(r.firstChanged, span, from)) {
      failed_ = r.firstChanged;
      failedCount_ = r.lastChanged - r.firstChanged + 1;
      return false;
    }
  }
  for (const Change& c : changed_) {
    const Run& r = runs_[c.run];
    if (r.whole) continue;
    const uint8_t* header = bytes_.get() + r.at + static_cast<size_t>((c.k - r.first) * headerSize_);
    ++writes_;
    if (!file_.writeTraceHeader(c.k, header)) {
      failed_ = c.k;
      failedCount_ = 1;
      return false;
    }
  }
  return true;
}

void HeaderBatch::Clear() {
  runs_.clear();
  changed_.clear();
  held_ = 0;
}

void HeaderBatch::ClearChanges() {
  for (Run& r : runs_) r.changed = r.firstChanged = r.lastChanged = 0;
  changed_.clear();
}

}  // namespace lumbra
