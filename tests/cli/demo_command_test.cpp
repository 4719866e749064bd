// lumbra-cli demo OUT.sgy, run as a separate program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

// Runs the demo subcommand as a child process and judges it by exit status, stdout, stderr and the
// SEG-Y file it leaves behind. Arguments go into the shell command unchanged, so the tests put
// their own quotes around paths. Good runs are reopened with SegyFile or compared byte for byte.
// Failures are told apart by status: 2 for bad usage, 1 for a file that cannot be created.
test::CommandResult runDemo(const std::string& args) {
  return test::runCommand("'" + test::cliPath() + "' demo " + args);
}

TEST(DemoCommandTest, WritesTheStandardDemoSection) {
  test::TempDir dir;
  const std::string path = dir.file("demo.sgy");
  const auto r = runDemo("'" + path + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The size follows from the geometry: a 3600-byte file header, then 600 traces of 240 + 1500 * 4
  // = 6240 bytes, gives 3747600.
  EXPECT_EQ(r.out, path + ": 600 traces, 1500 samples at 2 ms, IBM floats, big-endian, 3747600 bytes\n");
  SegyFile file;
  ASSERT_GE(file.open(path), 0);
  EXPECT_EQ(file.traceCount(), 600);
  EXPECT_EQ(file.sampleCount(false), 1500);
  EXPECT_EQ(file.formatCode(), 1);
}

TEST(DemoCommandTest, OptionsChangeTheGeometryAndTheSeedTheSamples) {
  test::TempDir dir;
  const std::string a = dir.file("a.sgy"), b = dir.file("b.sgy"), c = dir.file("c.sgy");
  ASSERT_EQ(runDemo("'" + a + "' --traces 48 --samples 250 --interval 4000").status, 0);
  ASSERT_EQ(runDemo("'" + b + "' --traces 48 --samples 250 --interval 4000").status, 0);
  ASSERT_EQ(runDemo("'" + c + "' --traces 48 --samples 250 --interval 4000 --seed 7").status, 0);
  SegyFile file;
  ASSERT_GE(file.open(a), 0);
  EXPECT_EQ(file.traceCount(), 48);
  EXPECT_EQ(file.sampleCount(false), 250);
  EXPECT_DOUBLE_EQ(file.sampleInterval(), 0.004);
  const auto bytesA = test::readFileBytes(a);
  EXPECT_EQ(bytesA, test::readFileBytes(b));  // deterministic
  const auto bytesC = test::readFileBytes(c);
  ASSERT_EQ(bytesA.size(), bytesC.size());
  // Equal sizes with unequal bytes show that the seed changes content and not the layout.
  EXPECT_NE(bytesA, bytesC);
}

TEST(DemoCommandTest, BadUsageIsOneLineNamingTheOption) {
  test::TempDir dir;
  const std::string out = "'" + dir.file("x.sgy") + "'";
  const struct {
    std::string args;
    std::string mentions;
  } cases[] = {
      {"", "OUT.sgy"},
      {out + " --traces 0", "--traces"},
      {out + " --traces many", "--traces"},
      {out + " --samples 40000", "--samples"},
      {out + " --interval -5", "--interval"},
      {out + " --seed -1", "--seed"},
      {out + " --colour red", "--colour"},
      {out + " extra", "extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = runDemo(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // The first newline must also be the last character, which makes the message one line. Empty
    // output would pass here, because npos equals size() - 1 when the size is 0; the mention check
    // above catches that case.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked after the whole loop, so none of the refused runs may have created the output.
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.sgy")));
}

TEST(DemoCommandTest, AFileThatCannotBeWrittenFails) {
  test::TempDir dir;
  const auto r = runDemo("'" + dir.file("no/such/folder/demo.sgy") + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot create file"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace lumbra
