// lumbra-cli info FILE, run as a separate program.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

// Checks the info report and its exit statuses by running the program on fixture files and
// comparing standard output and standard error. A file that opens normally gives 0, one opened in
// recovery mode still gives a report but ends with 3, and an unopenable file or bad usage gives 2.
// lines() splits the report for comparison; it drops the final line feed without adding an empty
// element, so a missing one has to be checked on the raw text.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

test::CommandResult runInfo(const std::string& args) {
  return test::runCommand(quoted(test::cliPath()) + " info " + args);
}

TEST(InfoCommandTest, PrintsTheSummaryWithLineFeeds) {
  test::TempDir dir;
  SeismicFixture f;
  f.bigEndian = false;
  f.ebcdic = false;
  f.format = 5;
  f.traces = 12;
  f.samples = 251;
  f.intervalUs = 4000;
  // Seven bytes are far less than one trace of 240 + 251 * 4 = 1244 bytes, so they are reported as
  // junk and the trace count stays 12.
  f.tail = std::vector<uint8_t>(7, 0);
  f.write(dir.file("a.sgy"));

  // A relative path is reported as the absolute one.
  const auto r = test::runCommand("cd " + quoted(dir.path().string()) + " && " + quoted(test::cliPath()) +
                                  " info a.sgy");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back(), '\n');
  // The time length of 1000 ms spans the 250 intervals between 251 samples, at 4 ms each. With 12
  // traces the last one is 11 steps after the first, hence SP 1000 to 1011 and CDP 100 to 111.
  const std::vector<std::string> expected = {
      "Summary information",
      "------------------------------------------",
      "File : " + dir.file("a.sgy"),
      " ",
      "SEG-Y File",
      " ",
      "ASCII Text Header Encoding",
      " ",
      "Little Endian (PC) byte order",
      " ",
      "# Traces            : 12",
      "# Trace Samples     : 251",
      "Sample Format       : 5",
      "                    : IEEE Float(32 bit)",
      "Sample Interval (uS): 4000",
      "Time Length         : 1000",
      "------------------------------------------",
      "Header First trace Last trace",
      "SP            1000        1011",
      "CDP            100         111",
      "FFID             1           2",
      "Warning: 7 bytes of junk at EOF",
  };
  EXPECT_EQ(lines(r.out), expected);
}

TEST(InfoCommandTest, CstFileIsReadAsCst) {
  test::TempDir dir;
  SeismicFixture f;
  f.layout = FixtureLayout::Cst;
  f.format = 8;
  f.traces = 3;
  f.samples = 100;
  f.intervalUs = 2000;
  const std::string path = dir.file("b.cst");
  f.write(path);
  const auto r = runInfo(quoted(path));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines(r.out);
  // This has to be an assertion that ends the test, because out[4] is read next.
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[4], "CGG CST File");
  EXPECT_NE(r.out.find("                    : IEEE format (32-bit floating point)\n"), std::string::npos);
  // The table of first and last trace values belongs to the SEG-Y report and must be absent here.
  EXPECT_EQ(r.out.find("Header First trace"), std::string::npos);
}

TEST(InfoCommandTest, RecoveryModeStillPrintsTheReport) {
  test::TempDir dir;
  SeismicFixture f;
  // Positions count from 1 within the binary header, so 21 is file byte 3221, the samples per
  // trace named in the expected message. Position 17 is the sample interval.
  f.binaryFields = {{21, 12, 0}, {17, 12, 0}};
  const std::string path = dir.file("broken.sgy");
  f.write(path);
  const auto r = runInfo(quoted(path));
  // Status 3 comes with a full report on standard output, while the reason goes to standard error,
  // so a script can tell this case from a failed open.
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.out.find("File : " + path + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("# Traces            : 0\n"), std::string::npos);
  EXPECT_EQ(r.out.find("Header First trace"), std::string::npos);
  EXPECT_EQ(
      r.err,
      path +
          "(Invalid File Format  - Recovery mode)\nSamples per trace are 0 (bytes 3221-3222 and 3269-3272)\n");
}

TEST(InfoCommandTest, UnopenableAndShortFilesGiveTheAlertTexts) {
  test::TempDir dir;
  const std::string missing = dir.file("missing.sgy");
  auto r = runInfo(quoted(missing));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Cannot open file: " + missing + "\n");

  r = runInfo(quoted(dir.path().string()));  // a folder is no file
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Cannot open file: " + dir.path().string() + "\n");

  const std::string shortFile = dir.file("short.sgy");
  // 100 bytes cannot even hold the 3200-byte text header, so the file is refused outright instead
  // of being opened in recovery mode.
  test::writeFileBytes(shortFile, std::vector<uint8_t>(100, 0x40));
  r = runInfo(quoted(shortFile));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Invalid file (too short): " + shortFile + "\n");
}

// Bad usage shares status 2 with files that cannot be opened, so only the message tells the two
// apart. Neither named file needs to exist, as the argument count is what gets refused.
TEST(InfoCommandTest, BadUsage) {
  auto r = runInfo("");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("missing FILE"), std::string::npos) << r.err;
  r = runInfo("a.sgy b.sgy");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unexpected argument b.sgy"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace lumbra
