#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace lumbra {

namespace {

struct FaultPlan {
  std::atomic<int64_t> reads{0};
  std::atomic<int64_t> writes{0};
  std::atomic<int64_t> at{0};
  std::atomic<int> kind{0};
  std::atomic<int> fault{0};
  std::atomic<bool> struck{false};
};

FaultPlan& plan() {
  static FaultPlan p;
  return p;
}

// Counts a call; true when it is the one to fail. The count of a disarmed plan still runs so that
// a test can first measure how many calls an operation makes.
bool strikes(IoKind kind) {
  FaultPlan& p = plan();
  const int64_t n = (kind == IoKind::Read ? p.reads : p.writes).fetch_add(1) + 1;
  if (p.at.load() <= 0 || p.kind.load() != static_cast<int>(kind) || n != p.at.load()) return false;
  p.struck = true;
  return true;
}

IoFault armedFault() { return static_cast<IoFault>(plan().fault.load()); }

// The result of a struck call that would have moved n bytes: -1 with errno, or a short count.
ssize_t failed(size_t n) {
  switch (armedFault()) {
    case IoFault::NoSpace: errno = ENOSPC; return -1;
    case IoFault::IoError: errno = EIO; return -1;
    case IoFault::Short: break;
  }
  return n > 0 ? static_cast<ssize_t>(n / 2) : 0;
}

}  // namespace

void ioArmFault(IoKind kind, int64_t k, IoFault fault) {
  FaultPlan& p = plan();
  p.reads = 0;
  p.writes = 0;
  p.kind = static_cast<int>(kind);
  p.fault = static_cast<int>(fault);
  p.struck = false;
  p.at = k;
}

void ioDisarmFault() { ioArmFault(IoKind::Read, 0, IoFault::IoError); }

int64_t ioCallCount(IoKind kind) { return kind == IoKind::Read ? plan().reads.load() : plan().writes.load(); }

bool ioFaultStruck() { return plan().struck.load(); }

ssize_t ioRead(int fd, void* buffer, size_t n) {
  if (strikes(IoKind::Read)) {
    const ssize_t r = failed(n);
    return r > 0 ? ::read(fd, buffer, static_cast<size_t>(r)) : r;
  }
  return ::read(fd, buffer, n);
}

ssize_t ioPread(int fd, void* buffer, size_t n, int64_t offset) {
  if (strikes(IoKind::Read)) {
    const ssize_t r = failed(n);
    return r > 0 ? ::pread(fd, buffer, static_cast<size_t>(r), static_cast<off_t>(offset)) : r;
  }
  return ::pread(fd, buffer, n, static_cast<off_t>(offset));
}

ssize_t ioWrite(int fd, const void* data, size_t n) {
  if (strikes(IoKind::Write)) {
    const ssize_t r = failed(n);
    return r > 0 ? ::write(fd, data, static_cast<size_t>(r)) : r;
  }
  return ::write(fd, data, n);
}

ssize_t ioPwrite(int fd, const void* data, size_t n, int64_t offset) {
  if (strikes(IoKind::Write)) {
    const ssize_t r = failed(n);
    return r > 0 ? ::pwrite(fd, data, static_cast<size_t>(r), static_cast<off_t>(offset)) : r;
  }
  return ::pwrite(fd, data, n, static_cast<off_t>(offset));
}

int ioFsync(int fd) {
  if (strikes(IoKind::Write)) {
    errno = armedFault() == IoFault::NoSpace ? ENOSPC : EIO;
    return -1;
  }
  return ::fsync(fd);
}

size_t ioFwrite(const void* data, size_t n, std::FILE* file) {
  if (strikes(IoKind::Write)) {
    errno = armedFault() == IoFault::NoSpace ? ENOSPC : EIO;
    // A short count from stdio means an error: part of the data may have gone out.
    if (armedFault() == IoFault::Short && n > 1) std::fwrite(data, 1, n / 2, file);
    return 0;
  }
  return std::fwrite(data, 1, n, file);
}

namespace {

// All n bytes through write(p, count, done) (short counts continued, EINTR retried).
template <typename Write>
bool writeAllWith(const void* data, size_t n, Write write) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = write(p + done, n - done, done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

bool ioWriteAll(int fd, const void* data, size_t n) {
  return writeAllWith(data, n,
                      [fd](const uint8_t* p, size_t count, size_t) { return ioWrite(fd, p, count); });
}

bool ioPwriteAll(int fd, const void* data, size_t n, int64_t offset) {
  return writeAllWith(data, n, [fd, offset](const uint8_t* p, size_t count, size_t done) {
    return ioPwrite(fd, p, count, offset + static_cast<int64_t>(done));
  });
}

std::FILE* openReplacement(const std::string& path, std::string& tempPath) {
  tempPath = path + ".tmp-XXXXXX";
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  std::FILE* f = ::fdopen(fd, "w");
  if (!f) {
    const int why = errno;
    ::close(fd);
    ::unlink(tempPath.c_str());
    errno = why;
  }
  return f;
}

bool commitReplacement(std::FILE* file, const std::string& tempPath, const std::string& path) {
  bool ok = std::fflush(file) == 0 && !std::ferror(file) && ioFsync(::fileno(file)) == 0;
  int why = errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    ::unlink(tempPath.c_str());
    errno = why;
  }
  return ok;
}

void discardReplacement(std::FILE* file, const std::string& tempPath) {
  if (file) std::fclose(file);
  ::unlink(tempPath.c_str());
}

int openRegularForReading(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return -1;
  }
  // Regular files never block; reads go on as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::FILE* fopenRegularForReading(const std::string& path) {
  const int fd = openRegularForReading(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

}  // namespace lumbra
