#include "util/byte_source.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "util/file_io.h"

namespace lumbra {

namespace {

// Up to this many pieces outside the mapped window are read one call each: that costs less than
// moving the window (its mapping, the faults that map the pages around every piece, and their
// unmapping), as when the trace-headers list paints a screen far from the last one.
constexpr int64_t kFewPieces = 64;

}  // namespace

ByteSource::~ByteSource() = default;

int64_t ByteSource::readStrided(void* dst, size_t piece, int64_t stride, int64_t count, int64_t offset) {
  const auto size = static_cast<int64_t>(piece);
  if (count <= 0 || size <= 0 || offset < 0 || stride < size) return 0;
  count = std::min(count, (INT64_MAX - offset - size) / stride + 1);
  auto* out = static_cast<uint8_t*>(dst);
  if (stride == size) return readAt(out, static_cast<size_t>(size * count), offset) / size;
  std::vector<uint8_t> run;
  const int64_t perRun = std::max<int64_t>(1, (kStridedRunBytes - size) / stride + 1);
  int64_t done = 0;
  while (done < count) {
    const int64_t n = std::min(perRun, count - done);
    const int64_t span = (n - 1) * stride + size;
    run.resize(static_cast<size_t>(span));
    const int64_t got = readAt(run.data(), static_cast<size_t>(span), offset + done * stride);
    const int64_t whole = got >= size ? std::min(n, (got - size) / stride + 1) : 0;
    for (int64_t i = 0; i < whole; ++i) std::memcpy(out + (done + i) * size, run.data() + i * stride, piece);
    done += whole;
    if (whole < n) break;
  }
  return done;
}

bool ByteSource::writeStrided(const void* src, size_t piece, int64_t stride, int64_t count, int64_t offset) {
  const auto* in = static_cast<const uint8_t*>(src);
  for (int64_t i = 0; i < count; ++i)
    if (!writeAt(in + i * static_cast<int64_t>(piece), piece, offset + i * stride)) return false;
  return true;
}

bool ByteSource::writable() const { return false; }

bool ByteSource::writeAt(const void*, size_t, int64_t) {
  errno = EROFS;
  return false;
}

bool ByteSource::tryLockForWriting() { return false; }

void ByteSource::unlockForWriting() {}

bool ByteSource::stamp(FileStamp&) const { return false; }

bool LocalFileSource::stamp(FileStamp& out) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return false;
  out.device = static_cast<uint64_t>(st.st_dev);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode)) {
    out.size = static_cast<int64_t>(st.st_size);
  } else {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    out.size = end < 0 ? -1 : static_cast<int64_t>(end);
  }
  return true;
}

std::unique_ptr<LocalFileSource> LocalFileSource::open(const std::string& path) {
  // Only a regular file: a FIFO would block, a device or a socket is no seismic file, and none of
  // them is ever opened.
  bool writable = true;
  int fd = openRegularFile(path, O_RDWR);
  if (fd < 0 && errno != EINVAL && errno != EISDIR) {  // not writable: read-only
    fd = openRegularFile(path, O_RDONLY);
    writable = false;
  }
  if (fd < 0) return nullptr;
  return std::unique_ptr<LocalFileSource>(new LocalFileSource(fd, writable));
}

std::unique_ptr<LocalFileSource> LocalFileSource::openForReading(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IRUSR)) return nullptr;
  const int fd = openRegularForReading(path);  // never a FIFO swapped in meanwhile
  if (fd < 0) return nullptr;
  return std::unique_ptr<LocalFileSource>(new LocalFileSource(fd, false));
}

LocalFileSource::~LocalFileSource() {
  if (window_ != nullptr) ::munmap(window_, static_cast<size_t>(windowLength_));
  ::close(fd_);
}

bool LocalFileSource::mapWindow(int64_t at, int64_t n) {
  if (window_ != nullptr && at >= windowStart_ && at + n <= windowStart_ + windowLength_) return true;
  if (unmappable_ || n > kWindowBytes / 2) return false;
  if (window_ != nullptr) ::munmap(window_, static_cast<size_t>(windowLength_));
  window_ = nullptr;
  // Windows start on a 1 MiB boundary (a multiple of any page size) at or before the read, so
  // that every piece of up to half a window fits in the one that holds its start.
  const int64_t start = at & ~((int64_t{1} << 20) - 1);
  void* map =
      ::mmap(nullptr, static_cast<size_t>(kWindowBytes), writable_ ? PROT_READ | PROT_WRITE : PROT_READ,
             MAP_SHARED, fd_, static_cast<off_t>(start));
  if (map == MAP_FAILED) {
    unmappable_ = true;
    return false;
  }
  window_ = static_cast<uint8_t*>(map);
  windowStart_ = start;
  windowLength_ = kWindowBytes;
  return true;
}

int64_t LocalFileSource::readStrided(void* dst, size_t piece, int64_t stride, int64_t count, int64_t offset) {
  const auto size = static_cast<int64_t>(piece);
  // Pieces close together, or gaps shorter than a page (so every page of the span is touched):
  // reading them with what lies between costs less than mapping.
  if (count <= 0 || size <= 0 || offset < 0 || stride < 4 * size || stride - size < kPageBytes)
    return ByteSource::readStrided(dst, piece, stride, count, offset);
  // Only pieces that end inside the file: a page past its end would fault.
  const int64_t before = this->size();
  if (before < offset + size) return 0;
  count = std::min(count, (before - offset - size) / stride + 1);
  auto* out = static_cast<uint8_t*>(dst);
  std::lock_guard<std::mutex> lock(windowLock_);
  const int64_t last = offset + (count - 1) * stride;
  if (count <= kFewPieces &&
      !(window_ != nullptr && offset >= windowStart_ && last + size <= windowStart_ + windowLength_)) {
    int64_t read = 0;
    while (read < count && readAt(out + read * size, piece, offset + read * stride) == size) ++read;
    return read;
  }
  int64_t done = 0;
  while (done < count) {
    const int64_t at = offset + done * stride;
    if (!mapWindow(at, size))
      return done + ByteSource::readStrided(out + done * size, piece, stride, count - done, at);
    const int64_t inWindow = std::min(count - done, (windowStart_ + windowLength_ - at - size) / stride + 1);
    const int64_t got =
        ioCopyFromMapping(out + done * size, window_ + (at - windowStart_), piece, stride, inWindow);
    if (got > 0) done += got;
    if (got < inWindow) break;
  }
  // The file may have become shorter while the pieces were copied (a page that held its end then
  // reads as zeros past it): only pieces that end inside it now count.
  const int64_t after = this->size();
  if (after < offset + done * stride + size - stride)
    done = after >= offset + size ? std::min(done, (after - offset - size) / stride + 1) : 0;
  return done;
}

int64_t LocalFileSource::size() {
  // Seeking to the end also gives the size of a block device (whose attributes say 0); reads are
  // positioned, so the descriptor's position does not matter.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  return end < 0 ? -1 : static_cast<int64_t>(end);
}

int64_t LocalFileSource::readAt(void* dst, size_t n, int64_t offset) {
  auto* out = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ioPread(fd_, out + done, n - done, offset + static_cast<int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

bool LocalFileSource::writeAt(const void* src, size_t n, int64_t offset) {
  if (!writable_) {
    errno = EROFS;
    return false;
  }
  return ioPwriteAll(fd_, src, n, offset);
}

bool LocalFileSource::tryLockForWriting() {
  if (!writable_) return false;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void LocalFileSource::unlockForWriting() { ::flock(fd_, LOCK_UN); }

bool LocalFileSource::writeStrided(const void* src, size_t piece, int64_t stride, int64_t count,
                                   int64_t offset) {
  const auto size = static_cast<int64_t>(piece);
  if (!writable_) {
    errno = EROFS;
    return false;
  }
  if (count <= 0) return true;
  if (size <= 0 || offset < 0 || stride < 4 * size)
    return ByteSource::writeStrided(src, piece, stride, count, offset);
  const int64_t end = offset + (count - 1) * stride + size;
  if (this->size() < end) {
    errno = ENOSPC;
    return false;
  }
  const auto* in = static_cast<const uint8_t*>(src);
  std::lock_guard<std::mutex> lock(windowLock_);
  int64_t done = 0;
  while (done < count) {
    const int64_t at = offset + done * stride;
    if (!mapWindow(at, size))
      return ByteSource::writeStrided(in + done * size, piece, stride, count - done, at);
    const int64_t inWindow = std::min(count - done, (windowStart_ + windowLength_ - at - size) / stride + 1);
    const int64_t put =
        ioCopyToMapping(window_ + (at - windowStart_), in + done * size, piece, stride, inWindow);
    if (put < inWindow) return false;
    done += put;
  }
  // Shortened meanwhile: what fell past the new end is not in the file.
  if (this->size() < end) {
    errno = ENOSPC;
    return false;
  }
  return true;
}

}  // namespace lumbra
