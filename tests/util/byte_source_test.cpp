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

}  // namespace
}  // namespace lumbra
