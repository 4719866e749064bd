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

// All n bytes at the file's position (short counts continued, EINTR retried); false with errno
// set when a call fails or writes nothing.
bool ioWriteAll(int fd, const void* data, size_t n);
// The same at a file offset, the file's position left alone.
bool ioPwriteAll(int fd, const void* data, size_t n, int64_t offset);

// A file that replaces path only once it is complete: written under a temporary name beside path
// ("<path>.tmp-XXXXXX", with the permissions a new file gets), then flushed to the disk and renamed
// over path, so that a failure never leaves a partial file under the name. Null with errno set
// when the temporary file cannot be made.
std::FILE* openReplacement(const std::string& path, std::string& tempPath);
// Flushes, syncs, closes and renames; false (errno set, the temporary file removed) when any step
// fails. Always closes file.
bool commitReplacement(std::FILE* file, const std::string& tempPath, const std::string& path);
// Closes file and removes the temporary file.
void discardReplacement(std::FILE* file, const std::string& tempPath);

// Opens path for reading only when it is a regular file, without ever blocking (a FIFO or a
// device is refused instead of waiting for a writer). Returns a descriptor, or -1 with errno set:
// EISDIR for a folder, EINVAL for anything else that is not a regular file.
int openRegularForReading(const std::string& path);
// The same as a stdio stream ("rb"); null with errno set.
std::FILE* fopenRegularForReading(const std::string& path);

}  // namespace lumbra
