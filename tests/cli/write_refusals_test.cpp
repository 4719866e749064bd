// The batch program's writes that must write nothing: a trace choice that matches no trace, an
// undo journal used over another file, values that do not fit their field, an import that changes
// nothing, and a file truncated by another program while an update runs.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

extern char** environ;

namespace lumbra {
namespace {

int64_t sizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

class WriteRefusalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    m_ = segy("m.sgy", 1000);
    s_ = segy("s.sgy", 80);
  }
  std::string segy(const std::string& name, int64_t traces) {
    test::SeismicFixture f;
    f.traces = traces;
    f.samples = 8;
    const std::string path = dir_.file(name);
    f.write(path);
    return path;
  }
  test::CommandResult cli(const std::string& args) {
    return test::runCommand("'" + test::cliPath() + "' " + args);
  }
  std::string q(const std::string& path) { return "'" + path + "'"; }

  test::TempDir dir_;
  std::string m_, s_;
};

TEST_F(WriteRefusalsTest, ATraceChoiceThatMatchesNoTraceWritesNothing) {
  const auto before = test::readFileBytes(m_);
  const std::string none = "No trace matches the trace choice; nothing was written\n";
  const std::string out = dir_.file("out");
  struct Case {
    std::string args;
  };
  for (const std::string& choice :
       {std::string("--header CDP --range 99999:99999"), std::string("--expr 'above(N,1000)'")}) {
    SCOPED_TRACE(choice);
    for (const std::string& command :
         {"update-headers " + q(m_) + " --set FFID=0 --journal " + q(dir_.file("j")) + " " + choice,
          "export-headers " + q(m_) + " -o " + q(out) + " --columns CDP " + choice,
          "save-as " + q(m_) + " " + q(out) + " --format ibm " + choice}) {
      SCOPED_TRACE(command);
      const auto r = cli(command);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, none);
      EXPECT_FALSE(std::filesystem::exists(out));
      EXPECT_EQ(test::readFileBytes(m_), before);
    }
  }
  // The selection command itself still lists what the dialog would select.
  EXPECT_EQ(cli("select " + q(m_) + " --expr 'above(N,1000)'").status, 0);
}

TEST_F(WriteRefusalsTest, UndoOverAnotherFileKeepsTheJournal) {
  const std::string journal = dir_.file("m.jnl");
  const auto original = test::readFileBytes(m_);
  auto r = cli("update-headers " + q(m_) + " --set CDP=1 --journal " + q(journal));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto updated = test::readFileBytes(m_);
  const auto other = test::readFileBytes(s_);
  const int64_t journalSize = sizeOf(journal);

  // The short file and a copy of the right one are both refused; neither journal nor file changes.
  const std::string copy = dir_.file("copy.sgy");
  std::filesystem::copy_file(m_, copy);
  for (const std::string& target : {s_, copy}) {
    SCOPED_TRACE(target);
    r = cli("undo-headers " + q(target) + " --journal " + q(journal));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("belongs to another file"), std::string::npos) << r.err;
    EXPECT_EQ(sizeOf(journal), journalSize);
  }
  EXPECT_EQ(test::readFileBytes(s_), other);
  EXPECT_EQ(test::readFileBytes(copy), updated);
  EXPECT_EQ(test::readFileBytes(m_), updated);

  r = cli("undo-headers " + q(m_) + " --journal " + q(journal));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::readFileBytes(m_), original);
}

TEST_F(WriteRefusalsTest, ValuesThatDoNotFitAndImportsThatChangeNothing) {
  const auto before = test::readFileBytes(s_);
  auto r = cli("update-headers " + q(s_) + " --set CDP=2147483648 --journal " + q(dir_.file("j")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(
      r.err,
      "Trace 1: CDP = 2147483648 does not fit its field (Integer 4: -2147483648 to 2147483647); nothing "
      "was written\n");
  r = cli("update-headers " + q(s_) + " --set SAC=70000 --journal " + q(dir_.file("j")));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Trace 1: SAC = 70000 does not fit its field (Integer 2", 0), 0u) << r.err;
  EXPECT_EQ(test::readFileBytes(s_), before);

  // A division by zero gives 0 for trace 3, and the update says so.
  r = cli("update-headers " + q(s_) + " --set 'FFID=6/(N-3)' --journal " + q(dir_.file("j")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.err.find("1 trace(s) met a division by zero or a range or domain error: the expression gave 0 there"),
      std::string::npos)
      << r.err;

  const std::string text = dir_.file("none.txt");
  {
    std::ofstream out(text, std::ios::binary);
    out << "P  0 F 0 Trace index in file\nP 21 F 4 CDP\n+----------+----------\n5000 7\n";
  }
  const auto now = test::readFileBytes(s_);
  r = cli("import-headers " + q(s_) + " " + q(text));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing was written: no line names a trace of the file\n");
  EXPECT_EQ(test::readFileBytes(s_), now);
}

// Another program truncates the file while update-headers writes it: the update ends with an
// error, never with a bus fault, and the file is never longer than the truncation left it.
TEST_F(WriteRefusalsTest, ATruncationDuringAnUpdateIsAnErrorNotACrash) {
  test::SeismicFixture f;
  f.traces = 60000;
  f.samples = 4;
  const std::string path = dir_.file("large.sgy");
  f.write(path);
  const std::string journal = dir_.file("large.jnl");
  const int64_t cut = sizeOf(path) / 2;
  const pid_t pid =
      test::spawnQuietly({test::cliPath(), "update-headers", path, "--set", "CDP=-N", "--journal", journal});
  ASSERT_GT(pid, 0);
  // The journal's first lines on the disk: the update is writing.
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  while (!ended && sizeOf(journal) < 2000) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << "hangs";
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  if (!ended) {
    ASSERT_EQ(::truncate(path.c_str(), cut), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  }
  ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
  if (ended) GTEST_SKIP() << "the update finished before the file could be cut";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(sizeOf(path), cut);
}

}  // namespace
}  // namespace lumbra
