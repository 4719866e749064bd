// A header update killed with SIGKILL at several points of a large file: its journal is on the
// disk before the headers it covers, so undo-headers then gives back the exact original bytes, and
// the user is told that the update did not finish. A second writer of the same file is refused.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/segy_file.h"
#include "output/trace_header_update.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

extern char** environ;

namespace lumbra {
namespace {

int64_t sizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

TEST(CrashRecoveryTest, UndoAfterSigkillGivesBackTheOriginalBytes) {
  test::TempDir dir;
  test::SeismicFixture f;
  f.traces = 60000;
  f.samples = 4;
  f.format = 5;
  const std::string path = dir.file("large.sgy");
  f.write(path);
  const std::vector<uint8_t> original = test::readFileBytes(path);
  const std::string journal = dir.file("journal.txt");
  // Each journal line of two headers: the trace number, two old and two stored values, 56 bytes.
  const int64_t fullJournal = 56 * f.traces;

  int killedMidway = 0;
  for (const double point : {0.02, 0.3, 0.65, 0.95}) {
    SCOPED_TRACE("killed at " + std::to_string(point));
    ::unlink(journal.c_str());
    const pid_t pid = test::spawnQuietly({test::cliPath(), "update-headers", path, "--set", "FFID=N*2+1",
                                          "--set", "CDP=-N", "--journal", journal});
    ASSERT_GT(pid, 0);
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    bool ended = false;
    while (!ended) {
      if (sizeOf(journal) >= static_cast<int64_t>(point * static_cast<double>(fullJournal))) {
        ::kill(pid, SIGKILL);
        break;
      }
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << "hangs";
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (!killed) continue;  // the update was faster than the poll: nothing to recover
    ++killedMidway;         // the headers may be partly written, or not yet (the journal goes first)

    // What the user sees: the journal says the update did not finish, and a new update with it
    // is refused until it is undone.
    {
      TraceHeaderUpdate update(journal);
      EXPECT_TRUE(update.Interrupted());
      EXPECT_GT(update.LoadJournal(), 0);
    }
    const auto again = test::runCommand("'" + test::cliPath() + "' update-headers '" + path +
                                        "' --set FFID=1 --journal '" + journal + "'");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, TraceHeaderUpdate::interruptedMessage(journal) + "\n");

    const auto undo =
        test::runCommand("'" + test::cliPath() + "' undo-headers '" + path + "' --journal '" + journal + "'");
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.err.rfind("The update that wrote this journal did not finish", 0), 0u) << undo.err;
    EXPECT_EQ(undo.out, "Undo has finished\n");
    ASSERT_TRUE(test::readFileBytes(path) == original) << "the original bytes are not back";
    EXPECT_FALSE(TraceHeaderUpdate(journal).Interrupted());
  }
  // On a machine so fast that no kill lands, there is nothing to check: say so.
  if (killedMidway == 0) GTEST_SKIP() << "every update finished before it could be killed";
}

TEST(CrashRecoveryTest, AnImportWithAJournalIsUndoneLikeAnUpdate) {
  test::TempDir dir;
  test::SeismicFixture f;
  f.traces = 12;
  const std::string path = dir.file("a.sgy");
  f.write(path);
  const auto original = test::readFileBytes(path);
  const std::string text =
      "P  0 F 0 Trace index in file\nP  9 F 4 FFID\nP 21 F 4 CDP\n"
      "+----------+----------+----------\n 2 77 -5\n 9 1 2\n 30 4 4\n";
  test::writeFileBytes(dir.file("h.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  const std::string journal = dir.file("import-journal.txt");
  const auto import = test::runCommand("'" + test::cliPath() + "' import-headers '" + path + "' '" +
                                       dir.file("h.txt") + "' --journal '" + journal + "'");
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_FALSE(test::readFileBytes(path) == original);
  EXPECT_FALSE(TraceHeaderUpdate(journal).Interrupted());  // it finished
  const auto undo =
      test::runCommand("'" + test::cliPath() + "' undo-headers '" + path + "' --journal '" + journal + "'");
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.err, "");
  EXPECT_TRUE(test::readFileBytes(path) == original);
}

TEST(CrashRecoveryTest, OneWriterAtATimeReadersNeverWait) {
  test::TempDir dir;
  test::SeismicFixture f;
  f.traces = 10;
  const std::string path = dir.file("a.sgy");
  f.write(path);
  SegyFile writer;
  ASSERT_GE(writer.open(path), 0);
  ASSERT_TRUE(writer.lockForWriting());

  // Another program: refused with a clear message, nothing written.
  const auto before = test::readFileBytes(path);
  const auto r = test::runCommand("'" + test::cliPath() + "' update-headers '" + path +
                                  "' --set FFID=7 --journal '" + dir.file("j.txt") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "The file is being written by another program: " + writer.fullPath() + "\n");
  EXPECT_TRUE(test::readFileBytes(path) == before);
  // Another file object of this program (another window) cannot write either, not even one header.
  SegyFile second;
  ASSERT_GE(second.open(path), 0);
  EXPECT_FALSE(second.lockForWriting());
  EXPECT_FALSE(second.writeBinaryHeader());
  uint8_t header[240];
  ASSERT_TRUE(second.readTraceHeader(3, header));  // reading goes on
  EXPECT_FALSE(second.writeTraceHeader(3, header));
  const auto info = test::runCommand("'" + test::cliPath() + "' info '" + path + "'");
  EXPECT_EQ(info.status, 0) << info.err;  // a reader is never blocked

  // Once the writer lets go, the others write.
  writer.unlockForWriting();
  EXPECT_TRUE(second.writeTraceHeader(3, header));
  EXPECT_TRUE(second.lockForWriting());
  second.unlockForWriting();
}

}  // namespace
}  // namespace lumbra
