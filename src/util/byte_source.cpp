#include "util/byte_source.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_io.h"

namespace lumbra {

ByteSource::~ByteSource() = default;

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

LocalFileSource::~LocalFileSource() { ::close(fd_); }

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

}  // namespace lumbra
