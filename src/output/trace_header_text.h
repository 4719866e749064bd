#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumbra {

// Lines of any length from a stdio stream.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in) {}
  ~LineReader() { std::free(buffer_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The next line with its line end, or false at the end of the file.
  bool next() {
    const ssize_t n = ::getline(&buffer_, &capacity_, in_);
    if (n < 0) return false;
    length_ = static_cast<size_t>(n);
    return true;
  }
  char* data() { return buffer_; }
  size_t length() const { return length_; }

 private:
  std::FILE* in_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t length_ = 0;
};

// The trace-header text format, both ways: what the header export writes, the import reads back,
// and the undo journals of the header update and the import are kept in.
//
//   column block (optional in an export):
//     "P  0 F 0 Trace index in file"         the trace-number column
//     "P%3d F%2d %s"                          a stored header: first byte, type code, description
//     "EXPR    %s = %s"                       a header defined by an expression (one line)
//     "+----------" once per column and once more
//   one data line per trace: "%11d" the 1-based trace number in the file, then "% 11.10g" per
//   column.
//
// All lines end with a line feed alone. A value is always set off from the one before by a blank
// (a negative value as wide as its field gets one more), and a value that ten significant digits
// would not give back exactly can be written with as many digits as it needs, so that what is
// read back is exactly what was written. Reading takes data fields as runs of anything but blanks,
// tabs, carriage returns and line feeds.
class TraceHeaderText {
 public:
  // One column of a block: 1-based byte position and type code; an EXPR column has position 0
  // and type -1 (it is read, never written).
  struct Column {
    int position = 0;
    int type = -1;
  };

  // ----- writing -----
  // A column line of a stored field, and the separator for count columns (the trace-number column
  // not counted).
  static std::string ColumnLine(int position, int typeCode, const std::string& description);
  // The column line of a header defined by an expression, the expression on one line (line ends
  // become blanks, runs of blanks one blank).
  static std::string ExprLine(const std::string& description, const std::string& expression);
  static std::string SeparatorLine(int count);
  // Appends the trace-number field of a data line: "%11lld".
  static void AppendTraceNumber(std::string& line, int64_t number);
  // The text of one value field: "% 11.10g" (exact: with the digits a double needs to be read back
  // as itself), set off by a blank from whatever comes before.
  static std::string ValueField(double value, bool exact);
  // A journal value field: "%11.10g", with more digits where ten would not give the value back,
  // and a blank before it when it fills its eleven characters.
  static std::string JournalField(double value);
  // Appends JournalField(value) to line, the digits made by std::to_chars.
  static void AppendJournalField(std::string& line, double value);

  // ----- reading -----
  // Reads the column block from in up to and including the separator line. False when the block is
  // not in the format: a line shorter than 8 characters, the end of the file, a line of another
  // kind, an unknown type code, a negative position, a field that would end beyond byte 240, a
  // first column that is not the trace number or a later one that is, or no column at all.
  static bool ReadColumnBlock(std::FILE* in, std::vector<Column>& columns);
  // Splits a data line (fields separated by runs of blanks, tabs, carriage returns and line feeds)
  // and reads its first count fields as numbers into values. False when it has fewer fields or one
  // of them does not start with a number. The line is modified.
  // badField, when given, gets the 0-based number of the field that is missing or is no number,
  // and missing whether it is missing.
  static bool ParseDataLine(char* line, size_t length, size_t count, std::vector<double>& values,
                            size_t* badField = nullptr, bool* missing = nullptr);
  // Whether a line holds nothing but blanks, tabs, carriage returns and line feeds.
  static bool BlankLine(const char* line, size_t length);
};

}  // namespace lumbra
