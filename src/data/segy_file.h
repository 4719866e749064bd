#pragma once

#include <cstdint>
#include <string>

#include "data/seis_file.h"

namespace lumbra {

// Whether path names a regular, owner-readable file larger than 3840 bytes whose binary header is
// plausible in either byte order and whose size fits its trace records (always, when its headers
// are framed by length words, in either byte order). The trace records may follow extended text
// headers (see SegyFile).
bool isSegyCandidate(const std::string& path);

// Whether path names a regular, owner-readable file larger than 240 bytes whose first trace header
// gives, in either byte order, a sample interval and a sample count that make the file size an
// exact multiple of the trace record.
bool isSuCandidate(const std::string& path);

// A SEG-Y file: plain, with its headers and traces framed by 4-byte length words ("SEG-Y CGG
// stage"), little-endian, or a CWP/SU file (traces only, samples as IEEE singles).
//
// A plain file whose binary header gives a positive count of extended text headers (bytes
// 3505-3506) has its traces after them (3200 bytes each) when the file size then is a whole
// number of trace records; otherwise the count is ignored. The text header is always the first
// 3200 bytes.
//
// IBM samples of a little-endian file: the first traces decide whether their words are stored
// most significant byte first or in the file's byte order (the order in which the non-zero words
// have a non-zero leading hex digit); when both or neither order look so, most significant byte
// first. Opening sets ibmSamplesLittleEndian() accordingly.
class SegyFile : public SeisFile {
 public:
  SegyFile();

  double weightingExponent(const uint8_t* header) const override;
  int open(const std::string& path) override;
  bool writeTextHeader() override;
  bool writeBinaryHeader() override;
  bool writeTraceHeader(int64_t k, const uint8_t* header) override;
  float* traceSamples(int64_t d, bool reverse = false) override;
  bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) override;
  bool readTrace(int64_t k, uint8_t* buffer, bool reverse = false) override;
  void loadTrace(int64_t k) override;
  void setHeaderDelay(double minMs, double maxMs) override;
  bool headerDelayOn() const override { return headerDelay_; }
  void clearHeaderDelay() override;
  float decodeSample(int64_t i, const uint8_t* record) const override;
  bool readTextHeader(int hint = 0) override;
  bool readBinaryHeader(int mode = 0) override;

  // The file offset of trace k's header record (k a file index, no mapping); -1 for a negative k
  // or an offset beyond the 64-bit range. Without a usable geometry (recovery mode) only trace 0
  // has an offset, so that its header can still be read.
  int64_t traceOffset(int64_t k) const;

  // Extended text headers skipped before the traces (0 when none).
  int extendedTextHeaders() const { return extendedText_; }

 private:
  // The file index readTraceHeader and readTrace address; -1 when there is none.
  int64_t mapFileIndex(int64_t k, bool reverse) const;
  // Reads up to n bytes of trace k's record into buffer; the number read.
  int64_t readRecord(int64_t k, uint8_t* buffer, int64_t n);
  bool readSuBinaryHeader(int64_t size);
  // Decides the byte order of IBM samples from the first traces (see above).
  void detectIbmSampleOrder();

  int extendedText_ = 0;
};

}  // namespace lumbra
