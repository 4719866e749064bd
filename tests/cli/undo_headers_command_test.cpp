// lumbra-cli undo-headers FILE --journal PATH, run as a separate program.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::SeismicFixture;

// Writes journals by hand instead of running an update first, so that a test can give the undo
// contents that disagree with the file.
class UndoHeadersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The child process inherits this variable, so it has to be set before a command is started.
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    f_.traces = 5;
    f_.samples = 5;
    path_ = dir_.file("a.sgy");
    f_.write(path_);
    journal_ = dir_.file("journal.txt");
  }
  test::CommandResult undo() {
    return test::runCommand("'" + test::cliPath() + "' undo-headers '" + path_ + "' --journal '" + journal_ +
                            "'");
  }
  // Replaces the whole journal. Binary mode keeps the bytes as given, which the later comparison
  // of the journal text relies on.
  void writeJournal(const std::string& text) {
    std::ofstream out(journal_, std::ios::binary);
    out << text;
  }
  // Reads the big-endian value at bytes 21-24 from the disk on each call, so it sees what the
  // child process wrote. k counts from 0, the journal from 1: cdp(2) is trace 3.
  int32_t cdp(int64_t k) {
    const auto b = test::readFileBytes(path_);
    return static_cast<int32_t>(test::fixtureLoad32(b.data() + f_.traceOffset(k) + 20, true));
  }

  test::TempDir dir_;
  SeismicFixture f_;
  std::string path_, journal_;
};

TEST_F(UndoHeadersCommandTest, WritesTheJournalledValuesOnceAndOnlyOverItsFile) {
  // The file the journal names, as the update writes it.
  struct stat st {};
  // The journal identifies its file by device, inode and size as well as by path, so the stat must
  // come after the file is written.
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  const std::string identity = "# journal of device " + std::to_string(st.st_dev) + " inode " +
                               std::to_string(st.st_ino) + " size " + std::to_string(st.st_size) + ": " +
                               path_ + "\n";
  // Describes the columns: the trace number, then CDP, 4 bytes at byte 21. Each row below it gives
  // the trace, the value to put back and the value the change wrote.
  const std::string block = "P  0 F 0 Trace index in file\nP 21 F 4 CDP\n+----------+----------\n";
  const auto before = test::readFileBytes(path_);
  struct Refusal {
    const char* what;
    std::string journal;
    std::string err;
  };
  // In the first case the row for trace 2 is valid, as the header does hold 101. It must stay
  // unapplied all the same, because the row after it is refused.
  const Refusal refusals[] = {
      // A trace number outside the file (0 would mean the last one) refuses the whole undo.
      {"trace 0",
       identity + block + "          2 -1234567890        101\n          0        777        100\n",
       "The journal names trace 0, which " + path_ + " does not hold: nothing was changed\n"},
      // The header no longer holds what the change stored.
      {"changed since", identity + block + "          2        555        999\n",
       "Trace 2: the header at bytes 21-24 holds 101, not the value the change wrote (999): the file has "
       "changed since; nothing was undone\n"},
      {"no file named", block + "          2        555        101\n",
       "The journal does not name the file it belongs to (an earlier version of the program wrote it); it "
       "is not used: " +
           journal_ + "\n"},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.what);
    writeJournal(c.journal);
    const auto r = undo();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(test::readFileBytes(path_), before);
    EXPECT_EQ(test::readText(journal_), c.journal);  // a refused undo keeps the journal whole
  }

  // Trace 3 holds 102, which matches the last column, so the undo goes ahead and writes 333.
  writeJournal(identity + block + "          3        333        102\n");
  auto r = undo();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Undo has finished\n");
  EXPECT_EQ(cdp(2), 333);
  // The same command again finds nothing left to undo and reports that as status 1, not as
  // success.
  r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing to undo\n");
}

TEST_F(UndoHeadersCommandTest, UnreadableJournalsChangeNothing) {
  const auto before = test::readFileBytes(path_);
  // SetUp only chooses the journal's path, so at this point there is no such file.
  auto r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file: " + journal_ + "\n");
  writeJournal("          1        555\n");  // no column block
  r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing to undo\n");
  EXPECT_EQ(test::readFileBytes(path_), before);
  // Leaving out --journal is a usage error with status 2, unlike the status 1 of a journal that
  // cannot be used.
  r = test::runCommand("'" + test::cliPath() + "' undo-headers '" + path_ + "'");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace lumbra
