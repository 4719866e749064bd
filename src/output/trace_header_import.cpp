#include "output/trace_header_import.h"

#include <sys/types.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/header_records.h"
#include "data/seis_file.h"
#include "output/output_file.h"
#include "output/trace_header_text.h"
#include "output/trace_header_update.h"
#include "util/file_io.h"
#include "codec/header_field.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

}  // namespace

ImportResult TraceHeaderImport::Import(SeisFile& file, const ImportParams& params, const Progress& progress) {
  using Status = OutputResult::Status;
  ImportResult r;
  auto show = [&](const char* text) {
    if (params.status) params.status(text);
  };
  // A FIFO or a folder is refused, never waited on.
  std::unique_ptr<std::FILE, FileCloser> in(fopenRegularForReading(params.path));
  if (!in) {
    r.status = Status::Refused;
    r.message = "Couldn't open the file";
    return r;
  }
  // Nothing could be written: say so instead of reading the file for nothing.
  if (!file.isOpen() || file.isReadOnly()) {
    r.status = Status::Refused;
    r.message = file.isOpen() ? "The file is read-only: " + file.fullPath() : "No file is open";
    return r;
  }
  std::fseek(in.get(), 0, SEEK_END);
  const int64_t size = ::ftello(in.get());
  std::rewind(in.get());
  show("Checking ...");

  auto fail = [&] {
    progress(0);
    file.resetCache();
    r.status = Status::Failed;
    r.message = "Error!";
    return r;
  };

  std::vector<TraceHeaderText::Column> columns;
  if (!TraceHeaderText::ReadColumnBlock(in.get(), columns)) return fail();
  const int64_t dataStart = ::ftello(in.get());
  const size_t count = columns.size();
  std::vector<int> positions, types;
  for (size_t c = 1; c < count; ++c) {
    positions.push_back(columns[c].position);
    types.push_back(columns[c].type);
  }
  std::vector<double> values;

  // Checking pass: every data line must hold a number for every column.
  int64_t dataLines = 0;
  {
    LineReader reader(in.get());
    for (;;) {
      progress(percent(::ftello(in.get()), size));
      if (!reader.next()) break;
      ++dataLines;
      if (TraceHeaderText::BlankLine(reader.data(), reader.length())) continue;
      if (!TraceHeaderText::ParseDataLine(reader.data(), reader.length(), count, values)) return fail();
    }
  }

  // Writing pass. The old values of every header about to change go to an undo journal (the
  // update's layout) that is on the disk before the headers are written, a batch at a time: a
  // failed write puts every changed header back, and a crash leaves a journal that
  // TraceHeaderUpdate can undo.
  if (::fseeko(in.get(), dataStart, SEEK_SET) != 0) return fail();
  if (!file.lockForWriting()) {
    r.status = Status::Refused;
    r.message = file.writeLockMessage();
    return r;
  }
  struct Unlock {
    SeisFile& file;
    ~Unlock() { file.unlockForWriting(); }
  } unlock{file};
  const bool ownJournal = params.journalPath.empty();
  const std::string journalPath = ownJournal ? tempFileName() : params.journalPath;
  // A named journal of a change that did not finish holds the only record of the old values.
  if (!ownJournal && TraceHeaderUpdate(journalPath).Interrupted()) {
    r.status = Status::Refused;
    r.message = TraceHeaderUpdate::interruptedMessage(journalPath);
    return r;
  }
  struct RemoveJournal {
    const std::string& path;
    bool own;
    ~RemoveJournal() {
      if (own && !path.empty()) ::unlink(path.c_str());
    }
  } removeJournal{journalPath, ownJournal};
  OutputFile journal;
  {
    std::string block = TraceHeaderText::ColumnLine(0, 0, "Trace index in file");
    for (size_t c = 1; c < count; ++c)
      block += columns[c].type < 0
                   ? std::string("EXPR    not written\n")
                   : TraceHeaderText::ColumnLine(columns[c].position, columns[c].type, "Imported");
    block += TraceHeaderText::SeparatorLine(static_cast<int>(count - 1));
    if (journalPath.empty() ||
        journal.create(journalPath, file.fullPath(), 1 << 16) != OutputFile::OpenResult::Created ||
        !journal.write(block) || !journal.sync() ||
        (!ownJournal && !TraceHeaderUpdate::MarkRunning(journalPath, file.fullPath()))) {
      ::unlink(TraceHeaderUpdate::runningMarker(journalPath).c_str());
      r.status = Status::Refused;
      r.message = "Cannot write the undo journal: " + journalPath;
      return r;
    }
  }
  // Puts back what the journal holds; the result of the import is then a failure.
  auto revert = [&](const std::string& message) {
    journal.close();
    TraceHeaderUpdate undo(journalPath);
    if (undo.LoadJournal() > 0 && !undo.Undo(file).finished()) {
      r.message = message + "; the old values could not all be restored, journal: " + journalPath;
    } else {
      r.message = message;
      ::unlink(TraceHeaderUpdate::runningMarker(journalPath).c_str());
    }
    progress(0);
    file.resetCache();
    r.status = Status::Failed;
    r.written = 0;
    return r;
  };
  show("Updating ...");
  const int64_t traces = file.traceCount();
  const int length = file.headerRecordSize();
  // Only the header records are read, from a mapping of the file where it can be mapped: no sample
  // byte is read. The mapping shows the headers written meanwhile.
  HeaderRecords records(file);
  struct Pending {
    int64_t k;
    size_t at;
  };
  std::vector<Pending> pending;
  std::vector<double> pendingValues;
  std::string lines;
  {
    LineReader reader(in.get());
    int64_t line = 0;
    bool more = true;
    while (more) {
      pending.clear();
      pendingValues.clear();
      lines.clear();
      while (pending.size() < static_cast<size_t>(TraceHeaderUpdate::kJournalBatch)) {
        if (!reader.next()) {
          more = false;
          break;
        }
        progress(percent(line, dataLines));
        ++line;
        if (TraceHeaderText::BlankLine(reader.data(), reader.length())) continue;
        if (!TraceHeaderText::ParseDataLine(reader.data(), reader.length(), count, values))
          return revert("Error!");
        // Trace numbers outside the file name no trace (a negative index would mean the last one).
        const double number = values[0];
        if (!(number >= 1 && number < static_cast<double>(traces) + 1)) {
          ++r.skipped;
          continue;
        }
        const int64_t k = static_cast<int64_t>(number) - 1;
        const uint8_t* header = records.Record(k);
        if (!header) {
          ++r.skipped;
          continue;
        }
        // The old values of the columns that are written (EXPR columns never are).
        std::string journalLine;
        TraceHeaderText::AppendTraceNumber(journalLine, k + 1);
        bool changes = false;
        for (size_t c = 1; c < count; ++c) {
          const int type = columns[c].type;
          const double old =
              type > 0 ? readField(type, header, columns[c].position, length, file.bigEndian()) : 0.0;
          changes = changes || (type > 0 && (old < values[c] || old > values[c]));
          journalLine += TraceHeaderText::JournalField(old);
        }
        if (!changes) {
          ++r.unchanged;
          continue;
        }
        lines += journalLine + "\n";
        pending.push_back({k, pendingValues.size()});
        pendingValues.insert(pendingValues.end(), values.begin() + 1, values.end());
      }
      if (pending.empty()) continue;
      if (!journal.write(lines) || !journal.sync())
        return revert("Cannot write the undo journal: " + journalPath);
      for (const Pending& p : pending) {
        // The header as it is now: an earlier line of the batch may have changed it.
        const int result = file.updateHeaderRawOver(p.k, records.Record(p.k), positions.data(), types.data(),
                                                    pendingValues.data() + p.at, static_cast<int>(count - 1));
        if (result == kUpdateWritten)
          ++r.written;
        else if (result == kUpdateUnchanged)
          ++r.unchanged;
        else if (result == kUpdateReadFailed)
          ++r.skipped;
        else
          return revert("Cannot write the trace header of trace " + std::to_string(p.k + 1) + ": " +
                        file.fullPath());
      }
    }
  }
  if (!journal.close()) return revert("Cannot write the undo journal: " + journalPath);
  if (!ownJournal) ::unlink(TraceHeaderUpdate::runningMarker(journalPath).c_str());
  progress(0);
  file.resetCache();
  show("Done");
  r.message = "Done";
  return r;
}

}  // namespace lumbra
