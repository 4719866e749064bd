// Output files of lumbra-cli: a signal during an output removes its temporary file, any target
// name the file system allows can be written, and no FIFO or device is ever opened.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> temporaries(const fs::path& folder) { return test::temporaryFilesIn(folder); }

class OutputFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    fs::create_directory(out_);
  }
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
  }

  // A file of many traces, sparse after the first one, so that a pass over it takes a while.
  std::string bigSource() {
    test::SeismicFixture f;
    f.traces = 1;
    f.samples = 1000;
    f.intervalUs = 2000;
    const std::string path = dir_.file("big.sgy");
    f.write(path);
    const off_t traces = 40000;
    EXPECT_EQ(::truncate(path.c_str(), 3600 + traces * (240 + 4 * 1000)), 0);
    return path;
  }

  std::string smallSource() {
    test::SeismicFixture f;
    f.traces = 3;
    f.samples = 20;
    const std::string path = dir_.file("in.sgy");
    f.write(path);
    return path;
  }

  // Starts lumbra-cli with the signals it is sent at their default action.
  void start(const std::vector<std::string>& args) {
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      const std::string cli = test::cliPath();
      argv.push_back(const_cast<char*>(cli.c_str()));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(cli.c_str(), argv.data());
      ::_exit(127);
    }
  }

  // Waits until the child's temporary file exists in the output folder (true), or the child ended.
  bool waitForTemporary() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      if (!temporaries(out_).empty()) return true;
      int status = 0;
      if (::waitpid(child_, &status, WNOHANG) == child_) {
        child_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  int stop(int sig) {
    EXPECT_EQ(::kill(child_, sig), 0);
    int status = 0;
    EXPECT_EQ(::waitpid(child_, &status, 0), child_);
    child_ = -1;
    return status;
  }

  test::TempDir dir_;
  fs::path out_ = dir_.path() / "out";
  pid_t child_ = -1;
};

TEST_F(OutputFilesTest, SignalsDuringAnOutputRemoveItsTemporaryFile) {
  const std::string source = bigSource();
  // Every trace is looked at by a slow expression; only the first is written.
  const std::string slowChoice = "for(i = 0, below(i, 3000), i = i + 1, i) * 0 + equal(N, 1)";
  struct Case {
    const char* name;
    int sig;
    std::vector<std::string> args;
  };
  const std::string target = (out_ / "target.sgy").string();
  const Case cases[] = {
      {"save-as, SIGINT", SIGINT, {"save-as", source, target, "--format", "ieee", "--expr", slowChoice}},
      {"save-as, SIGTERM", SIGTERM, {"save-as", source, target, "--format", "su", "--expr", slowChoice}},
      {"save-as, SIGHUP", SIGHUP, {"save-as", source, target, "--format", "text", "--expr", slowChoice}},
      {"render, SIGTERM",
       SIGTERM,
       {"render", source, "-o", (out_ / "picture.png").string(), "--dpi", "600", "--traces-per-cm", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.args);
    ASSERT_TRUE(waitForTemporary()) << "the output ended before it could be interrupted";
    const int status = stop(c.sig);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_TRUE(temporaries(out_).empty());
    EXPECT_TRUE(fs::is_empty(out_));
  }
}

TEST_F(OutputFilesTest, LongTargetNamesAreWrittenAndTheFolderKeepsNoTemporary) {
  const std::string source = smallSource();
  // The longest name a file of this folder can have.
  const long longest = ::pathconf(out_.c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 20);
  const std::string name(static_cast<size_t>(longest) - 4, 'n');
  for (const char* format : {"ibm", "su", "text"}) {
    SCOPED_TRACE(format);
    const std::string target = (out_ / (name + ".sgy")).string();
    const auto r = test::runCommand("'" + test::cliPath() + "' save-as '" + source + "' '" + target +
                                    "' --format " + format);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_TRUE(temporaries(out_).empty());
  }
  const auto r = test::runCommand("'" + test::cliPath() + "' export-headers '" + source + "' -o '" +
                                  (out_ / (name + ".txt")).string() + "' --columns CDP");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(temporaries(out_).empty());
}

TEST_F(OutputFilesTest, FifosAndDevicesAreNeverOpened) {
  const std::string source = smallSource();
  const std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string cli = "timeout 20 '" + test::cliPath() + "' ";
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {
      {"text header from a FIFO", cli + "text-header '" + source + "' --load '" + fifo + "'"},
      {"import from a FIFO", cli + "import-headers '" + source + "' '" + fifo + "'"},
      {"open a FIFO", cli + "info '" + fifo + "'"},
      {"open a device", cli + "info /dev/zero"},
      {"save into a FIFO", cli + "save-as '" + source + "' '" + fifo + "' --format ibm"},
      {"export into a FIFO", cli + "export-headers '" + source + "' -o '" + fifo + "' --columns CDP"},
      {"save into a device", cli + "save-as '" + source + "' /dev/null --format su"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = test::runCommand(c.command);
    // Refused at once: never the 124 of a timeout that ended a wait for a writer or reader.
    EXPECT_NE(r.status, 124);
    EXPECT_NE(r.status, 0) << r.out;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace lumbra
