// Replacement files (a temporary file beside the target, renamed over it when complete), the
// openers that refuse anything but a regular file, and copies from a mapping guarded against bus
// faults.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/test_paths.h"
#include "util/file_io.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path) { return test::readText(path); }

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ReplacementFileTest, TheTargetChangesOnlyWhenCommitted) {
  test::TempDir dir;
  const std::string target = dir.file("target.txt");
  put(target, "old");
  {
    ReplacementFile out;
    ASSERT_TRUE(out.create(target));
    // A short name beside the target, whatever the target's name.
    const std::string temporary = out.temporaryPath();
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
    EXPECT_EQ(fs::path(temporary).filename().string().size(), 14u);
    ASSERT_TRUE(ioWriteAll(out.fd(), "new", 3));
    EXPECT_EQ(contentOf(target), "old");
    ASSERT_TRUE(out.commit());
    EXPECT_FALSE(fs::exists(temporary));
  }
  EXPECT_EQ(contentOf(target), "new");
  {
    ReplacementFile out;  // discarded by its destructor
    ASSERT_TRUE(out.create(target));
    std::FILE* f = out.stream();
    ASSERT_NE(f, nullptr);
    std::fputs("never", f);
  }
  EXPECT_EQ(contentOf(target), "new");
  EXPECT_TRUE(test::temporaryFilesIn(dir.path()).empty());

  // A writer that opens the temporary file by name (a printer) after the handle was closed.
  {
    ReplacementFile out;
    ASSERT_TRUE(out.create(target));
    ASSERT_TRUE(out.closeHandle());
    put(out.temporaryPath(), "printed");
    ASSERT_TRUE(out.commit());
  }
  EXPECT_EQ(contentOf(target), "printed");

  // A failing sync leaves the target alone and removes the temporary file.
  {
    ReplacementFile out;
    ASSERT_TRUE(out.create(target));
    ASSERT_TRUE(ioWriteAll(out.fd(), "lost", 4));
    ioArmFault(IoKind::Write, 1, IoFault::IoError);
    EXPECT_FALSE(out.commit());
    ioDisarmFault();
    EXPECT_EQ(errno, EIO);
  }
  EXPECT_EQ(contentOf(target), "printed");
  EXPECT_TRUE(test::temporaryFilesIn(dir.path()).empty());
}

TEST(ReplacementFileTest, LongNamesNewModesAndTargetsThatAreNoFiles) {
  test::TempDir dir;
  const long longest = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 14);
  const std::string target = dir.file(std::string(static_cast<size_t>(longest), 'a'));
  ReplacementFile out;
  ASSERT_TRUE(out.create(target, 0640));
  ASSERT_TRUE(out.commit());
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777 & ~0640, 0u);  // the mode asked for, less the umask

  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int error;
  } refused[] = {{fifo, EINVAL}, {"/dev/null", EINVAL}, {dir.path().string(), EISDIR}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    ReplacementFile bad;
    EXPECT_FALSE(bad.create(r.path));
    EXPECT_EQ(errno, r.error);
  }
  EXPECT_FALSE(out.create(dir.file("missing/x")));
  EXPECT_TRUE(test::temporaryFilesIn(dir.path()).empty());
}

TEST(RegularFileTest, OnlyRegularFilesAreOpened) {
  test::TempDir dir;
  const std::string file = dir.file("plain");
  put(file, "x");
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    int flags;
    int error;  // 0: opened
  } cases[] = {
      {file, O_RDONLY, 0},
      {file, O_RDWR, 0},
      {dir.file("new"), O_WRONLY | O_CREAT, 0},
      {fifo, O_RDONLY, EINVAL},  // would wait for a writer
      {fifo, O_WRONLY, EINVAL},  // would wait for a reader
      {"/dev/zero", O_RDONLY, EINVAL},
      {"/dev/null", O_WRONLY | O_CREAT, EINVAL},
      {dir.path().string(), O_RDONLY, EISDIR},
      {dir.file("missing"), O_RDONLY, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags));
    const int fd = openRegularFile(c.path, c.flags);
    if (c.error == 0) {
      EXPECT_GE(fd, 0);
      // Blocking again once opened.
      EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      ::close(fd);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, c.error);
    }
  }
  std::FILE* f = fopenRegularForReading(fifo);
  EXPECT_EQ(f, nullptr);
}

}  // namespace
}  // namespace lumbra

namespace lumbra {
namespace {

// A mapping of a file that another program shortened after it was mapped: a copy across the pages
// past the new end stops at the fault and the process goes on; a fault anywhere else still ends it.
TEST(MappedCopyTest, ABusFaultStopsTheCopyInsteadOfTheProcess) {
  test::TempDir dir;
  const std::string path = dir.file("m.bin");
  const long page = ::sysconf(_SC_PAGESIZE);
  {
    std::vector<uint8_t> bytes(static_cast<size_t>(4 * page), 0x3C);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  void* map = ::mmap(nullptr, static_cast<size_t>(4 * page), PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  ASSERT_NE(map, MAP_FAILED);
  const auto* bytes = static_cast<const uint8_t*>(map);
  ASSERT_EQ(::truncate(path.c_str(), page), 0);

  // Pieces of 100 bytes every 1000: those that end in the first page are copied (the rest of that
  // page past the end reads as zeros), the one that reaches the second page faults.
  const int64_t whole = (page - 100) / 1000 + 1;
  std::vector<uint8_t> out(100 * 20, 0xEE);
  errno = 0;
  EXPECT_EQ(ioCopyFromMapping(out.data(), bytes, 100, 1000, 20), whole);
  EXPECT_EQ(errno, EFAULT);
  EXPECT_EQ(out[0], 0x3C);
  EXPECT_EQ(out[static_cast<size_t>(whole * 100)], 0xEE);  // nothing of the faulting piece counted
  // Again, and from another thread: each copy has its own guard.
  EXPECT_EQ(ioCopyFromMapping(out.data(), bytes + 2 * page, 100, 1000, 3), 0);
  int64_t inThread = -1;
  std::thread([&] { inThread = ioCopyFromMapping(out.data(), bytes, 100, 1000, 20); }).join();
  EXPECT_EQ(inThread, whole);

  // Writes into a writable mapping of the shortened file stop the same way, and never grow it.
  {
    const int rw = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(rw, 0);
    void* wmap = ::mmap(nullptr, static_cast<size_t>(4 * page), PROT_READ | PROT_WRITE, MAP_SHARED, rw, 0);
    ::close(rw);
    ASSERT_NE(wmap, MAP_FAILED);
    const std::vector<uint8_t> pieces(100 * 20, 0x5A);
    errno = 0;
    EXPECT_EQ(ioCopyToMapping(wmap, pieces.data(), 100, 1000, 20), whole);
    EXPECT_EQ(errno, EFAULT);
    ::munmap(wmap, static_cast<size_t>(4 * page));
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(page));
    EXPECT_EQ(contentOf(path)[0], '\x5A');
  }

  // An unguarded read of the same page is a bus fault as before.
  EXPECT_DEATH(
      {
        volatile uint8_t v = bytes[2 * page];
        (void)v;
      },
      "");
  ::munmap(map, static_cast<size_t>(4 * page));
}

}  // namespace
}  // namespace lumbra
