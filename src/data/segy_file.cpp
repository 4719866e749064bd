#include "data/segy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "codec/byte_order.h"
#include "codec/ebcdic.h"
#include "codec/sample_codec.h"

namespace lumbra {

namespace {

constexpr int kTraceHeaderSize = 240;
constexpr int64_t kPlainTraceStart = 3600;
constexpr int64_t kFramedTraceStart = 3620;
constexpr int64_t kFramedBinaryStart = 3212;

// The start of a file for detection: its size and up to n bytes, when path names a regular file
// that its owner may read.
bool readFileStart(const std::string& path, uint8_t* buffer, int64_t n, int64_t* size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IRUSR)) return false;
  *size = static_cast<int64_t>(st.st_size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, buffer + done, static_cast<size_t>(n - done), done);
    if (got <= 0) break;
    done += got;
  }
  ::close(fd);
  return done == n;
}

// Length words of the framed layout (at bytes 1, 3205, 3209 and 3613 of the file), in either byte
// order.
bool framedWords(const uint8_t* w1, const uint8_t* w3205, const uint8_t* w3209, const uint8_t* w3613) {
  for (const bool bigEndian : {true, false}) {
    if (readInt32At(w1, 1, bigEndian) == 3200 && readInt32At(w3205, 1, bigEndian) == 3200 &&
        readInt32At(w3209, 1, bigEndian) == 400 && readInt32At(w3613, 1, bigEndian) == 400)
      return true;
  }
  return false;
}
bool framedWords(const uint8_t* start3616) {
  return framedWords(start3616, start3616 + 3204, start3616 + 3208, start3616 + 3612);
}

// Where the traces of a plain file start: after the extended text headers its binary header
// counts (bytes 305-306 of it, in the given byte order) when the file size is then a whole number
// of records, else at byte 3600.
int extendedTextCount(const uint8_t* bin, int64_t size, int64_t record, bool bigEndian) {
  const int count = readInt16At(bin, 305, bigEndian);
  if (count <= 0 || record <= 0) return 0;
  const int64_t start = kPlainTraceStart + int64_t{3200} * count;
  return size >= start && (size - start) % record == 0 ? count : 0;
}

}  // namespace

bool isSegyCandidate(const std::string& path) {
  uint8_t start[3616];
  int64_t size = 0;
  if (!readFileStart(path, start, sizeof start, &size) || size <= 3840) return false;
  const bool framed = framedWords(start);
  const uint8_t* bin = start + (framed ? kFramedBinaryStart : 3200);

  bool plausible = false;
  int64_t ns = 0;
  int format = 0;
  int extended = 0;
  for (const bool bigEndian : {false, true}) {
    const int interval = readInt16At(bin, 17, bigEndian);
    ns = readUInt16At(bin, 21, bigEndian);
    if (ns == 0) ns = readInt32At(bin, 63, bigEndian);
    format = readInt16At(bin, 25, bigEndian);
    if (interval != 0 && ns > 0 && isPlausibleFormatCode(format)) {
      plausible = true;
      extended = extendedTextCount(bin, size, kTraceHeaderSize + ns * bytesPerSample(format), bigEndian);
      break;
    }
  }
  if (!plausible) return false;
  if (framed) return true;
  const int64_t record = kTraceHeaderSize + ns * bytesPerSample(format);
  return (size - kPlainTraceStart - int64_t{3200} * extended) % record == 0;
}

bool isSuCandidate(const std::string& path) {
  uint8_t header[kTraceHeaderSize];
  int64_t size = 0;
  if (!readFileStart(path, header, sizeof header, &size) || size <= kTraceHeaderSize) return false;
  for (const bool bigEndian : {false, true}) {
    const int64_t ns = readUInt16At(header, 115, bigEndian);
    if (readUInt16At(header, 117, bigEndian) != 0 && ns != 0 && size % (kTraceHeaderSize + 4 * ns) == 0)
      return true;
  }
  return false;
}

SegyFile::SegyFile() {
  typeName_ = "SEG-Y";
  headerSize_ = kTraceHeaderSize;
}

double SegyFile::weightingExponent(const uint8_t* header) const {
  return readInt16At(header, 169, bigEndian_);
}

void SegyFile::detectIbmSampleOrder() {
  if (format_ != 1 || bigEndian_ || su_ || traceCount_ <= 0 || fileSamples_ <= 0) return;
  // Up to 16 traces of up to 256 samples: enough words to tell, little to read.
  constexpr int kTraces = 16;
  constexpr int kWords = 256;
  uint8_t words[4 * kWords];
  int64_t nonZero = 0, badMsb = 0, badLsb = 0, usualMsb = 0, usualLsb = 0;
  const int n = std::min(fileSamples_, kWords);
  for (int64_t k = 0; k < std::min<int64_t>(traceCount_, kTraces); ++k) {
    const int64_t offset = traceOffset(k);
    if (offset < 0 || readAt(offset + kTraceHeaderSize, words, 4 * n) != 4 * n) break;
    for (int i = 0; i < n; ++i) {
      const uint32_t msb = loadUInt32(words + 4 * i, true);
      const uint32_t lsb = loadUInt32(words + 4 * i, false);
      // A zero fraction is a zero in both orders (whatever the sign and exponent bytes say).
      const bool zeroMsb = (msb & 0x00FFFFFFu) == 0;
      const bool zeroLsb = (lsb & 0x00FFFFFFu) == 0;
      if (zeroMsb && zeroLsb) continue;
      ++nonZero;
      // Zero is a normalised value; any other value needs a non-zero leading hex digit.
      if (!zeroMsb && (msb & 0x00F00000u) == 0) ++badMsb;
      if (!zeroLsb && (lsb & 0x00F00000u) == 0) ++badLsb;
      // Amplitudes between 16^-10 and 16^10 (about 1e-12 to 1e12): where recorded data lies, and
      // rarely where the bytes of a value read in the wrong order land.
      auto plausible = [](uint32_t w) {
        const int exponent = static_cast<int>((w >> 24) & 0x7F) - 64;
        return (w & 0x00FFFFFFu) != 0 && exponent >= -10 && exponent <= 10;
      };
      usualMsb += plausible(msb) ? 1 : 0;
      usualLsb += plausible(lsb) ? 1 : 0;
    }
  }
  // Normalised words decide; when both orders give them (the middle bytes of a fraction often
  // have a non-zero leading digit), the order with more amplitudes of the usual size does.
  const bool lsbNormal = nonZero > 0 && badLsb == 0;
  const bool msbNormal = nonZero > 0 && badMsb == 0;
  ibmLittle_ = lsbNormal && (!msbNormal || usualLsb > usualMsb);
}

int SegyFile::open(const std::string& path) {
  resetForOpen();
  extendedText_ = 0;
  const bool su = !isSegyCandidate(path) && isSuCandidate(path);
  if (!openHandle(path)) return kOpenCannotOpen;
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

bool SegyFile::readSuBinaryHeader(int64_t size) {
  std::memset(binaryHeader_, 0, sizeof binaryHeader_);
  uint8_t header[kTraceHeaderSize];
  if (readAt(0, header, sizeof header) != kTraceHeaderSize) return false;
  bool accepted = false;
  for (const bool bigEndian : {false, true}) {
    bigEndian_ = bigEndian;
    const int64_t ns = readUInt16At(header, 115, bigEndian_);
    if (readUInt16At(header, 117, bigEndian_) != 0 && ns != 0 && size % (4 * ns + kTraceHeaderSize) == 0) {
      accepted = true;
      break;
    }
  }
  if (!accepted) return false;
  const uint16_t intervalUs = readUInt16At(header, 117, bigEndian_);
  const int ns = readUInt16At(header, 115, bigEndian_);
  interval_ = intervalUs * 1e-6;
  samplesPerTrace_ = fileSamples_ = ns;
  format_ = 5;
  bytesPerSample_ = 4;
  recordSize_ = 4 * ns + kTraceHeaderSize;
  traceCount_ = size / recordSize_;
  junkBytes_ = 0;
  extendedCount_ = false;
  writeInt16At(binaryHeader_, 17, static_cast<int16_t>(intervalUs), bigEndian_);
  writeInt16At(binaryHeader_, 21, static_cast<int16_t>(ns), bigEndian_);
  writeInt16At(binaryHeader_, 25, 5, bigEndian_);
  return true;
}

bool SegyFile::readBinaryHeader(int mode) {
  bool ok = false;
  const int64_t size = fileSize();
  if (size >= 0 && su_) {
    ok = readSuBinaryHeader(size);
  } else if (size >= 0) {
    ok = [&] {
      uint8_t bin[kBinaryHeaderSize];
      if (readAt(cggStage_ ? kFramedBinaryStart : 3200, bin, sizeof bin) != kBinaryHeaderSize) return false;
      std::memcpy(binaryHeader_, bin, sizeof bin);
      ebcdic_ = true;

      double interval = 0;
      int64_t ns = 0;
      int format = 0;
      bool extended = false;
      auto take = [&](bool signedInterval) {
        interval =
            (signedInterval ? readInt16At(bin, 17, bigEndian_) : readUInt16At(bin, 17, bigEndian_)) * 1e-6;
        ns = readUInt16At(bin, 21, bigEndian_);
        extended = false;
        if (ns == 0) {
          ns = readInt32At(bin, 63, bigEndian_);
          extended = ns != 0;
        }
        format = readInt16At(bin, 25, bigEndian_);
      };
      bool accepted = false;
      const bool both[] = {true, false};
      const bool bigOnly[] = {true};
      const bool littleOnly[] = {false};
      const bool* orders = mode == 1 ? bigOnly : mode == 2 ? littleOnly : both;
      const int orderCount = (mode == 1 || mode == 2) ? 1 : 2;
      for (int i = 0; i < orderCount && !accepted; ++i) {
        bigEndian_ = orders[i];
        take(false);
        accepted = interval > 0 && ns != 0 && isPlausibleFormatCode(format);
      }
      if (!accepted && orderCount == 2) {
        bigEndian_ = true;
        take(true);
      }
      extendedCount_ = extended;
      interval_ = interval;
      format_ = format;
      bytesPerSample_ = lumbra::bytesPerSample(format);
      samplesPerTrace_ = fileSamples_ = 0;
      recordSize_ = 0;
      if (ns == 0 || !(interval > 0)) return false;
      const int64_t record = ns * bytesPerSample_ + kTraceHeaderSize;
      if (record <= kTraceHeaderSize) return false;
      // A record or cache slot beyond the int range cannot be held.
      if (record > INT_MAX || 4 * ns + kTraceHeaderSize > INT_MAX) return false;
      recordSize_ = static_cast<int>(record);
      fileSamples_ = static_cast<int>(ns);

      if (!cggStage_) {
        extendedText_ = su_ ? 0 : extendedTextCount(bin, size, record, bigEndian_);
        const int64_t start = kPlainTraceStart + int64_t{3200} * extendedText_;
        traceCount_ = size >= start ? (size - start) / record : 0;
        junkBytes_ = size >= start ? (size - start) % record : 0;
        return true;
      }
      junkBytes_ = 0;
      int64_t count = size >= 3616 ? (size - 3616) / (record + 8) : 0;
      for (int attempt = 1;; ++attempt) {
        uint8_t words[8];
        const int64_t at = 3612 + count * (record + 8);
        if (readAt(at, words, 8) == 8 && readInt32At(words, 1, bigEndian_) > 0 &&
            readInt32At(words, 5, bigEndian_) < 0) {
          traceCount_ = count;
          return true;
        }
        if (attempt >= 7 || count == 0) return false;
        --count;
      }
    }();
  }
  if (!ok) {
    traceCount_ = 0;
    cache_.Clear();
    traceBuffer_.clear();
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

int64_t SegyFile::traceOffset(int64_t k) const {
  if (k < 0) return -1;
  int64_t base = kPlainTraceStart + int64_t{3200} * extendedText_;
  int64_t stride = recordSize_;
  if (su_) {
    base = 0;
  } else if (cggStage_) {
    base = kFramedTraceStart;
    stride += 8;
  }
  // Without a usable geometry (recovery mode) only the first trace has a known place.
  if (recordSize_ <= 0) return k == 0 ? base : -1;
  int64_t offset;
  if (__builtin_mul_overflow(k, stride, &offset) || __builtin_add_overflow(offset, base, &offset)) return -1;
  return offset;
}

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
  return readRecord(k, buffer, kTraceHeaderSize) == kTraceHeaderSize;
}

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
    std::memset(samples, 0, sizeof(float) * static_cast<size_t>(samplesPerTrace_));
    const int delayMs = readInt16At(record, 109, bigEndian_);
    if (delayMs > 0) {
      const double s = delayMs / (interval_ * 1000.0) + 0.5;
      shift = s >= delayRoom_ ? delayRoom_ : static_cast<int>(s);
    }
  }
  sampleDecoder(format_, bigEndian_, ibmLittle_)(record + kTraceHeaderSize, samples + shift, fileSamples_);
  processTrace(samples, record);
  std::memcpy(slot, record, kTraceHeaderSize);
}

float* SegyFile::traceSamples(int64_t d, bool reverse) {
  if (!samplesFileIndex(d, reverse)) return nullptr;
  uint8_t* slot = cachedTrace(d);
  return slot ? reinterpret_cast<float*>(slot + kTraceHeaderSize) : nullptr;
}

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
  if (!buildCache()) cache_.Clear();
}

void SegyFile::clearHeaderDelay() {
  headerDelay_ = false;
  delayRoom_ = 0;
  minDelay_ = 0;
  samplesPerTrace_ = fileSamples_;
  if (!buildCache()) cache_.Clear();
}

float SegyFile::decodeSample(int64_t i, const uint8_t* record) const {
  if (i < 0 || i >= fileSamples_) return 0.0f;
  return lumbra::decodeSample(format_, record + kTraceHeaderSize, i, bigEndian_, ibmLittle_);
}

}  // namespace lumbra
