/*
 * Writes files through a memory buffer, either directly or as a replacement that takes the
 * target's place only on a successful close, and converts numbers independently of the user's
 * locale. create and createReplacing both refuse a path that leads to the source file. Bytes then
 * pass from write or reserve into the buffer and through flush to writeOut. The first write error
 * sets failed_, which blocks further output until the next create, so the result of close tells
 * whether the whole file was written.
 */
#include "output/output_file.h"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "util/file_io.h"

namespace lumbra {

namespace {

locale_t cLocale() {
  // Made once and kept for the life of the program. newlocale may fail and return null, so the
  // users below test for that.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

OutputFile::~OutputFile() {
  // A descriptor in replacing mode belongs to replacement_. Buffered bytes are not written here,
  // so a caller that wants to keep them must call close() first.
  if (fd_ >= 0 && !replacing_) ::close(fd_);
  fd_ = -1;
  replacement_.discard();
}

std::string OutputFile::cannotCreateMessage(const std::string& path) { return "Cannot create file: " + path; }

std::string OutputFile::sameAsSourceMessage(const std::string& path) {
  return "Cannot write into the file that is open for reading: " + path;
}

std::string OutputFile::openMessage(OpenResult result, const std::string& path) {
  switch (result) {
    case OpenResult::Created: return {};
    case OpenResult::CannotCreate: return cannotCreateMessage(path);
    case OpenResult::SameAsSource: return sameAsSourceMessage(path);
  }
  return {};
}

bool OutputFile::sameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so links and different spellings of a path are
  // recognised; comparing the texts would miss them.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

OutputFile::OpenResult OutputFile::create(const std::string& path, const std::string& sourcePath,
                                          size_t bufferSize) {
  // Finishes a file still open from earlier use, whose result is then lost as failed_ is reset.
  if (fd_ >= 0) close();
  failed_ = false;
  used_ = 0;
  written_ = 0;
  if (path.empty()) return OpenResult::CannotCreate;
  // Opened without truncation first: an existing file is cut only once it is known not to be the
  // source. Only a regular file is written: a FIFO, a device or a socket is refused unopened.
  const int fd = openRegularFile(path, O_WRONLY | O_CREAT);
  if (fd < 0) return OpenResult::CannotCreate;
  return openChecked(fd, sourcePath, bufferSize, true);
}

// Takes over fd: it is closed on every refusal and becomes fd_ on success.
OutputFile::OpenResult OutputFile::openChecked(int fd, const std::string& sourcePath, size_t bufferSize,
                                               bool truncate) {
  struct stat out;
  // Examines the descriptor rather than the path, so the checks apply to the file actually opened.
  if (::fstat(fd, &out) != 0 || S_ISDIR(out.st_mode)) {
    ::close(fd);
    return OpenResult::CannotCreate;
  }
  struct stat src;
  if (!sourcePath.empty() && ::stat(sourcePath.c_str(), &src) == 0 && src.st_dev == out.st_dev &&
      src.st_ino == out.st_ino) {
    ::close(fd);
    return OpenResult::SameAsSource;
  }
  if (truncate && S_ISREG(out.st_mode) && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return OpenResult::CannotCreate;
  }
  // Smaller requests are raised to 4096 bytes.
  capacity_ = std::max<size_t>(bufferSize, 4096);
  buffer_.reset(new (std::nothrow) uint8_t[capacity_]);
  if (!buffer_) {
    capacity_ = 0;  // every write then goes straight to the file
  }
  fd_ = fd;
  return OpenResult::Created;
}

OutputFile::OpenResult OutputFile::createReplacing(const std::string& path, const std::string& sourcePath,
                                                   size_t bufferSize) {
  if (fd_ >= 0) close();
  failed_ = false;
  used_ = 0;
  written_ = 0;
  if (path.empty()) return OpenResult::CannotCreate;
  struct stat existing;
  // A target that does not exist yet is fine and skips these checks.
  if (::stat(path.c_str(), &existing) == 0) {
    // The source under another name (a symbolic or a hard link) is refused before anything else.
    struct stat src;
    if (!sourcePath.empty() && ::stat(sourcePath.c_str(), &src) == 0 && src.st_dev == existing.st_dev &&
        src.st_ino == existing.st_ino)
      return OpenResult::SameAsSource;
    if (!S_ISREG(existing.st_mode)) return OpenResult::CannotCreate;  // a folder, FIFO or device
  }
  if (!replacement_.create(path)) return OpenResult::CannotCreate;
  capacity_ = std::max<size_t>(bufferSize, 4096);
  buffer_.reset(new (std::nothrow) uint8_t[capacity_]);
  if (!buffer_) capacity_ = 0;  // every write then goes straight to the file
  // Only borrowed from replacement_; replacing_ records that, so this class does not close it
  // itself.
  fd_ = replacement_.fd();
  replacing_ = true;
  return OpenResult::Created;
}

// Abandons the output without flushing. In replacing mode the target is not replaced, while a
// directly created file keeps what has already been written to it.
void OutputFile::discard() {
  if (fd_ >= 0 && !replacing_) ::close(fd_);
  fd_ = -1;
  buffer_.reset();
  capacity_ = 0;
  used_ = 0;
  replacement_.discard();
  replacing_ = false;
}

bool OutputFile::writeOut(const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    // A write may accept less than asked. If 4096 of 10000 bytes are taken, the next round offers
    // the remaining 5904 from data + 4096.
    const ssize_t put = ioWrite(fd_, data + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return false;
    }
    // Without this case a write that makes no progress would loop forever.
    if (put == 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  written_ += static_cast<int64_t>(n);
  return true;
}

bool OutputFile::flush() {
  if (fd_ < 0 || failed_) return false;
  if (used_ == 0) return true;
  const size_t n = used_;
  // Reset before writing, so a failed block is not sent twice; failed_ records the loss.
  used_ = 0;
  return writeOut(buffer_.get(), n);
}

bool OutputFile::sync() {
  if (!flush()) return false;
  if (ioFsync(fd_) != 0) {
    failed_ = true;
    return false;
  }
  return true;
}

bool OutputFile::write(const void* data, size_t n) {
  if (fd_ < 0 || failed_) return false;
  const auto* in = static_cast<const uint8_t*>(data);
  // With capacity 4096 and 4000 bytes used, 200 more exceed the 96 left, so the buffer is flushed
  // and the 200 start a new one. True may therefore mean only buffered, and an error can surface
  // in a later call.
  if (n <= capacity_ - used_) {
    std::memcpy(buffer_.get() + used_, in, n);
    used_ += n;
    return true;
  }
  if (!flush()) return false;
  // A block at least as large as the buffer skips it. This also serves the case where no buffer
  // could be allocated and capacity_ is 0.
  if (n >= capacity_) return writeOut(in, n);
  std::memcpy(buffer_.get(), in, n);
  used_ = n;
  return true;
}

// Gives room for n bytes but does not advance used_, so the bytes are not yet part of the output.
// The pointer holds only until the buffer is next flushed or replaced.
uint8_t* OutputFile::reserve(size_t n) {
  if (fd_ < 0 || failed_) return nullptr;
  if (n <= capacity_ - used_) return buffer_.get() + used_;
  if (!flush()) return nullptr;
  if (n > capacity_) {
    // The flush above emptied the old buffer, so nothing has to be copied into the larger one.
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[n]);
    if (!bigger) return nullptr;
    buffer_ = std::move(bigger);
    capacity_ = n;
  }
  return buffer_.get();
}

bool OutputFile::truncate(int64_t n) {
  if (fd_ < 0 || !flush()) return false;
  if (::ftruncate(fd_, static_cast<off_t>(n)) != 0) return false;
  written_ = std::min(written_, n);
  // ftruncate does not move the file offset. Without the seek, the next write would land at the
  // old offset and leave a gap of zeros.
  return ::lseek(fd_, static_cast<off_t>(n), SEEK_SET) >= 0;
}

bool OutputFile::close() {
  // A repeated close does no work and reports the earlier outcome again.
  if (fd_ < 0) return !failed_;
  if (!flush()) failed_ = true;
  const int fd = fd_;
  fd_ = -1;
  buffer_.reset();
  capacity_ = 0;
  used_ = 0;
  if (replacing_) {
    replacing_ = false;
    // Synced, renamed into place and the folder synced; removed instead on any failure.
    if (failed_ || !replacement_.commit()) {
      failed_ = true;
      replacement_.discard();
    }
  } else if (::close(fd) != 0) {
    // The system may report a delayed write error only when the descriptor is closed.
    failed_ = true;
  }
  return !failed_;
}

CNumericLocale::CNumericLocale() {
  // uselocale affects the calling thread only, so the object must be destroyed on the thread that
  // made it.
  if (cLocale() != nullptr) previous_ = uselocale(cLocale());
}

CNumericLocale::~CNumericLocale() {
  if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

bool readNumber(const char* text, double& value, const char** end) {
  char* stop = nullptr;
  value = cLocale() != nullptr ? strtod_l(text, &stop, cLocale()) : std::strtod(text, &stop);
  if (end) *end = stop;
  // strtod leaves stop at the start when it finds no number; text after a number is accepted, and
  // callers can detect it through end.
  return stop != text;
}

std::string exactNumber(double value) {
  // snprintf takes no locale argument, so the thread's locale is switched to keep the decimal sign
  // a point.
  CNumericLocale c;
  char text[64];
  // Takes the first precision that reads back as the same double. 0.1 passes at 10 digits and
  // prints as 0.1, while one third needs 16. Seventeen digits suffice for every finite double; a
  // NaN never equals itself, so it runs through all rounds and keeps the last text.
  for (int precision = 10; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, value);
    double back = 0;
    if (readNumber(text, back) && back == value) break;
  }
  return text;
}

}  // namespace lumbra
