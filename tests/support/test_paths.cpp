/*
 * Gives tests throw-away folders, ways to run other programs, and small readers for the files
 * these leave behind. A shell command's output goes to files in a TempDir and is read into memory
 * before that folder is removed. spawnQuietly() instead returns at once, so its caller has to wait
 * for the child.
 */
#include "support/test_paths.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lumbra::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumbra-test-XXXXXX").string();
  // mkdtemp() replaces the X's in place, so it needs the string's own buffer, and path_ can be set
  // only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

static std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

CommandResult runCommand(const std::string& command) {
  TempDir dir;
  const auto out = dir.path() / "out";
  const auto err = dir.path() / "err";
  // The redirections bind to the last command only: of "a; b", just b's output is captured.
  const std::string full = command + " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
  CommandResult r;
  const int raw = std::system(full.c_str());
  r.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

std::string peerPython(const std::string& module) {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    if (runCommand(std::string(python) + " -c 'import " + module + "'").status == 0) return python;
  }
  return {};
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "a\n\nb\n" gives "a", "" and "b": an empty line counts, but the final line feed adds none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> temporaryFilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".lumbra-", 0) == 0) names.push_back(name);
  }
  return names;
}

int spawnQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers borrow from args, which must hold at least the program's path: posix_spawn() does
  // not search the PATH.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace lumbra::test
