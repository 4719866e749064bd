// lumbra-cli import-headers FILE TEXTFILE, run as a separate program.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Checks that trace headers exported to text can be imported into another file, and that refused
// imports leave the target untouched. SetUp() puts the settings path into this process's
// environment, which the started programs inherit, and writes the original file. The round trip
// then exports from that file, imports into a copy with other header values and compares the two
// files byte for byte.
class ImportHeadersCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    f_.traces = 7;
    f_.samples = 5;
    f_.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      // These values strain the text form: a ten-digit negative number, a negative scalar, and a
      // count above 32767 that would turn negative if read as signed 16-bit.
      h.push_back({73, 4, -1234567890.0 - k});
      h.push_back({71, 2, -100.0});
      h.push_back({115, 12, 40000.0 + k});
    };
    path_ = dir_.file("a.sgy");
    f_.write(path_);
  }
  test::CommandResult cli(const std::string& args) {
    return test::runCommand("'" + test::cliPath() + "' " + args);
  }

  test::TempDir dir_;
  SeismicFixture f_;
  std::string path_;
};

TEST_F(ImportHeadersCommandTest, ExportThenImportIntoACopyIsByteIdentical) {
  const std::string text = dir_.file("h.txt");
  // Each field that the copy changes must be among these columns, or the final byte comparison
  // fails.
  auto r = cli("export-headers '" + path_ + "' -o '" + text +
               "' --columns SEQWL,SEQWR,FFID,TRCFLD,SP,CDP,SAC,SRCX,NSMP,SI,INLINE#");
  ASSERT_EQ(r.status, 0) << r.err;

  SeismicFixture other = f_;
  // This replaces the callback of f_ and leaves the samples alone, so the copy differs in trace
  // headers only.
  other.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    for (const int pos : {1, 5, 9, 13, 17, 21, 73, 189}) h.push_back({pos, 4, 9.0 * k});
    h.push_back({71, 2, 3.0});
    h.push_back({115, 12, 5.0});  // samples in this trace
  };
  const std::string copy = dir_.file("copy.sgy");
  other.write(copy);
  // Without this check the last comparison would also pass for an import that did nothing.
  ASSERT_NE(test::readFileBytes(copy), test::readFileBytes(path_));
  r = cli("import-headers '" + copy + "' '" + text + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Done\n");
  EXPECT_EQ(test::readFileBytes(copy), test::readFileBytes(path_));
}

TEST_F(ImportHeadersCommandTest, RefusedFilesExitWithOne) {
  const auto before = test::readFileBytes(path_);
  const std::string bad = dir_.file("bad.txt");
  {
    // The inner scope closes the stream, so the text is on disk before the program reads it.
    std::ofstream out(bad, std::ios::binary);
    out << "          1        555\n";  // data lines only: no column block
  }
  auto r = cli("import-headers '" + path_ + "' '" + bad + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error! The column block is not in the layout\n");
  r = cli("import-headers '" + path_ + "' '" + dir_.file("none.txt") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Couldn't open the file\n");
  EXPECT_EQ(test::readFileBytes(path_), before);
  r = cli("import-headers '" + path_ + "'");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace lumbra
