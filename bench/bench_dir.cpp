// Directory listing: a folder of 10 000 small SEG-Y files listed with the kind of each file, next to
// the physical limit of the job in the same run: the folder read and each file opened with its first
// 3600 bytes read by plain reads.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_data.h"
#include "bench_dir.h"
#include "data/directory_listing.h"

namespace lumbra::bench {

namespace {

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
  }
  return bytes;
}

// The floor: every name of the folder, each file opened and its first 3600 bytes read.
int64_t plainStarts(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) throw std::runtime_error("cannot list " + dir);
  int64_t files = 0;
  uint8_t buf[3600];
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = ::open((dir + "/" + e->d_name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (::read(fd, buf, sizeof buf) == static_cast<ssize_t>(sizeof buf)) ++files;
    ::close(fd);
  }
  ::closedir(d);
  return files;
}

}  // namespace

void measureDirListing(const std::string& parent, int reps) {
  std::printf("\n[6] Directory listing: 10 000 small SEG-Y files, each with its kind\n");
  const std::string dir = parent + "/listing";
  std::filesystem::create_directories(dir);
  const int count = 10000;
  const std::string first = dir + "/line00000.sgy";
  writeIbmSection(first, SectionGeometry{5, 50, 2000});
  const std::vector<uint8_t> bytes = fileBytes(first);
  char name[64];
  for (int i = 1; i < count; ++i) {
    std::snprintf(name, sizeof name, "/line%05d.sgy", i);
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
      throw std::runtime_error("cannot write " + dir);
    std::fclose(f);
  }
  plainStarts(dir);  // warm the page cache and the folder's entries

  Timings ours, floor;
  for (int r = 0; r < reps; ++r) {
    DirListing listing;
    ours.add(timeRun([&] { listing = listDirectory(dir); }));
    if (listing.entries.size() != static_cast<size_t>(count) + 1)
      throw std::runtime_error("the listing missed files");
    int64_t n = 0;
    floor.add(timeRun([&] { n = plainStarts(dir); }));
    if (n != count) throw std::runtime_error("the plain reads missed files");
  }
  const double ratio = ours.median() / floor.median();
  const double ratioCpu = ours.cpuMedian() / floor.cpuMedian();
  char text[256];
  std::snprintf(text, sizeof text, "ours   %9.2f ms (best %.2f, cpu %.2f)", ours.median(), ours.best(),
                ours.cpuMedian());
  std::printf("  %-50s %s\n", "list 10 000 SEG-Y files with kinds", text);
  std::snprintf(text, sizeof text, "plain  %9.2f ms (best %.2f, cpu %.2f)  (open + read 3600 bytes each)",
                floor.median(), floor.best(), floor.cpuMedian());
  std::printf("  %-50s %s\n", "", text);
  std::snprintf(text, sizeof text, "%.2fx (cpu %.2fx)   target <= 1.5x: %s", ratio, ratioCpu,
                ratio <= 1.5      ? "MET"
                : ratioCpu <= 1.5 ? "MISSED (MET on processor time)"
                                  : "MISSED");
  std::printf("  %-50s %s\n", "listing / plain reads", text);
  std::fflush(stdout);
  std::filesystem::remove_all(dir);
}

}  // namespace lumbra::bench
