#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/seis_file.h"

namespace lumbra {

// Whether the contents are at least 257 bytes long and their first trace header holds an accepted
// CST format code and a geometry whose block size divides their size. The path form: whether path
// names a regular, owner-readable file whose contents are.
bool isCstFile(ByteSource& source);
bool isCstFile(const std::string& path);

// A CGG CST file: little-endian blocks of a 256-byte trace header followed by the samples, padded
// to a multiple of 512 bytes; the geometry comes from the first trace header. There is no text or
// binary header (the first 256 bytes stand in for the binary header) and no header delay.
class CstFile : public SeisFile {
 public:
  // catalogue: the file's header catalogue; null gives the built-in CST catalogue.
  explicit CstFile(std::shared_ptr<SeisHdrDescr> catalogue = nullptr);

  double weightingExponent(const uint8_t* header) const override { return 0.0; }
  using SeisFile::open;
  int open(std::unique_ptr<ByteSource> source, const std::string& name) override;
  // There is no text or binary header to write: both give true and write nothing.
  bool writeTextHeader() override { return true; }
  bool writeBinaryHeader() override { return true; }
  bool writeTraceHeader(int64_t k, const uint8_t* header) override;
  float* traceSamples(int64_t d, bool reverse = false) override;
  bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) override;
  bool readTrace(int64_t k, uint8_t* buffer, bool reverse = false) override;
  void loadTrace(int64_t k) override;
  void setHeaderDelay(double minMs, double maxMs) override {}
  bool headerDelayOn() const override { return false; }
  void clearHeaderDelay() override {}
  float decodeSample(int64_t i, const uint8_t* record) const override;
  bool readTextHeader(int hint = 0) override;
  bool readBinaryHeader(int mode = 0) override;

  // Bytes from one trace header to the next.
  int blockSize() const { return blockSize_; }
  // The file offset of trace k's header (k a file index, no mapping); -1 for a negative k or an
  // offset beyond the 64-bit range. In recovery mode only trace 0 has an offset.
  int64_t traceOffset(int64_t k) const;
  int64_t headerOffset(int64_t k) const override;

 private:
  int64_t mapFileIndex(int64_t k, bool reverse) const;
  // Decodes n samples of a record's sample area with the scale of exponent p.
  void decodeTrace(const uint8_t* samples, float* out, int n, int32_t p) const;

  int blockSize_ = 0;
};

}  // namespace lumbra
