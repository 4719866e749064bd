// The trace-header text format written and read back: column blocks, data lines of the export and
// of the undo journals, with full-width and negative numbers, fractions, and blank or untidy lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "output/trace_header_text.h"

namespace lumbra {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A stream over text, as the import reads its file.
File streamOf(const std::string& text) {
  File f(std::tmpfile());
  std::fwrite(text.data(), 1, text.size(), f.get());
  std::rewind(f.get());
  return f;
}

// Reads the data lines after the block, skipping blank ones, count numbers each.
std::vector<std::vector<double>> readLines(std::FILE* in, size_t count) {
  std::vector<std::vector<double>> rows;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  std::vector<double> values;
  while ((length = ::getline(&buffer, &capacity, in)) >= 0) {
    if (TraceHeaderText::BlankLine(buffer, static_cast<size_t>(length))) continue;
    EXPECT_TRUE(TraceHeaderText::ParseDataLine(buffer, static_cast<size_t>(length), count, values)) << buffer;
    rows.push_back(values);
  }
  std::free(buffer);
  return rows;
}

TEST(TraceHeaderTextTest, WrittenValuesReadBackExactly) {
  const double third = 1.0 / 3;
  // Each row: a trace number and three values, written as the export writes stored headers
  // (exact), as it writes expression headers (ten digits), and as a journal writes them.
  struct Case {
    const char* what;
    int64_t number;
    double value;
    bool tenDigits;  // whether the ten-digit field gives the value back too
  };
  const Case cases[] = {
      {"zero", 1, 0, true},
      {"small integer", 2, 7, true},
      {"negative", 3, -5, true},
      {"the widest 4-byte integer", 4, 2147483647.0, true},
      {"the most negative 4-byte integer fills its field", 5, -2147483648.0, true},
      {"ten digits, negative: twelve characters", 6, -9999999999.0, true},
      {"beyond ten digits", 7, 12345678901.0, false},
      {"a fraction of more than ten digits", 8, third, false},
      {"a short fraction", 9, -2.5, true},
      {"a 4-byte float", 10, static_cast<double>(3.1415927f), false},
      {"a sum that ten digits round", 11, 0.1 + 0.2, false},
      {"a large double", 12, -1.2345678901234e300, false},
      {"negative zero", 13, -0.0, true},
      {"a trace number of twelve digits", 123456789012, 1, true},
  };
  std::string text = TraceHeaderText::ColumnLine(0, 0, "Trace index in file") +
                     TraceHeaderText::ColumnLine(189, 4, "Inline") +
                     TraceHeaderText::ColumnLine(1, 14, "a float") +
                     TraceHeaderText::ExprLine("X", "H(181,4)\n * 2\r\n") + TraceHeaderText::SeparatorLine(3);
  // Blank lines, tabs and carriage returns between the data lines are passed over.
  text += "\n \t\r\n";
  for (const Case& c : cases) {
    std::string line;
    TraceHeaderText::AppendTraceNumber(line, c.number);
    line += TraceHeaderText::ValueField(c.value, true) + TraceHeaderText::ValueField(c.value, false) +
            TraceHeaderText::JournalField(c.value);
    // Every field is set off by a blank, however wide the one before.
    for (size_t at = 1; at < line.size(); ++at)
      if (line[at] == '-') {
        EXPECT_EQ(line[at - 1], ' ') << c.what << ": " << line;
      }
    text += line + (c.number % 2 ? "\r\n" : "\n");
  }
  File in = streamOf(text);
  std::vector<TraceHeaderText::Column> columns;
  ASSERT_TRUE(TraceHeaderText::ReadColumnBlock(in.get(), columns));
  ASSERT_EQ(columns.size(), 4u);
  EXPECT_EQ(columns[0].position, 0);
  EXPECT_EQ(columns[0].type, 0);
  EXPECT_EQ(columns[1].position, 189);
  EXPECT_EQ(columns[1].type, 4);
  EXPECT_EQ(columns[2].position, 1);
  EXPECT_EQ(columns[2].type, 14);
  EXPECT_EQ(columns[3].position, 0);  // the expression column: read, never written
  EXPECT_EQ(columns[3].type, -1);
  const std::vector<std::vector<double>> rows = readLines(in.get(), columns.size());
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(rows[i][0], static_cast<double>(c.number)) << c.what;
    EXPECT_EQ(rows[i][1], c.value) << c.what;
    EXPECT_EQ(std::signbit(rows[i][1]), std::signbit(c.value)) << c.what;
    EXPECT_EQ(rows[i][3], c.value) << c.what;
    if (c.tenDigits)
      EXPECT_EQ(rows[i][2], c.value) << c.what;
    else
      EXPECT_NE(rows[i][2], c.value) << c.what << ": ten digits should round it";
  }
}

TEST(TraceHeaderTextTest, FieldWidthsAndBlocks) {
  struct Case {
    double value;
    std::string exportField, journalField;
  };
  const Case cases[] = {
      {5, "          5", "          5"},
      {-5, "         -5", "         -5"},
      {-2147483648.0, " -2147483648", " -2147483648"},
      {2147483647.0, " 2147483647", " 2147483647"},
      {0.25, "       0.25", "       0.25"},
      {-1.5e-7, "   -1.5e-07", "   -1.5e-07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TraceHeaderText::ValueField(c.value, true), c.exportField) << c.value;
    EXPECT_EQ(TraceHeaderText::JournalField(c.value), c.journalField) << c.value;
  }
  std::string number;
  TraceHeaderText::AppendTraceNumber(number, 42);
  TraceHeaderText::AppendTraceNumber(number, 123456789012);
  EXPECT_EQ(number, "         42123456789012");  // "%11lld": no blank added to a full field
  EXPECT_EQ(TraceHeaderText::ColumnLine(9, 4, "FFID"), "P  9 F 4 FFID\n");
  EXPECT_EQ(TraceHeaderText::ExprLine("X", "a\n\n  b"), "EXPR    X = a b\n");
  EXPECT_EQ(TraceHeaderText::SeparatorLine(2), "+----------+----------+----------\n");
}

// Blocks the reader refuses, next to the smallest change that makes each one valid.
TEST(TraceHeaderTextTest, ColumnBlocksOutOfTheFormatAreRefused) {
  const std::string head = "P  0 F 0 Trace index in file\n";
  const std::string sep = "+----------+----------\n";
  struct Case {
    std::string block;
    bool valid;
  };
  const Case cases[] = {
      {head + "P 21 F 4 CDP\n" + sep, true},
      {head + "P237 F 4 last four bytes\n" + sep, true},
      {head + "P238 F 4 beyond byte 240\n" + sep, false},
      {head + "P 21 F 3 unknown type\n" + sep, false},
      {head + "P-21 F 4 negative position\n" + sep, false},
      {head + "P 21\n" + sep, false},  // shorter than 8 characters
      {head + "Q 21 F 4 another kind\n" + sep, false},
      {"P 21 F 4 CDP first\n" + sep, false},
      {"EXPR    X = N\n" + head + sep, false},
      {head + "P  0 F 0 twice\n" + sep, false},
      {head + "P 21 F 4 no separator\n", false},
      {sep, false},  // no column at all
      {head + "EXPR    X = N\n" + sep, true},
  };
  for (const Case& c : cases) {
    File in = streamOf(c.block + "1 2\n");
    std::vector<TraceHeaderText::Column> columns;
    EXPECT_EQ(TraceHeaderText::ReadColumnBlock(in.get(), columns), c.valid) << c.block;
  }
}

}  // namespace
}  // namespace lumbra
