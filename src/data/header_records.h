#pragma once

#include <cstdint>
#include <vector>

namespace lumbra {

class SeisFile;
class SegyFile;

// The header records of a file's traces read for a pass over many traces (export, import, update):
// straight from a read-only mapping of the file, so that only the pages that hold headers are
// touched and no sample byte is copied. Where the file cannot be mapped, or a record lies beyond
// the mapped size, the file object's own readTraceHeader is used.
//
// The mapping is taken when the object is made and shows writes made through the file object
// meanwhile (same page cache). It must not outlive the file's open state.
class HeaderRecords {
 public:
  explicit HeaderRecords(SeisFile& file);
  ~HeaderRecords();
  HeaderRecords(const HeaderRecords&) = delete;
  HeaderRecords& operator=(const HeaderRecords&) = delete;

  // Copies the header record of file index k (headerRecordSize() bytes) into out; false when k is
  // no trace of the file or its header cannot be read.
  bool Read(int64_t k, uint8_t* out);
  // The header record of file index k without a copy where it is mapped: a pointer into the
  // mapping, or else into a buffer of this object filled by the file object (valid until the next
  // call). Null when k is no trace of the file or its header cannot be read.
  const uint8_t* Record(int64_t k);
  bool Mapped() const { return map_ != nullptr; }

 private:
  SeisFile& file_;
  SegyFile* segy_ = nullptr;
  const uint8_t* map_ = nullptr;
  int64_t size_ = 0;
  int headerSize_ = 0;
  std::vector<uint8_t> buffer_;
};

}  // namespace lumbra
