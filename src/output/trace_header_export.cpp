#include "output/trace_header_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/header_records.h"
#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "output/output_file.h"

namespace lumbra {

namespace {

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

bool blankOnly(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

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
  if (v < 0) digits[n++] = '-';
  else if (spaceSign) digits[n++] = ' ';
  if (n < 11) out.append(static_cast<size_t>(11 - n), ' ');
  else if (spaceSign && v < 0) out += ' ';
  while (n > 0) out += digits[--n];
}

}  // namespace

std::string TraceHeaderExport::ColumnLine(int position, int typeCode, const std::string& description) {
  CNumericLocale c;
  char head[64];
  std::snprintf(head, sizeof head, "P%3d F%2d ", position, typeCode);
  return head + description + "\n";
}

std::string TraceHeaderExport::SeparatorLine(int count) {
  std::string line;
  for (int i = 0; i <= count; ++i) line += "+----------";
  return line + "\n";
}

std::string TraceHeaderExport::ColumnBlock(const std::vector<int>& columns) {
  SeisHdrDescr& descr = currentHdrDescr();
  std::string block = ColumnLine(0, 0, "Trace index in file");
  for (const int f : columns) {
    const std::string expression = descr.expressionText(f);
    if (blankOnly(expression))
      block += ColumnLine(descr.position(f), descr.typeCode(f), descr.description(f));
    else
      block += "EXPR    " + descr.description(f) + " = " + oneLine(expression) + "\n";
  }
  return block + SeparatorLine(static_cast<int>(columns.size()));
}

std::string TraceHeaderExport::ValueField(double value, bool exact) {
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

OutputResult TraceHeaderExport::Export(SeisFile& file, const ExportParams& params,
                                       const Progress& progress) {
  using Status = OutputResult::Status;
  SeisHdrDescr& descr = currentHdrDescr();
  std::vector<int> columns = params.columns;
  if (columns.size() > static_cast<size_t>(kMaxColumns)) columns.resize(kMaxColumns);
  std::vector<char> exact;
  for (const int f : columns) {
    if (f < 0 || f >= descr.fieldCount())
      return OutputResult::make(Status::Refused, "SegyHdrDecl: index error");
    // Stored fields are written back by the import: their values must read back exactly.
    exact.push_back(descr.typeCode(f) != 0 && blankOnly(descr.expressionText(f)));
  }

  OutputFile out;
  const auto opened = out.createReplacing(params.path, file.fullPath());
  if (opened != OutputFile::OpenResult::Created)
    return OutputResult::make(Status::Refused, OutputFile::openMessage(opened, params.path));
  if (params.writeInfo) out.write(ColumnBlock(columns));

  CNumericLocale cLocale;
  const int64_t n = file.displayCount();
  Status status = Status::Finished;
  std::string line;
  // Only the header records are read, straight from the file: the samples are never decoded.
  std::vector<uint8_t> header(static_cast<size_t>(std::max(file.headerRecordSize(), 256)));
  HeaderRecords records(file);
  for (int64_t k = 0; k < n; ++k) {
    if (!progress(percent(k, n))) {
      status = Status::Aborted;
      break;
    }
    const int64_t p = params.reverse ? n - k - 1 : k;
    const int64_t f = file.fileTraceIndex(p);
    line.clear();
    appendInteger(line, f + 1, false);
    const bool read = records.Read(f, header.data());
    for (size_t c = 0; c < columns.size(); ++c)
      line += ValueField(read ? file.headerValueOf(f, columns[c], header.data()) : 0.0, exact[c]);
    line += '\n';
    if (!out.write(line)) {
      status = Status::Failed;
      break;
    }
  }
  // Only a complete file gets the chosen name; an aborted or failed one is removed.
  if (status != Status::Finished) out.discard();
  const bool closed = status == Status::Finished && out.close();
  if (status == Status::Finished && !closed) status = Status::Failed;
  switch (status) {
    case Status::Finished: return OutputResult::make(status, "Saving successfully finished");
    case Status::Aborted: return OutputResult::make(status, "Saving has been aborted!");
    default: return OutputResult::make(Status::Failed, "Cannot save data!");
  }
}

}  // namespace lumbra
