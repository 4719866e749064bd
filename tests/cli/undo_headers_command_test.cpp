// lumbra-cli undo-headers FILE --journal PATH, run as a separate program.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::SeismicFixture;

class UndoHeadersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  void writeJournal(const std::string& text) {
    std::ofstream out(journal_, std::ios::binary);
    out << text;
  }
  int32_t cdp(int64_t k) {
    const auto b = test::readFileBytes(path_);
    return static_cast<int32_t>(test::fixtureLoad32(b.data() + f_.traceOffset(k) + 20, true));
  }

  test::TempDir dir_;
  SeismicFixture f_;
  std::string path_, journal_;
};

TEST_F(UndoHeadersCommandTest, WritesTheJournalledValuesOnce) {
  // Two records; a trace number outside the file names no trace (0 would mean the last one).
  writeJournal(
      "P  0 F 0 Trace index in file\n"
      "P 21 F 4 CDP\n"
      "+----------+----------\n"
      "          2 -1234567890\n"
      "          0        777\n");
  auto r = undo();
  EXPECT_EQ(r.status, 1);  // one record could not be applied
  EXPECT_EQ(r.err, "Error!\n");
  EXPECT_EQ(cdp(1), -1234567890);
  EXPECT_EQ(cdp(4), 104);
  r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing to undo\n");

  writeJournal("P  0 F 0 Trace index in file\nP 21 F 4 CDP\n+---\n          3        333\n");
  r = undo();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Undo has finished\n");
  EXPECT_EQ(cdp(2), 333);
}

TEST_F(UndoHeadersCommandTest, UnreadableJournalsChangeNothing) {
  const auto before = test::readFileBytes(path_);
  auto r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot open file: " + journal_ + "\n");
  writeJournal("          1        555\n");  // no column block
  r = undo();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing to undo\n");
  EXPECT_EQ(test::readFileBytes(path_), before);
  r = test::runCommand("'" + test::cliPath() + "' undo-headers '" + path_ + "'");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace lumbra
