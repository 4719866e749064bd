// lumbra-cli export-headers FILE -o OUT, run as a separate program.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::readText;

using test::FixtureField;
using test::SeismicFixture;

// Exports chosen trace header fields to a text file and compares that file with the expected text
// character by character. SetUp writes a six-trace input and points LUMBRA_SETTINGS at the test's
// own directory; run puts the input path ahead of the options. Refusals are told apart by status,
// 1 when the output cannot be written and 2 for bad arguments.
class ExportHeadersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set in the test process and inherited by the child command. The value outlives the test, so
    // each SetUp overwrites it with the path in its own new directory.
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    SeismicFixture f;
    f.traces = 6;
    f.samples = 5;
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      // Values rise by 5 per trace, except that trace 5 (k = 4) gets -5 to put a negative number
      // into the column.
      h.push_back({189, 4, k == 4 ? -5.0 : 5.0 * k});
    };
    path_ = dir_.file("a.sgy");
    f.write(path_);
  }
  test::CommandResult run(const std::string& args) {
    return test::runCommand("'" + test::cliPath() + "' export-headers '" + path_ + "' " + args);
  }
  test::TempDir dir_;
  std::string path_;
};

// Every short name of the catalogue is a column name as printed, without blanks around it.
TEST_F(ExportHeadersCommandTest, ShortNamesAreColumnNames) {
  const std::string out = dir_.file("y.txt");
  for (const char* name : {"YEAR", "NSMP", "FFID"}) {
    const auto r = run("-o '" + out + "' --columns " + std::string(name) + " --no-info");
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  }
}

TEST_F(ExportHeadersCommandTest, WritesTheColumnBlockAndOneLinePerSelectedTrace) {
  const std::string out = dir_.file("h.txt");
  auto r = run("-o '" + out + "' --columns INLINE#,CDP --traces 3:6");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Saving successfully finished\n");
  // The trace index comes first although --columns does not name it; the named columns follow in
  // the order given. Numbers are right-aligned to width 10. Traces 3 to 6 are k = 2 to 5, hence
  // inlines 10, 15, -5, 25 and CDPs 102 to 105.
  EXPECT_EQ(readText(out),
            "P  0 F 0 Trace index in file\n"
            "P189 F 4 + Inline Number\n"
            "P 21 F 4   CDP ensemble  number \n"
            "+----------+----------+----------\n"
            "          3         10        102\n"
            "          4         15        103\n"
            "          5         -5        104\n"
            "          6         25        105\n");

  // The same output path is used again, so the exact match below also shows that the earlier text
  // is replaced and not appended to.
  r = run("-o '" + out + "' --columns CDP --no-info --expr 'equal(N, 2)'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readText(out), "          2        101\n");
}

TEST_F(ExportHeadersCommandTest, FailuresAndBadArguments) {
  const std::string nowhere = dir_.file("missing/h.txt");
  auto r = run("-o '" + nowhere + "' --columns CDP");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file: " + nowhere + "\n");

  // The bytes are kept to prove that the refused export onto its own input leaves it unchanged;
  // opening it for writing first would already have emptied it.
  const auto before = test::readFileBytes(path_);
  r = run("-o '" + path_ + "' --columns CDP");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot write into the file that is open for reading: " + path_ + "\n");
  EXPECT_EQ(test::readFileBytes(path_), before);

  // In turn: no output, no columns, an unknown column, an empty name after the trailing comma, and
  // a range that starts at 0 although traces count from 1.
  for (const char* args : {"--columns CDP", "-o x.txt", "-o x.txt --columns NOPE", "-o x.txt --columns CDP,",
                           "-o x.txt --columns CDP --traces 0:2"}) {
    r = run(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err, "") << args;
  }
}

}  // namespace
}  // namespace lumbra
