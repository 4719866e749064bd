#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// Names in a folder of the temporary files outputs write before renaming them into place
// (".lumbra-" and six letters): empty once every output is complete or removed.
std::vector<std::string> temporaryFilesIn(const std::filesystem::path& folder);

// The whole content of a file as bytes in a string (empty when it cannot be read).
std::string readText(const std::string& path);
// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace lumbra::test
