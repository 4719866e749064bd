#include "output/trace_header_text.h"

#include <sys/types.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/header_field.h"
#include "output/output_file.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

constexpr int kHeaderBytes = 240;

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The integer written in characters [from, from + width) of a line: blanks, an optional sign and
// at least one digit, blanks after it.
bool fieldNumber(const char* line, int from, int width, int& value) {
  char text[8] = {};
  std::memcpy(text, line + from, static_cast<size_t>(width));
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || errno != 0) return false;
  for (const char* p = end; *p; ++p)
    if (*p != ' ') return false;
  value = static_cast<int>(v);
  return true;
}

bool validType(int type) { return type == 0 || headerTypeIndex(type) >= 0; }

// The line without its line end.
size_t contentLength(const char* line, size_t length) {
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  return length;
}

// An expression on one line: line feeds and carriage returns become blanks and every run of
// blanks one blank.
std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

// Appends v right-aligned in 11 characters as "%11lld" (space sign: "% 11lld") writes it, and a
// blank before it when a negative value fills its field.
void appendInteger(std::string& out, int64_t v, bool spaceSign) {
  char digits[24];
  int n = 0;
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0)
    digits[n++] = '-';
  else if (spaceSign)
    digits[n++] = ' ';
  if (n < 11)
    out.append(static_cast<size_t>(11 - n), ' ');
  else if (spaceSign && v < 0)
    out += ' ';
  while (n > 0) out += digits[--n];
}

}  // namespace

std::string TraceHeaderText::ColumnLine(int position, int typeCode, const std::string& description) {
  CNumericLocale c;
  char head[64];
  std::snprintf(head, sizeof head, "P%3d F%2d ", position, typeCode);
  return head + description + "\n";
}

std::string TraceHeaderText::ExprLine(const std::string& description, const std::string& expression) {
  return "EXPR    " + description + " = " + oneLine(expression) + "\n";
}

std::string TraceHeaderText::SeparatorLine(int count) {
  std::string line;
  for (int i = 0; i <= count; ++i) line += "+----------";
  return line + "\n";
}

void TraceHeaderText::AppendTraceNumber(std::string& line, int64_t number) {
  appendInteger(line, number, false);
}

std::string TraceHeaderText::ValueField(double value, bool exact) {
  // Whole numbers of up to ten digits: "% 11.10g" writes them as integers, and they read back
  // exactly; written without the formatting machinery (most header fields are integers).
  if (std::nearbyint(value) == value && std::fabs(value) < 1e10 && !(value == 0 && std::signbit(value))) {
    std::string text;
    appendInteger(text, static_cast<int64_t>(value), true);
    return text;
  }
  CNumericLocale c;
  char text[64];
  if (exact) {
    std::string digits = exactNumber(value);
    if (digits[0] != '-') digits.insert(digits.begin(), ' ');
    std::snprintf(text, sizeof text, "%11s", digits.c_str());
  } else {
    std::snprintf(text, sizeof text, "% 11.10g", value);
  }
  // A negative value as wide as its field would touch the field before it.
  if (text[0] != ' ') return std::string(" ") + text;
  return text;
}

std::string TraceHeaderText::JournalField(double value) {
  std::string text;
  AppendJournalField(text, value);
  return text;
}

void TraceHeaderText::AppendJournalField(std::string& line, double value) {
  // Whole numbers (most header fields) as integers, anything else as the shortest text that reads
  // back as the same double.
  char text[64];
  const bool whole =
      std::nearbyint(value) == value && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value));
  const auto [end, ec] = whole ? std::to_chars(text, text + sizeof text, static_cast<int64_t>(value))
                               : std::to_chars(text, text + sizeof text, value);
  const size_t n = ec == std::errc() ? static_cast<size_t>(end - text) : 0;
  if (n < 11)
    line.append(11 - n, ' ');
  else
    line += ' ';
  line.append(text, n);
}

bool TraceHeaderText::BlankLine(const char* line, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!isSeparator(line[i])) return false;
  return true;
}

bool TraceHeaderText::ParseDataLine(char* line, size_t length, size_t count, std::vector<double>& values,
                                    size_t* badField, bool* missing) {
  values.clear();
  size_t i = 0;
  while (values.size() < count) {
    if (badField) *badField = values.size();
    while (i < length && isSeparator(line[i])) ++i;
    if (missing) *missing = i >= length;
    if (i >= length) return false;
    size_t end = i;
    while (end < length && !isSeparator(line[end])) ++end;
    // Read the field on its own, as "%lg" would: a number at its start, the rest ignored.
    const char saved = end < length ? line[end] : '\0';
    if (end < length) line[end] = '\0';
    double v = 0;
    const bool ok = readNumber(line + i, v);
    if (end < length) line[end] = saved;
    if (!ok) return false;
    values.push_back(v);
    i = end;
  }
  return true;
}

bool TraceHeaderText::ReadColumnBlock(std::FILE* in, std::vector<Column>& columns) {
  columns.clear();
  LineReader reader(in);
  for (;;) {
    if (!reader.next()) return false;
    const char* line = reader.data();
    const size_t length = contentLength(line, reader.length());
    if (length > 0 && line[0] == '+') break;
    if (length < 8) return false;
    Column column;
    if (std::strncmp(line, "EXPR", 4) == 0) {
      column.position = 0;
      column.type = -1;
    } else if (line[0] == 'P' && line[5] == 'F') {
      if (!fieldNumber(line, 1, 3, column.position) || !fieldNumber(line, 6, 2, column.type)) return false;
      if (!validType(column.type) || column.position < 0 ||
          column.position + column.type % 10 > kHeaderBytes + 1)
        return false;
      const bool first = columns.empty();
      if (first != (column.type == 0)) return false;
    } else {
      return false;
    }
    if (columns.empty() && column.type != 0) return false;  // an EXPR line cannot come first
    columns.push_back(column);
  }
  return !columns.empty();
}

}  // namespace lumbra
