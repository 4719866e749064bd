#include "data/header_records.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "data/segy_file.h"
#include "util/file_io.h"

namespace lumbra {

HeaderRecords::HeaderRecords(SeisFile& file) : file_(file), headerSize_(file.headerRecordSize()) {
  // Only SEG-Y and SU records have plain offsets: other kinds read through the file object.
  segy_ = dynamic_cast<SegyFile*>(&file);
  if (!segy_ || !file.isOpen() || file.recordSize() <= 0 || headerSize_ <= 0) return;
  const int fd = openRegularForReading(file.fullPath());
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    void* p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) {
      map_ = static_cast<const uint8_t*>(p);
      size_ = st.st_size;
    }
  }
  ::close(fd);
}

HeaderRecords::~HeaderRecords() {
  if (map_) ::munmap(const_cast<uint8_t*>(map_), static_cast<size_t>(size_));
}

bool HeaderRecords::Read(int64_t k, uint8_t* out) {
  if (k < 0 || k >= file_.traceCount()) return false;
  if (map_) {
    const int64_t offset = segy_->traceOffset(k);
    if (offset >= 0 && offset <= size_ - headerSize_) {
      std::memcpy(out, map_ + offset, static_cast<size_t>(headerSize_));
      return true;
    }
  }
  return file_.readTraceHeader(k, out);
}

const uint8_t* HeaderRecords::Record(int64_t k) {
  if (k < 0 || k >= file_.traceCount()) return nullptr;
  if (map_) {
    const int64_t offset = segy_->traceOffset(k);
    if (offset >= 0 && offset <= size_ - headerSize_) return map_ + offset;
  }
  if (headerSize_ <= 0) return nullptr;
  buffer_.resize(static_cast<size_t>(headerSize_));
  return file_.readTraceHeader(k, buffer_.data()) ? buffer_.data() : nullptr;
}

}  // namespace lumbra
