#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/segy_geometry.h"
#include "data/seis_file.h"

namespace lumbra {

// Whether the contents are larger than 3840 bytes, with a binary header plausible in either byte
// order and a size that fits its trace records (always, when its headers are framed by length
// words, in either byte order). The trace records may follow extended text headers (see SegyFile).
// The path form: whether path names a regular, owner-readable file whose contents are.
bool isSegyCandidate(ByteSource& source);
bool isSegyCandidate(const std::string& path);

// Whether the contents are larger than 240 bytes and their first trace header gives, in either
// byte order, a sample count that makes the size an exact multiple of the trace record, and traces
// sampled over the whole contents give the same count and interval. The path form: whether path
// names a regular, owner-readable file whose contents are.
bool isSuCandidate(ByteSource& source);
bool isSuCandidate(const std::string& path);

// A SEG-Y file: plain, with its headers and traces framed by 4-byte length words ("SEG-Y CGG
// stage"), little-endian, or a CWP/SU file (traces only, samples as IEEE singles).
//
// A plain file whose binary header gives a positive count of extended text headers (bytes
// 3505-3506) has its traces after them (3200 bytes each) when the file size then is a whole
// number of trace records; otherwise the count is ignored. The text header is always the first
// 3200 bytes.
//
// IBM samples of a little-endian file: traces sampled over the whole file vote whether their words
// are stored most significant byte first or in the file's byte order (voteIbmWordOrder); without a
// majority most significant byte first, or the file's order when its binary header carries the
// byte-order constant. Opening sets samplesBigEndian() accordingly.
//
// SU files: traces only, whose headers all give the same sample count (and interval) in one byte
// order; a file that also reads as SEG-Y is taken for SEG-Y unless its trace headers disagree
// with its binary header. An SU file whose traces give no interval takes the one of the options.

// How files are opened: the user's choices that detection cannot make.
enum class IbmWordOrder { Detect, MostSignificantFirst, FileOrder };
struct SegyOpenOptions {
  IbmWordOrder ibmWordOrder = IbmWordOrder::Detect;
  double suIntervalSeconds = 0.001;  // for SU files whose traces give none
};

class SegyFile : public SeisFile {
 public:
  // catalogue: the file's header catalogue; null gives the built-in SEG-Y catalogue.
  explicit SegyFile(std::shared_ptr<SeisHdrDescr> catalogue = nullptr);

  void setOpenOptions(const SegyOpenOptions& options) { options_ = options; }
  const SegyOpenOptions& openOptions() const { return options_; }
  // Why the IBM words are read in the order they are (empty unless format 1 of a little-endian file).
  const std::string& ibmOrderReason() const { return ibmReason_; }
  // Whether the sample interval of this SU file is the one of the options.
  bool suIntervalFromSetting() const { return suIntervalFromSetting_; }

  double weightingExponent(const uint8_t* header) const override;
  using SeisFile::open;
  int open(std::unique_ptr<ByteSource> source, const std::string& name) override;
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
  int64_t headerOffset(int64_t k) const override;

  // Extended text headers skipped before the traces (0 when none).
  int extendedTextHeaders() const { return extendedText_; }
  // What the binary header and the file size gave at the last reading of the binary header (for
  // SU files only the byte order and the interval's source are set).
  const SegyGeometry& geometry() const { return geometry_; }

 private:
  // The file index readTraceHeader and readTrace address; -1 when there is none.
  int64_t mapFileIndex(int64_t k, bool reverse) const;
  // Reads up to n bytes of trace k's record into buffer; the number read.
  int64_t readRecord(int64_t k, uint8_t* buffer, int64_t n);
  bool readSuBinaryHeader(int64_t size);
  // Decides the byte order of IBM samples from the first traces (see above).
  void detectIbmSampleOrder();

  int extendedText_ = 0;
  SegyOpenOptions options_;
  std::string ibmReason_;
  bool suIntervalFromSetting_ = false;
  int64_t traceStart_ = 3600;
  SegyGeometry geometry_;
};

}  // namespace lumbra
