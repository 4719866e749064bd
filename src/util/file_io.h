#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace lumbra {

// The file I/O layer: every read and write of file contents that the program makes goes through
// these calls, so that tests can make the k-th one fail as a full disk or a failing device would.
// Without an armed fault they are the system calls themselves (EINTR retried by the callers).

enum class IoKind { Read, Write };
enum class IoFault {
  NoSpace,  // the call fails with ENOSPC
  IoError,  // the call fails with EIO
  Short     // the call moves fewer bytes than asked (at least one less, possibly none)
};

// Makes the k-th call (1-based, counted from now) of that kind fail once with fault; the count of
// both kinds restarts. k <= 0 disarms. Not for use by the program itself.
void ioArmFault(IoKind kind, int64_t k, IoFault fault);
void ioDisarmFault();
// Calls of that kind since the last ioArmFault / ioDisarmFault, and whether the armed fault has
// struck.
int64_t ioCallCount(IoKind kind);
bool ioFaultStruck();

ssize_t ioRead(int fd, void* buffer, size_t n);
ssize_t ioPread(int fd, void* buffer, size_t n, int64_t offset);
ssize_t ioWrite(int fd, const void* data, size_t n);
ssize_t ioPwrite(int fd, const void* data, size_t n, int64_t offset);
// fsync counts as a write: it is where a full disk shows on many file systems.
int ioFsync(int fd);
// fwrite of n bytes; a fault writes nothing and returns 0 with errno set (stdio's error flag is
// not set: callers check the count).
size_t ioFwrite(const void* data, size_t n, std::FILE* file);

// Copies count pieces of `piece` bytes, the i-th from src + i * stride, one after the other into
// dst, where src points into a read-only shared mapping of a file. Counts as one read call of the
// layer. A bus fault while copying (a page past the end of a file that another program shortened)
// stops the copy instead of ending the process: only the calling thread's faults inside
// [src, src + (count - 1) * stride + piece) are caught, any other goes to the action there was
// before. Returns the number of whole pieces copied; fewer than count with errno set (EFAULT for a
// bus fault), -1 with errno when the call fails before copying.
int64_t ioCopyFromMapping(void* dst, const void* src, size_t piece, int64_t stride, int64_t count);
// The other way: pieces one after the other at src into a writable shared mapping of a file, the
// i-th to dst + i * stride. Counts as one write call of the layer; a bus fault there (a page past the
// end of the file, or no room on the disk for a page of a hole) stops the copy the same way.
int64_t ioCopyToMapping(void* dst, const void* src, size_t piece, int64_t stride, int64_t count);

// All n bytes at the file's position (short counts continued, EINTR retried); false with errno
// set when a call fails or writes nothing.
bool ioWriteAll(int fd, const void* data, size_t n);
// The same at a file offset, the file's position left alone.
bool ioPwriteAll(int fd, const void* data, size_t n, int64_t offset);

// A file that replaces a target only once it is complete: written under a short temporary name
// (".lumbra-XXXXXX", so that it fits beside any name the file system allows) in the target's
// folder, then flushed to the disk, renamed over the target and the folder flushed too, so that a
// failure never leaves a partial file under the target's name. While it lives its temporary file is
// registered with the signal cleanup below.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { discard(); }

  // Makes the temporary file beside target with the given mode (less the umask). False with errno
  // set when it cannot be made; a target that exists and is no regular file is refused (EINVAL,
  // EISDIR for a folder).
  bool create(const std::string& target, mode_t mode = 0666);
  bool isOpen() const { return fd_ >= 0 || stream_ != nullptr; }
  // The descriptor of the temporary file, or -1 once it was handed over to stream() or closed.
  int fd() const { return fd_; }
  // The temporary file as a stdio stream ("wb"), made once; null with errno set.
  std::FILE* stream();
  // The temporary file's path, for a writer that opens it by name itself after closeHandle().
  std::string temporaryPath() const;
  // Closes the descriptor (or stream) now; the temporary file stays until commit or discard.
  // False when the close failed.
  bool closeHandle();
  // Flushes and syncs the file, closes it, renames it over the target and syncs the folder. False
  // with errno set (and the temporary file removed) when any step fails.
  bool commit();
  // Closes and removes the temporary file; the target keeps what it held.
  void discard();

 private:
  int dirFd_ = -1;
  int fd_ = -1;
  std::FILE* stream_ = nullptr;
  int slot_ = -1;
  bool failedClose_ = false;
  std::string folder_, name_, targetName_;
};

// The temporary files of outputs in progress are removed when the process ends by SIGINT, SIGTERM
// or SIGHUP: the handlers (installed with the first temporary file, for each of these signals whose
// action is still the default) remove every registered file with async-signal-safe calls, then end
// the process by the signal's default action. Up to 64 files are registered at a time; more are
// written but not cleaned up.
void installTemporaryFileCleanup();

// Opens path (flags as for open(2): O_RDONLY, O_RDWR, O_WRONLY, O_CREAT, O_TRUNC...) only when it
// is, or becomes, a regular file: a FIFO, a device or a socket is refused before it is opened, and
// the open never blocks. Returns a descriptor, or -1 with errno set: EISDIR for a folder, EINVAL
// for anything else that is not a regular file.
int openRegularFile(const std::string& path, int flags, mode_t mode = 0666);
// openRegularFile for reading.
int openRegularForReading(const std::string& path);
// The same as a stdio stream ("rb"); null with errno set.
std::FILE* fopenRegularForReading(const std::string& path);

}  // namespace lumbra
