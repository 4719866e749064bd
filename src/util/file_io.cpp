#include "util/file_io.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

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

// ----- copies from a mapping, guarded against bus faults --------------------------------------

namespace {

// The calling thread's guarded copy: where to jump on a bus fault and the range it covers. Plain
// thread-locals of trivial types: the handler reads them without any lock or allocation.
thread_local sigjmp_buf* tBusJump = nullptr;
thread_local const uint8_t* tBusLow = nullptr;
thread_local const uint8_t* tBusHigh = nullptr;

struct sigaction gBusBefore {};

void onBusFault(int sig, siginfo_t* info, void* context) {
  sigjmp_buf* jump = tBusJump;
  const auto* at = static_cast<const uint8_t*>(info->si_addr);
  if (jump != nullptr && at >= tBusLow && at < tBusHigh) {
    tBusJump = nullptr;
    siglongjmp(*jump, 1);
  }
  // Not a guarded copy: the action there was before.
  if ((gBusBefore.sa_flags & SA_SIGINFO) != 0 && gBusBefore.sa_sigaction != nullptr) {
    gBusBefore.sa_sigaction(sig, info, context);
  } else if (gBusBefore.sa_handler != SIG_DFL && gBusBefore.sa_handler != SIG_IGN) {
    gBusBefore.sa_handler(sig);
  } else {
    // The default action: returning makes the faulting access run again, and it ends the process
    // as it would have without this handler.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(SIGBUS, &plain, nullptr);
  }
}

bool installBusGuard() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = onBusFault;
    sigemptyset(&action.sa_mask);
    // Not deferred: the jump out of the handler then needs no signal mask restored, so the copy
    // saves none (sigsetjmp without a system call).
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    return ::sigaction(SIGBUS, &action, &gBusBefore) == 0;
  }();
  return installed;
}

// The copy itself, alone in its frame: nothing but loads and stores between the jump's setting and
// a fault, so that leaving it by the jump leaves nothing half done. Piece i goes from
// src + i * srcStride to dst + i * dstStride; faults in [low, high) are caught.
__attribute__((noinline)) int64_t guardedCopy(uint8_t* dst, int64_t dstStride, const uint8_t* src,
                                              int64_t srcStride, size_t piece, int64_t count,
                                              const uint8_t* low, const uint8_t* high) {
  sigjmp_buf jump;
  volatile int64_t done = 0;
  tBusLow = low;
  tBusHigh = high;
  if (sigsetjmp(jump, 0) != 0) {
    tBusJump = nullptr;
    errno = EFAULT;
    return done;
  }
  tBusJump = &jump;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  for (int64_t i = 0; i < count; ++i) {
    std::memcpy(dst + i * dstStride, src + i * srcStride, piece);
    done = i + 1;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  tBusJump = nullptr;
  return done;
}

// The pieces a call of the fault seam lets through: count, or -1 with errno for a failing call,
// or half of them for a short one (*shortened set).
int64_t piecesLetThrough(IoKind kind, int64_t count, bool* shortened) {
  *shortened = false;
  if (!strikes(kind)) return count;
  if (armedFault() != IoFault::Short) {
    errno = armedFault() == IoFault::NoSpace ? ENOSPC : EIO;
    return -1;
  }
  *shortened = true;
  return count / 2;
}

}  // namespace

int64_t ioCopyFromMapping(void* dst, const void* src, size_t piece, int64_t stride, int64_t count) {
  if (count <= 0 || piece == 0) return 0;
  bool shortened = false;
  const int64_t allowed = piecesLetThrough(IoKind::Read, count, &shortened);
  if (allowed < 0 || !installBusGuard()) return -1;
  const auto* from = static_cast<const uint8_t*>(src);
  const int64_t copied =
      guardedCopy(static_cast<uint8_t*>(dst), static_cast<int64_t>(piece), from, stride, piece, allowed, from,
                  from + (count - 1) * stride + static_cast<int64_t>(piece));
  if (shortened) errno = EIO;
  return copied;
}

int64_t ioCopyToMapping(void* dst, const void* src, size_t piece, int64_t stride, int64_t count) {
  if (count <= 0 || piece == 0) return 0;
  bool shortened = false;
  const int64_t allowed = piecesLetThrough(IoKind::Write, count, &shortened);
  if (allowed < 0 || !installBusGuard()) return -1;
  auto* to = static_cast<uint8_t*>(dst);
  const int64_t copied =
      guardedCopy(to, stride, static_cast<const uint8_t*>(src), static_cast<int64_t>(piece), piece, allowed,
                  to, to + (count - 1) * stride + static_cast<int64_t>(piece));
  if (shortened) errno = ENOSPC;
  return copied;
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

// ----- temporary files and the signal cleanup -------------------------------------------------

namespace {

constexpr int kTemporarySlots = 64;
constexpr size_t kTemporaryNameSize = 16;  // ".lumbra-XXXXXX" and its terminating zero
constexpr char kTemporaryPrefix[] = ".lumbra-";

// One registered temporary file: the folder's descriptor and the name in it. state 0 free, 1 being
// filled or emptied, 2 live (the handler removes it).
struct TemporarySlot {
  std::atomic<int> state{0};
  int dirFd = -1;
  char name[kTemporaryNameSize] = {};
};

TemporarySlot temporarySlots[kTemporarySlots];

int registerTemporary(int dirFd, const std::string& name) {
  if (name.size() >= kTemporaryNameSize) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int free = 0;
    if (!temporarySlots[i].state.compare_exchange_strong(free, 1)) continue;
    temporarySlots[i].dirFd = dirFd;
    std::memcpy(temporarySlots[i].name, name.c_str(), name.size() + 1);
    temporarySlots[i].state.store(2);
    return i;
  }
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot >= 0 && slot < kTemporarySlots) temporarySlots[slot].state.store(0);
}

extern "C" void removeTemporariesAndDie(int sig) {
  const int saved = errno;
  for (TemporarySlot& slot : temporarySlots)
    if (slot.state.load() == 2) ::unlinkat(slot.dirFd, slot.name, 0);
  errno = saved;
  // The handler was installed with SA_RESETHAND: the action is the default again, and the signal,
  // blocked while the handler runs, ends the process as soon as it returns.
  ::raise(sig);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six random letters and digits.
std::string randomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) seed = 0;
  seed ^= (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15ull) ^
          static_cast<uint64_t>(::time(nullptr));
  std::string s(6, 'x');
  for (char& c : s) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    c = kLetters[(seed >> 33) % (sizeof kLetters - 1)];
  }
  return s;
}

}  // namespace

void installTemporaryFileCleanup() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
          (old.sa_flags & SA_SIGINFO) != 0)
        continue;  // ignored (nohup) or handled by someone else: left alone
      struct sigaction action {};
      action.sa_handler = removeTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(sig, &action, nullptr);
    }
  });
}

bool ReplacementFile::create(const std::string& target, mode_t mode) {
  discard();
  failedClose_ = false;
  if (target.empty()) {
    errno = ENOENT;
    return false;
  }
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  folder_ = folderOf(target);
  targetName_ = baseOf(target);
  if (targetName_.empty() || targetName_ == "." || targetName_ == "..") {
    errno = EISDIR;
    return false;
  }
  dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return false;
  installTemporaryFileCleanup();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = kTemporaryPrefix + randomSuffix();
    // Registered before it exists, so that no signal can come between its making and its
    // registration; a name that does not exist yet is harmless to the handler.
    slot_ = registerTemporary(dirFd_, name);
    const int fd = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd >= 0) {
      fd_ = fd;
      name_ = std::move(name);
      return true;
    }
    const int why = errno;
    unregisterTemporary(slot_);
    slot_ = -1;
    if (why != EEXIST) {
      ::close(dirFd_);
      dirFd_ = -1;
      errno = why;
      return false;
    }
  }
  ::close(dirFd_);
  dirFd_ = -1;
  errno = EEXIST;
  return false;
}

std::FILE* ReplacementFile::stream() {
  if (stream_ != nullptr || fd_ < 0) {
    if (stream_ == nullptr) errno = EBADF;
    return stream_;
  }
  stream_ = ::fdopen(fd_, "wb");
  if (stream_ != nullptr) fd_ = -1;
  return stream_;
}

std::string ReplacementFile::temporaryPath() const {
  return name_.empty() ? std::string() : folder_ + "/" + name_;
}

bool ReplacementFile::closeHandle() {
  bool ok = true;
  if (stream_ != nullptr) {
    ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (std::fclose(stream_) != 0) ok = false;
    stream_ = nullptr;
  }
  if (fd_ >= 0) {
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
  }
  if (!ok) failedClose_ = true;
  return ok;
}

bool ReplacementFile::commit() {
  if (name_.empty()) {
    errno = EBADF;
    return false;
  }
  bool ok = !failedClose_;
  int why = failedClose_ ? EIO : 0;
  auto failWith = [&](int err) {
    if (ok) why = err;
    ok = false;
  };
  if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_)))
    failWith(errno ? errno : EIO);
  int syncFd = stream_ != nullptr ? ::fileno(stream_) : fd_;
  int ownFd = -1;
  if (ok && syncFd < 0) {
    // Written by name by another writer: opened again only to sync its bytes.
    ownFd = syncFd = ::openat(dirFd_, name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (syncFd < 0) failWith(errno);
  }
  if (ok && ioFsync(syncFd) != 0) failWith(errno);
  if (ownFd >= 0) ::close(ownFd);
  if (!closeHandle()) failWith(errno ? errno : EIO);
  if (ok && ::renameat(dirFd_, name_.c_str(), dirFd_, targetName_.c_str()) != 0) failWith(errno);
  if (ok) {
    unregisterTemporary(slot_);
    slot_ = -1;
    name_.clear();
    // The new name reaches the disk with the folder; folders that cannot be synced are accepted.
    if (::fsync(dirFd_) != 0 && errno != EINVAL && errno != EROFS) failWith(errno);
  }
  discard();
  if (!ok) errno = why;
  return ok;
}

void ReplacementFile::discard() {
  const int saved = errno;
  closeHandle();
  if (!name_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, name_.c_str(), 0);
  unregisterTemporary(slot_);
  slot_ = -1;
  name_.clear();
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
  failedClose_ = false;
  errno = saved;
}

// ----- regular files only ---------------------------------------------------------------------

int openRegularFile(const std::string& path, int flags, mode_t mode) {
  // Looked at first, so that a FIFO, a device or a socket is never opened at all (opening some
  // devices does something); then opened without waiting, and looked at again, as the name may
  // have changed in between.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return -1;
  }
  // Regular files never block; reads and writes go on as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int openRegularForReading(const std::string& path) { return openRegularFile(path, O_RDONLY); }

std::FILE* fopenRegularForReading(const std::string& path) {
  const int fd = openRegularForReading(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

}  // namespace lumbra
