#include "data/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "util/byte_source.h"
#include "util/file_io.h"

namespace lumbra {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool hiddenName(const char* name) { return name[0] == '.' && std::strcmp(name, "..") != 0; }

}  // namespace

namespace {

// A listed file opened once for the three tests of its kind: its size taken once, and its first
// block read with one call and served from memory, since every test starts by reading there.
class ListedFile : public ByteSource {
 public:
  ListedFile(int fd, int64_t size) : fd_(fd), size_(size) {
    startBytes_ = readAt(start_, sizeof start_, 0);
    startRead_ = true;
  }
  ~ListedFile() override { ::close(fd_); }
  int64_t size() override { return size_; }
  int64_t readAt(void* dst, size_t n, int64_t offset) override {
    auto* out = static_cast<uint8_t*>(dst);
    if (startRead_ && offset >= 0 && static_cast<uint64_t>(offset) + n <= sizeof start_) {
      const int64_t got = std::clamp<int64_t>(startBytes_ - offset, 0, static_cast<int64_t>(n));
      std::memcpy(out, start_ + offset, static_cast<size_t>(got));
      return got;
    }
    size_t done = 0;
    while (done < n) {
      const ssize_t got = ioPread(fd_, out + done, n - done, offset + static_cast<int64_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
  }

 private:
  int fd_;
  int64_t size_;
  uint8_t start_[4096];
  int64_t startBytes_ = 0;
  bool startRead_ = false;
};

// The kind of the file name in the folder dirFd, which the folder listed as a regular file: opened
// without waiting (so that a FIFO put there meanwhile cannot block) and looked at again before any
// read: only a regular file that its owner may read is tested.
int listedFileKind(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kDirEntryNone;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IRUSR)) {
    ::close(fd);
    return kDirEntryNone;
  }
  ListedFile file(fd, static_cast<int64_t>(st.st_size));
  return seismicFileKind(file);
}

}  // namespace

int seismicFileKind(ByteSource& source) {
  if (isCstFile(source)) return kDirEntryCst;
  if (isSegyCandidate(source)) return kDirEntrySegy;
  if (isSuCandidate(source)) return kDirEntrySu;
  return kDirEntryNone;
}

int seismicFileKind(const std::string& path) {
  const std::unique_ptr<LocalFileSource> source = LocalFileSource::openForReading(path);
  return source ? seismicFileKind(*source) : kDirEntryNone;
}

DirListing listDirectory(const std::string& dir, const Progress& progress) {
  DirListing out;
  std::unique_ptr<DIR, DirCloser> handle(::opendir(dir.c_str()));
  if (!handle) {
    out.error = std::strerror(errno);
    return out;
  }
  out.readable = true;
  const int fd = ::dirfd(handle.get());

  // First the folders, as they come; the files are only gathered, to be counted for the progress.
  std::vector<std::string> files;
  int64_t seen = 0;
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(handle.get());
    if (!e) break;
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || hiddenName(name)) continue;
    // A slow file system (or a huge folder) must stay abortable while it is being read.
    if (++seen % 1024 == 0 && !progress(0)) {
      out.aborted = true;
      return out;
    }
    unsigned char type = e->d_type;
    if (type == DT_LNK || type == DT_UNKNOWN) {
      // What a link points to (a broken link fails here), without opening anything.
      struct stat st;
      if (::fstatat(fd, name, &st, 0) != 0) {
        ++out.skipped;
        continue;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      out.entries.push_back(DirEntry{name, kDirEntryDirectory});
    } else if (type == DT_REG) {
      files.emplace_back(name);
    } else {
      ++out.skipped;  // devices, FIFOs, sockets: never opened
    }
  }

  const int64_t n = static_cast<int64_t>(files.size());
  for (int64_t k = 1; k <= n; ++k) {
    if (!progress(static_cast<int>(k * 100 / n))) {
      out.aborted = true;
      return out;
    }
    std::string& name = files[static_cast<size_t>(k - 1)];
    const int kind = listedFileKind(fd, name.c_str());
    ++out.filesExamined;
    if (kind != kDirEntryNone) out.entries.push_back(DirEntry{std::move(name), kind});
  }
  return out;
}

int compareDirEntries(const DirEntry& a, const DirEntry& b, int order) {
  const bool upA = a.name == "..";
  const bool upB = b.name == "..";
  if (upA || upB) return upA == upB ? 0 : upA ? -1 : 1;
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  // Byte order: unsigned bytes, so that names beyond ASCII sort after it.
  const int c = a.name.compare(b.name);
  const int sign = c < 0 ? -1 : c > 0 ? 1 : 0;
  return order < 0 ? -sign : sign;
}

std::string resolveDirectory(const std::string& current, const std::string& path) {
  std::string full;
  if (!path.empty() && path[0] == '/') {
    full = path;
  } else {
    std::string base = current;
    if (base.empty() || base[0] != '/') {
      std::string cwd;
      if (char* c = ::getcwd(nullptr, 0)) {
        cwd = c;
        std::free(c);
      }
      base = base.empty() ? cwd : joinPath(cwd, base);
    }
    full = path.empty() ? base : joinPath(base, path);
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    const std::string part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string lastPathComponent(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start >= end ? std::string() : path.substr(start, end - start);
}

bool isDirectoryPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace lumbra
