#include "data/seis_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "remote/http_source.h"
#include "codec/header_field.h"
#include "codec/sample_codec.h"

namespace lumbra {

SeisFile::SeisFile(std::shared_ptr<SeisHdrDescr> catalogue) : hdrDescr_(std::move(catalogue)) {
  std::memset(textHeader_, ' ', sizeof textHeader_);
  std::memset(binaryHeader_, 0, sizeof binaryHeader_);
  std::memset(firstHeader_, 0, sizeof firstHeader_);
  std::memset(lastHeader_, 0, sizeof lastHeader_);
}

SeisFile::~SeisFile() { close(); }

uint8_t* SeisFile::textHeader() { return textHeader_; }
uint8_t* SeisFile::binaryHeader() { return binaryHeader_; }

void SeisFile::close() {
  writeLocks_ = 0;  // closing the source releases the lock
  traceBuffer_.clear();
  traceBuffer_.shrink_to_fit();
  source_.reset();
  traceCount_ = 0;
  cache_.Clear();
  readAhead_.reset();
  aheadCapacity_ = aheadStart_ = aheadLength_ = 0;
  lastReadStart_ = lastReadEnd_ = -1;
  forgetHeaderRun();
  headerRun_.clear();
  headerRun_.shrink_to_fit();
}

void SeisFile::forgetHeaderRun() {
  headerRunCount_ = 0;
  headerRunWant_ = kHeaderRunFirst;
  headerRunLast_ = -2;
}

int64_t SeisFile::headerStride() const {
  // Asked again at every run: the geometry may change while a file is opened.
  if (traceCount_ < 2) return 0;
  const int64_t a = headerOffset(0), b = headerOffset(1);
  if (a >= 0 && b - a >= headerSize_ && headerOffset(traceCount_ - 1) == a + (traceCount_ - 1) * (b - a))
    return b - a;
  return 0;
}

bool SeisFile::readHeaderForward(int64_t k, int64_t offset, uint8_t* buffer, int n) {
  if (offset < 0 || n <= 0) return false;
  // Outside the traces (the first header of a file opened for repair): that record alone.
  if (k < 0 || k >= traceCount_) return readAt(offset, buffer, n) == n;
  const int64_t previous = headerRunLast_;
  headerRunLast_ = k;
  if (k >= headerRunFirst_ && k < headerRunFirst_ + headerRunCount_ && n <= headerRunPiece_) {
    std::memcpy(buffer, headerRun_.data() + (k - headerRunFirst_) * headerRunPiece_, static_cast<size_t>(n));
    return true;
  }
  const int64_t stride = headerStride();
  if (k != previous + 1 || stride < n) {
    headerRunCount_ = 0;
    headerRunWant_ = kHeaderRunFirst;
    return readAt(offset, buffer, n) == n;
  }
  // Forward one trace at a time: the next run, twice the last.
  const int64_t count = std::min({headerRunWant_, kHeaderRunBytes / n, traceCount_ - k});
  headerRunWant_ = std::min(headerRunWant_ * 2, kHeaderRunBytes / n);
  headerRun_.resize(static_cast<size_t>(count * n));
  headerRunFirst_ = k;
  headerRunPiece_ = n;
  headerRunStride_ = stride;
  headerRunOffset_ = offset;
  headerRunCount_ = std::max<int64_t>(0, readRawStrided(offset, stride, n, count, headerRun_.data()));
  if (headerRunCount_ < 1) return readAt(offset, buffer, n) == n;
  std::memcpy(buffer, headerRun_.data(), static_cast<size_t>(n));
  return true;
}

int64_t SeisFile::heldBytes() const {
  return static_cast<int64_t>(traceBuffer_.capacity() + headerRun_.capacity()) + aheadCapacity_ +
         cache_.heldBytes();
}

int64_t SeisFile::displayCount() const {
  if (!source_) return 0;
  if (selection_.Count() > 0) return selection_.Count();
  return traceCount_;
}

int SeisFile::sampleCount(bool withDelayRoom) const {
  if (!source_) return 0;
  return withDelayRoom ? samplesPerTrace_ : samplesPerTrace_ - delayRoom_;
}

// ----- display mapping ------------------------------------------------------------------------

void SeisFile::setSelection(const intArray& list) { selection_ = list; }

int SeisFile::selectionCount() const { return selection_.Count(); }

// A display position as an index into the selection; negative positions reach intArray's own
// index check.
static int selectionPosition(int64_t d) { return d < 0 ? -1 : static_cast<int>(d); }

int64_t SeisFile::fileTraceIndex(int64_t d) const {
  if (d < 0) d = traceCount_ - 1;
  if (reverseOrder_) d = displayCount() - d - 1;
  const int n = selection_.Count();
  if (n == 0) return d;
  if (d > n - 1) d = n - 1;
  return selection_[selectionPosition(d)];
}

uint8_t* SeisFile::traceHeader(int64_t d) {
  if (d < 0) d = displayCount() - 1;
  if (reverseOrder_) d = displayCount() - d - 1;
  const int n = selection_.Count();
  if (n > 0) {
    if (d >= n) return nullptr;
    d = selection_[selectionPosition(d)];
  }
  return cachedTrace(d);
}

uint8_t* SeisFile::traceHeaderDir(int64_t d, bool reverse) {
  if (reverse) d = displayCount() - d - 1;
  return traceHeader(d);
}

bool SeisFile::samplesFileIndex(int64_t& d, bool reverse) const {
  if (reverse) d = displayCount() - d - 1;
  if (d < 0) d = traceCount_ - 1;
  if (reverseOrder_) d = displayCount() - d - 1;
  const int n = selection_.Count();
  if (n > 0) {
    if (d >= n) return false;
    d = selection_[selectionPosition(d)];
  }
  return true;
}

uint8_t* SeisFile::cachedTrace(int64_t k) {
  if (!source_ || k < 0 || k >= cache_.indexCount()) return nullptr;
  uint8_t* slot = cache_.GetObjectA(k);
  if (!slot) {
    loadTrace(k);
    slot = cache_.GetObjectA(k);
  }
  return slot;
}

void SeisFile::resetCache() {
  cache_.Reset();
  aheadLength_ = 0;
}

// ----- header values ------------------------------------------------------------------------

SeisHdrDescr& SeisFile::hdrDescr() const { return *hdrDescr_; }

double SeisFile::evaluate(ExprEval& expr, const uint8_t* header, int64_t traceNumber) {
  expr.setHdr(header, headerSize_, bigEndian_);
  expr.setTraceNumber(traceNumber);
  expr.setTraceCount(traceCount_);
  return expr.Eval();
}

double SeisFile::catalogueValue(int f, const uint8_t* header, int64_t traceNumber) {
  SeisHdrDescr& descr = hdrDescr();
  if (header == nullptr || f < 0 || f >= descr.fieldCount()) return 0.0;
  if (descr.headerLength() <= headerSize_)
    return descr.fieldValue(f, header, traceNumber, traceCount_, bigEndian_);
  // A catalogue of longer records than this file's: nothing beyond this file's record is read.
  if (!descr.expressionText(f).empty()) return evaluate(descr.expression(f), header, traceNumber);
  const int type = descr.typeCode(f);
  if (type != 0) return readField(type, header, descr.position(f), headerSize_, bigEndian_);
  return static_cast<double>(traceNumber);
}

double SeisFile::headerValue(int64_t d, int f) {
  const SeisHdrDescr& descr = hdrDescr();
  if (f < 0 || f >= descr.fieldCount()) return 0.0;
  const uint8_t* header = traceHeader(d);
  if (header == nullptr) return 0.0;
  return catalogueValue(f, header, fileTraceIndex(d) + 1);
}

double SeisFile::headerValueFromFile(int64_t k, int f) {
  const SeisHdrDescr& descr = hdrDescr();
  if (f < 0 || f >= descr.fieldCount()) return 0.0;
  if (k < 0) k = traceCount_ - 1;  // the last trace, as readTraceHeader takes it
  if (!readTraceHeader(k, headerWork_, false)) return 0.0;
  return catalogueValue(f, headerWork_, k + 1);
}

double SeisFile::headerValueOf(int64_t k, int f, const uint8_t* header) {
  return catalogueValue(f, header, k + 1);
}

double SeisFile::evalFromFile(int64_t k, ExprEval& expr) {
  if (k < 0) k = traceCount_ - 1;
  if (!readTraceHeader(k, headerWork_, false)) return 0.0;
  return evaluate(expr, headerWork_, k + 1);
}

double SeisFile::evalOf(int64_t k, ExprEval& expr, const uint8_t* header) {
  if (header == nullptr) return 0.0;
  std::memcpy(headerWork_, header, static_cast<size_t>(std::min(headerSize_, kHeaderCopySize)));
  return evaluate(expr, headerWork_, k + 1);
}

double SeisFile::evalCached(int64_t d, ExprEval& expr) {
  const uint8_t* header = traceHeader(d);
  if (header == nullptr) return 0.0;
  return evaluate(expr, header, fileTraceIndex(d) + 1);
}

// ----- in-place header update ----------------------------------------------------------------

bool SeisFile::traceWritable(int64_t k) const { return source_ && !readOnly_ && k >= 0 && k < traceCount_; }

namespace {

// Whether an old and a new value differ; a comparison with NaN counts as equal.
bool differs(double old, double value) { return old < value || old > value; }

bool fieldInside(int type, int position, int recordLength) {
  const int64_t width = headerTypeSize(type);
  return width > 0 && position >= 1 && int64_t{position} - 1 + width <= recordLength;
}

}  // namespace

template <typename Entry>
int SeisFile::updateHeader(int64_t k, const uint8_t* current, const double* values, int count, Entry entry) {
  if (readOnly_) return kUpdateReadOnly;
  if (k < 0) k = traceCount_ - 1;  // the last trace, as readTraceHeader takes it
  // Bytes beyond the last trace (or a header read in recovery mode) are no trace to update.
  if (k >= traceCount_) return kUpdateReadFailed;
  uint8_t buffer[kHeaderCopySize] = {};
  if (current)
    std::memcpy(buffer, current, static_cast<size_t>(std::min(headerSize_, kHeaderCopySize)));
  else if (!readTraceHeader(k, buffer, false))
    return kUpdateReadFailed;
  bool changed = false;
  bool fits = true;
  if (values != nullptr) {
    for (int i = 0; i < count && fits; ++i) changed = entry(i, buffer, values[i], fits) || changed;
  }
  if (!fits) return kUpdateMisfit;
  if (!changed) return kUpdateUnchanged;
  return writeTraceHeader(k, buffer) ? kUpdateWritten : kUpdateWriteFailed;
}

int SeisFile::updateHeaderFields(int64_t k, const int* fields, const double* values, int count) {
  return updateFields(k, nullptr, fields, values, count);
}

int SeisFile::updateHeaderFieldsOver(int64_t k, const uint8_t* current, const int* fields,
                                     const double* values, int count) {
  if (current == nullptr) return kUpdateReadFailed;
  return updateFields(k, current, fields, values, count);
}

int SeisFile::updateHeaderRaw(int64_t k, const int* positions, const int* types, const double* values,
                              int count) {
  return updateRaw(k, nullptr, positions, types, values, count);
}

int SeisFile::updateHeaderRawOver(int64_t k, const uint8_t* current, const int* positions, const int* types,
                                  const double* values, int count) {
  if (current == nullptr) return kUpdateReadFailed;
  return updateRaw(k, current, positions, types, values, count);
}

int SeisFile::updateFields(int64_t k, const uint8_t* current, const int* fields, const double* values,
                           int count) {
  SeisHdrDescr& descr = hdrDescr();
  const int length = std::min(descr.headerLength(), headerSize_);
  auto entry = [&](int i, uint8_t* buffer, double value, bool& fits) {
    const int f = fields[i];
    if (f < 0 || f >= descr.fieldCount()) return false;
    const int type = descr.typeCode(f);
    if (type == 0 || !descr.expressionText(f).empty()) return false;
    const int position = descr.position(f);
    if (!fieldInside(type, position, length)) return false;
    if (!headerValueFits(type, value)) return fits = false;
    if (!differs(readField(type, buffer, position, length, bigEndian_), value)) return false;
    if (length == descr.headerLength()) return descr.storeValue(f, buffer, value, bigEndian_);
    if (!fieldInside(type, position, length)) return false;
    writeField(type, buffer, position, value, length, bigEndian_);
    return true;
  };
  return updateHeader(k, current, fields ? values : nullptr, count, entry);
}

int SeisFile::updateRaw(int64_t k, const uint8_t* current, const int* positions, const int* types,
                        const double* values, int count) {
  const int length = headerSize_;
  auto entry = [&](int i, uint8_t* buffer, double value, bool& fits) {
    const int type = types[i];
    const int position = positions[i];
    if (type <= 0 || !fieldInside(type, position, length)) return false;
    if (!headerValueFits(type, value)) return fits = false;
    if (!differs(readField(type, buffer, position, length, bigEndian_), value)) return false;
    writeField(type, buffer, position, value, length, bigEndian_);
    return true;
  };
  return updateHeader(k, current, positions && types ? values : nullptr, count, entry);
}

// ----- processing -----------------------------------------------------------------------------

void SeisFile::processTrace(float* samples, const uint8_t* header) {
  processSamples(samples, samplesPerTrace_, processing_, interval_, weightingExponent(header));
}

void SeisFile::setBandPassCorners(float f1, float f2, float f3, float f4) {
  processing_.f1 = f1;
  processing_.f2 = f2;
  processing_.f3 = f3;
  processing_.f4 = f4;
}

void SeisFile::setBandPassOn(bool on) {
  processing_.bandPassOn = on;
  cache_.Reset();
}

void SeisFile::setAgcWindow(double ms) { processing_.agcWindowMs = ms; }

void SeisFile::setAgcOn(bool on) {
  processing_.agcOn = on;
  cache_.Reset();
}

void SeisFile::setNormOn(bool on) {
  processing_.normOn = on;
  cache_.Reset();
}

void SeisFile::setInversionOn(bool on) {
  processing_.inversionOn = on;
  cache_.Reset();
}

void SeisFile::setWeightingOn(bool on) {
  processing_.weightingOn = on;
  cache_.Reset();
}

void SeisFile::setProcessing(const ProcessingParams& p) {
  if (p == processing_) return;
  processing_ = p;
  cache_.Reset();
}

// ----- opening --------------------------------------------------------------------------------

void SeisFile::resetForOpen() {
  ibmBigEndian_ = true;
  bigEndian_ = true;
  extensionBytes_ = 0;
  warnings_.clear();
  readOnly_ = false;
  headerDelay_ = false;
  extendedCount_ = false;
  delayRoom_ = 0;
  minDelay_ = 0;
  traceCount_ = 0;
  junkBytes_ = 0;
  forgetHeaderRun();
  if (source_) close();
  selection_.Clear();
  std::memset(firstHeader_, 0, sizeof firstHeader_);
  std::memset(lastHeader_, 0, sizeof lastHeader_);
}

int SeisFile::open(const std::string& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return open(LocalFileSource::open(path), ec ? path : absolute.string());
}

void SeisFile::attachSource(std::unique_ptr<ByteSource> source, const std::string& fullPath) {
  readOnly_ = !source->writable();
  source_ = std::move(source);
  fullPath_ = fullPath;
  stamp_ = FileStamp{};
  currentStamp(stamp_);
}

int64_t SeisFile::fileSize() {
  if (!source_) return -1;
  return source_->size();
}

bool SeisFile::buildCache() {
  const int64_t slotSize = int64_t{4} * samplesPerTrace_ + headerSize_;
  return cache_.Init(traceCount_, slotSize, traceCount_);
}

void SeisFile::readHeaderCopies() {
  std::memset(firstHeader_, 0, sizeof firstHeader_);
  std::memset(lastHeader_, 0, sizeof lastHeader_);
  if (traceCount_ <= 0) return;
  readTraceHeader(0, firstHeader_, false);
  readTraceHeader(-1, lastHeader_, false);
}

bool SeisFile::allocateTraceBuffer() {
  traceBuffer_.clear();
  if (traceCount_ <= 0 || recordSize_ <= 0) return true;  // nothing can be read
  try {
    traceBuffer_.assign(static_cast<size_t>(recordSize_), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// ----- file access ----------------------------------------------------------------------------

int64_t SeisFile::readFull(int64_t offset, uint8_t* dst, int64_t n) {
  return source_->readAt(dst, static_cast<size_t>(n), offset);
}

namespace {
// The read-ahead buffer starts small and doubles each time consecutive reads refill it, up to
// kReadAheadSize: the few reads of opening a file (headers, the first traces) then read a few
// pieces of the file, not megabytes, while a pass over the traces soon reads in large blocks.
constexpr int64_t kRemoteReadAheadStart = int64_t{8} << 10;
constexpr int64_t kLocalReadAheadStart = int64_t{64} << 10;
}  // namespace

const uint8_t* SeisFile::viewAt(int64_t offset, int64_t n, uint8_t* scratch, int64_t& got) {
  got = 0;
  if (!source_ || offset < 0 || n <= 0 || offset > INT64_MAX - n) return scratch;
  const int64_t end = offset + n;
  const uint8_t* where = scratch;
  if (aheadLength_ > 0 && offset >= aheadStart_ && end <= aheadStart_ + aheadLength_) {
    where = readAhead_.get() + (offset - aheadStart_);
    got = n;
  } else {
    if (!readAhead_) {
      // No larger than the file: small files need no big buffer.
      const int64_t size = fileSize();
      // A file on a web server starts with a smaller buffer still, so that the reads of opening it
      // stay within the first piece the server sends; it grows while reading goes on (below).
      aheadCapacity_ =
          std::clamp<int64_t>(size, 4096, isRemote() ? kRemoteReadAheadStart : kLocalReadAheadStart);
      readAhead_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(aheadCapacity_)]);
      if (!readAhead_) aheadCapacity_ = 0;
    }
    int64_t capacity = aheadCapacity_;
    const int64_t most = std::min(kReadAheadSize, fileSize());
    // How far a read may lie from the one before and still count as the next one: a local file
    // counts the buffer's full size from the start, so that strided reads are served from it as
    // soon as it has grown.
    const int64_t reach = isRemote() ? capacity : std::max(capacity, most);
    const bool forward = lastReadEnd_ >= 0 && offset >= lastReadEnd_ && offset - lastReadEnd_ < reach;
    const bool backward = lastReadStart_ >= 0 && end <= lastReadStart_ && lastReadStart_ - end < reach;
    if ((forward || backward) && n <= reach / 4) {
      // Doubled at every refill, and at least four times the read.
      const int64_t wanted = std::min(std::max(aheadLength_ > 0 ? 2 * capacity : capacity, 4 * n), most);
      if (wanted > capacity) {
        std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[static_cast<size_t>(wanted)]);
        if (bigger) {
          readAhead_ = std::move(bigger);
          aheadCapacity_ = capacity = wanted;
          aheadLength_ = 0;
        }
      }
    }
    if ((forward || backward) && n <= reach / 4 && n <= capacity / 4) {
      const int64_t start = forward ? offset : std::max<int64_t>(0, end - capacity);
      aheadStart_ = start;
      aheadLength_ = readFull(start, readAhead_.get(), capacity);
      got = std::clamp<int64_t>(aheadStart_ + aheadLength_ - offset, 0, n);
      if (got > 0) where = readAhead_.get() + (offset - aheadStart_);
    } else {
      got = readFull(offset, scratch, n);
    }
  }
  lastReadStart_ = offset;
  lastReadEnd_ = end;
  return where;
}

int64_t SeisFile::readAt(int64_t offset, void* dst, int64_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  int64_t got = 0;
  const uint8_t* where = viewAt(offset, n, out, got);
  if (got > 0 && where != out) std::memcpy(out, where, static_cast<size_t>(got));
  return got;
}

const uint8_t* SeisFile::recordAt(int64_t offset) {
  if (recordSize_ <= 0 || traceBuffer_.size() < static_cast<size_t>(recordSize_)) return nullptr;
  uint8_t* buffer = traceBuffer_.data();
  int64_t got = 0;
  const uint8_t* where = offset < 0 ? buffer : viewAt(offset, recordSize_, buffer, got);
  if (got == recordSize_) return where;
  // A record inside the file that could not be read whole (a read that failed, a web server gone)
  // is no data: no trace rather than zeros that would look like one.
  const int64_t size = source_ ? source_->size() : -1;
  if (offset >= 0 && size >= 0 && offset + recordSize_ <= size) return nullptr;
  // A short record at the end of the file: what was read, then zeros, in the trace buffer.
  if (got > 0 && where != buffer) std::memmove(buffer, where, static_cast<size_t>(got));
  std::memset(buffer + got, 0, static_cast<size_t>(recordSize_ - got));
  return buffer;
}

bool SeisFile::lockForWriting() {
  staleRefusal_ = false;
  if (!source_ || readOnly_) return false;
  if (writeLocks_ > 0) {
    ++writeLocks_;
    return true;
  }
  if (!source_->tryLockForWriting()) return false;
  // Headers read before another program changed the file would be written back over its change.
  if (changedOnDisk()) {
    source_->unlockForWriting();
    staleRefusal_ = true;
    return false;
  }
  writeLocks_ = 1;
  wrote_ = false;
  return true;
}

void SeisFile::unlockForWriting() {
  if (writeLocks_ <= 0) return;
  if (--writeLocks_ == 0 && source_) {
    // This object's own writes change the modification time: the file as written is the one read.
    if (wrote_) currentStamp(stamp_);
    wrote_ = false;
    source_->unlockForWriting();
  }
}

std::string SeisFile::writeLockMessage() const {
  if (!source_) return "No file is open";
  if (readOnly_) return readOnlyMessage();
  if (staleRefusal_) return changedOnDiskMessage();
  return "The file is being written by another program: " + fullPath_;
}

bool SeisFile::isRemote() const { return dynamic_cast<const HttpSource*>(source_.get()) != nullptr; }

std::string SeisFile::readOnlyMessage() const {
  if (isRemote()) return "The file is on a web server and can only be read: " + fullPath_;
  return "The file is read-only: " + fullPath_;
}

bool SeisFile::currentStamp(FileStamp& stamp) const { return source_ && source_->stamp(stamp); }

bool SeisFile::changedOnDisk() const {
  FileStamp now;
  // A source without a state on the disk cannot be changed by another program.
  if (!currentStamp(now)) return false;
  if (!(now == stamp_)) return true;
  // Another file put under the name (a program that writes a copy and renames it over).
  struct stat st {};
  if (::stat(fullPath_.c_str(), &st) != 0) return false;  // removed: the handle still holds it
  return static_cast<uint64_t>(st.st_dev) != stamp_.device ||
         static_cast<uint64_t>(st.st_ino) != stamp_.inode;
}

std::string SeisFile::changedOnDiskMessage() const {
  return "The file has been changed on the disk by another program since it was read; open it again "
         "before writing: " +
         fullPath_;
}

int64_t SeisFile::headerOffset(int64_t) const { return -1; }

int64_t SeisFile::readRaw(int64_t offset, void* dst, int64_t n) {
  if (!source_ || offset < 0 || n <= 0) return 0;
  return source_->readAt(dst, static_cast<size_t>(n), offset);
}

int64_t SeisFile::readRawStrided(int64_t offset, int64_t stride, int piece, int64_t count, void* dst) {
  if (!source_ || offset < 0 || piece <= 0 || count <= 0) return 0;
  return source_->readStrided(dst, static_cast<size_t>(piece), stride, count, offset);
}

bool SeisFile::writeHeaderRun(int64_t first, int64_t count, const uint8_t* headers) {
  if (headers == nullptr || count < 1 || !traceWritable(first) || !traceWritable(first + count - 1))
    return false;
  const int64_t start = headerOffset(first);
  const int64_t stride = count > 1 ? headerOffset(first + 1) - start : headerSize_;
  if (start < 0 || stride < headerSize_ || headerOffset(first + count - 1) != start + (count - 1) * stride)
    return false;
  return writeRawStrided(start, stride, headerSize_, count, headers);
}

template <typename Put>
bool SeisFile::writeRange(int64_t offset, int64_t span, Put put) {
  if (!source_ || offset < 0 || span < 0 || offset > INT64_MAX - span) return false;
  // A write outside a locked operation locks for itself: it never mixes with another writer's.
  const bool ownLock = writeLocks_ == 0;
  if (ownLock && !lockForWriting()) return false;
  struct Unlock {
    SeisFile* file;
    bool own;
    ~Unlock() {
      if (own) file->unlockForWriting();
    }
  } unlock{this, ownLock};
  // An in-place write never makes the file longer: a file that shrank under this object (another
  // program truncated it) is not grown back with bytes of the old one.
  FileStamp now;
  const int64_t size = currentStamp(now) ? now.size : source_->size();
  const int64_t opened = stamp_.size >= 0 ? stamp_.size : size;
  if (size < 0 || offset + span > std::min(size, opened)) {
    errno = ENOSPC;
    return false;
  }
  wrote_ = true;
  if (!put()) {
    // What the file holds of the range now is not known: the buffers forget it all.
    if (aheadLength_ > 0 && offset < aheadStart_ + aheadLength_ && offset + span > aheadStart_)
      aheadLength_ = 0;
    headerRunCount_ = 0;
    return false;
  }
  return true;
}

void SeisFile::keepBuffersTrue(int64_t offset, const uint8_t* in, int64_t n) {
  // The read-ahead buffer takes the written bytes, so that reading on (as header updates do, a
  // record at a time) goes on from it instead of reading the buffer's worth again after every write.
  const int64_t from = std::max(offset, aheadStart_);
  const int64_t to = std::min(offset + n, aheadStart_ + aheadLength_);
  if (aheadLength_ > 0 && from < to)
    std::memcpy(readAhead_.get() + (from - aheadStart_), in + (from - offset),
                static_cast<size_t>(to - from));
  // So do the header records of the run that the write reaches.
  if (headerRunCount_ > 0) {
    const int64_t stride = headerRunStride_, piece = headerRunPiece_;
    const int64_t base = headerRunOffset_;
    const int64_t first = std::max<int64_t>(0, (offset - base - piece) / stride);
    const int64_t last = std::min(headerRunCount_ - 1, (offset + n - base) / stride);
    for (int64_t i = first; i <= last; ++i) {
      const int64_t lo = std::max(offset, base + i * stride),
                    hi = std::min(offset + n, base + i * stride + piece);
      if (lo < hi)
        std::memcpy(headerRun_.data() + i * piece + (lo - base - i * stride), in + (lo - offset),
                    static_cast<size_t>(hi - lo));
    }
  }
}

bool SeisFile::writeAt(int64_t offset, const void* src, int64_t n) {
  const auto* in = static_cast<const uint8_t*>(src);
  return writeRange(offset, n, [&] {
    if (!source_->writeAt(in, static_cast<size_t>(n), offset)) return false;
    keepBuffersTrue(offset, in, n);
    return true;
  });
}

bool SeisFile::writeRawStrided(int64_t offset, int64_t stride, int piece, int64_t count, const void* src) {
  if (piece <= 0 || count < 1 || stride < piece || count - 1 > (INT64_MAX - piece) / stride) return false;
  const auto* in = static_cast<const uint8_t*>(src);
  return writeRange(offset, (count - 1) * stride + piece, [&] {
    if (!source_->writeStrided(in, static_cast<size_t>(piece), stride, count, offset)) return false;
    for (int64_t i = 0; i < count; ++i) keepBuffersTrue(offset + i * stride, in + i * piece, piece);
    return true;
  });
}

}  // namespace lumbra
