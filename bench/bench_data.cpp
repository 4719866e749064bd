/*
 * Generates the SEG-Y files the benchmarks work on and offers plain reads to compare with.
 * writeIbmSection writes 3600 bytes of file headers, then fills a reused chunk of about 4 MiB
 * trace by trace: header, float samples, IBM encoding, and one write per chunk. writeSparseSection
 * starts from such a file with one trace and extends it. The contents follow from the geometry,
 * the trace index and a fixed seed, so equal geometry gives equal bytes.
 */
#include "bench_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "codec/byte_order.h"
#include "codec/sample_codec.h"

namespace lumbra::bench {

namespace {

constexpr int kTableSize = 4096;  // a power of two

// pos counts from 1, so position 21 lands at rec + 20. The cast keeps the low 16 bits, which lets
// a count of 65535 through unchanged as an unsigned field.
void put16(uint8_t* rec, int pos, int v) { storeUInt16(rec + pos - 1, static_cast<uint16_t>(v), true); }
void put32(uint8_t* rec, int pos, int64_t v) {
  storeUInt32(rec + pos - 1, static_cast<uint32_t>(static_cast<int32_t>(v)), true);
}

// Owns one descriptor. A successful writer ends with finish(), because the destructor ignores the
// result of close and an error reported there would go unnoticed.
class OutFile {
 public:
  // Creates the file, or with keep opens an existing one as it is.
  explicit OutFile(const std::string& path, bool keep = false) : path_(path) {
    fd_ = ::open(path.c_str(), keep ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) fail("cannot create");
  }
  ~OutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  void writeAt(int64_t offset, const uint8_t* data, int64_t n) {
    int64_t done = 0;
    // pwrite may take fewer bytes than asked, so the loop goes on from done. An interrupted call
    // is repeated; a result of 0 counts as a failure, or the loop might never end.
    while (done < n) {
      const ssize_t put =
          ::pwrite(fd_, data + done, static_cast<size_t>(n - done), static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) fail("cannot write");
      done += put;
    }
  }
  void resize(int64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) fail("cannot resize");
  }
  void finish() {
    // fd_ becomes -1 on both paths, before fail() throws, so that the destructor does not close
    // the descriptor a second time.
    if (::close(fd_) != 0) {
      fd_ = -1;
      fail("cannot close");
    }
    fd_ = -1;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " " + path_ + ": " + std::strerror(errno));
  }
  std::string path_;
  int fd_ = -1;
};

void fillTextHeader(uint8_t* text) {
  std::memset(text, ' ', 3200);
  const char* lines[] = {"C 1 SYNTHETIC SECTION WRITTEN BY THE LUMBRA BENCHMARKS",
                         "C 2 BIG-ENDIAN HEADERS, IBM SAMPLES", "C40 END TEXTUAL HEADER"};
  // Zero-based numbers of 80-character lines: the C40 line starts at 80 * 39 = 3120, the last line
  // of the 3200 bytes.
  const int at[] = {0, 1, 39};
  for (int i = 0; i < 3; ++i) std::memcpy(text + 80 * at[i], lines[i], std::strlen(lines[i]));
}

void fillBinaryHeader(uint8_t* bin, int samples, int intervalUs) {
  std::memset(bin, 0, 400);
  put32(bin, 1, 1);   // job
  put32(bin, 5, 1);   // line
  put32(bin, 9, 1);   // reel
  put16(bin, 13, 1);  // traces per ensemble
  put16(bin, 17, intervalUs);
  put16(bin, 21, samples);
  put16(bin, 25, 1);        // IBM singles
  put16(bin, 29, 1);        // fold
  put16(bin, 55, 1);        // metres
  put16(bin, 301, 0x0100);  // revision 1
  put16(bin, 303, 1);       // fixed trace length
}

// k counts from 0 and the traces form groups of 240: k = 239 gives 1 and 240 at bytes 9 and 13, k
// = 240 gives 2 and 1. The header is cleared first because the chunk buffer still holds earlier
// traces.
void fillTraceHeader(uint8_t* h, int64_t k, int samples, int intervalUs) {
  std::memset(h, 0, 240);
  put32(h, 1, k + 1);
  put32(h, 5, k + 1);
  put32(h, 9, 1 + k / 240);
  put32(h, 13, 1 + k % 240);
  put32(h, 17, 1000 + k / 240);
  put32(h, kScanFieldPosition, scanFieldValue(k));
  put32(h, 25, 1 + k % 2);
  put16(h, 29, 1);
  put32(h, 37, 25 * (k % 240) - 3000);
  put16(h, 71, 1);
  put32(h, 73, 100000 + 25 * (k / 240));
  put32(h, 81, 100000 + 25 * (k % 240));
  put16(h, 115, samples);
  put16(h, 117, intervalUs);
}

// A wavelet table the traces are cut from: two decaying oscillations over small noise.
std::vector<float> waveletTable() {
  std::vector<float> t(kTableSize);
  uint32_t seed = 12345;
  for (int i = 0; i < kTableSize; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = ((seed >> 8) & 0xFFFF) / 65535.0 - 0.5;
    const double a = std::sin(i * 0.21) * std::exp(-((i % 600) - 150) * ((i % 600) - 150) / 4000.0);
    const double b = std::sin(i * 0.07 + 1.0) * std::exp(-((i % 1000) - 700) * ((i % 1000) - 700) / 9000.0);
    t[static_cast<size_t>(i)] = static_cast<float>(1500.0 * a - 900.0 * b + 40.0 * noise);
  }
  return t;
}

void fillSamples(float* s, const std::vector<float>& table, int64_t k, int samples) {
  const float scale = 0.5f + static_cast<float>(k % 97) / 97.0f;
  // Each trace starts 3 samples further into the table than the one before; the mask in the loop
  // wraps the index at the table's end.
  const int shift = static_cast<int>((k * 3) % kTableSize);  // events dip across the section
  for (int i = 0; i < samples; ++i) s[i] = scale * table[static_cast<size_t>((i + shift) & (kTableSize - 1))];
}

}  // namespace

// The values do not ascend with k: k = 6 gives 601003, k = 7 gives 1003.
int32_t scanFieldValue(int64_t k) { return static_cast<int32_t>(1000 + k / 2 + (k % 7) * 100000); }

void writeIbmSection(const std::string& path, const SectionGeometry& g) {
  if (g.traces < 0 || g.samples <= 0 || g.samples > 65535) throw std::runtime_error("bad geometry");
  OutFile out(path);
  std::vector<uint8_t> head(3600);
  fillTextHeader(head.data());
  fillBinaryHeader(head.data() + 3200, g.samples, g.intervalUs);
  out.writeAt(0, head.data(), 3600);

  const std::vector<float> table = waveletTable();
  const int64_t record = g.recordSize();
  // With 1000 samples a record is 4240 bytes, so a chunk holds 989 traces.
  const int64_t perChunk = std::max<int64_t>(1, (int64_t{4} << 20) / record);
  std::vector<uint8_t> chunk(static_cast<size_t>(perChunk * record));
  std::vector<float> samples(static_cast<size_t>(g.samples));
  for (int64_t first = 0; first < g.traces; first += perChunk) {
    const int64_t n = std::min(perChunk, g.traces - first);
    for (int64_t j = 0; j < n; ++j) {
      uint8_t* rec = chunk.data() + j * record;
      fillTraceHeader(rec, first + j, g.samples, g.intervalUs);
      fillSamples(samples.data(), table, first + j, g.samples);
      encodeIbmSamples(samples.data(), rec + 240, g.samples, true);
    }
    out.writeAt(3600 + first * record, chunk.data(), n * record);
  }
  out.finish();
}

int64_t plainRead(const std::string& path, size_t chunk) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  std::vector<uint8_t> buf(chunk);
  int64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buf.data(), buf.size());
    if (got <= 0) break;
    total += got;
  }
  ::close(fd);
  return total;
}

// The data is synced before the advice because POSIX_FADV_DONTNEED does not drop dirty pages.
// Offset and length 0 cover the whole file.
void freshCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  plainRead(path);
}

int64_t writeSparseSection(const std::string& path, int64_t totalBytes, int samples, int intervalUs) {
  const SectionGeometry one{1, samples, intervalUs};
  const int64_t record = one.recordSize();
  const int64_t traces = (totalBytes - 3600) / record;
  // At least two traces are needed, so that the last header does not fall on the first trace.
  if (traces < 2) throw std::runtime_error("sparse file too small");
  writeIbmSection(path, one);  // headers and the first trace
  // Opened with keep, since truncating would lose the headers and the trace just written. The
  // extended range reads as zeros, including the samples of the last trace.
  OutFile out(path, true);
  out.resize(3600 + traces * record);
  std::vector<uint8_t> h(240);
  fillTraceHeader(h.data(), traces - 1, samples, intervalUs);
  out.writeAt(3600 + (traces - 1) * record, h.data(), 240);
  out.finish();
  return traces;
}

}  // namespace lumbra::bench
