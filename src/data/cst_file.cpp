/*
 * Opens and reads files made of equal blocks, each a trace header, its samples and padding.
 * Opening turns the first header into a sample count, record size and block size, and trace
 * offsets are multiples of that block size. Decoded access goes through loadTrace, which puts a
 * header and float samples into a cache slot for traceSamples to hand out; readTrace and
 * readTraceHeader copy raw bytes instead. If the geometry is unusable, the object is left in a
 * recovery state with no traces.
 */
#include "data/cst_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "codec/byte_order.h"
#include "codec/ibm_float.h"
#include "codec/sample_codec.h"
#include "headers/cst_hdr_descr.h"

namespace lumbra {

namespace {

constexpr int kCstHeaderSize = 256;

// Bytes per sample of an accepted format code; 0 for any other code.
int cstBytesPerSample(uint32_t code) {
  switch (code) {
    case 1:
    case 2: return 2;
    case 3:
    case 4:
    case 7:
    case 8: return 4;
    default: return 0;
  }
}

// The code is the top 12 bits of the little-endian word at byte 40: 0x00200000 gives 2.
uint32_t formatOf(const uint8_t* header) { return loadUInt32(header + 40, false) >> 20; }
int32_t word(const uint8_t* header, int offset) {
  return static_cast<int32_t>(loadUInt32(header + offset, false));
}

// 2^e as a double; exponents beyond the double range saturate, which leaves every float result
// (a float sample times the scale, rounded to float) as it would be with the exact power.
double powerOfTwo(int64_t e) {
  // Clamping before the cast keeps the exponent within int; -1074 gives the smallest positive
  // double and 1023 the largest finite power of two, so the scale is never 0 or infinite.
  return std::ldexp(1.0, static_cast<int>(std::clamp<int64_t>(e, -1074, 1023)));
}

}  // namespace

bool isCstFile(ByteSource& source) {
  const int64_t size = source.size();
  uint8_t header[kCstHeaderSize];
  if (size < 257 || source.readAt(header, sizeof header, 0) != kCstHeaderSize) return false;
  const int b = cstBytesPerSample(formatOf(header));
  if (b == 0) return false;
  const int32_t interval = word(header, 32);
  // Below 1000 the whole milliseconds, interval / 1000, would be 0 and the next line would divide
  // by it.
  if (interval < 1000) return false;
  const int64_t record = static_cast<int64_t>(word(header, 36) / (interval / 1000)) * b + kCstHeaderSize;
  // Rounds up to whole 512-byte units. Interval 4000, length 6000 and code 1 give 6000 / 4 = 1500
  // samples, a record of 1500 * 2 + 256 = 3256 bytes and a block of 3584.
  const int64_t block = (record + 511) / 512 * 512;
  // A negative length can bring the block down to 0 or below, and 0 must not reach the modulo.
  if (block <= 0) return false;
  return size % block == 0;
}

bool isCstFile(const std::string& path) {
  const std::unique_ptr<LocalFileSource> source = LocalFileSource::openForReading(path);
  return source && isCstFile(*source);
}

CstFile::CstFile(std::shared_ptr<SeisHdrDescr> catalogue)
    : SeisFile(catalogue ? std::move(catalogue) : std::make_shared<CstHdrDescr>()) {
  typeName_ = "CST";
  headerSize_ = kCstHeaderSize;
}

int CstFile::open(std::unique_ptr<ByteSource> source, const std::string& name) {
  resetForOpen();
  su_ = false;
  cggStage_ = false;
  if (!source) return kOpenCannotOpen;
  attachSource(std::move(source), name);
  const bool binaryOk = readBinaryHeader(0);
  const bool textOk = readTextHeader(0);
  // Only readBinaryHeader can fail, since readTextHeader gives true in every case. The source
  // stays attached after a failure, but there are no traces to load.
  if (!binaryOk || !textOk) {
    cache_.Clear();
    traceCount_ = 0;
    traceBuffer_.clear();
    return kOpenRecovery;
  }
  readHeaderCopies();
  return (readOnly_ ? 0 : kOpenWritable) + kOpenLittleEndian;
}

bool CstFile::readBinaryHeader(int mode) {
  const bool ok = [&] {
    const int64_t size = fileSize();
    if (size < 0) return false;
    uint8_t header[kCstHeaderSize];
    if (readAt(0, header, sizeof header) != kCstHeaderSize) return false;
    std::memset(binaryHeader_, 0, sizeof binaryHeader_);
    std::memcpy(binaryHeader_, header, sizeof header);
    bigEndian_ = false;
    junkBytes_ = 0;
    extendedCount_ = false;
    ebcdic_ = false;

    const uint32_t code = formatOf(header);
    format_ = static_cast<int>(code);
    bytesPerSample_ = cstBytesPerSample(code);
    const int32_t intervalUs = word(header, 32);
    interval_ = intervalUs * 1e-6;
    // Cleared before the checks so that a rejected header leaves no geometry of an earlier one; a
    // block size of 0 is also what traceOffset takes as recovery mode.
    samplesPerTrace_ = fileSamples_ = 0;
    recordSize_ = 0;
    blockSize_ = 0;
    // Unknown codes, intervals below a millisecond and negative lengths give no usable geometry.
    if (bytesPerSample_ == 0 || intervalUs / 1000 <= 0) return false;
    const int64_t ns = word(header, 36) / (intervalUs / 1000);
    if (ns < 0) return false;
    const int64_t record = kCstHeaderSize + ns * bytesPerSample_;
    const int64_t block = (record + 511) / 512 * 512;
    // Both sizes must fit an int: the block in the file and the decoded slot, which needs 4 bytes
    // per sample even when the file stores 2.
    if (block > INT_MAX || 4 * ns + kCstHeaderSize > INT_MAX) return false;
    fileSamples_ = samplesPerTrace_ = static_cast<int>(ns);
    recordSize_ = static_cast<int>(record);
    blockSize_ = static_cast<int>(block);
    // The block is at least 512 here because ns is not negative. An incomplete block at the end of
    // the file is not counted as a trace.
    traceCount_ = size / block;
    return true;
  }();
  if (!ok || !buildCache() || !allocateTraceBuffer()) {
    traceCount_ = 0;
    cache_.Clear();
    traceBuffer_.clear();
    return false;
  }
  return true;
}

bool CstFile::readTextHeader(int hint) {
  std::memset(textHeader_, ' ', sizeof textHeader_);
  return true;
}

// Unlike traceOffset, this also refuses indexes at or past the trace count.
int64_t CstFile::headerOffset(int64_t k) const {
  if (k < 0 || k >= traceCount_) return -1;
  return traceOffset(k);
}

int64_t CstFile::traceOffset(int64_t k) const {
  if (k < 0) return -1;
  if (blockSize_ <= 0) return k == 0 ? 0 : -1;  // recovery mode: the first header only
  int64_t offset;
  if (__builtin_mul_overflow(k, static_cast<int64_t>(blockSize_), &offset)) return -1;
  return offset;
}

// A negative k selects the last trace, and reversal is applied after that. With 10 traces, k = 2
// reversed gives 7, and k = -1 gives 9, or 0 when reversed. An index past the end is not refused
// here unless reversal makes it negative.
int64_t CstFile::mapFileIndex(int64_t k, bool reverse) const {
  if (!isOpen()) return -1;
  if (k < 0) k = traceCount_ - 1;
  if (reverse) k = traceCount_ - k - 1;
  return k < 0 ? -1 : k;
}

// k is a plain file index: the negative and reversed forms the read methods accept are not mapped
// here.
bool CstFile::writeTraceHeader(int64_t k, const uint8_t* header) {
  if (header == nullptr || !traceWritable(k)) return false;
  const int64_t offset = traceOffset(k);
  return offset >= 0 && writeAt(offset, header, kCstHeaderSize);
}

bool CstFile::readTraceHeader(int64_t k, uint8_t* buffer, bool reverse) {
  k = mapFileIndex(k, reverse);
  const int64_t offset = traceOffset(k);
  if (k < 0 || offset < 0) return false;
  return readAt(offset, buffer, kCstHeaderSize) == kCstHeaderSize;
}

// Copies the record undecoded and without its padding, so buffer needs room for recordSize_ bytes.
bool CstFile::readTrace(int64_t k, uint8_t* buffer, bool reverse) {
  k = mapFileIndex(k, reverse);
  const int64_t offset = traceOffset(k);
  if (k < 0 || offset < 0 || recordSize_ <= 0) return false;
  return readAt(offset, buffer, recordSize_) == recordSize_;
}

void CstFile::decodeTrace(const uint8_t* src, float* out, int n, int32_t p) const {
  switch (format_) {
    case 1: {
      const double scale = powerOfTwo(p);
      for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(static_cast<int16_t>(loadUInt16(src + 2 * i, false)) * scale);
      break;
    }
    case 2: {
      double scales[16];
      // Each 16-bit word holds a signed 12-bit mantissa above a 4-bit exponent e, and its value is
      // mantissa * 2^(p - e + 15). With p = 0, 0x0013 is 1 * 2^12 = 4096. The 64-bit p keeps the
      // sum from overflowing, and the table saves a power per sample.
      for (int e = 0; e < 16; ++e) scales[e] = powerOfTwo(int64_t{p} - e + 15);
      for (int i = 0; i < n; ++i) {
        const int w = static_cast<int16_t>(loadUInt16(src + 2 * i, false));
        const float v = static_cast<float>((w >> 4) * scales[w & 15]);
        out[i] = std::isfinite(v) ? v : 0.0f;  // a scaling overflow decodes as 0
      }
      break;
    }
    case 3: {
      const double scale = powerOfTwo(p);
      for (int i = 0; i < n; ++i)
        out[i] = static_cast<float>(ibmToIeee(loadUInt32(src + 4 * i, false), false) * scale);
      break;
    }
    case 8: sampleDecoder(5, false)(src, out, n); break;
    default:
      // Format codes without a case above give zero samples. The test on n keeps a negative count
      // from becoming a huge size.
      if (n > 0) std::memset(out, 0, sizeof(float) * static_cast<size_t>(n));
      break;
  }
}

void CstFile::loadTrace(int64_t k) {
  if (!isOpen() || k < 0 || k >= cache_.indexCount()) return;
  if (recordSize_ <= 0 || traceBuffer_.size() < static_cast<size_t>(recordSize_)) return;
  // Decoded straight from the read-ahead buffer when it holds the record; whatever could not be
  // read is zero, never a previous trace's bytes.
  const uint8_t* record = recordAt(traceOffset(k));
  if (!record) return;

  // The slot is requested only once the record is at hand, so a failed read neither evicts a
  // cached trace nor leaves an unfilled slot marked as cached.
  uint8_t* slot = cache_.PutObject(k);
  if (!slot) return;
  auto* samples = reinterpret_cast<float*>(slot + kCstHeaderSize);
  decodeTrace(record + kCstHeaderSize, samples, fileSamples_, word(record, 48));
  processTrace(samples, record);
  std::memcpy(slot, record, kCstHeaderSize);
}

// The pointer leads into a cache slot, not to a copy: once that slot is reassigned to another
// trace, the samples behind it change.
float* CstFile::traceSamples(int64_t d, bool reverse) {
  if (!samplesFileIndex(d, reverse)) return nullptr;
  uint8_t* slot = cachedTrace(d);
  return slot ? reinterpret_cast<float*>(slot + kCstHeaderSize) : nullptr;
}

// Decodes one sample straight from a raw record, bypassing the cache and processTrace, so the
// value is the unprocessed one. For a 2-byte format, sample 10 starts at byte 256 + 20 = 276.
float CstFile::decodeSample(int64_t i, const uint8_t* record) const {
  if (i < 0 || i >= fileSamples_) return 0.0f;
  float v = 0.0f;
  decodeTrace(record + kCstHeaderSize + i * bytesPerSample_, &v, 1, word(record, 48));
  return v;
}

}  // namespace lumbra
