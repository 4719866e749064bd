#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace lumbra {

// The identity of a file on the disk and what changes when another program writes it.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
  bool operator==(const FileStamp&) const = default;
  // The same file (device and inode), whatever its size and time.
  bool sameFile(const FileStamp& o) const { return device == o.device && inode == o.inode; }
};

// Where the bytes of an open seismic file come from. The file model reads (and, where the source
// allows it, writes) only through this interface, so that a source other than a local file can
// be added without touching the readers.
//
// Every call is positioned: nothing depends on a current position, and one source may be read in
// any order.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource();

  // The size of the contents in bytes; -1 when it cannot be had.
  virtual int64_t size() = 0;
  // Up to n bytes from offset into dst: the number of bytes read, short at the end of the contents
  // or where a read fails (0 when nothing could be read). Interrupted reads are continued.
  virtual int64_t readAt(void* dst, size_t n, int64_t offset) = 0;
  // count pieces of `piece` bytes, the i-th at offset + i * stride (stride >= piece), one after the
  // other into dst: the number of whole pieces read, fewer at the end of the contents or where a
  // read fails. This one reads runs of the contents (pieces and what lies between them) of at most
  // kStridedRunBytes with readAt.
  virtual int64_t readStrided(void* dst, size_t piece, int64_t stride, int64_t count, int64_t offset);
  static constexpr int64_t kStridedRunBytes = int64_t{1} << 20;

  // Whether writeAt and the write lock can work at all. A source that cannot write says so here,
  // and its writeAt fails (errno EROFS) without writing.
  virtual bool writable() const;
  // All n bytes at offset (short writes continued, interruptions retried); false with errno set
  // when a write fails or moves nothing, and then what the range holds is not known.
  virtual bool writeAt(const void* src, size_t n, int64_t offset);
  // count pieces of `piece` bytes lying one after the other at src, the i-th written at
  // offset + i * stride (stride >= piece): true when every piece was written; false with errno set
  // otherwise, and then what the pieces' ranges hold is not known. This one writes each piece with
  // writeAt.
  virtual bool writeStrided(const void* src, size_t piece, int64_t stride, int64_t count, int64_t offset);
  // An exclusive lock against other writers, never waited for: false when another holds it or
  // the source cannot write. unlockForWriting releases it.
  virtual bool tryLockForWriting();
  virtual void unlockForWriting();
  // The contents' identity and state on the disk now; false when the source has none.
  virtual bool stamp(FileStamp& out) const;
};

// A local regular file read and written through the file I/O layer (util/file_io), so
// that its fault seam applies to every transfer.
class LocalFileSource : public ByteSource {
 public:
  // Opens path for reading and writing, else for reading only, without ever blocking; a folder,
  // FIFO, socket or character device is refused. Null with errno set when it cannot be opened.
  static std::unique_ptr<LocalFileSource> open(const std::string& path);
  // Opens path for reading only, when it is a regular file that its owner may read (what telling
  // the kind of a file asks); null otherwise.
  static std::unique_ptr<LocalFileSource> openForReading(const std::string& path);
  ~LocalFileSource() override;

  int64_t size() override;
  int64_t readAt(void* dst, size_t n, int64_t offset) override;
  // Pieces far apart (header records between samples) are copied from a read-only shared mapping
  // of a window of the file instead, so that the bytes between them are never read; the window
  // moves along with the reads (at most kWindowBytes mapped at a time); a few pieces outside the
  // window are read one call each instead of moving it. A file that another
  // program shortens meanwhile gives fewer pieces, never a bus fault (ioCopyFromMapping), and
  // pieces are counted only when they end inside the file's size after the copy.
  int64_t readStrided(void* dst, size_t piece, int64_t stride, int64_t count, int64_t offset) override;
  static constexpr int64_t kWindowBytes = int64_t{64} << 20;
  // A page of the memory map: gaps between pieces shorter than this skip no page.
  static constexpr int64_t kPageBytes = 4096;
  bool writable() const override { return writable_; }
  bool writeAt(const void* src, size_t n, int64_t offset) override;
  // Pieces far apart go through the mapped window (made writable for a writable file) as
  // readStrided reads them: never past the file's end (ENOSPC before anything is written when the
  // last piece would end past it), and a bus fault is a failed write, not the end of the process.
  bool writeStrided(const void* src, size_t piece, int64_t stride, int64_t count, int64_t offset) override;
  // An advisory flock on the open file: held by the open file description, so that a second
  // object opening the same file is refused as another program would be.
  bool tryLockForWriting() override;
  void unlockForWriting() override;
  // fstat of the open file (the size of a block device by seeking to its end).
  bool stamp(FileStamp& out) const override;

 private:
  LocalFileSource(int fd, bool writable) : fd_(fd), writable_(writable) {}
  // Maps the window that holds [at, at + n); false when the file cannot be mapped.
  bool mapWindow(int64_t at, int64_t n);
  int fd_;
  bool writable_;
  std::mutex windowLock_;  // readStrided may be called from several threads
  uint8_t* window_ = nullptr;
  int64_t windowStart_ = 0;
  int64_t windowLength_ = 0;
  bool unmappable_ = false;
};

}  // namespace lumbra
