// The 64-bit file positioning functions.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "data/diskio64.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

TEST(DiskIo64Test, SeekTellAndSize) {
  test::TempDir dir;
  const std::string path = dir.file("a.bin");
  test::writeFileBytes(path, std::vector<uint8_t>(1000, 7));
  // The 64-bit type matters: 6 << 30 does not fit in a 32-bit int.
  std::filesystem::resize_file(path, (int64_t{6} << 30) + 5);  // sparse beyond 4 GiB
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);

  // Origins 0, 1 and 2 count from the start, the current position and the end. From 100, moving by
  // -40 gives 60. From the end, -5 gives exactly 6 GiB, because the file is 6 GiB + 5 bytes long.
  EXPECT_EQ(lseek64(fd, 100, 0), 100);
  EXPECT_EQ(tell64(fd), 100);
  EXPECT_EQ(lseek64(fd, -40, 1), 60);
  EXPECT_EQ(lseek64(fd, int64_t{5} << 30, 1), (int64_t{5} << 30) + 60);
  EXPECT_EQ(lseek64(fd, -5, 2), int64_t{6} << 30);
  EXPECT_EQ(tell64(fd), int64_t{6} << 30);

  // Any other origin is refused and leaves the position alone.
  EXPECT_EQ(lseek64(fd, 0, 3), -1);
  EXPECT_EQ(lseek64(fd, 0, -1), -1);
  EXPECT_EQ(tell64(fd), int64_t{6} << 30);

  // Measuring an open file may move its position, so a distinctive one is set first to show that
  // it is restored.
  ASSERT_EQ(lseek64(fd, 77, 0), 77);
  EXPECT_EQ(lgetfilesz64(fd), (int64_t{6} << 30) + 5);
  EXPECT_EQ(tell64(fd), 77);  // back where it was
  ::close(fd);

  EXPECT_EQ(getfilesz64(path.c_str()), (int64_t{6} << 30) + 5);
  EXPECT_EQ(getfilesz64(nullptr), -1);
  EXPECT_EQ(getfilesz64(dir.file("missing").c_str()), -1);
}

TEST(DiskIo64Test, FailedSeekReportsTheCall) {
  test::TempDir dir;
  const std::string path = dir.file("a.bin");
  test::writeFileBytes(path, std::vector<uint8_t>(10, 1));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);

  testing::internal::CaptureStderr();
  // Cleared first so that the value checked below comes from this call.
  errno = 0;
  EXPECT_EQ(lseek64(fd, -20, 0), -1);  // before the start of the file
  EXPECT_EQ(errno, 29);
  const std::string line = testing::internal::GetCapturedStderr();
  // rfind with position 0 matches only at the start, making this a prefix test.
  EXPECT_EQ(line.rfind("lseek(", 0), 0u) << line;
  EXPECT_NE(line.find(" returned -1 failcode "), std::string::npos) << line;
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  ::close(fd);

  testing::internal::CaptureStderr();
  EXPECT_EQ(tell64(-1), -1);
  EXPECT_EQ(lgetfilesz64(-1), -1);
  // Asking for the position is a seek by 0 from origin 1, so descriptor -1 is reported in this
  // form.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("lseek(-1, 0, 1)"), std::string::npos);
}

}  // namespace
}  // namespace lumbra
