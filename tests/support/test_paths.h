#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumbra::test {

// Folders of files written by another SEG-Y library (its first release's files and those of its
// revision 2 work), found in the shared folder beside the source tree or beside the folder of work
// trees it may sit in; tests skip when they are absent.
inline std::filesystem::path sharedTestData(const char* name) {
  const std::filesystem::path here =
      std::filesystem::path(LUMBRA_SEGYIO_TESTDATA).lexically_normal();  // <shared>/testdata/segyio
  const std::filesystem::path candidates[] = {
      here.parent_path() / name,
      here.parent_path().parent_path().parent_path().parent_path() / "shared" / "testdata" / name};
  for (const auto& c : candidates)
    if (std::filesystem::is_directory(c)) return c;
  return candidates[0];
}
inline std::filesystem::path segyioTestData() { return sharedTestData("segyio"); }
inline bool haveSegyioTestData() { return std::filesystem::is_directory(segyioTestData()); }
inline std::filesystem::path segyioRev2TestData() { return sharedTestData("segyio-rev2"); }
inline bool haveSegyioRev2TestData() { return std::filesystem::is_directory(segyioRev2TestData()); }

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

// A python3 that can import the given peer module (segyio, numpy), or empty: the system's
// interpreter first, as the one that has the system's packages, then the one on the PATH.
std::string peerPython(const std::string& module);

// Starts args[0] with the arguments that follow, its standard error sent to /dev/null, without
// waiting for it; the child's process id, or -1 when it cannot be started.
int spawnQuietly(const std::vector<std::string>& args);

// Names in a folder of the temporary files outputs write before renaming them into place
// (".lumbra-" and six letters): empty once every output is complete or removed.
std::vector<std::string> temporaryFilesIn(const std::filesystem::path& folder);

// The whole content of a file as bytes in a string (empty when it cannot be read).
std::string readText(const std::string& path);
// The lines of a text, without their line feeds.
std::vector<std::string> linesOf(const std::string& text);

}  // namespace lumbra::test
