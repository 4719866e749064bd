// lumbra-cli update-headers (and its undo-headers), run as separate programs.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Runs updates and undos as separate processes over one eight-trace file and checks the result in
// the bytes on disk.
class UpdateHeadersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    f_.traces = 8;
    f_.samples = 5;
    f_.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({71, 2, -100.0 + k});
      // Values this large need more digits than a 32-bit float holds, so arithmetic or a journal
      // that lost precision would show in the comparisons.
      h.push_back({189, 4, -1234567890.0 + k});
    };
    path_ = dir_.file("a.sgy");
    f_.write(path_);
    journal_ = dir_.file("journal.txt");
  }
  test::CommandResult cli(const std::string& args) {
    return test::runCommand("'" + test::cliPath() + "' " + args);
  }
  // Takes a 1-based byte position, as header layouts are written, hence the - 1; k counts traces
  // from 0. The file is read anew on each call to pick up another process's changes.
  int32_t field32(int64_t k, int pos) {
    const auto b = test::readFileBytes(path_);
    return static_cast<int32_t>(test::fixtureLoad32(b.data() + f_.traceOffset(k) + pos - 1, true));
  }

  test::TempDir dir_;
  SeismicFixture f_;
  std::string path_, journal_;
};

// The undo runs in a new process, so everything it needs to restore the old values must come from
// the journal and the file.
TEST_F(UpdateHeadersCommandTest, UpdateThenUndoInAnotherProcessRestoresTheFile) {
  const auto original = test::readFileBytes(path_);
  auto r = cli("update-headers '" + path_ +
               "' --set 'CDP=N * 2' --set 'INLINE#=H(189,4) - 1000' --set 'SAC=0' --journal '" + journal_ +
               "' --traces 2:7:2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Update has finished\n");
  for (int64_t k = 0; k < 8; ++k) {
    // 2:7:2 selects traces 2, 4 and 6, which are k 1, 3 and 5. For k = 1, CDP becomes 2 * 2 = 4
    // and the field at 189 goes from -1234567889 to -1234568889. For k = 0 they stay 100 and
    // -1234567890.
    const bool chosen = k == 1 || k == 3 || k == 5;
    EXPECT_EQ(field32(k, 21), chosen ? (k + 1) * 2 : 100 + k) << k;
    EXPECT_EQ(field32(k, 189), -1234567890 + k - (chosen ? 1000 : 0)) << k;
  }
  ASSERT_TRUE(std::filesystem::exists(journal_));

  r = cli("undo-headers '" + path_ + "' --journal '" + journal_ + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Undo has finished\n");
  // Comparing the whole file also covers the samples and the headers that no assignment named.
  EXPECT_EQ(test::readFileBytes(path_), original);

  r = cli("undo-headers '" + path_ + "' --journal '" + journal_ + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing to undo\n");
  EXPECT_EQ(test::readFileBytes(path_), original);
}

TEST_F(UpdateHeadersCommandTest, RefusalsAndBadArguments) {
  const auto original = test::readFileBytes(path_);
  // The folder does not exist, so the journal cannot be created, and the update must stop before
  // it changes a header.
  const std::string nowhere = dir_.file("missing/j.txt");
  auto r = cli("update-headers '" + path_ + "' --set CDP=1 --journal '" + nowhere + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file: " + nowhere + "\n");
  // Naming the data file as its own journal is refused, since writing the journal there would
  // destroy the traces.
  r = cli("update-headers '" + path_ + "' --set CDP=1 --journal '" + path_ + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot write into the file that is open for reading: " + path_ + "\n");

  // Each entry breaks one thing: a missing --journal or --set, a header that cannot be set, an
  // unknown header, an incomplete or empty expression, an empty name, and a range starting at
  // trace 0.
  for (const std::string args :
       {"--set CDP=1", "--journal j.txt", "--set TRCIDX=1 --journal j.txt", "--set NOPE=1 --journal j.txt",
        "--set 'CDP=N >' --journal j.txt", "--set CDP= --journal j.txt", "--set =1 --journal j.txt",
        "--set CDP=1 --journal j.txt --traces 0:3"}) {
    r = cli("update-headers '" + path_ + "' " + args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err, "") << args;
  }
  // One comparison at the end is enough for all the refusals, because nothing in this test is
  // meant to change the file.
  EXPECT_EQ(test::readFileBytes(path_), original);
}

}  // namespace
}  // namespace lumbra
