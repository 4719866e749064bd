#pragma once

#include <cstdint>
#include <vector>

namespace lumbra {

class SeisFile;

// The header records of a file's traces read for a pass over many traces (export, import, update,
// search): straight from the file object's source, so that a file that another program truncates
// meanwhile gives a read error instead of a bus fault. Traces visited one after the other are read
// a run of consecutive records at a time (one strided read of the header records alone, up to
// kRunBytes of them: SeisFile::readRawStrided); any other trace reads its header record alone.
//
// Each record is read when it is asked for, so writes made through the file object before are
// seen, except within the run already read: Refresh() forgets it.
class HeaderRecords {
 public:
  // The most bytes of header records one run read brings.
  static constexpr int64_t kRunBytes = int64_t{1} << 20;

  explicit HeaderRecords(SeisFile& file);
  HeaderRecords(const HeaderRecords&) = delete;
  HeaderRecords& operator=(const HeaderRecords&) = delete;

  // Copies the header record of file index k (headerRecordSize() bytes) into out; false when k is
  // no trace of the file or its header cannot be read.
  bool Read(int64_t k, uint8_t* out);
  // The header record of file index k: a pointer into a buffer of this object, valid until the next
  // call. Null when k is no trace of the file or its header cannot be read.
  const uint8_t* Record(int64_t k);
  // Whether a record of a trace of the file could not be read because the file ends before it:
  // the file has become shorter than when it was opened.
  bool Shortened() const { return shortened_; }
  // Forgets the run read, so that the next Record reads the file again.
  void Refresh() { runCount_ = 0; }

 private:
  // Reads the header records of count consecutive traces starting with first into the run buffer,
  // one after the other; the number of records wholly read.
  int64_t loadRun(int64_t first, int64_t count);

  SeisFile& file_;
  int headerSize_ = 0;
  int64_t stride_ = 0;  // bytes from one header record to the next; 0 when not regular
  int64_t traces_ = 0;
  std::vector<uint8_t> run_;
  int64_t runFirst_ = 0;
  int64_t runCount_ = 0;
  int64_t last_ = -2;  // the file index asked for last
  bool shortened_ = false;
};

}  // namespace lumbra
