/*
 * Recognises SEG-Y and SU data, reads their headers into the state shared with SeisFile and
 * decodes traces into cache slots on demand. open() settles the layout first, since su_ and
 * cggStage_ decide which offsets the header readers use. readBinaryHeader() then sets the record
 * size and counts and sizes the cache and trace buffer from them; detectIbmSampleOrder() samples
 * traces, so it has to follow. After that traceOffset() turns a trace index into a file position
 * for raw reads, header writes and loadTrace().
 */
#include "data/segy_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "codec/byte_order.h"
#include "codec/ebcdic.h"
#include "codec/sample_codec.h"
#include "data/ibm_order_vote.h"
#include "data/segy_geometry.h"
#include "headers/segy_hdr_descr.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

constexpr int kTraceHeaderSize = 240;
constexpr int64_t kPlainTraceStart = 3600;
// The length words shift everything: 4 + 3200 + 4 + 4 bytes put the binary header at 3212. Its 400
// bytes, its closing word and the opening word of the first trace put the first trace header at
// 3620.
constexpr int64_t kFramedTraceStart = 3620;
constexpr int64_t kFramedBinaryStart = 3212;

// The start of a file for detection: its size and the first n bytes (false when they cannot all
// be read).
bool readSourceStart(ByteSource& source, uint8_t* buffer, int64_t n, int64_t* size) {
  *size = source.size();
  return *size >= n && source.readAt(buffer, static_cast<size_t>(n), 0) == n;
}

// A reader over a source for the geometry and consistency checks.
auto sourceReader(ByteSource& source) {
  return [&source](int64_t offset, void* dst, int64_t n) -> int64_t {
    // A bad range counts as 0 bytes, which callers see as a short read; the test also keeps a
    // negative n from becoming a huge size_t.
    if (offset < 0 || n <= 0) return 0;
    return source.readAt(dst, static_cast<size_t>(n), offset);
  };
}

// Length words of the framed layout (at bytes 1, 3205, 3209 and 3613 of the file), in either byte
// order.
bool framedWords(const uint8_t* w1, const uint8_t* w3205, const uint8_t* w3209, const uint8_t* w3613) {
  for (const bool big : {true, false}) {
    if (loadUInt32(w1, big) == 3200 && loadUInt32(w3205, big) == 3200 && loadUInt32(w3209, big) == 400 &&
        loadUInt32(w3613, big) == 400)
      return true;
  }
  return false;
}
bool framedWords(const uint8_t* start3616) {
  return framedWords(start3616, start3616 + 3204, start3616 + 3208, start3616 + 3612);
}

}  // namespace

bool isSegyCandidate(ByteSource& source) {
  uint8_t start[3616];
  int64_t size = 0;
  if (!readSourceStart(source, start, sizeof start, &size) || size <= 3840) return false;
  const bool framed = framedWords(start);
  const SegyGeometry g =
      readSegyGeometry(start + (framed ? kFramedBinaryStart : 3200), size, framed, 0, sourceReader(source));
  // Only a plain file is held to a whole number of records here. For a framed one, a usable
  // geometry already means that the length words end where the trace count says.
  return g.usable && (framed || g.junkBytes == 0);
}

bool isSegyCandidate(const std::string& path) {
  const std::unique_ptr<LocalFileSource> source = LocalFileSource::openForReading(path);
  return source && isSegyCandidate(*source);
}

namespace {

// Up to kConsistencyTraces trace indexes spread evenly over n traces, first and last included.
constexpr int64_t kConsistencyTraces = 32;
// Index i maps to (n - 1) * i / (m - 1), rounded down: 100 traces and at most 32 give 0, 3, 6, 9
// and so on to 99. The product is taken in 128 bits so that a huge n cannot overflow, and m == 1
// is set apart because it would divide by zero.
std::vector<int64_t> spreadIndexes(int64_t n, int64_t most) {
  std::vector<int64_t> out;
  if (n <= 0) return out;
  const int64_t m = std::min(n, most);
  for (int64_t i = 0; i < m; ++i)
    out.push_back(m == 1 ? 0 : static_cast<int64_t>((static_cast<__int128>(n - 1) * i) / (m - 1)));
  return out;
}

// The byte order in which a file of `size` bytes reads as SU: every sampled trace header gives the
// sample count (115-116, not 0) and interval (117-118) of the first one, and the size is whole
// records. -1 when in neither order; else 1 big-endian, 0 little-endian.
template <typename Read>
int suByteOrder(int64_t size, Read read) {
  uint8_t first[kTraceHeaderSize];
  if (size <= kTraceHeaderSize || read(0, first, kTraceHeaderSize) != kTraceHeaderSize) return -1;
  // Little-endian is tried first and wins if both orders fit. Count bytes 03 E8 are 1000
  // big-endian, a record of 4240 bytes, but 59395 little-endian, a record of 237820, so the size
  // test can tell the orders apart.
  for (const bool big : {false, true}) {
    const int64_t ns = loadUInt16(first + 114, big);
    const uint16_t interval = loadUInt16(first + 116, big);
    const int64_t record = kTraceHeaderSize + 4 * ns;
    if (ns == 0 || size % record != 0) continue;
    bool same = true;
    for (const int64_t k : spreadIndexes(size / record, kConsistencyTraces)) {
      uint8_t h[kTraceHeaderSize];
      if (read(k * record, h, kTraceHeaderSize) != kTraceHeaderSize || loadUInt16(h + 114, big) != ns ||
          loadUInt16(h + 116, big) != interval) {
        same = false;
        break;
      }
    }
    if (same) return big ? 1 : 0;
  }
  return -1;
}

// Whether the trace headers of a SEG-Y reading agree with it: none of the sampled ones gives
// another sample count than the binary header (0 counts as none given), and some give it.
template <typename Read>
bool segyTracesAgree(const SegyGeometry& g, Read read) {
  if (!g.usable || g.traceCount <= 0) return false;
  bool some = false;
  for (const int64_t k : spreadIndexes(g.traceCount, kConsistencyTraces)) {
    uint8_t h[kTraceHeaderSize];
    // Stepping by recordSize holds for plain files only, since framed traces take 8 more bytes
    // each; open() asks this only when the file is not framed.
    if (read(g.traceStart + k * g.recordSize, h, kTraceHeaderSize) != kTraceHeaderSize) return false;
    const int64_t ns = loadUInt16(h + 114, g.bigEndian);
    // The trace field has 16 bits, so only the low 16 bits of a larger count can be compared:
    // 70000 samples must appear as 4464.
    if (ns != 0 && ns != (g.samples & 0xFFFF)) return false;
    some = some || ns != 0;
  }
  // Headers that all leave the count 0 contradict nothing but prove nothing either, so they do not
  // count as agreement.
  return some;
}

}  // namespace

bool isSuCandidate(ByteSource& source) {
  const int64_t size = source.size();
  return size > kTraceHeaderSize && suByteOrder(size, sourceReader(source)) >= 0;
}

bool isSuCandidate(const std::string& path) {
  const std::unique_ptr<LocalFileSource> source = LocalFileSource::openForReading(path);
  return source && isSuCandidate(*source);
}

SegyFile::SegyFile(std::shared_ptr<SeisHdrDescr> catalogue)
    : SeisFile(catalogue ? std::move(catalogue) : std::make_shared<SegyHdrDescr>()) {
  typeName_ = "SEG-Y";
  headerSize_ = kTraceHeaderSize;
}

double SegyFile::weightingExponent(const uint8_t* header) const {
  return readInt16At(header, 169, bigEndian_);
}

void SegyFile::detectIbmSampleOrder() {
  // Most significant byte first stays in force, with an empty reason, for files the choice does
  // not apply to: another format, big-endian, SU, or no traces.
  ibmBigEndian_ = true;
  ibmReason_.clear();
  if (format_ != 1 || bigEndian_ || su_ || traceCount_ <= 0 || fileSamples_ <= 0) {
    return;
  }
  if (options_.ibmWordOrder != IbmWordOrder::Detect) {
    ibmBigEndian_ = options_.ibmWordOrder == IbmWordOrder::MostSignificantFirst;
    ibmReason_ = "as asked";
  } else {
    // Up to 32 traces spread over the file, up to 256 samples from the middle of each: enough words
    // to tell, little to read.
    constexpr int kWords = 256;
    // For 1000 samples n is 256 and first is (1000 - 256) / 2 = 372. A trace of 256 samples or
    // fewer is read whole.
    const int n = std::min(fileSamples_, kWords);
    const int64_t first = (fileSamples_ - n) / 2;
    std::vector<std::vector<uint8_t>> traces;
    for (const int64_t k : spreadIndexes(traceCount_, kConsistencyTraces)) {
      std::vector<uint8_t> words(static_cast<size_t>(4 * n));
      const int64_t offset = traceOffset(k);
      // A short read ends the sampling, and the vote is taken on the traces gathered up to then,
      // possibly none.
      if (offset < 0 || readAt(offset + sampleOffset() + 4 * first, words.data(), 4 * n) != 4 * n) break;
      traces.push_back(std::move(words));
    }
    const IbmOrderVote vote = voteIbmWordOrder(traces, geometry_.byteOrderConstant);
    ibmBigEndian_ = !vote.fileOrder;
    ibmReason_ = vote.reason;
  }
}

// Besides the two failure codes and kOpenRecovery, which leaves the file attached but without
// traces, the result is a sum of flags. A read-only, plain, big-endian SEG-Y file gives 0.
int SegyFile::open(std::unique_ptr<ByteSource> source, const std::string& name) {
  resetForOpen();
  ibmReason_.clear();
  suIntervalFromSetting_ = false;
  extendedText_ = 0;
  traceStart_ = 3600;
  geometry_ = SegyGeometry();
  if (!source) return kOpenCannotOpen;
  bool su = false;
  // Detection works on the bare source and has to finish before attachSource() takes it over.
  if (isSuCandidate(*source)) {
    // Both readings may fit: the SEG-Y one counts when its trace headers agree with it.
    uint8_t start[3616];
    int64_t size = 0;
    su = true;
    if (readSourceStart(*source, start, sizeof start, &size)) {
      const bool framed = framedWords(start);
      const SegyGeometry g = readSegyGeometry(start + (framed ? kFramedBinaryStart : 3200), size, framed, 0,
                                              sourceReader(*source));
      su = !(g.usable && (framed || segyTracesAgree(g, sourceReader(*source))));
    }
  }
  attachSource(std::move(source), name);
  su_ = su;
  cggStage_ = false;
  if (!su_) {
    uint8_t words[4][4];
    const int64_t at[4] = {0, 3204, 3208, 3612};
    bool complete = true;
    for (int i = 0; i < 4; ++i) complete = complete && readAt(at[i], words[i], 4) == 4;
    cggStage_ = complete && framedWords(words[0], words[1], words[2], words[3]);
  }
  const int64_t size = fileSize();
  const int64_t minimum = cggStage_ ? 3616 : su_ ? kTraceHeaderSize : kPlainTraceStart;
  if (size < minimum) {
    close();
    return kOpenTooShort;
  }
  // Both headers are read before either result is tested, so a binary header that fails still
  // leaves the text header loaded for recovery.
  const bool binaryOk = readBinaryHeader(0);
  const bool textOk = readTextHeader(0);
  if (!binaryOk || !textOk) {
    cache_.Clear();
    traceCount_ = 0;
    traceBuffer_.clear();
    return kOpenRecovery;
  }
  detectIbmSampleOrder();
  readHeaderCopies();
  return (readOnly_ ? 0 : kOpenWritable) + (cggStage_ ? kOpenCggStage : 0) +
         (bigEndian_ ? 0 : kOpenLittleEndian) + (su_ ? kOpenSu : 0);
}

// An SU file has no binary header, so one is made up in memory from the first trace header:
// interval, sample count and format code 5 at their SEG-Y places. writeBinaryHeader() does not
// store it.
bool SegyFile::readSuBinaryHeader(int64_t size) {
  std::memset(binaryHeader_, 0, sizeof binaryHeader_);
  uint8_t header[kTraceHeaderSize];
  if (readAt(0, header, sizeof header) != kTraceHeaderSize) return false;
  const int order =
      suByteOrder(size, [this](int64_t offset, void* dst, int64_t n) { return readAt(offset, dst, n); });
  if (order < 0) {
    warnings_.assign(1, "The trace headers do not give one sample count (bytes 115-116) over the whole file");
    return false;
  }
  bigEndian_ = order == 1;
  geometry_ = SegyGeometry();
  geometry_.bigEndian = bigEndian_;
  geometry_.byteOrderReason =
      "the trace headers give one sample count over the whole file only in this order";
  uint16_t intervalUs = loadUInt16(header + 116, bigEndian_);
  const int ns = loadUInt16(header + 114, bigEndian_);
  suIntervalFromSetting_ = intervalUs == 0;
  if (suIntervalFromSetting_) {
    // The setting is clamped to what the 16-bit field can hold, then rounded: 0.001 s gives 1000
    // us, and 0 gives 1.
    const double us = std::clamp(options_.suIntervalSeconds * 1e6, 1.0, 65535.0);
    intervalUs = static_cast<uint16_t>(us + 0.5);
  }
  interval_ = intervalUs * 1e-6;
  geometry_.intervalUs = intervalUs;
  samplesPerTrace_ = fileSamples_ = ns;
  format_ = 5;
  bytesPerSample_ = 4;
  recordSize_ = 4 * ns + kTraceHeaderSize;
  traceCount_ = size / recordSize_;
  junkBytes_ = 0;
  extendedCount_ = false;
  traceStart_ = 0;
  writeInt16At(binaryHeader_, 17, static_cast<int16_t>(intervalUs), bigEndian_);
  writeInt16At(binaryHeader_, 21, static_cast<int16_t>(ns), bigEndian_);
  writeInt16At(binaryHeader_, 25, 5, bigEndian_);
  return true;
}

// For SEG-Y files mode 1 forces big-endian, 2 little-endian, and 0 detects the order. The lambda
// lets that branch leave early on failure and still reach the shared cleanup below.
bool SegyFile::readBinaryHeader(int mode) {
  bool ok = false;
  const int64_t size = fileSize();
  if (size >= 0 && su_) {
    ok = readSuBinaryHeader(size);
  } else if (size >= 0) {
    ok = [&] {
      uint8_t bin[kBinaryHeaderSize];
      if (readAt(cggStage_ ? kFramedBinaryStart : 3200, bin, sizeof bin) != kBinaryHeaderSize) {
        warnings_.assign(1, "The binary header cannot be read");
        return false;
      }
      std::memcpy(binaryHeader_, bin, sizeof bin);
      ebcdic_ = true;
      geometry_ = readSegyGeometry(bin, size, cggStage_, mode, [this](int64_t offset, void* dst, int64_t n) {
        return readAt(offset, dst, n);
      });
      const SegyGeometry& g = geometry_;
      warnings_ = g.warnings;
      bigEndian_ = g.bigEndian;
      extendedCount_ = g.extendedCount;
      interval_ = g.intervalUs * 1e-6;
      format_ = g.format;
      bytesPerSample_ = lumbra::bytesPerSample(format_);
      // Cleared before the usable test so that a failed reading leaves no sizes from an earlier
      // one; traceOffset() takes a recordSize_ of 0 as recovery mode.
      samplesPerTrace_ = fileSamples_ = 0;
      recordSize_ = 0;
      extensionBytes_ = 0;
      extendedText_ = 0;
      traceCount_ = 0;
      junkBytes_ = 0;
      traceStart_ = g.traceStart;
      if (!g.usable) return false;
      // A record or cache slot beyond the int range cannot be held.
      if (g.recordSize > INT_MAX || 4 * g.samples + kTraceHeaderSize > INT_MAX) return false;
      // Both sizes were checked above because a slot holds 4-byte floats whatever the file format:
      // with one byte per sample, a record can fit in an int while its slot does not.
      recordSize_ = static_cast<int>(g.recordSize);
      fileSamples_ = static_cast<int>(g.samples);
      extensionBytes_ = kTraceHeaderSize * g.headerExtensions;
      extendedText_ = g.extendedText;
      traceCount_ = g.traceCount;
      junkBytes_ = g.junkBytes;
      return true;
    }();
  }
  if (!ok) {
    traceCount_ = 0;
    cache_.Clear();
    traceBuffer_.clear();
    traceBuffer_.shrink_to_fit();
    return false;
  }
  // A header delay in force keeps its room when the room still fits.
  if (int64_t{4} * (int64_t{fileSamples_} + delayRoom_) + kTraceHeaderSize > INT_MAX) {
    headerDelay_ = false;
    delayRoom_ = 0;
    minDelay_ = 0;
  }
  samplesPerTrace_ = fileSamples_ + delayRoom_;
  // The cache and the trace buffer always follow the geometry just read.
  if (!buildCache() || !allocateTraceBuffer()) {
    traceCount_ = 0;
    cache_.Clear();
    traceBuffer_.clear();
    return false;
  }
  return true;
}

// The text is held as ASCII, and ebcdic_ remembers how it was stored so that writeTextHeader() can
// convert it back. In a framed file the text starts after a 4-byte length word.
bool SegyFile::readTextHeader(int hint) {
  if (su_) {
    std::memset(textHeader_, ' ', sizeof textHeader_);
    ebcdic_ = false;
    return true;
  }
  uint8_t text[kTextHeaderSize];
  if (readAt(cggStage_ ? 4 : 0, text, sizeof text) != kTextHeaderSize) return false;
  ebcdic_ = isEbcdicText(text);
  if (ebcdic_) ebcdicToAscii(text, text, kTextHeaderSize);
  std::memcpy(textHeader_, text, sizeof text);
  return true;
}

// With nothing to write (not open, read-only or SU) the result is true. The conversion works on a
// copy, which leaves textHeader_ in ASCII.
bool SegyFile::writeTextHeader() {
  if (!isOpen() || readOnly_ || su_) return true;
  uint8_t text[kTextHeaderSize];
  std::memcpy(text, textHeader_, sizeof text);
  if (ebcdic_) asciiToEbcdic(text, text, kTextHeaderSize);
  return writeAt(cggStage_ ? 4 : 0, text, kTextHeaderSize);
}

bool SegyFile::writeBinaryHeader() {
  if (!isOpen() || readOnly_ || su_) return true;
  return writeAt(cggStage_ ? kFramedBinaryStart : 3200, binaryHeader_, kBinaryHeaderSize);
}

bool SegyFile::writeTraceHeader(int64_t k, const uint8_t* header) {
  if (header == nullptr || !traceWritable(k)) return false;
  const int64_t offset = traceOffset(k);
  return offset >= 0 && writeAt(offset, header, kTraceHeaderSize);
}

int64_t SegyFile::headerOffset(int64_t k) const {
  if (k < 0 || k >= traceCount_) return -1;
  return traceOffset(k);
}

int64_t SegyFile::traceOffset(int64_t k) const {
  if (k < 0) return -1;
  int64_t base = traceStart_;
  int64_t stride = recordSize_;
  if (su_) {
    base = 0;
  } else if (cggStage_) {
    base = kFramedTraceStart;
    // Each framed trace has a length word before and after it. With records of 4240 bytes the
    // stride is 4248, and trace 2 starts at 3620 + 8496 = 12116.
    stride += 8;
  }
  // Without a usable geometry (recovery mode) only the first trace has a known place.
  if (recordSize_ <= 0) return k == 0 ? base : -1;
  int64_t offset;
  if (__builtin_mul_overflow(k, stride, &offset) || __builtin_add_overflow(offset, base, &offset)) return -1;
  return offset;
}

// A negative k stands for the last trace: with 10 traces, -1 gives 9, or 0 when reversed. A
// forward k beyond the end passes through unchanged, which lets recovery mode, where the trace
// count is 0, still reach the header of trace 0.
int64_t SegyFile::mapFileIndex(int64_t k, bool reverse) const {
  if (!isOpen()) return -1;
  if (k < 0) k = traceCount_ - 1;
  if (reverse) k = traceCount_ - k - 1;
  return k < 0 ? -1 : k;
}

int64_t SegyFile::readRecord(int64_t k, uint8_t* buffer, int64_t n) {
  const int64_t offset = traceOffset(k);
  if (offset < 0) return 0;
  return readAt(offset, buffer, n);
}

bool SegyFile::readTraceHeader(int64_t k, uint8_t* buffer, bool reverse) {
  k = mapFileIndex(k, reverse);
  if (k < 0) return false;
  return readHeaderForward(k, traceOffset(k), buffer, kTraceHeaderSize);
}

// Gives the raw record, header included, with its samples undecoded; buffer must hold recordSize_
// bytes and may be partly overwritten when the result is false.
bool SegyFile::readTrace(int64_t k, uint8_t* buffer, bool reverse) {
  k = mapFileIndex(k, reverse);
  if (k < 0 || recordSize_ <= 0) return false;
  return readRecord(k, buffer, recordSize_) == recordSize_;
}

void SegyFile::loadTrace(int64_t k) {
  if (!isOpen() || k < 0 || k >= cache_.indexCount()) return;
  if (recordSize_ <= 0 || traceBuffer_.size() < static_cast<size_t>(recordSize_)) return;
  // Decoded straight from the read-ahead buffer when it holds the record; whatever could not be
  // read is zero, never a previous trace's bytes.
  const uint8_t* record = recordAt(traceOffset(k));
  if (!record) return;

  uint8_t* slot = cache_.PutObject(k);
  if (!slot) return;
  auto* samples = reinterpret_cast<float*>(slot + kTraceHeaderSize);
  int shift = 0;
  if (headerDelay_) {
    // The decoder writes only fileSamples_ values, so the room before and after the shifted trace
    // has to be zeroed first.
    std::memset(samples, 0, sizeof(float) * static_cast<size_t>(samplesPerTrace_));
    const int delayMs = readInt16At(record, 109, bigEndian_);
    if (delayMs > 0) {
      // Rounded to the nearest sample: 100 ms at 4 ms per sample gives 25.5, cut to 25. Limiting
      // it to delayRoom_ keeps shift + fileSamples_ within samplesPerTrace_. A negative delay
      // leaves the trace unshifted.
      const double s = delayMs / (interval_ * 1000.0) + 0.5;
      shift = s >= delayRoom_ ? delayRoom_ : static_cast<int>(s);
    }
  }
  sampleDecoder(format_, samplesBigEndian())(record + sampleOffset(), samples + shift, fileSamples_);
  processTrace(samples, record);
  std::memcpy(slot, record, kTraceHeaderSize);
}

float* SegyFile::traceSamples(int64_t d, bool reverse) {
  if (!samplesFileIndex(d, reverse)) return nullptr;
  uint8_t* slot = cachedTrace(d);
  return slot ? reinterpret_cast<float*>(slot + kTraceHeaderSize) : nullptr;
}

// Reserves room in each cached trace for shifts up to maxMs. An interval that is not positive, or
// a room too large for the int range, leaves the earlier setting untouched.
void SegyFile::setHeaderDelay(double minMs, double maxMs) {
  if (!(interval_ > 0)) return;
  const double intervalMs = interval_ * 1000.0;
  double room = maxMs / intervalMs + 0.5;
  room = room >= 1 ? room : 0;  // no room for negative delays (NaN included)
  double least = minMs / intervalMs + 0.5;
  // The room must keep the samples and the cache slot within the int range.
  if (room > (INT_MAX - kTraceHeaderSize) / 4.0 - fileSamples_) return;
  if (!(least > INT_MIN && least < INT_MAX)) least = 0;
  delayRoom_ = static_cast<int>(room);
  minDelay_ = static_cast<int>(least);
  samplesPerTrace_ = fileSamples_ + delayRoom_;
  headerDelay_ = true;
  // The slot length may have changed, and samples already decoded do not carry the new shift.
  if (!buildCache()) cache_.Clear();
}

void SegyFile::clearHeaderDelay() {
  headerDelay_ = false;
  delayRoom_ = 0;
  minDelay_ = 0;
  samplesPerTrace_ = fileSamples_;
  if (!buildCache()) cache_.Clear();
}

// i counts samples as stored in the file, without the header delay, and record is a raw one,
// header included. An index outside the trace gives 0.
float SegyFile::decodeSample(int64_t i, const uint8_t* record) const {
  if (i < 0 || i >= fileSamples_) return 0.0f;
  return lumbra::decodeSample(format_, samplesBigEndian(), record + sampleOffset(), i);
}

}  // namespace lumbra
