// lumbra-cli text-header, binary-header and spectrum, run as a separate program.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

// Checks three commands of lumbra-cli by running it through a shell on small SEG-Y files and
// comparing exit status, output and the bytes left on disk. sample() writes a fixture file into a
// temporary folder, run() starts the program with its settings file in that same folder, and the
// tests read the file back to see what a command changed. sample() returns a bare path, so it goes
// through quoted() before it joins a command line. Byte numbers given to --set count from 1 within
// the binary header, which starts at file offset 3200.
class HeaderPanelsCommandsTest : public ::testing::Test {
 protected:
  test::CommandResult run(const std::string& args) const {
    return test::runCommand("LUMBRA_SETTINGS='" + dir.file("settings.json") + "' '" + test::cliPath() + "' " +
                            args);
  }
  std::string quoted(const std::string& path) const { return "'" + path + "'"; }
  std::string sample(const std::string& name, bool ebcdic = true) const {
    SeismicFixture f;
    f.traces = 4;
    f.samples = 64;
    f.intervalUs = 2000;
    // The first text has 14 characters and 66 spaces follow, 80 in all, so the second text starts
    // exactly on the next header line.
    f.text = "C 1 FIRST LINE" + std::string(66, ' ') + "C 2 SECOND";
    f.ebcdic = ebcdic;
    // 125 Hz sampled every 2 ms is a quarter cycle per sample, so 64 samples hold exactly 16
    // cycles and the energy falls on a single frequency point. The trace number is ignored, which
    // lets one expected spectrum serve for a trace and for the section.
    f.value = [](int64_t, int i) { return 50 * std::sin(2 * 3.14159265358979 * 125.0 * i * 0.002); };
    f.write(dir.file(name));
    return dir.file(name);
  }
  test::TempDir dir;
};

TEST_F(HeaderPanelsCommandsTest, TextHeaderPrintsAndLoads) {
  const std::string path = sample("a.sgy");
  auto r = run("text-header " + quoted(path));
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = test::linesOf(r.out);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "C 1 FIRST LINE");
  EXPECT_EQ(lines[1], "C 2 SECOND");

  // A file of more than 40 lines with tabs and a long line: only 40 pieces reach the header.
  std::string text = "C 1\tNEW\n" + std::string(100, 'L') + "\n";
  for (int i = 0; i < 60; ++i) text += "row " + std::to_string(i) + "\n";
  test::writeFileBytes(dir.file("h.txt"), std::vector<uint8_t>(text.begin(), text.end()));
  const auto before = test::readFileBytes(path);
  r = run("text-header " + quoted(path) + " --load " + quoted(dir.file("h.txt")));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto after = test::readFileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  // Loading may touch only the 3200-byte text header. The size assertion comes first so that this
  // comparison stays inside both buffers.
  EXPECT_EQ(std::memcmp(after.data() + 3200, before.data() + 3200, after.size() - 3200), 0);
  lines = test::linesOf(run("text-header " + quoted(path)).out);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "C 1 NEW");
  EXPECT_EQ(lines[1], std::string(80, 'L'));
  EXPECT_EQ(lines[2], std::string(20, 'L'));
  // The NEW line takes piece 0 and the 100 Ls are cut into pieces of 80 and 20, so row i lands on
  // line i + 3 and row 36 is the last to fit.
  EXPECT_EQ(lines[39], "row 36");

  // A missing text file writes nothing.
  r = run("text-header " + quoted(path) + " --load " + quoted(dir.file("none.txt")));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot open text file: "), std::string::npos);
  EXPECT_EQ(test::readFileBytes(path), after);
}

TEST_F(HeaderPanelsCommandsTest, BinaryHeaderSetsAllOrNothing) {
  const std::string path = sample("a.sgy");
  auto r = run("binary-header " + quoted(path));
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = test::linesOf(r.out);
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "Value\tDescription\tBytes");
  EXPECT_EQ(lines[6], "2000\t* Sample interval (microseconds) for reel\t 17- 18 ");

  const auto before = test::readFileBytes(path);
  // In the first pair 13=30 is valid by itself and only 17 needs --all, so an unchanged file
  // proves that one refusal drops the whole set. 70000 does not fit in 16 bits, and 14 is the
  // second byte of the field at 13.
  for (const char* refused : {"--set 13=30 --set 17=1000", "--set 13=30 --set 15=abc", "--set 13=70000",
                              "--set 63=5 --all", "--set 14=1"}) {
    r = run("binary-header " + quoted(path) + " " + refused);
    EXPECT_EQ(r.status, 1) << refused;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(test::readFileBytes(path), before) << refused;
  }
  r = run("binary-header " + quoted(path) + " --set 13=30 --set 17=1000 --all");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto after = test::readFileBytes(path);
  // Byte 13 counted from 1 is offset 3200 + 13 - 1 = 3212.
  EXPECT_EQ(test::fixtureLoad16(after.data() + 3212, true), 30);
  EXPECT_EQ(test::fixtureLoad16(after.data() + 3216, true), 1000);
  size_t differing = 0;
  for (size_t i = 0; i < after.size(); ++i) differing += after[i] != before[i];
  // Two 16-bit fields were set, so at most four bytes may differ in the whole file.
  EXPECT_LE(differing, 4u);
  lines = test::linesOf(r.out);
  EXPECT_EQ(lines[4], "30\t* # data traces per record\t 13- 14 ");

  r = run("binary-header " + quoted(path) + " --set x");
  EXPECT_EQ(r.status, 2);
}

TEST_F(HeaderPanelsCommandsTest, SpectrumOfATraceAndOfTheSection) {
  const std::string path = sample("a.sgy");
  for (const char* choice : {"--trace 2", "--section", ""}) {
    const auto r = run("spectrum " + quoted(path) + " " + choice);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = test::linesOf(r.out);
    ASSERT_EQ(lines.size(), 32u) << choice;  // 64 samples: points below the Nyquist frequency
    double peakF = 0, peakA = -1;
    for (const std::string& line : lines) {
      std::istringstream in(line);
      double f = 0, a = 0;
      in >> f >> a;
      if (a > peakA) peakA = a, peakF = f;
    }
    // Points lie 1 / (64 * 0.002) = 7.8125 Hz apart, which puts 125 Hz on point 16. The expected
    // peak of 100 is twice the sine's amplitude of 50.
    EXPECT_NEAR(peakF, 125.0, 1e-9) << choice;
    EXPECT_NEAR(peakA, 100.0, 1e-6);
    EXPECT_EQ(lines[1].substr(0, 7), "7.8125 ");
  }
  // The fixture has four traces, so trace 5 is out of range.
  EXPECT_EQ(run("spectrum " + quoted(path) + " --trace 5").status, 2);
  EXPECT_EQ(run("spectrum " + quoted(path) + " --trace 1 --section").status, 2);
}

}  // namespace
}  // namespace lumbra
