// Export of trace headers to the trace-header text file.

#include <gtest/gtest.h>
#include <filesystem>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_header_export.h"
#include "output/trace_header_text.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/file_io.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::linesOf;
using test::readText;

using test::FixtureField;
using test::SeismicFixture;

// Checks the text that TraceHeaderExport writes, character by character, against small seismic
// files built in a temporary directory. A test fills a SeismicFixture and calls open(), which
// writes it and opens it as file_; file_ is null until then. Columns are indices taken from the
// catalogue behind descr(), so custom fields have to be added before their index is looked up.
// Fixture callbacks count traces from 0, while the first column of the text counts from 1. The
// ValueField, ColumnLine and SeparatorLine checks at the end need no file.
class ExportTest : public ::testing::Test {
 protected:
  void open(const SeismicFixture& f) {
    source_ = dir_.file("in.sgy");
    f.write(source_);
    file_ = std::make_unique<SegyFile>(catalogue_);
    // ASSERT_GE leaves the function with a plain return, so open() has to stay void.
    ASSERT_GE(file_->open(source_), 0);
  }
  SeisHdrDescr& descr() { return *catalogue_; }

  test::TempDir dir_;
  std::string source_;
  std::unique_ptr<SegyFile> file_;
  // Shared with the SegyFile built in open(), so that the indices a test reads through descr()
  // mean the same fields to the export.
  std::shared_ptr<SeisHdrDescr> catalogue_ = std::make_shared<SegyHdrDescr>();
};

TEST_F(ExportTest, ColumnBlockAndDataLines) {
  SeismicFixture f;
  f.traces = 4;
  f.samples = 5;
  // bytes 189-192: -5, 5, 1234567, -1234567890
  const double values[] = {-5, 5, 1234567, -1234567890};
  // The lambda holds values by reference, so the array has to outlive the write inside open().
  // Entries are {position, type code, value}.
  f.traceFields = [&values](int64_t k, std::vector<FixtureField>& h) { h.push_back({189, 4, values[k]}); };
  open(f);
  // The line break in the expression must not reach the text, where it would split the column
  // line: the block shows H(21,4) * 2. The fixture's CDP is 100 + k, so the first trace gives 200
  // and the fourth 206.
  descr().addField(0, 0, "Twice the CDP", "CDP2", "H(21,4)\r\n * 2");
  const int inl = descr().findByName("INLINE#");
  const int cdp2 = descr().findByName("CDP2");
  const int nsmp = descr().findByName("NSMP");
  // Index 0 is the trace-number pseudo-field; a real header lies above it.
  ASSERT_GT(inl, 0);
  ExportParams p;
  p.path = dir_.file("h.txt");
  p.columns = {inl, cdp2, nsmp};
  const auto r = TraceHeaderExport::Export(*file_, p);
  EXPECT_EQ(r.status, OutputResult::Status::Finished);
  EXPECT_EQ(r.message, "Saving successfully finished");
  // The trace index leads the block and each row although p.columns doesn't name it, so three
  // columns give four. An expression has no byte position or type code and gets an EXPR line
  // instead of a P line.
  const std::string expected =
      "P  0 F 0 Trace index in file\n"
      "P189 F 4 + Inline Number\n"
      "EXPR    Twice the CDP = H(21,4) * 2\n"
      "P115 F12 * Number of samples in this trace\n"
      "+----------+----------+----------+----------\n"
      "          1         -5        200          5\n"
      "          2          5        202          5\n"
      "          3    1234567        204          5\n"
      // an 11-character value is set off from the trace number by a blank
      "          4 -1234567890        206          5\n";
  EXPECT_EQ(readText(p.path), expected);
}

TEST_F(ExportTest, ReversedViewSelectionAndNoColumnInfo) {
  SeismicFixture f;
  f.traces = 10;
  f.samples = 5;
  open(f);
  intArray selection;
  // Deliberately unsorted: the export follows the selection's order, not the file's. Reversed, 7,
  // 2, 5 becomes 5, 2, 7, written as trace numbers 6, 3, 8 with CDPs 105, 102, 107.
  for (const int k : {7, 2, 5}) selection.Add(k);
  file_->setSelection(selection);
  ExportParams p;
  p.path = dir_.file("r.txt");
  p.columns = {descr().findByName("CDP")};
  p.reverse = true;
  p.writeInfo = false;
  ASSERT_TRUE(TraceHeaderExport::Export(*file_, p).finished());
  EXPECT_EQ(linesOf(readText(p.path)),
            (std::vector<std::string>{"          6        105", "          3        102",
                                      "          8        107"}));
}

TEST_F(ExportTest, FloatingPointHeadersKeepEveryDigitTheyNeed) {
  SeismicFixture f;
  f.traces = 3;
  f.samples = 5;
  const double v[] = {0.1, -2.5, 1e-7};
  f.traceFields = [&v](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({181, 14, v[k]});
    h.push_back({185, 24, v[k]});
  };
  open(f);
  // addField takes the type code before the position, the reverse of the fixture entries above.
  descr().addField(14, 181, "IEEE value", "FIEEE", "");
  descr().addField(24, 185, "IBM value", "FIBM", "");
  ExportParams p;
  p.path = dir_.file("f.txt");
  p.columns = {descr().findByName("FIEEE"), descr().findByName("FIBM")};
  p.writeInfo = false;
  ASSERT_TRUE(TraceHeaderExport::Export(*file_, p).finished());
  const auto lines = linesOf(readText(p.path));
  ASSERT_EQ(lines.size(), 3u);
  // Each value reads back as exactly the double the header holds.
  for (int k = 0; k < 3; ++k) {
    std::istringstream in(lines[k]);
    double number, ieee, ibm;
    in >> number >> ieee >> ibm;
    // The header holds four bytes, so 0.1 comes back as about 0.10000000149; the text has to match
    // that double, not the literal 0.1.
    EXPECT_EQ(ieee, double(float(v[k])));
    // IBM floats have a base-16 exponent and can round differently from IEEE ones, so the expected
    // value is the one decoded from the file.
    EXPECT_EQ(ibm, file_->headerValue(k, descr().findByName("FIBM")));
  }
  EXPECT_EQ(lines[1], "          2       -2.5       -2.5");  // short values keep the layout
}

TEST_F(ExportTest, ProgressHearsOfEachWholePerCentOnce) {
  // 250 traces: per cent k * 100 / 250 repeats for pairs and triples of traces.
  SeismicFixture f;
  f.traces = 250;
  f.samples = 5;
  open(f);
  ExportParams p;
  p.columns = {descr().findByName("CDP")};
  p.path = dir_.file("p.txt");
  std::vector<int> heard;
  ASSERT_TRUE(TraceHeaderExport::Export(*file_, p, Progress{[&heard](int v) {
                heard.push_back(v);
                return true;
              }}).finished());
  // The last trace has k = 249, and 249 * 100 / 250 is 99, so the list ends at 99 and 100 is not
  // reported.
  std::vector<int> every(100);
  for (int i = 0; i < 100; ++i) every[static_cast<size_t>(i)] = i;
  EXPECT_EQ(heard, every);
}

TEST_F(ExportTest, AbortRefusalAndWriteFailure) {
  SeismicFixture f;
  f.traces = 6;
  f.samples = 5;
  open(f);
  const auto before = test::readFileBytes(source_);
  ExportParams p;
  p.columns = {descr().findByName("CDP")};
  p.path = dir_.file("a.txt");
  int left = 2;
  // Two reports return true and the third returns false, which aborts. The counter is below zero
  // afterwards, hence the reset before the next aborted run.
  auto r = TraceHeaderExport::Export(*file_, p, Progress{[&left](int) { return left-- > 0; }});
  EXPECT_EQ(r.status, OutputResult::Status::Aborted);
  EXPECT_EQ(r.message, "Saving has been aborted!");
  EXPECT_EQ(::access(p.path.c_str(), F_OK), -1);  // no partial file under the chosen name
  // A file already there keeps its bytes, and nothing is left beside it.
  ASSERT_TRUE(TraceHeaderExport::Export(*file_, p).finished());
  const std::string complete = readText(p.path);
  left = 2;
  r = TraceHeaderExport::Export(*file_, p, Progress{[&left](int) { return left-- > 0; }});
  EXPECT_EQ(r.status, OutputResult::Status::Aborted);
  EXPECT_EQ(readText(p.path), complete);
  // directory_iterator leaves out the entries . and .., so a name starting with a dot here would
  // be a real leftover.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

  // The open file under another name, through a symbolic or a hard link, is refused untouched.
  for (const bool hard : {false, true}) {
    p.path = dir_.file(hard ? "hard.sgy" : "soft.sgy");
    ASSERT_EQ(hard ? ::link(source_.c_str(), p.path.c_str()) : ::symlink(source_.c_str(), p.path.c_str()), 0);
    r = TraceHeaderExport::Export(*file_, p);
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    EXPECT_EQ(r.message, "Cannot write into the file that is open for reading: " + p.path);
    EXPECT_EQ(test::readFileBytes(source_), before);
  }

  p.path = dir_.file("missing/a.txt");
  r = TraceHeaderExport::Export(*file_, p);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "Cannot create file: " + p.path);

  p.path = source_;
  r = TraceHeaderExport::Export(*file_, p);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "Cannot write into the file that is open for reading: " + source_);
  EXPECT_EQ(test::readFileBytes(source_), before);

  p.path = "/dev/full";  // a device is never written
  r = TraceHeaderExport::Export(*file_, p);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "Cannot create file: /dev/full");
  p.path = dir_.file("full.txt");
  // The target can be created here, and the fault strikes while data is written. That makes the
  // status Failed, not Refused, and no file may remain under the chosen name.
  ioArmFault(IoKind::Write, 1, IoFault::NoSpace);
  r = TraceHeaderExport::Export(*file_, p);
  ioDisarmFault();
  EXPECT_EQ(r.status, OutputResult::Status::Failed);
  EXPECT_EQ(r.message, "Cannot save data!");
  EXPECT_EQ(::access(p.path.c_str(), F_OK), -1);
}

TEST(ExportFieldTest, ValueFieldsAsTheLayoutWritesThem) {
  EXPECT_EQ(TraceHeaderText::ValueField(-5, false), "         -5");
  EXPECT_EQ(TraceHeaderText::ValueField(5, false), "          5");
  EXPECT_EQ(TraceHeaderText::ValueField(5, true), "          5");
  EXPECT_EQ(TraceHeaderText::ValueField(-2147483648.0, true), " -2147483648");
  // Ten digits fit the 11-character field with their leading blank, whereas -2147483648 fills it
  // and gets an extra blank, 12 characters in all.
  EXPECT_EQ(TraceHeaderText::ValueField(2147483647.0, true), " 2147483647");
  EXPECT_EQ(TraceHeaderText::ValueField(1.0 / 3, false), " 0.3333333333");
  // With true, the value gets as many digits as it needs to read back exactly; with false it stops
  // at ten significant digits.
  EXPECT_EQ(TraceHeaderText::ValueField(1.0 / 3, true), " 0.3333333333333333");
  EXPECT_EQ(TraceHeaderText::ColumnLine(189, 4, "Inline"), "P189 F 4 Inline\n");
  // The argument leaves out the trace-number column, so 0 still yields one segment.
  EXPECT_EQ(TraceHeaderText::SeparatorLine(0), "+----------\n");
  // Whole numbers take a shorter road than the formatter: the same text, with the blank before a
  // negative value that fills its field, as the formatter's text gets it.
  for (const double v :
       {0.0,           -0.0,     1.0,         -1.0,          9.0,          10.0,          -10.0,
        65535.0,       -32768.0, 123456789.0, -123456789.0,  1234567890.0, -1234567890.0, 9999999999.0,
        -9999999999.0, 1e10,     -1e10,       12345678901.0, 4294967295.0, 0.5,           -2.5}) {
    char text[64];
    // The space flag puts a blank before non-negative numbers only, so text[0] is a minus sign
    // just when a negative value fills all 11 places. Ten digits print whole up to 9999999999;
    // 1e10 turns into 1e+10.
    std::snprintf(text, sizeof text, "% 11.10g", v);
    const std::string expected = text[0] == ' ' ? std::string(text) : " " + std::string(text);
    EXPECT_EQ(TraceHeaderText::ValueField(v, false), expected) << v;
    // 12345678901 needs 11 digits, so its exact form differs from the ten-digit text and is not
    // compared.
    if (std::fabs(v) <= 1e10) {
      EXPECT_EQ(TraceHeaderText::ValueField(v, true), expected) << v;
    }
  }
}

}  // namespace
}  // namespace lumbra
