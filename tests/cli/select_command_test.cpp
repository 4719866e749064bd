// lumbra-cli select FILE, run as a separate program.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Each test gets its own folder and a fresh ten-trace file, and judges the command only by its
// exit status, stdout and stderr.
class SelectCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The command reads the user's custom headers: keep it away from the real store.
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    SeismicFixture f;
    f.traces = 10;
    f.samples = 5;
    // k counts from 0 while the command counts traces from 1, so trace 1 holds 100, trace 2 holds
    // 105 and trace 10 holds 145. The range 100:130:10 on INLINE# therefore matches 100, 110, 120
    // and 130, which are traces 1, 3, 5 and 7.
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({189, 4, 100.0 + 5 * k}); };
    path_ = dir_.file("a.sgy");
    f.write(path_);
  }
  // args is appended unquoted so that one string can carry several options; a case with spaces or
  // parentheses in an expression has to bring its own quotes.
  test::CommandResult select(const std::string& args) {
    return test::runCommand("'" + test::cliPath() + "' select '" + path_ + "' " + args);
  }
  test::TempDir dir_;
  std::string path_;
};

// A step of 0 is accepted and acts here like a step of 1. An expression that matches nothing still
// succeeds and lists every trace, and only the closing message tells it from a deliberate choice
// of all.
TEST_F(SelectCommandTest, PrintsTraceNumbersThenTheMessage) {
  struct Case {
    const char* args;
    const char* out;
  } cases[] = {
      {"--traces 2:9:3", "2\n5\n8\n3 trace(s) selected\n"},
      {"--traces 1:10:0", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nAll traces are selected\n"},
      {"--header INLINE# --range 100:130:10", "1\n3\n5\n7\n4 trace(s) selected\n"},
      {"--header TRCIDX --range 9:10", "9\n10\n2 trace(s) selected\n"},
      {"--expr 'above(N, 8)'", "9\n10\n2 trace(s) selected\n"},
      {"--expr 0", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nNo traces have been found, so selecting all\n"},
      {"", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nAll traces are selected\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = select(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST_F(SelectCommandTest, BadArgumentsExitWithTwo) {
  struct Case {
    const char* args;
    const char* err;  // expected start of stderr
  } cases[] = {
      {"--traces 0:9", "Parameter error : 'Hdr min' should be > 0 and < 11\n"},
      {"--traces 5:3", "Parameter error : 'Hdr max' should be >= 'Hdr min.'\n"},
      {"--traces 1:5:-2", "Parameter error : 'Step' should be >= 0\n"},
      {"--traces 1:x", "Parameter error : bad floating point number: x\n"},
      {"--expr 'N >'", "Parameter error : Expression error!\n"},
      {"--traces 1", "option --traces: expected MIN:MAX[:STEP], got 1\n"},
      {"--header NOPE --range 1:2", "unknown header: NOPE\n"},
      {"--header CDP", "--header and --range go together\n"},
      {"--traces 1:2 --expr 1", "choose one of --traces, --header with --range, or --expr\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = select(c.args);
    EXPECT_EQ(r.status, 2);
    // Usage messages come after a "lumbra-cli ...: " prefix.
    const std::string expected = c.err;
    EXPECT_GE(r.err.size(), expected.size());
    // Compares the end of stderr, so a prefix before the message does not matter. The min keeps
    // the unsigned subtraction from wrapping when stderr is shorter than expected: substr then
    // starts at 0 and the check fails with a readable text instead of throwing.
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), expected.size())), expected) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A file that cannot be opened shares status 2 with bad arguments, but here the whole of stderr
  // is compared, so no prefix may appear.
  const auto r = test::runCommand("'" + test::cliPath() + "' select '" + dir_.file("none.sgy") + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Cannot open file: " + dir_.file("none.sgy") + "\n");
}

}  // namespace
}  // namespace lumbra
