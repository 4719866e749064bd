// lumbra-cli trace FILE N, run as a separate program.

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

// Splits at newlines and drops them. A newline at the very end adds no empty element, so a listing
// of one heading and 300 samples gives exactly 301 entries.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The caller quotes the file path itself, which lets the refusal cases pass no arguments or too
// many.
test::CommandResult runTrace(const std::string& args) {
  return test::runCommand("'" + test::cliPath() + "' trace " + args);
}

// Pins the exact text of each row, including the padding, for values on both sides of the points
// where the number format changes.
TEST(TraceCommandTest, ListsIndexTimeAndSampleAsTheTraceDataPanel) {
  test::TempDir dir;
  SeismicFixture f;
  f.format = 5;
  f.traces = 3;
  // 2500 microseconds puts a fraction into every other time: sample 1 is at 2.5 ms, sample 2 at 5
  // ms.
  f.intervalUs = 2500;
  const std::vector<double> values = {0,        0.0004, 12.5,       -12.5,    1e-7,   0.001,
                                      0.000999, -5e-7,  123456.789, -0.00002, 2047.25};
  f.samples = static_cast<int>(values.size());
  // Only the second trace (k is 1) carries the values; its neighbours hold 99, so reading the
  // wrong trace shows at once. The lambda holds values by reference, so values must live until the
  // file is written.
  f.value = [&values](int64_t k, int i) { return k == 1 ? values[i] : 99.0; };
  const std::string path = dir.file("a.sgy");
  f.write(path);

  const auto r = runTrace("'" + path + "' 2");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Fixed-point samples are right-aligned in ten characters. 0.001 is printed with three decimals,
  // the slightly smaller 0.000999 with seven, and 1e-7 and -5e-7 in exponent form without padding,
  // as is a plain 0.
  const std::vector<std::string> expected = {
      "Index\tTime (ms)\tSample", "0\t0\t0",           "1\t2.5\t 0.0004000",  "2\t5\t    12.500",
      "3\t7.5\t   -12.500",       "4\t10\t1e-07",      "5\t12.5\t     0.001", "6\t15\t 0.0009990",
      "7\t17.5\t-5e-07",          "8\t20\t123456.789", "9\t22.5\t-0.0000200", "10\t25\t  2047.250",
  };
  EXPECT_EQ(lines(r.out), expected);
}

TEST(TraceCommandTest, ReadsEveryKindOfFile) {
  test::TempDir dir;
  // Each case pairs a file layout with a byte order and a sample format, and all of them must
  // print the same numbers.
  struct Case {
    const char* name;
    FixtureLayout layout;
    bool bigEndian;
    int format;
  } cases[] = {{"ibm.sgy", FixtureLayout::Segy, true, 1},
               {"int16-little.sgy", FixtureLayout::Segy, false, 3},
               {"framed.sgy", FixtureLayout::CggStage, true, 2},
               {"traces.su", FixtureLayout::Su, false, 5},
               {"block.cst", FixtureLayout::Cst, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    f.format = c.format;
    f.traces = 6;
    f.samples = 300;
    f.intervalUs = 4000;
    // Whole numbers up to 5299 fit 16-bit integers as well as the floating-point formats, so one
    // expected text serves every case.
    f.value = [](int64_t k, int i) { return static_cast<double>(k * 1000 + i); };
    const std::string path = dir.file(c.name);
    f.write(path);
    const auto r = runTrace("'" + path + "' 6");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto out = lines(r.out);
    ASSERT_EQ(out.size(), 301u);
    EXPECT_EQ(out[1], "0\t0\t  5000.000");
    // Entry 0 is the heading, so entry 300 is sample 299: its time is 299 * 4 = 1196 ms, and in
    // trace 6 (k is 5) its value is 5 * 1000 + 299 = 5299.
    EXPECT_EQ(out[300], "299\t1196\t  5299.000");
  }
}

TEST(TraceCommandTest, RefusesFilesAndTraceNumbersItCannotServe) {
  test::TempDir dir;
  SeismicFixture f;
  f.traces = 4;
  const std::string path = dir.file("a.sgy");
  f.write(path);

  const std::string missing = dir.file("missing.sgy");
  auto r = runTrace("'" + missing + "' 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Cannot open file: " + missing + "\n");
  EXPECT_EQ(r.out, "");

  const std::string shortFile = dir.file("short.sgy");
  // 3000 bytes end before the 3600 bytes of SEG-Y file headers are complete.
  test::writeFileBytes(shortFile, std::vector<uint8_t>(3000, 0x40));
  r = runTrace("'" + shortFile + "' 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Invalid file (too short): " + shortFile + "\n");

  SeismicFixture broken;
  // Zeroes the sample interval and the sample count in the binary header. Such a file has a status
  // of its own, 3, apart from the 2 for files that cannot be opened or are too short.
  broken.binaryFields = {{17, 12, 0}, {21, 12, 0}};
  const std::string recovery = dir.file("recovery.sgy");
  broken.write(recovery);
  r = runTrace("'" + recovery + "' 1");
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("Recovery mode"), std::string::npos) << r.err;

  // The file has 4 traces, so 0 and 5 lie just outside it. The last number exceeds 32 bits and
  // must still be reported as outside the file.
  for (const char* n : {"0", "5", "-1", "99999999999"}) {
    r = runTrace("'" + path + "' " + n);
    EXPECT_EQ(r.status, 2) << n;
    EXPECT_NE(r.err.find("outside the file"), std::string::npos) << n << ": " << r.err;
    EXPECT_EQ(r.out, "") << n;
  }
  for (const char* args : {"", "'a.sgy'", "'a.sgy' x", "'a.sgy' 1 2"}) {
    r = runTrace(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err, "") << args;
  }
  // The highest valid number is accepted, which together with the refused 5 fixes the upper bound.
  r = runTrace("'" + path + "' 4");
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
}  // namespace lumbra
