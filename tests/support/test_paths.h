#pragma once

#include <filesystem>
#include <string>

namespace lumbra::test {

// Folder of files written by another SEG-Y library; tests skip when it is absent.
inline std::filesystem::path segyioTestData() { return LUMBRA_SEGYIO_TESTDATA; }
inline bool haveSegyioTestData() { return std::filesystem::is_directory(segyioTestData()); }

// The batch program under test.
inline std::string cliPath() { return LUMBRA_CLI_PATH; }

// A fresh, empty folder below the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a command through the shell; returns its exit status and what it wrote to stdout and stderr.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};
CommandResult runCommand(const std::string& command);

}  // namespace lumbra::test
