// Import of trace-header text files into the open file, in place.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_header_export.h"
#include "output/trace_header_text.h"
#include "output/trace_header_import.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/file_io.h"
#include "codec/byte_order.h"
#include "codec/header_field.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

constexpr const char* kBlock =
    "P  0 F 0 Trace index in file\n"
    "P 21 F 4 CDP\n"
    "P115 F12 Samples\n"
    "+----------+----------+----------\n";

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.traces = 8;
    fixture_.samples = 6;
    fixture_.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({71, 2, -100.0 + k});         // coordinate scaler
      h.push_back({73, 4, -1234567890.0 + k});  // source X: 11 characters
      h.push_back({181, 14, 0.1 * (k + 1)});    // custom IEEE value
      h.push_back({185, 24, -0.3 * (k + 1)});   // custom IBM value
      h.push_back({189, 4, 1000.0 * k});
    };
    source_ = dir_.file("in.sgy");
    fixture_.write(source_);
    reopen();
  }

  void reopen() {
    file_ = std::make_unique<SegyFile>(catalogue_);
    ASSERT_GE(file_->open(source_), 0);
  }
  ImportResult import(const std::string& text) {
    const std::string path = dir_.file("import.txt");
    writeText(path, text);
    ImportParams p;
    p.path = path;
    return TraceHeaderImport::Import(*file_, p);
  }
  double value(int64_t k, int type, int position) {
    uint8_t h[240];
    EXPECT_TRUE(file_->readTraceHeader(k, h));
    return readField(type, h, position, 240, file_->isBigEndian());
  }

  test::TempDir dir_;
  SeismicFixture fixture_;
  std::string source_;
  std::unique_ptr<SegyFile> file_;
  // The catalogue of the files the tests open (custom headers are added to it).
  std::shared_ptr<SeisHdrDescr> catalogue_ = std::make_shared<SegyHdrDescr>();
};

TEST_F(ImportTest, ExportThenImportIntoACopyIsByteIdentical) {
  SeisHdrDescr& d = *catalogue_;
  d.addField(14, 181, "IEEE value", "FIEEE", "");
  d.addField(24, 185, "IBM value", "FIBM", "");
  d.addField(0, 0, "Expression", "EX", "H(189,4) / 7");
  std::vector<int> columns;
  // Every field but the trace-number pseudo-field, whose column line the import takes for a second
  // trace-number column.
  for (int f = 1; f < d.fieldCount(); ++f) columns.push_back(f);
  ExportParams e;
  e.path = dir_.file("all.txt");
  e.columns = columns;
  ASSERT_TRUE(TraceHeaderExport::Export(*file_, e).finished());

  // A copy in which every catalogue field holds another value gets every exported value back.
  SeismicFixture other = fixture_;
  other.traceFields = [&d](int64_t k, std::vector<FixtureField>& h) {
    for (int f = 0; f < d.fieldCount(); ++f)
      if (d.typeCode(f) != 0 && d.expressionText(f).empty())
        h.push_back({d.position(f), d.typeCode(f), 7.0 + k});
  };
  const std::string copy = dir_.file("copy.sgy");
  other.write(copy);
  ASSERT_NE(test::readFileBytes(copy), test::readFileBytes(source_));
  SegyFile target(catalogue_);
  ASSERT_GE(target.open(copy), 0);
  ImportParams p;
  p.path = e.path;
  std::vector<std::string> seen;
  p.status = [&seen](const std::string& t) { seen.push_back(t); };
  const auto r = TraceHeaderImport::Import(target, p);
  EXPECT_EQ(r.status, OutputResult::Status::Finished);
  EXPECT_EQ(r.message, "Done");
  EXPECT_EQ(r.written, 8);
  EXPECT_EQ(seen, (std::vector<std::string>{"Checking ...", "Updating ...", "Done"}));
  target.close();
  EXPECT_EQ(test::readFileBytes(copy), test::readFileBytes(source_));

  // Importing the same file into the source changes nothing at all.
  const auto before = test::readFileBytes(source_);
  ImportParams same;
  same.path = e.path;
  const auto again = TraceHeaderImport::Import(*file_, same);
  EXPECT_EQ(again.status, OutputResult::Status::Refused);
  EXPECT_EQ(again.message, "Nothing was written: every value equals the one in the file");
  EXPECT_EQ(again.written, 0);
  EXPECT_EQ(again.unchanged, 8);
  EXPECT_EQ(test::readFileBytes(source_), before);
}

// The import reads the header records of consecutive traces in runs (one read for a small file),
// and a trace named twice gets the later line's values, written once.
TEST_F(ImportTest, RecordsAreReadInRunsAndATraceNamedTwiceTakesItsLastLine) {
  ioDisarmFault();  // restarts the call counts
  const ImportResult r = import(
      "P  0 F 0 Trace index in file\nP189 F 4 Inline\n+----------+----------\n"
      "3 -7\n4 12\n5 11\n3 -8\n");
  ASSERT_TRUE(r.finished()) << r.message;
  EXPECT_LE(ioCallCount(IoKind::Read), 3);
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(r.superseded, 1);
  reopen();
  uint8_t h[240];
  ASSERT_TRUE(file_->readTraceHeader(2, h));
  EXPECT_EQ(readField(4, h, 189, 240, file_->isBigEndian()), -8);
  ASSERT_TRUE(file_->readTraceHeader(4, h));
  EXPECT_EQ(readField(4, h, 189, 240, file_->isBigEndian()), 11);
}

TEST_F(ImportTest, LinesAddressTracesByNumberInAnyOrder) {
  const auto r = import(std::string(kBlock) +
                        "  5 555 40000\n"
                        "\n"
                        " \t \r\n"
                        "2 222 7 extra fields are ignored\n"
                        "          8        888          6\r\n");
  ASSERT_EQ(r.message, "Done");
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(value(4, 4, 21), 555);
  EXPECT_EQ(value(4, 12, 115), 40000);  // unsigned 16-bit
  EXPECT_EQ(value(1, 4, 21), 222);
  EXPECT_EQ(value(1, 12, 115), 7);
  EXPECT_EQ(value(7, 4, 21), 888);
  EXPECT_EQ(value(0, 4, 21), 100);  // untouched
  EXPECT_EQ(value(3, 4, 21), 103);
}

TEST_F(ImportTest, BadColumnBlocksAndLinesWriteNothing) {
  const auto before = test::readFileBytes(source_);
  const std::string layout = "Error! The column block is not in the layout";
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"type code 3", "P  0 F 0 T\nP 21 F 3 X\n+---\n1 5\n", layout},
      {"type code 13", "P  0 F 0 T\nP 21 F13 X\n+---\n1 5\n", layout},
      {"position 239 type 4", "P  0 F 0 T\nP239 F 4 X\n+---\n1 5\n", layout},
      {"negative position", "P  0 F 0 T\nP -1 F 2 X\n+---\n1 5\n", layout},
      {"first column not the trace number", "P 21 F 4 CDP\n+---\n1 5\n", layout},
      {"a second trace-number column", "P  0 F 0 T\nP  0 F 0 T\n+---\n1 5 6\n", layout},
      {"no column info (data lines only)", "          1        555\n", layout},
      {"short line", "P  0 F 0 T\nP 21\n+---\n1 5\n", layout},
      {"unknown line", "P  0 F 0 T\nQ 21 F 4 X\n+---\n1 5\n", layout},
      {"no separator", "P  0 F 0 T\nP 21 F 4 X\n", layout},
      {"no columns", "+---\n1 5\n", layout},
      {"position not a number", "P  0 F 0 T\nPabc F 4 X\n+---\n1 5\n", layout},
      {"empty file", "", layout},
      // Data lines: the line (counted from the first after the column block) and the column.
      {"a line lacks a field", std::string(kBlock) + "1 501 6\n\n2 502\n3 503 6\n",
       "Error! line 3 of the data: column 3 (bytes 115-116, Unsigned Integer 2): no number (the column "
       "block names 3 columns)"},
      {"a field is no number", std::string(kBlock) + "1 501 6\n2 x 6\n",
       "Error! line 2 of the data: column 2 (bytes 21-24, Integer 4) is not a number"},
      {"a trace number is no number", std::string(kBlock) + "x 501 6\n",
       "Error! line 1 of the data: the trace number is not a number"},
      // Values that do not fit their field are refused before anything is written.
      {"too large for 4 bytes", std::string(kBlock) + "1 501 6\n2 2147483648 6\n",
       "Error! line 2 of the data, column 2 (bytes 21-24, Integer 4): 2147483648 does not fit its field; "
       "nothing was written"},
      {"negative into unsigned", std::string(kBlock) + "1 501 -1\n",
       "Error! line 1 of the data, column 3 (bytes 115-116, Unsigned Integer 2): -1 does not fit its field; "
       "nothing was written"},
      {"too large for 2 bytes", "P  0 F 0 T\nP 71 F 2 S\n+---\n1 40000\n",
       "Error! line 1 of the data, column 2 (bytes 71-72, Integer 2): 40000 does not fit its field; nothing "
       "was written"},
      {"1e30", std::string(kBlock) + "1 1e30 6\n",
       "Error! line 1 of the data, column 2 (bytes 21-24, Integer 4): 1e+30 does not fit its field; nothing "
       "was written"},
      {"not a number", "P  0 F 0 T\nP181 F14 V\n+---\n1 nan\n",
       "Error! line 1 of the data, column 2 (bytes 181-184, IEEE Float 4): nan does not fit its field; "
       "nothing was written"},
      {"infinity", "P  0 F 0 T\nP181 F14 V\n+---\n1 -inf\n",
       "Error! line 1 of the data, column 2 (bytes 181-184, IEEE Float 4): -inf does not fit its field; "
       "nothing was written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = import(c.text);
    EXPECT_EQ(r.status, OutputResult::Status::Failed);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(test::readFileBytes(source_), before);
  }
  // A fraction is cut toward zero, as the field's type stores it.
  EXPECT_EQ(import(std::string(kBlock) + "1 -7.9 6.5\n").message, "Done");
  EXPECT_EQ(value(0, 4, 21), -7);
  EXPECT_EQ(value(0, 12, 115), 6);
  // Position 237 with type code 4 ends at byte 240: accepted.
  auto r = import("P  0 F 0 T\nP237 F 4 X\n+---\n1 5\n");
  EXPECT_EQ(r.message, "Done");
  EXPECT_EQ(value(0, 4, 237), 5);

  ImportParams missing;
  missing.path = dir_.file("nothing-here.txt");
  r = TraceHeaderImport::Import(*file_, missing);
  EXPECT_EQ(r.message, "Couldn't open the file");
}

TEST_F(ImportTest, ExpressionColumnsAreReadButNeverWritten) {
  const auto r = import(
      "P  0 F 0 Trace index in file\n"
      "EXPR    Twice = H(21,4) * 2\n"
      "P 21 F 4 CDP\n"
      "+----------+----------+----------\n"
      "3 99999 333\n");
  ASSERT_EQ(r.message, "Done");
  EXPECT_EQ(value(2, 4, 21), 333);
  EXPECT_EQ(import(std::string("P  0 F 0 T\nEXPR    A = 1\n+---\n1 x\n")).status,
            OutputResult::Status::Failed);
}

TEST_F(ImportTest, TraceNumbersOutsideTheFileNameNoTrace) {
  const auto last = test::readFileBytes(source_);
  const auto r = import(std::string(kBlock) + "0 111 6\n-3 111 6\n9 111 6\n1e30 111 6\nnan 111 6\n");
  // An import that changes nothing says so and is no success.
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "Nothing was written: no line names a trace of the file");
  EXPECT_EQ(r.skipped, 5);
  EXPECT_EQ(r.written, 0);
  // Trace number 0 would be index -1, which the file layer takes for its last trace.
  EXPECT_EQ(test::readFileBytes(source_), last);
}

TEST_F(ImportTest, LongLinesAreReadWhole) {
  // 200 columns make data lines far longer than 2046 characters.
  std::string text = "P  0 F 0 Trace index in file\n";
  for (int c = 0; c < 200; ++c) text += "P189 F 4 Inline\n";
  text += "+----------\n";
  for (int k = 1; k <= 8; ++k) {
    text += std::to_string(k);
    for (int c = 0; c < 200; ++c) text += "           " + std::to_string(c == 199 ? 5000 + k : 1);
    text += "\n";
  }
  ASSERT_GT(text.size() / 8, 2046u);
  const auto r = import(text);
  ASSERT_EQ(r.message, "Done");
  for (int64_t k = 0; k < 8; ++k) EXPECT_EQ(value(k, 4, 189), 5001 + k);  // the last column wins
}

// A file opened for reading only (the mark is set directly: a test run as root opens any file for
// writing).
class ReadOnlySegy : public SegyFile {
 public:
  void markReadOnly() { readOnly_ = true; }
};

TEST_F(ImportTest, ReadOnlyFileIsRefusedUpFront) {
  ReadOnlySegy file;
  ASSERT_GE(file.open(source_), 0);
  file.markReadOnly();
  const auto before = test::readFileBytes(source_);
  const std::string text = dir_.file("ro.txt");
  writeText(text, std::string(kBlock) + "1 5 6\n");
  ImportParams p;
  p.path = text;
  const auto r = TraceHeaderImport::Import(file, p);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "The file is read-only: " + file.fullPath());
  EXPECT_EQ(test::readFileBytes(source_), before);
}

TEST(ImportParseTest, DataLinesAndBlankLines) {
  std::vector<double> v;
  char line[] = "  12\t-3.5e2  7abc  9\r\n";
  ASSERT_TRUE(TraceHeaderText::ParseDataLine(line, sizeof line - 1, 3, v));
  EXPECT_EQ(v, (std::vector<double>{12, -350, 7}));  // a field is read as far as it is a number
  char shortLine[] = "1 2\n";
  EXPECT_FALSE(TraceHeaderText::ParseDataLine(shortLine, sizeof shortLine - 1, 3, v));
  EXPECT_TRUE(TraceHeaderText::BlankLine(" \t\r\n", 4));
  EXPECT_FALSE(TraceHeaderText::BlankLine(" \v\n", 3));
}

}  // namespace
}  // namespace lumbra
