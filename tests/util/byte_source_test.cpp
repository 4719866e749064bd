// The local file source: positioned reads short only at the end, writes refused where the file
// cannot be written, every transfer through the file I/O layer's fault seam, the write lock held
// per open source, and nothing but regular files opened (never blocking on a FIFO).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "support/memory_source.h"
#include "support/test_paths.h"
#include "util/byte_source.h"
#include "util/file_io.h"

namespace lumbra {
namespace {

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of n counting bytes in dir, opened as a source.
std::unique_ptr<LocalFileSource> countingSource(const test::TempDir& dir, size_t n,
                                                const std::string& name = "a.bin") {
  writeFile(dir.file(name), counting(n));
  return LocalFileSource::open(dir.file(name));
}

struct FaultGuard {
  ~FaultGuard() { ioDisarmFault(); }
};

TEST(LocalFileSource, ReadsAtOffsetsShortOnlyAtTheEnd) {
  test::TempDir dir;
  auto source = countingSource(dir, 1000);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->size(), 1000);
  EXPECT_TRUE(source->writable());

  struct Case {
    int64_t offset;
    size_t n;
    int64_t want;
  };
  for (const Case c : {Case{0, 10, 10}, Case{990, 10, 10}, Case{995, 10, 5}, Case{1000, 4, 0},
                       Case{5000, 4, 0}, Case{200, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    std::vector<uint8_t> got(c.n + 1, 0xEE);
    ASSERT_EQ(source->readAt(got.data(), c.n, c.offset), c.want);
    for (int64_t i = 0; i < c.want; ++i) EXPECT_EQ(got[i], static_cast<uint8_t>(c.offset + i));
    EXPECT_EQ(got[static_cast<size_t>(c.want)], 0xEE);  // nothing beyond what was read
  }
}

TEST(LocalFileSource, WritesInPlaceAndRefusesWhenReadOnly) {
  test::TempDir dir;
  const std::string path = dir.file("a.bin");
  {
    auto source = countingSource(dir, 64);
    ASSERT_NE(source, nullptr);
    const uint8_t put[3] = {0xA1, 0xA2, 0xA3};
    ASSERT_TRUE(source->writeAt(put, 3, 10));
    uint8_t back[5] = {};
    ASSERT_EQ(source->readAt(back, 5, 9), 5);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 5), (std::vector<uint8_t>{9, 0xA1, 0xA2, 0xA3, 13}));
  }
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  auto source = LocalFileSource::open(path);
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->writable());
  const uint8_t put = 0;
  errno = 0;
  EXPECT_FALSE(source->writeAt(&put, 1, 0));
  EXPECT_EQ(errno, EROFS);
  EXPECT_FALSE(source->tryLockForWriting());
}

TEST(LocalFileSource, TransfersGoThroughTheFaultSeam) {
  test::TempDir dir;
  auto source = countingSource(dir, 100);
  ASSERT_NE(source, nullptr);
  FaultGuard guard;
  std::vector<uint8_t> got(100);

  // A short read is continued: the caller still gets every byte.
  ioArmFault(IoKind::Read, 1, IoFault::Short);
  EXPECT_EQ(source->readAt(got.data(), 100, 0), 100);
  EXPECT_TRUE(ioFaultStruck());
  EXPECT_EQ(got, counting(100));

  // A failing read gives what came before it: here nothing.
  ioArmFault(IoKind::Read, 1, IoFault::IoError);
  EXPECT_EQ(source->readAt(got.data(), 100, 0), 0);
  EXPECT_TRUE(ioFaultStruck());

  const std::vector<uint8_t> put(20, 0x55);
  ioArmFault(IoKind::Write, 1, IoFault::NoSpace);
  errno = 0;
  EXPECT_FALSE(source->writeAt(put.data(), put.size(), 0));
  EXPECT_EQ(errno, ENOSPC);
  ioArmFault(IoKind::Write, 1, IoFault::Short);
  EXPECT_TRUE(source->writeAt(put.data(), put.size(), 0));
  EXPECT_EQ(ioCallCount(IoKind::Write), 2);  // the short write, then the rest
}

TEST(LocalFileSource, OneWriterAtATimeAcrossSources) {
  test::TempDir dir;
  auto first = countingSource(dir, 10);
  auto second = LocalFileSource::open(dir.file("a.bin"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(first->tryLockForWriting());
  EXPECT_FALSE(second->tryLockForWriting());
  first->unlockForWriting();
  EXPECT_TRUE(second->tryLockForWriting());
  second->unlockForWriting();
}

TEST(LocalFileSource, OpensOnlyFilesAndNeverBlocks) {
  test::TempDir dir;
  errno = 0;
  EXPECT_EQ(LocalFileSource::open(dir.path().string()), nullptr);
  EXPECT_EQ(errno, EISDIR);
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  errno = 0;
  EXPECT_EQ(LocalFileSource::open(fifo), nullptr);  // returns at once: no writer is waited for
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(LocalFileSource::open(dir.file("missing")), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST(ByteSource, ASourceThatCannotWriteSaysSo) {
  test::MemorySource source(counting(8));
  EXPECT_FALSE(source.writable());
  const uint8_t put = 1;
  errno = 0;
  EXPECT_FALSE(source.writeAt(&put, 1, 0));
  EXPECT_EQ(errno, EROFS);
  EXPECT_FALSE(source.tryLockForWriting());
}

// A file of n bytes where byte i holds (i * 7 + i / 251) & 0xFF, so that pieces at any offset
// differ; written sparse except near the given places when n is large.
uint8_t patternByte(int64_t i) { return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF); }

std::vector<uint8_t> pattern(int64_t from, int64_t n) {
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = patternByte(from + i);
  return bytes;
}

// count pieces of `piece` bytes, stride apart, from offset on.
struct Pieces {
  size_t piece;
  int64_t stride;
  int64_t count;
  int64_t offset;
};

// What readStrided must give: each piece read alone with readAt, whole pieces up to the first that
// is not whole.
std::vector<uint8_t> piecesOneByOne(ByteSource& source, size_t piece, int64_t stride, int64_t count,
                                    int64_t offset) {
  std::vector<uint8_t> all, one(piece);
  for (int64_t i = 0; i < count; ++i) {
    if (source.readAt(one.data(), piece, offset + i * stride) != static_cast<int64_t>(piece)) break;
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

TEST(LocalFileSource, StridedReadsGiveThePiecesAPieceAtATimeWouldGive) {
  test::TempDir dir;
  const int64_t size = 3 * 1024 * 1024 + 123;
  writeFile(dir.file("a.bin"), pattern(0, size));
  auto shared = LocalFileSource::open(dir.file("a.bin"));
  ASSERT_NE(shared, nullptr);
  // Far apart (read from the mapping, or one read each when few and outside the mapped window),
  // close together (read in runs), touching, across the end, beyond the end, a single piece, more
  // pieces than the file holds; each case once with a source of its own (no window mapped yet)
  // and once with one source for all (its window mapped by the first case).
  for (const bool fresh : {true, false})
    for (const Pieces c :
         {Pieces{240, 8240, 300, 3600}, Pieces{240, 640, 3000, 3600}, Pieces{240, 240, 50, 17},
          Pieces{240, 8240, 400, 3600}, Pieces{100, 5000, 10, size - 100 - 9 * 5000},
          Pieces{100, 5000, 10, size - 99 - 9 * 5000}, Pieces{240, 8240, 5, size + 10},
          Pieces{7, 1 << 20, 1, 5}, Pieces{240, 8240, int64_t{1} << 40, 0}, Pieces{240, 8240, 64, 3600},
          Pieces{240, 8240, 65, 3600}, Pieces{240, 8240, 30, size - 240 - 20 * 8240}}) {
      SCOPED_TRACE(testing::Message() << c.piece << " every " << c.stride << " x " << c.count << " at "
                                      << c.offset << (fresh ? ", fresh source" : ", shared source"));
      std::unique_ptr<LocalFileSource> own = fresh ? LocalFileSource::open(dir.file("a.bin")) : nullptr;
      LocalFileSource* source = fresh ? own.get() : shared.get();
      ASSERT_NE(source, nullptr);
      const std::vector<uint8_t> want =
          piecesOneByOne(*source, c.piece, c.stride, std::min<int64_t>(c.count, 100000), c.offset);
      std::vector<uint8_t> got(want.size() + c.piece, 0xEE);
      const int64_t pieces = source->readStrided(got.data(), c.piece, c.stride, c.count, c.offset);
      ASSERT_EQ(pieces, static_cast<int64_t>(want.size() / c.piece));
      got.resize(want.size());
      EXPECT_EQ(got, want);
    }
  // The pieces are the file's bytes, not merely what a readAt gives.
  std::vector<uint8_t> two(480);
  ASSERT_EQ(shared->readStrided(two.data(), 240, 8240, 2, 3600), 2);
  EXPECT_EQ(std::vector<uint8_t>(two.begin() + 240, two.end()), pattern(3600 + 8240, 240));
}

TEST(LocalFileSource, StridedReadsCrossMappingWindowsAndSeeWrites) {
  test::TempDir dir;
  const std::string path = dir.file("big.bin");
  // A sparse file over three mapping windows: pieces at every 1 MiB + 3 carry their number.
  const int64_t size = 3 * LocalFileSource::kWindowBytes + 5000;
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(size - 1);
    out.put('\0');
  }
  auto source = LocalFileSource::open(path);
  ASSERT_NE(source, nullptr);
  const int64_t stride = int64_t{1} << 20, count = size / stride;
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t tag[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0xA5, 0x5A};
    ASSERT_TRUE(source->writeAt(tag, 4, 3 + i * stride));
  }
  std::vector<uint8_t> got(static_cast<size_t>(count * 4));
  ASSERT_EQ(source->readStrided(got.data(), 4, stride, count, 3), count);
  for (int64_t i = 0; i < count; ++i) {
    EXPECT_EQ(got[i * 4], static_cast<uint8_t>(i)) << i;
    EXPECT_EQ(got[i * 4 + 1], static_cast<uint8_t>(i >> 8)) << i;
    EXPECT_EQ(got[i * 4 + 2], 0xA5) << i;
  }
  // A write after the window was mapped is seen by the next strided read.
  const uint8_t put = 0x77;
  ASSERT_TRUE(source->writeAt(&put, 1, 3 + 100 * stride));
  ASSERT_EQ(source->readStrided(got.data(), 4, stride, 2, 3 + 99 * stride), 2);
  EXPECT_EQ(got[4], 0x77);
}

TEST(LocalFileSource, StridedReadsOfAShortenedFileStopAtItsEndAndGoThroughTheFaultSeam) {
  test::TempDir dir;
  const std::string path = dir.file("a.bin");
  writeFile(path, pattern(0, 800000));
  auto source = LocalFileSource::open(path);
  ASSERT_NE(source, nullptr);
  std::vector<uint8_t> got(240 * 100);
  ASSERT_EQ(source->readStrided(got.data(), 240, 8000, 100, 0), 100);  // maps the window
  // Shortened after the mapping, inside piece 20 and inside a page: piece 20 would read zeros past
  // the end, the pages after it would fault.
  ASSERT_EQ(::truncate(path.c_str(), 20 * 8000 + 100), 0);
  EXPECT_EQ(source->readStrided(got.data(), 240, 8000, 50, 0), 20);
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 19 * 240, got.begin() + 20 * 240), pattern(19 * 8000, 240));

  FaultGuard guard;
  ioArmFault(IoKind::Read, 1, IoFault::IoError);
  EXPECT_EQ(source->readStrided(got.data(), 240, 8000, 10, 0), 0);
  EXPECT_TRUE(ioFaultStruck());
  ioArmFault(IoKind::Read, 1, IoFault::Short);
  EXPECT_EQ(source->readStrided(got.data(), 240, 8000, 10, 0), 5);
  EXPECT_TRUE(ioFaultStruck());

  // A few pieces with no window mapped are read one call each: the shortened end and the fault
  // seam stop them at the first piece that is not whole.
  auto fresh = LocalFileSource::open(path);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->readStrided(got.data(), 240, 8000, 50, 0), 20);
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 19 * 240, got.begin() + 20 * 240), pattern(19 * 8000, 240));
  ioArmFault(IoKind::Read, 3, IoFault::IoError);
  EXPECT_EQ(fresh->readStrided(got.data(), 240, 8000, 10, 0), 2);
  EXPECT_TRUE(ioFaultStruck());
}

// Strided writes put each piece at its place and nothing else, never past the end of the file (not
// even after it was shortened), and go through the fault seam.
TEST(LocalFileSource, StridedWritesPutThePiecesAndNeverGrowTheFile) {
  test::TempDir dir;
  const std::string path = dir.file("a.bin");
  const int64_t size = 2 * 1024 * 1024;
  writeFile(path, pattern(0, size));
  auto source = LocalFileSource::open(path);
  ASSERT_NE(source, nullptr);
  // Far apart (through the mapping) up to the last byte of the file, close together (one write each).
  for (const Pieces c : {Pieces{240, 8240, 254, size - 240 - 253 * 8240}, Pieces{240, 640, 100, 17}}) {
    SCOPED_TRACE(c.stride);
    std::vector<uint8_t> want = readAll(path), pieces(c.piece * static_cast<size_t>(c.count));
    for (size_t i = 0; i < pieces.size(); ++i) pieces[i] = static_cast<uint8_t>(0x80 + i % 97);
    for (int64_t i = 0; i < c.count; ++i)
      std::copy_n(pieces.begin() + i * static_cast<int64_t>(c.piece), c.piece,
                  want.begin() + c.offset + i * c.stride);
    ASSERT_TRUE(source->writeStrided(pieces.data(), c.piece, c.stride, c.count, c.offset));
    EXPECT_EQ(readAll(path), want);
  }
  const std::vector<uint8_t> before = readAll(path);
  const std::vector<uint8_t> pieces(240 * 10, 0x11);
  // The last piece would end one byte past the end: nothing is written.
  errno = 0;
  EXPECT_FALSE(source->writeStrided(pieces.data(), 240, 8240, 10, size - 239 - 9 * 8240));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(readAll(path), before);
  {
    FaultGuard guard;
    ioArmFault(IoKind::Write, 1, IoFault::IoError);
    EXPECT_FALSE(source->writeStrided(pieces.data(), 240, 8240, 10, 0));
    EXPECT_TRUE(ioFaultStruck());
    EXPECT_EQ(readAll(path), before);
  }
  // Shortened after the window was mapped: a write reaching past the new end fails, and the file
  // keeps its new size.
  ASSERT_EQ(::truncate(path.c_str(), 5 * 8240), 0);
  EXPECT_FALSE(source->writeStrided(pieces.data(), 240, 8240, 10, 0));
  EXPECT_EQ(source->size(), 5 * 8240);
  EXPECT_TRUE(source->writeStrided(pieces.data(), 240, 8240, 5, 0));
  EXPECT_EQ(source->size(), 5 * 8240);
}

}  // namespace
}  // namespace lumbra
