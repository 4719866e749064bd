// Helpers shared by the fuzz targets: a private temporary folder and writing an input into a file
// in it, for parsers that read files by name.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace lumbra::fuzz {

// One folder per process, emptied and removed at exit. The name is never destroyed: the exit
// handler that removes the folder runs after static objects are gone.
inline const std::string& tempFolder() {
  static const std::string& folder = *new std::string([] {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lumbra-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      const std::string& f = tempFolder();
      if (DIR* d = ::opendir(f.c_str())) {
        while (dirent* e = ::readdir(d)) {
          const std::string name = e->d_name;
          if (name != "." && name != "..") ::unlink((f + "/" + name).c_str());
        }
        ::closedir(d);
      }
      ::rmdir(f.c_str());
    });
    return pattern;
  }());
  return folder;
}

inline std::string tempFile(const std::string& name) { return tempFolder() + "/" + name; }

// Removes every file of the folder but those named in keep (files a parser moved aside, say).
inline void emptyTempFolder() {
  const std::string& f = tempFolder();
  if (DIR* d = ::opendir(f.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((f + "/" + name).c_str());
    }
    ::closedir(d);
  }
}

inline bool writeFile(const std::string& path, const void* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, p + done, size - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  ::close(fd);
  return done == size;
}

// Splits an input at a separator byte (the last piece may be empty).
inline std::vector<std::string> split(const uint8_t* data, size_t size, char separator) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (static_cast<char>(data[i]) == separator)
      parts.emplace_back();
    else
      parts.back() += static_cast<char>(data[i]);
  }
  return parts;
}

// A small big-endian SEG-Y file: 5 traces of 4 IEEE samples, with a few header values set (trace
// numbers at byte 1, 100 + k at byte 9, sample count and interval at bytes 115 and 117).
inline std::vector<uint8_t> smallSegy(int traces = 5, int samples = 4) {
  const size_t record = 240 + 4 * static_cast<size_t>(samples);
  std::vector<uint8_t> bytes(3600 + static_cast<size_t>(traces) * record, 0);
  for (size_t i = 0; i < 3200; ++i) bytes[i] = 0x40;  // EBCDIC blanks
  auto put16 = [&](size_t at, int v) {
    bytes[at] = static_cast<uint8_t>(v >> 8);
    bytes[at + 1] = static_cast<uint8_t>(v);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  put16(3216, 4000);
  put16(3220, samples);
  put16(3224, 5);
  for (int k = 0; k < traces; ++k) {
    const size_t at = 3600 + static_cast<size_t>(k) * record;
    put32(at, static_cast<uint32_t>(k + 1));
    put32(at + 8, static_cast<uint32_t>(100 + k));
    put16(at + 114, samples);
    put16(at + 116, 4000);
    for (int s = 0; s < samples; ++s) put32(at + 240 + 4 * s, 0x3f800000u + (k << 16) + s);
  }
  return bytes;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  uint8_t buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  ::close(fd);
  return bytes;
}

}  // namespace lumbra::fuzz
