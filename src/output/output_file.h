#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/file_io.h"

namespace lumbra {

// A new file written in binary mode through one large buffer, as the output operations write
// their files: few, large writes whatever the size of the pieces handed in.
//
// create refuses a path that names the same file (same device and inode, whatever the name) as the
// file given as the one being read, before anything is truncated, so an output can never overwrite
// its own source.
class OutputFile {
 public:
  enum class OpenResult { Created, CannotCreate, SameAsSource };

  static constexpr size_t kDefaultBuffer = size_t{1} << 20;

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // closes without reporting; a file of createReplacing not yet closed is removed

  // Creates (or truncates) path for writing; only a regular file is opened. sourcePath, when not empty, names
  // the file that must not be written to. The buffer holds bufferSize bytes (at least 4096).
  OpenResult create(const std::string& path, const std::string& sourcePath = {},
                    size_t bufferSize = kDefaultBuffer);
  // As create, but the bytes go to a new temporary file in path's folder (ReplacementFile), which
  // close() syncs and renames to path once everything was written; a failed close, discard(), the
  // destructor or a SIGINT, SIGTERM or SIGHUP removes it. A file already at path is left untouched
  // until then, and no file under path ever looks complete when it is not. A path that exists and
  // is no regular file (a folder, FIFO, device or socket) is refused, as create refuses it.
  OpenResult createReplacing(const std::string& path, const std::string& sourcePath = {},
                             size_t bufferSize = kDefaultBuffer);
  // Closes the file without keeping it: a file of createReplacing is removed, path keeps what it
  // held before. A file of create stays as written so far.
  void discard();

  // Appends n bytes; false once any write has failed (a short write), and from then on.
  bool write(const void* data, size_t n);
  bool write(const std::string& text) { return write(text.data(), text.size()); }
  // Room for n bytes at the end of the buffer, to be filled and then committed; the buffer is
  // written out first when it lacks the room and grows when n exceeds it. Null after a failure or
  // when the memory cannot be had.
  uint8_t* reserve(size_t n);
  void commit(size_t n) { used_ += n; }

  // Writes the buffer out now; false on a short write.
  bool flush();
  // Flushes and waits until the system has the bytes on the disk (fsync): what a journal needs
  // before the changes it covers are made. False when either fails.
  bool sync();
  // Flushes and closes (and renames a file of createReplacing into place); false when anything
  // failed. A closed file does nothing further.
  bool close();

  bool isOpen() const { return fd_ >= 0; }
  bool failed() const { return failed_; }
  // Bytes handed in so far (written or buffered).
  int64_t size() const { return written_ + static_cast<int64_t>(used_); }
  // Cuts the file to its first n bytes (after a flush); false when that fails.
  bool truncate(int64_t n);

  // Messages of the output operations for the open results above.
  static std::string cannotCreateMessage(const std::string& path);
  static std::string sameAsSourceMessage(const std::string& path);
  static std::string openMessage(OpenResult result, const std::string& path);

  // Whether two paths name the same existing file (same device and inode).
  static bool sameFile(const std::string& a, const std::string& b);

 private:
  bool writeOut(const uint8_t* data, size_t n);
  OpenResult openChecked(int fd, const std::string& sourcePath, size_t bufferSize, bool truncate);

  int fd_ = -1;
  bool failed_ = false;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  int64_t written_ = 0;
  bool replacing_ = false;       // written through replacement_
  ReplacementFile replacement_;  // createReplacing: the temporary file renamed at close
};

// Formats numbers with '.' as the decimal separator for its lifetime on the calling thread, whatever
// locale the process runs in (the desktop toolkit sets the user's).
class CNumericLocale {
 public:
  CNumericLocale();
  ~CNumericLocale();
  CNumericLocale(const CNumericLocale&) = delete;
  CNumericLocale& operator=(const CNumericLocale&) = delete;

 private:
  void* previous_ = nullptr;
};

// Reads a number written by the output operations: the longest number at the start of text
// (blanks first are skipped), with '.' as the decimal separator. False when there is none.
bool readNumber(const char* text, double& value, const char** end = nullptr);

// The shortest "%.<p>g" text (p from 10 up to 17) that reads back as exactly value, so that a value
// written and read again is the same double.
std::string exactNumber(double value);

}  // namespace lumbra
