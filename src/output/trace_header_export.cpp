#include "output/trace_header_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/header_records.h"
#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "output/header_journal.h"
#include "output/output_file.h"
#include "output/trace_header_text.h"

namespace lumbra {

namespace {

bool blankOnly(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

}  // namespace

std::string TraceHeaderExport::ColumnBlock(const SeisHdrDescr& descr, const std::vector<int>& columns) {
  std::string block = TraceHeaderText::ColumnLine(0, 0, "Trace index in file");
  for (const int f : columns) {
    const std::string expression = descr.expressionText(f);
    if (blankOnly(expression))
      block += TraceHeaderText::ColumnLine(descr.position(f), descr.typeCode(f), descr.description(f));
    else
      block += TraceHeaderText::ExprLine(descr.description(f), expression);
  }
  return block + TraceHeaderText::SeparatorLine(static_cast<int>(columns.size()));
}

OutputResult TraceHeaderExport::Export(SeisFile& file, const ExportParams& params, const Progress& progress) {
  using Status = OutputResult::Status;
  const SeisHdrDescr& descr = file.hdrDescr();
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
  if (params.writeInfo) out.write(ColumnBlock(descr, columns));

  CNumericLocale cLocale;
  const int64_t n = file.displayCount();
  Status status = Status::Finished;
  std::string failure = "Cannot save data!";
  std::string line;
  // Only the header records are read, straight from the file: the samples are never decoded.
  HeaderRecords records(file);
  // Progress hears of each whole per cent once: a call per trace would cost a window's progress
  // box more than the export of the trace itself.
  int shown = -1;
  for (int64_t k = 0; k < n; ++k) {
    const int now = percent(k, n);
    if (now != shown) {
      shown = now;
      if (!progress(now)) {
        status = Status::Aborted;
        break;
      }
    }
    const int64_t p = params.reverse ? n - k - 1 : k;
    const int64_t f = file.fileTraceIndex(p);
    line.clear();
    TraceHeaderText::AppendTraceNumber(line, f + 1);
    const uint8_t* header = records.Record(f);
    if (!header) {
      // A header that cannot be read (the file shrank meanwhile) is never written as zeros.
      status = Status::Failed;
      failure = records.Shortened() ? shortenedMessage(file, f) : readMessage(file, f);
      break;
    }
    for (size_t c = 0; c < columns.size(); ++c)
      line += TraceHeaderText::ValueField(file.headerValueOf(f, columns[c], header), exact[c]);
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
    default: return OutputResult::make(Status::Failed, failure);
  }
}

}  // namespace lumbra
