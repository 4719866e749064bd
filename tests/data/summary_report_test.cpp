// The summary report of an open file, built from files written by the fixture writer.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "data/summary_report.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/int_array.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;
using Lines = std::vector<std::string>;

// Gives the tests below a directory of their own to write files into. GoogleTest builds a new
// fixture object for each test, so two tests may use the same file name without meeting each
// other's files.
class SummaryReportTest : public ::testing::Test {
 protected:
  // Returns the full path, so a call can stand directly inside file.open(...).
  std::string write(const SeismicFixture& f, const std::string& name) {
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }

  test::TempDir dir;
};

// The lines from the first blank line after the file name up to the trace count line.
Lines kindLines(const Lines& report) {
  // A blank line in the report is a single space, not an empty string, so the search is for " ".
  const auto blank = std::find(report.begin(), report.end(), " ");
  const auto count = std::find_if(report.begin(), report.end(),
                                  [](const std::string& l) { return l.rfind("# Traces", 0) == 0; });
  // Either marker may be absent, and a count line ahead of the blank would make an inverted range.
  // Both cases give an empty list, which the comparison in the calling test then shows. Otherwise
  // the blank itself is left out, while the blanks before the count line are kept.
  if (blank == report.end() || count == report.end() || count < blank) return {};
  return Lines(blank + 1, count);
}

// The lines after the second rule (trace numbers, junk warning).
Lines tailLines(const Lines& report) {
  int rules = 0;
  for (auto it = report.begin(); it != report.end(); ++it) {
    // The counter moves only on a line equal to the rule, because && skips the increment
    // otherwise. The first rule stands under the title, the second below the time length.
    if (*it == "------------------------------------------" && ++rules == 2)
      return Lines(it + 1, report.end());
  }
  // Fewer than two rules gives the same empty list as a second rule with nothing after it.
  return {};
}

// Returns the first line with the prefix, whole, so callers also check the value and the trailing
// blanks. When none matches, the text returned names the prefix, and a failed EXPECT_EQ prints it.
std::string lineStarting(const Lines& report, const std::string& prefix) {
  for (const auto& l : report)
    if (l.rfind(prefix, 0) == 0) return l;
  return "<no line starting with '" + prefix + "'>";
}

TEST_F(SummaryReportTest, PlainBigEndianSegyGivesTheWholeReport) {
  SeismicFixture f;
  f.format = 1;
  f.traces = 1000;
  f.samples = 1501;
  f.intervalUs = 2000;
  const std::string path = write(f, "plain.sgy");
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);

  // Built after the open because the file line takes its path from the file object. The time
  // length spans the intervals between samples: (1501 - 1) * 2 ms = 3000. The last trace has index
  // 999, which gives SP 1000 + 999 and CDP 100 + 999, while FFID goes up by one every ten traces:
  // 999 / 10 + 1 = 100.
  const Lines expected = {
      "Summary information",
      "------------------------------------------",
      "File : " + file.fullPath(),
      " ",
      "SEG-Y File",
      " ",
      "EBCDIC Text Header Encoding",
      " ",
      "Big Endian byte order",
      " ",
      "# Traces            : 1000",
      "# Trace Samples     : 1501",
      "Sample Format       : 1",
      "                    : IBM Float (32 bit)",
      "Sample Interval (uS): 2000",
      "Time Length         : 3000",
      "------------------------------------------",
      "Header First trace Last trace",
      "SP            1000        1999",
      "CDP            100        1099",
      "FFID             1         100",
  };
  EXPECT_EQ(summaryReport(file), expected);
  EXPECT_EQ(file.fullPath(), path);  // the fixture path is already absolute
}

TEST_F(SummaryReportTest, KindLinesFollowLayoutEncodingAndByteOrder) {
  struct Case {
    const char* name;
    FixtureLayout layout;
    bool bigEndian;
    bool ebcdic;
    bool extendedCount;
    Lines kind;
  };
  // The CGG and SSC lines follow the byte order line directly and bring a blank of their own,
  // hence two blanks at the end of those cases. SU files show no encoding line, even though the
  // fixture's ebcdic flag is set for them.
  const Case cases[] = {
      {"ascii-little.sgy",
       FixtureLayout::Segy,
       false,
       false,
       false,
       {"SEG-Y File", " ", "ASCII Text Header Encoding", " ", "Little Endian (PC) byte order", " "}},
      {"framed.sgy",
       FixtureLayout::CggStage,
       true,
       true,
       false,
       {"SEG-Y File", " ", "EBCDIC Text Header Encoding", " ", "Big Endian byte order", "CGG STG1 Format",
        " ", " "}},
      {"ssc.sgy",
       FixtureLayout::Segy,
       true,
       true,
       true,
       {"SEG-Y File", " ", "EBCDIC Text Header Encoding", " ", "Big Endian byte order", "SSC Co SEG-Y format",
        " ", " "}},
      {"traces.su",
       FixtureLayout::Su,
       false,
       true,
       false,
       {"CWP/SU File", " ", "Little Endian (PC) byte order", " "}},
      {"big.su", FixtureLayout::Su, true, true, false, {"CWP/SU File", " ", "Big Endian byte order", " "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    f.ebcdic = c.ebcdic;
    f.extendedCount = c.extendedCount;
    // SU traces carry no format code of their own and hold 32-bit floats, so the fixture must
    // write format 5 there.
    f.format = c.layout == FixtureLayout::Su ? 5 : 3;
    f.traces = 4;
    f.samples = 20;
    f.text = "C 1 SUMMARY";
    // A new object for each case, so nothing detected in one file can carry over to the next.
    SegyFile file;
    ASSERT_GE(file.open(write(f, c.name)), 0);
    const Lines report = summaryReport(file);
    EXPECT_EQ(kindLines(report), c.kind);
    // The trace numbers are read in the file's byte order, whatever the layout.
    EXPECT_EQ(tailLines(report), (Lines{"Header First trace Last trace", "SP            1000        1003",
                                        "CDP            100         103", "FFID             1           1"}));
  }
}

TEST_F(SummaryReportTest, CstFileHasNoEncodingByteOrderOrTraceNumbers) {
  SeismicFixture f;
  f.layout = FixtureLayout::Cst;
  f.format = 2;
  f.traces = 5;
  f.samples = 500;
  f.intervalUs = 4000;
  const std::string path = write(f, "block.cst");
  ASSERT_TRUE(isCstFile(path));
  CstFile file;
  ASSERT_GE(file.open(path), 0);
  const Lines report = summaryReport(file);
  EXPECT_EQ(kindLines(report), (Lines{"CGG CST File", " "}));
  EXPECT_EQ(lineStarting(report, "# Traces"), "# Traces            : 5");
  EXPECT_EQ(lineStarting(report, "# Trace Samples"), "# Trace Samples     : 500");
  EXPECT_EQ(lineStarting(report, "Sample Format"), "Sample Format       : 2");
  // The format name is padded with blanks, and they are part of the expected line.
  EXPECT_EQ(lineStarting(report, "                    :"), "                    : BGN (16-bit)      ");
  // 499 intervals of 4 ms.
  EXPECT_EQ(lineStarting(report, "Time Length"), "Time Length         : 1996");
  EXPECT_TRUE(tailLines(report).empty());
}

TEST_F(SummaryReportTest, SelectionAndReverseOrderPickTheFirstAndLastDisplayedTrace) {
  SeismicFixture f;
  f.traces = 30;
  f.samples = 10;
  SegyFile file;
  ASSERT_GE(file.open(write(f, "sel.sgy")), 0);
  intArray selection;
  // Deliberately out of order: the report must take the first and last entries, 12 and 25, and not
  // the smallest index, 3. FFID is then 12 / 10 + 1 = 2 and 25 / 10 + 1 = 3.
  for (int k : {12, 3, 25}) selection.Add(k);
  file.setSelection(selection);

  Lines report = summaryReport(file);
  EXPECT_EQ(lineStarting(report, "# Traces"), "# Traces            : 3");
  EXPECT_EQ(tailLines(report), (Lines{"Header First trace Last trace", "SP            1012        1025",
                                      "CDP            112         125", "FFID             2           3"}));

  // The file stays open and the selection stays set. Only the two columns change places, so the
  // report has to follow the display order at the time of the call.
  file.setReverseOrder(true);
  report = summaryReport(file);
  EXPECT_EQ(tailLines(report), (Lines{"Header First trace Last trace", "SP            1025        1012",
                                      "CDP            125         112", "FFID             3           2"}));
}

TEST_F(SummaryReportTest, NegativeAndLargeTraceNumbersKeepTheirColumns) {
  SeismicFixture f;
  f.traces = 2;
  f.samples = 10;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    // The two ends of the signed 32-bit range. The lowest value is the widest, 11 characters with
    // its sign.
    h.push_back({17, 4, k == 0 ? -2147483648.0 : 2147483647.0});
    h.push_back({21, 4, k == 0 ? -7.0 : 12345678.0});
  };
  SegyFile file;
  ASSERT_GE(file.open(write(f, "wide.sgy")), 0);
  const Lines tail = tailLines(summaryReport(file));
  // Checked with ASSERT because the next lines index into the list.
  ASSERT_EQ(tail.size(), 4u);
  // The first number ends in column 18 and the second 12 columns further on, the same places as
  // for short numbers such as 1000 and 1999.
  EXPECT_EQ(tail[1], "SP     -2147483648  2147483647");
  EXPECT_EQ(tail[2], "CDP             -7    12345678");
}

TEST_F(SummaryReportTest, NumbersUseUpToFifteenSignificantDigits) {
  SeismicFixture f;
  f.traces = 2;
  f.samples = 1000;
  f.intervalUs = 4001;
  SegyFile file;
  ASSERT_GE(file.open(write(f, "odd.sgy")), 0);
  const Lines report = summaryReport(file);
  EXPECT_EQ(lineStarting(report, "Sample Interval (uS)"), "Sample Interval (uS): 4001");
  // 999 intervals of 4.001 ms make 3996.999, printed without rounding to whole milliseconds and
  // without trailing digits.
  EXPECT_EQ(lineStarting(report, "Time Length"), "Time Length         : 3996.999");
}

TEST_F(SummaryReportTest, SampleCountIncludesTheHeaderDelayRoom) {
  SeismicFixture f;
  f.traces = 3;
  f.samples = 100;
  f.intervalUs = 4000;
  SegyFile file;
  ASSERT_GE(file.open(write(f, "delay.sgy")), 0);
  file.setHeaderDelay(0, 400);  // 100 samples of room at 4 ms
  const Lines report = summaryReport(file);
  // 100 stored samples plus 400 ms / 4 ms = 100 of room; the time length follows the larger count,
  // 199 * 4 = 796.
  EXPECT_EQ(lineStarting(report, "# Trace Samples"), "# Trace Samples     : 200");
  EXPECT_EQ(lineStarting(report, "Time Length"), "Time Length         : 796");
}

TEST_F(SummaryReportTest, UnknownFormatCodeAndJunkWarning) {
  // Format 13 is known in neither byte order: recovery mode, the code named in the last line.
  SeismicFixture f;
  f.format = 13;
  f.traces = 3;
  f.samples = 10;
  SegyFile file;
  ASSERT_EQ(file.open(write(f, "thirteen.sgy")), kOpenRecovery);
  Lines report = summaryReport(file);
  EXPECT_EQ(lineStarting(report, "Sample Format"), "Sample Format       : 13");
  // Several lines start with the same blank label, so the prefix has to reach into the text to
  // pick this one. The next check does the same.
  EXPECT_EQ(lineStarting(report, "                    : Unknown"), "                    : Unknown");
  EXPECT_EQ(lineStarting(report, "                    : no byte order"),
            "                    : no byte order gives a known sample format code");
  // back() on an empty vector is undefined, so the test must end here if there are no lines.
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), "Warning: Unknown sample format code 13 (bytes 3225-3226)");

  SeismicFixture g = f;
  g.format = 1;
  // A trace here takes 240 + 10 * 4 = 280 bytes, so 100 extra bytes cannot pass for a fourth
  // trace.
  g.tail = std::vector<uint8_t>(100, 0x5a);
  // The same object is opened again after recovery mode, so this also checks that the earlier
  // warning does not stay behind.
  ASSERT_GE(file.open(write(g, "junk.sgy")), 0);
  report = summaryReport(file);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.back(), "Warning: 100 bytes of junk at EOF");
}

TEST_F(SummaryReportTest, RecoveryModeShowsNoTracesAndNoTraceNumbers) {
  SeismicFixture f;
  // Positions count from 1 within the binary header, which follows the 3200 bytes of text:
  // position 21 is file byte 3221, the one named in the warning below.
  f.binaryFields = {{21, 12, 0}, {17, 12, 0}};  // no samples and no interval: unusable
  SegyFile file;
  ASSERT_EQ(file.open(write(f, "broken.sgy")), kOpenRecovery);
  const Lines report = summaryReport(file);
  EXPECT_EQ(lineStarting(report, "# Traces"), "# Traces            : 0");
  EXPECT_EQ(lineStarting(report, "SEG-Y File"), "SEG-Y File");
  // With no samples the interval count is -1, and -1 * 0 in floating point is a negative zero,
  // which would print with a sign.
  EXPECT_EQ(lineStarting(report, "Time Length"), "Time Length         : 0");  // zero interval, no "-0"
  // No trace numbers, only why the headers cannot be read.
  EXPECT_EQ(tailLines(report), Lines{"Warning: Samples per trace are 0 (bytes 3221-3222 and 3269-3272)"});
}

TEST_F(SummaryReportTest, ReadOnlyFileIsMarked) {
  SeismicFixture f;
  const std::string path = write(f, "ro.sgy");
  ::chmod(path.c_str(), 0444);
  // A privileged user can open the file for writing despite mode 0444. The probe detects this and
  // skips the test, since the open would then not be read-only.
  const int probe = ::open(path.c_str(), O_RDWR);
  if (probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "running with privileges that ignore file modes";
  }
  SegyFile file;
  ASSERT_EQ(file.open(path), 0);
  const Lines report = summaryReport(file);
  ASSERT_GE(report.size(), 5u);
  // The mark comes right below the file line and pushes the first blank from index 3 to 4.
  EXPECT_EQ(report[3], "Read Only");
  EXPECT_EQ(report[4], " ");
}

TEST(SampleFormatNameTest, NamesByKindAndCode) {
  struct Case {
    const char* type;
    int code;
    const char* name;
  } cases[] = {
      {"SEG-Y", 0, "Unknown"},
      {"SEG-Y", 1, "IBM Float (32 bit)"},
      {"SEG-Y", 2, "Integer   (32 bit)"},
      {"SEG-Y", 3, "Integer   (16 bit)"},
      {"SEG-Y", 4, "Fixed point with gain (obsolete)(32 bit)"},
      {"SEG-Y", 5, "IEEE Float(32 bit)"},
      {"SEG-Y", 6, "IEEE Float(64 bit)"},
      {"SEG-Y", 7, "Integer   (24 bit)"},
      {"SEG-Y", 8, "Integer   (8 bit)"},
      {"SEG-Y", 9, "Integer   (64 bit)"},
      {"SEG-Y", 10, "Unsigned Integer (32 bit)"},
      {"SEG-Y", 11, "Unsigned Integer (16 bit)"},
      {"SEG-Y", 12, "Unsigned Integer (64 bit)"},
      {"SEG-Y", 13, "Unknown"},
      {"SEG-Y", 14, "Unknown"},
      {"SEG-Y", 15, "Unsigned Integer (24 bit)"},
      {"SEG-Y", 16, "Unsigned Integer (8 bit)"},
      {"SEG-Y", 17, "Unknown"},
      {"CST", 0, "Unknown"},
      {"CST", 1, "Integer   (16 bit)"},
      {"CST", 2, "BGN (16-bit)      "},
      {"CST", 3, "Native - Use IEEE folat 32 bit"},
      {"CST", 4, "SEGD8022 format"},
      {"CST", 5, "SEGD8042 format"},
      {"CST", 6, "INT8 format"},
      {"CST", 7, "VAX format"},
      {"CST", 8, "IEEE format (32-bit floating point)"},
      {"CST", 9, "I3EV format"},
      {"CST", 10, "CVX format (Convex)"},
      {"CST", 11, "Unknown"},
      {"Unknown", 3, "Native - Use IEEE folat 32 bit"},  // any type other than SEG-Y uses the CST names
  };
  for (const auto& c : cases) EXPECT_EQ(sampleFormatName(c.type, c.code), c.name) << c.type << " " << c.code;
}

TEST(JoinReportLinesTest, EveryLineGetsItsEnd) {
  // The end is added after each line, the last one too, and is not a separator. A blank line keeps
  // its space, and an empty list gives no line end at all.
  EXPECT_EQ(joinReportLines({"a", " ", "b"}, "\r\n"), "a\r\n \r\nb\r\n");
  EXPECT_EQ(joinReportLines({"a", "b"}, "\n"), "a\nb\n");
  EXPECT_EQ(joinReportLines({}, "\n"), "");
}

}  // namespace
}  // namespace lumbra
