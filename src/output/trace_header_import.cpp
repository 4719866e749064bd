#include "output/trace_header_import.h"

#include <sys/types.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/header_batch.h"
#include "data/seis_file.h"
#include "output/header_journal.h"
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
    r.message = file.isOpen() ? file.readOnlyMessage() : "No file is open";
    return r;
  }
  std::fseek(in.get(), 0, SEEK_END);
  const int64_t size = ::ftello(in.get());
  std::rewind(in.get());
  show("Checking ...");

  auto fail = [&](const std::string& detail = {}) {
    progress(0);
    file.resetCache();
    r.status = Status::Failed;
    r.message = detail.empty() ? "Error!" : "Error! " + detail;
    return r;
  };

  std::vector<TraceHeaderText::Column> columns;
  if (!TraceHeaderText::ReadColumnBlock(in.get(), columns))
    return fail("The column block is not in the layout");
  const int64_t dataStart = ::ftello(in.get());
  const size_t count = columns.size();
  const int64_t traces = file.traceCount();
  const int length = file.headerRecordSize();
  std::vector<double> values;
  // The trace a data line names: its file index, or -1 for none of the file.
  auto traceOf = [&](double number) -> int64_t {
    // Trace numbers outside the file name no trace (a negative index would mean the last one).
    if (!(number >= 1 && number < static_cast<double>(traces) + 1)) return -1;
    return static_cast<int64_t>(number) - 1;
  };
  auto columnText = [&](size_t c) {
    const auto& col = columns[c];
    return "column " + std::to_string(c + 1) + " (bytes " + std::to_string(col.position) + "-" +
           std::to_string(col.position + headerTypeSize(col.type) - 1) + ", " + headerTypeName(col.type) +
           ")";
  };

  // Checking pass: every data line must hold a number for every column, each fitting its field.
  // A trace named on several lines takes the values of its last line.
  int64_t dataLines = 0;
  std::vector<bool> named(static_cast<size_t>(std::max<int64_t>(traces, 0)));
  std::unordered_map<int64_t, int64_t> lastLineOf;  // traces named more than once
  {
    LineReader reader(in.get());
    for (;;) {
      progress(percent(::ftello(in.get()), size));
      if (!reader.next()) break;
      ++dataLines;
      if (TraceHeaderText::BlankLine(reader.data(), reader.length())) continue;
      size_t bad = 0;
      bool missing = false;
      const std::string where = "line " + std::to_string(dataLines) + " of the data";
      if (!TraceHeaderText::ParseDataLine(reader.data(), reader.length(), count, values, &bad, &missing)) {
        if (missing)
          return fail(where + ": " +
                      (bad == 0 ? std::string("no trace number") : columnText(bad) + ": no number") +
                      " (the column block names " + std::to_string(count) + " columns)");
        return fail(where + ": " + (bad == 0 ? std::string("the trace number") : columnText(bad)) +
                    " is not a number");
      }
      for (size_t c = 1; c < count; ++c) {
        if (columns[c].type > 0 && !headerValueFits(columns[c].type, values[c]))
          return fail(where + ", " + columnText(c) + ": " + exactNumber(values[c]) +
                      " does not fit its field; nothing was written");
      }
      const int64_t k = traceOf(values[0]);
      if (k < 0) continue;
      if (named[static_cast<size_t>(k)]) lastLineOf[k] = dataLines;
      named[static_cast<size_t>(k)] = true;
    }
  }

  // Writing pass. The old values of every header about to change go to an undo journal that is on
  // the disk before the headers are written, a batch at a time: a failed write puts every changed
  // header back, and a crash leaves a journal that TraceHeaderUpdate can undo.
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
  HeaderJournal journal;
  {
    const std::vector<TraceHeaderText::Column> written(columns.begin() + 1, columns.end());
    const std::vector<std::string> descriptions(written.size(), "Imported");
    std::string why = journalPath.empty() ? "Cannot write the undo journal: " + journalPath
                                          : journal.Begin(journalPath, file, written, descriptions);
    if (why.empty() && !ownJournal && !TraceHeaderUpdate::MarkRunning(journalPath, file))
      why = "Cannot write the undo journal: " + journalPath;
    if (!why.empty()) {
      journal.Close();
      ::unlink(TraceHeaderUpdate::runningMarker(journalPath).c_str());
      r.status = Status::Refused;
      r.message = why;
      return r;
    }
  }
  // Puts back what the journal holds; the result of the import is then a failure.
  auto revert = [&](const std::string& message) {
    journal.Close();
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
  HeaderBatch batch(file);
  std::vector<double> before(count - 1), stored(count - 1);
  auto writeBatch = [&]() -> std::string {
    if (const int64_t gone = batch.FirstGone(); gone >= 0) return shortenedMessage(file, gone);
    if (!journal.Flush()) return "Cannot write the undo journal: " + journalPath;
    const bool ok = batch.Write();
    batch.Clear();
    if (!ok) return batch.FailedMessage();
    return {};
  };
  {
    LineReader reader(in.get());
    int64_t line = 0;
    while (reader.next()) {
      progress(percent(line, dataLines));
      ++line;
      if (TraceHeaderText::BlankLine(reader.data(), reader.length())) continue;
      if (!TraceHeaderText::ParseDataLine(reader.data(), reader.length(), count, values))
        return revert("Error! line " + std::to_string(line) + " of the data changed while it was read");
      const int64_t k = traceOf(values[0]);
      if (k < 0) {
        ++r.skipped;
        continue;
      }
      if (auto it = lastLineOf.find(k); it != lastLineOf.end() && it->second != line) {
        ++r.superseded;  // a later line names the same trace
        continue;
      }
      if (batch.Full(k) || journal.Pending() >= TraceHeaderUpdate::kJournalBatch) {
        if (std::string why = writeBatch(); !why.empty()) return revert(why);
      }
      uint8_t* header = batch.Header(k);
      if (!header) return revert(batch.Shortened() ? shortenedMessage(file, k) : readMessage(file, k));
      // The old values of the columns that are written (EXPR columns never are).
      bool changes = false;
      for (size_t c = 1; c < count; ++c) {
        const int type = columns[c].type;
        before[c - 1] = stored[c - 1] =
            type > 0 ? readField(type, header, columns[c].position, length, file.isBigEndian()) : 0.0;
        if (type <= 0 || !(before[c - 1] < values[c] || before[c - 1] > values[c])) continue;
        writeField(type, header, columns[c].position, values[c], length, file.isBigEndian());
        stored[c - 1] = readField(type, header, columns[c].position, length, file.isBigEndian());
        changes = true;
      }
      if (!changes) {
        ++r.unchanged;
        continue;
      }
      journal.Add(k + 1, before.data(), stored.data(), count - 1);
      batch.MarkChanged(k);
      ++r.written;
    }
  }
  if (std::string why = writeBatch(); !why.empty()) return revert(why);
  if (!journal.Close()) return revert("Cannot write the undo journal: " + journalPath);
  if (!ownJournal) ::unlink(TraceHeaderUpdate::runningMarker(journalPath).c_str());
  progress(0);
  file.resetCache();
  if (r.written == 0) {
    // Nothing changed: a file whose lines name no trace, or whose values are those present.
    r.status = Status::Refused;
    r.message = r.unchanged > 0 ? "Nothing was written: every value equals the one in the file"
                                : "Nothing was written: no line names a trace of the file";
    show(r.message.c_str());
    return r;
  }
  show("Done");
  r.message = "Done";
  return r;
}

}  // namespace lumbra
