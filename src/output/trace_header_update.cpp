#include "output/trace_header_update.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <memory>
#include <optional>

#include "data/header_batch.h"
#include "data/header_records.h"
#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "output/header_journal.h"
#include "output/output_file.h"
#include "codec/header_field.h"
#include "output/trace_header_text.h"
#include "util/file_io.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

using Status = OutputResult::Status;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using InFile = std::unique_ptr<std::FILE, FileCloser>;

int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

// Why the open file cannot be updated in place; empty when it can.
std::string writeRefusal(const SeisFile& file) {
  if (!file.isOpen()) return "No file is open";
  if (file.isReadOnly()) return file.readOnlyMessage();
  return {};
}
std::string journalMessage(const std::string& path) { return "Cannot write the undo journal: " + path; }

bool fieldInRecord(int type, int position, int length) {
  const int width = headerTypeSize(type);
  return width > 0 && position >= 1 && position - 1 + width <= length;
}

}  // namespace

TraceHeaderUpdate::TraceHeaderUpdate(const std::string& journalPath) {
  if (journalPath.empty()) {
    journal_ = tempFileName();
    ownsJournal_ = !journal_.empty();
  } else {
    journal_ = journalPath;
  }
}

TraceHeaderUpdate::~TraceHeaderUpdate() {
  if (ownsJournal_) ::unlink(journal_.c_str());
}

OutputResult TraceHeaderUpdate::Update(SeisFile& file, const std::vector<int>& headers,
                                       const std::vector<std::string>& expressions,
                                       const Progress& progress) {
  std::vector<ExprEval> objects(expressions.size());
  std::vector<ExprEval*> pointers;
  for (size_t i = 0; i < expressions.size(); ++i) {
    objects[i].setHeaderNames(&file.hdrDescr());
    objects[i].setExp(expressions[i]);
    pointers.push_back(&objects[i]);
  }
  return Update(file, headers, pointers, progress);
}

OutputResult TraceHeaderUpdate::Update(SeisFile& file, const std::vector<int>& headers,
                                       const std::vector<ExprEval*>& expressions, const Progress& progress) {
  SeisHdrDescr& descr = file.hdrDescr();
  const int count = static_cast<int>(headers.size());
  softErrorTraces_ = 0;
  if (headers.size() != expressions.size())
    return OutputResult::make(Status::Refused, "Parameter error : Expression error!");
  for (int i = 0; i < count; ++i) {
    if (headers[i] < 0 || headers[i] >= descr.fieldCount() || expressions[i] == nullptr)
      return OutputResult::make(Status::Refused, "SegyHdrDecl: index error");
  }
  if (const std::string why = writeRefusal(file); !why.empty())
    return OutputResult::make(Status::Refused, why);
  // Only headers stored in the record can be set.
  const int length = std::min(descr.headerLength(), file.headerRecordSize());
  std::vector<TraceHeaderText::Column> columns(headers.size());
  std::vector<std::string> descriptions;
  for (int i = 0; i < count; ++i) {
    const int h = headers[i];
    columns[i] = {descr.position(h), descr.typeCode(h)};
    descriptions.push_back(descr.description(h));
    if (columns[i].type == 0 || !descr.expressionText(h).empty() ||
        !fieldInRecord(columns[i].type, columns[i].position, length))
      return OutputResult::make(
          Status::Refused, "Parameter error : " + descr.fieldName(h) + " is not stored in the trace header");
  }
  // The journal of an update that did not finish holds the only record of the old values.
  if (Interrupted()) return OutputResult::make(Status::Refused, interruptedMessage(journal_));
  if (!file.lockForWriting()) return OutputResult::make(Status::Refused, file.writeLockMessage());
  struct Unlock {
    SeisFile& file;
    ~Unlock() { file.unlockForWriting(); }
  } unlock{file};

  const int64_t n = file.displayCount();
  // Once per trace of the selection, even where the selection names it twice.
  std::vector<bool> seen(static_cast<size_t>(std::max<int64_t>(file.traceCount(), 0)));
  std::vector<double> oldValues(headers.size()), newValues(headers.size()), stored(headers.size());
  auto evaluate = [&](int64_t f, const uint8_t* header) {
    for (int i = 0; i < count; ++i) newValues[i] = file.evalOf(f, *expressions[i], header);
  };
  auto unreadable = [&](int64_t f, bool shortened) {
    return OutputResult::make(Status::Failed, shortened ? shortenedMessage(file, f) : readMessage(file, f));
  };

  // Checking pass: every value the update would store must fit its field, before anything is
  // written. When the header records of the whole selection fit in one batch, the pass reads them
  // into it and the writing pass changes them there, so that every header is read once; otherwise
  // (or when the batch fills up after all) the pass reads them on its own and the writing pass
  // again, a batch at a time.
  HeaderBatch batch(file);
  bool held = n > 0 && n <= HeaderBatch::kBatchBytes / std::max(1, file.headerRecordSize());
  OutputResult refusal;
  enum class Check { Passed, Refused, NoRoom };
  auto check = [&]() {
    std::optional<HeaderRecords> records;
    if (!held) records.emplace(file);
    std::vector<int64_t> softBefore(headers.size());
    for (int64_t s = 0; s < n; ++s) {
      if (!progress(percent(s, 2 * n))) {
        refusal = OutputResult::make(Status::Aborted, "Update has been cancelled");
        return Check::Refused;
      }
      const int64_t f = file.fileTraceIndex(s);
      if (f < 0 || f >= file.traceCount() || seen[static_cast<size_t>(f)]) continue;
      seen[static_cast<size_t>(f)] = true;
      const uint8_t* header = held ? batch.Header(f) : records->Record(f);
      if (!header) {
        if (held && !batch.Shortened()) return Check::NoRoom;
        refusal = unreadable(f, held ? batch.Shortened() : records->Shortened());
        return Check::Refused;
      }
      for (int i = 0; i < count; ++i) softBefore[i] = expressions[i]->softFailures();
      evaluate(f, header);
      bool soft = false;
      for (int i = 0; i < count; ++i) {
        soft = soft || expressions[i]->softFailures() != softBefore[i];
        if (!headerValueFits(columns[i].type, newValues[i])) {
          refusal = OutputResult::make(
              Status::Refused, misfitMessage(f, descr.fieldName(headers[i]), columns[i].type, newValues[i]));
          return Check::Refused;
        }
      }
      if (soft) ++softErrorTraces_;
    }
    return Check::Passed;
  };
  Check checked = check();
  if (checked == Check::NoRoom) {
    held = false;
    batch.Clear();
    std::fill(seen.begin(), seen.end(), false);
    softErrorTraces_ = 0;
    checked = check();
  }
  if (checked != Check::Passed) return refusal;

  // The journal is created anew, before anything is written into the file.
  HeaderJournal journal;
  records_ = 0;
  if (std::string why = journal.Begin(journal_, file, columns, descriptions); !why.empty())
    return OutputResult::make(Status::Refused, why);
  if (!MarkRunning(journal_, file)) {
    journal.Close();
    ::unlink(runningMarker(journal_).c_str());
    return OutputResult::make(Status::Refused, journalMessage(journal_));
  }

  running_ = true;
  show("Updating ...");
  // Traces are changed in batches: the journal lines of a whole batch are on the disk (fsync)
  // before the first header of the batch is written, so that a crash at any moment leaves every
  // changed header in the journal. Consecutive traces are read and written back in runs.
  Status status = Status::Finished;
  std::string message = "Update has finished";
  auto writeBatch = [&] {
    if (const int64_t gone = batch.FirstGone(); gone >= 0) {
      // The file has become shorter since the batch was read: none of it is journalled or written.
      status = Status::Failed;
      message = shortenedMessage(file, gone);
    } else if (!journal.Flush()) {
      // None of this batch is written; the traces changed before it are reverted below.
      status = Status::Failed;
      message = journalMessage(journal_);
    } else {
      records_ = journal.Records();
      if (!batch.Write()) {
        status = Status::Failed;
        message = batch.FailedMessage();
      }
    }
    if (held)
      batch.ClearChanges();  // the records of the traces still to come stay
    else
      batch.Clear();
    return status == Status::Finished;
  };
  std::fill(seen.begin(), seen.end(), false);
  for (int64_t s = 0; s < n && status == Status::Finished; ++s) {
    if (!progress(percent(n + s, 2 * n))) {
      status = Status::Aborted;
      message = "Update has been cancelled";
      break;
    }
    const int64_t f = file.fileTraceIndex(s);
    if (f < 0 || f >= file.traceCount() || seen[static_cast<size_t>(f)]) continue;
    seen[static_cast<size_t>(f)] = true;
    if (((!held && batch.Full(f)) || journal.Pending() >= kJournalBatch) && !writeBatch()) break;
    uint8_t* header = held ? batch.Held(f) : batch.Header(f);
    if (!header) {
      status = Status::Failed;
      message = batch.Shortened() ? shortenedMessage(file, f) : readMessage(file, f);
      break;
    }
    evaluate(f, header);
    bool differs = false;
    for (int i = 0; i < count; ++i) {
      const TraceHeaderText::Column& c = columns[i];
      oldValues[i] = readField(c.type, header, c.position, length, file.isBigEndian());
      stored[i] = oldValues[i];
      if (!(oldValues[i] < newValues[i] || oldValues[i] > newValues[i])) continue;
      // An expression that gives another value on the second evaluation (a random one) is checked
      // again: nothing of it is written when it does not fit.
      if (!headerValueFits(c.type, newValues[i])) {
        status = Status::Refused;
        message = misfitMessage(f, descr.fieldName(headers[i]), c.type, newValues[i]);
        break;
      }
      writeField(c.type, header, c.position, newValues[i], length, file.isBigEndian());
      stored[i] = readField(c.type, header, c.position, length, file.isBigEndian());
      differs = true;
    }
    if (status != Status::Finished) break;
    if (!differs) continue;  // nothing would be written
    journal.Add(f + 1, oldValues.data(), stored.data(), headers.size());
    batch.MarkChanged(f);
  }
  if (status == Status::Finished) writeBatch();
  const bool journalClosed = journal.Close();
  running_ = false;
  file.resetCache();
  if (status == Status::Finished && !journalClosed) {
    status = Status::Failed;
    message = journalMessage(journal_);
  }
  if (status != Status::Finished) {
    show(message.c_str());
    if (records_ == 0) {
      ::unlink(runningMarker(journal_).c_str());
      return OutputResult::make(status, message);
    }
    const OutputResult undone = Undo(file, {});
    if (!undone.finished()) {
      // Not everything could be put back: the journal and its marker stay for a later undo.
      return OutputResult::make(
          status, message + "; the old values could not all be restored (" + undone.message + ")");
    }
    return OutputResult::make(status, message);
  }
  ::unlink(runningMarker(journal_).c_str());
  return OutputResult::make(status, message);
}

std::string TraceHeaderUpdate::runningMarker(const std::string& journal) { return journal + ".running"; }

bool TraceHeaderUpdate::Interrupted() const {
  return !journal_.empty() && ::access(runningMarker(journal_).c_str(), F_OK) == 0;
}

std::string TraceHeaderUpdate::interruptedMessage(const std::string& journal) {
  return "The last update with this journal did not finish; undo it first: " + journal;
}

bool TraceHeaderUpdate::MarkRunning(const std::string& journal, const SeisFile& file) {
  OutputFile marker;
  if (marker.create(runningMarker(journal)) != OutputFile::OpenResult::Created) return false;
  return marker.write(HeaderJournal::IdentityLine(file) + "A change of " + file.fullPath() +
                      " with the journal " + journal + " has started and not finished.\n") &&
         marker.sync() && marker.close();
}

std::string TraceHeaderUpdate::MarkerMismatch(const std::string& journal, const SeisFile& file) {
  InFile in(fopenRegularForReading(runningMarker(journal)));
  if (!in) return {};
  FileStamp stamp;
  std::string path;
  if (!HeaderJournal::ReadIdentity(in.get(), stamp, path)) return unboundMessage(runningMarker(journal));
  return HeaderJournal::Mismatch(stamp, path, file, journal);
}

std::string TraceHeaderUpdate::unboundMessage(const std::string& journal) {
  return "The journal does not name the file it belongs to (an earlier version of the program wrote "
         "it); it is not used: " +
         journal;
}

int64_t TraceHeaderUpdate::LoadJournal() {
  records_ = 0;
  InFile in(fopenRegularForReading(journal_));
  if (!in) return 0;
  std::vector<TraceHeaderText::Column> columns;
  // A journal without its identity line is counted too: Undo refuses it with a message.
  FileStamp stamp;
  std::string path;
  if (!HeaderJournal::ReadIdentity(in.get(), stamp, path)) std::rewind(in.get());
  if (!TraceHeaderText::ReadColumnBlock(in.get(), columns)) return 0;
  char* buffer = nullptr;
  size_t capacity = 0;
  ssize_t length;
  while ((length = ::getline(&buffer, &capacity, in.get())) >= 0) {
    if (!TraceHeaderText::BlankLine(buffer, static_cast<size_t>(length))) ++records_;
  }
  // A last line cut short by a crash is counted too: Undo passes over it.
  std::free(buffer);
  return records_;
}

OutputResult TraceHeaderUpdate::Undo(SeisFile& file, const Progress& progress) {
  if (records_ <= 0) {
    // An interrupted update that had changed nothing yet leaves nothing to put back.
    if (Interrupted() && MarkerMismatch(journal_, file).empty()) ::unlink(runningMarker(journal_).c_str());
    return OutputResult::make(Status::Refused, "Nothing to undo");
  }
  if (const std::string why = writeRefusal(file); !why.empty())
    return OutputResult::make(Status::Refused, why);
  if (!file.lockForWriting()) return OutputResult::make(Status::Refused, file.writeLockMessage());
  struct Unlock {
    SeisFile& file;
    ~Unlock() { file.unlockForWriting(); }
  } unlock{file};
  // Every refusal below leaves the file and the journal as they are.
  InFile in(fopenRegularForReading(journal_));
  if (!in) return OutputResult::make(Status::Refused, "Couldn't open the file");
  FileStamp stamp;
  std::string boundPath;
  if (!HeaderJournal::ReadIdentity(in.get(), stamp, boundPath))
    return OutputResult::make(Status::Refused, unboundMessage(journal_));
  if (std::string why = HeaderJournal::Mismatch(stamp, boundPath, file, journal_); !why.empty())
    return OutputResult::make(Status::Refused, why);
  if (std::string why = MarkerMismatch(journal_, file); !why.empty())
    return OutputResult::make(Status::Refused, why);
  std::vector<TraceHeaderText::Column> columns;
  if (!TraceHeaderText::ReadColumnBlock(in.get(), columns))
    return OutputResult::make(Status::Refused, "Error!");
  const int64_t dataStart = ::ftello(in.get());
  const size_t count = columns.size() - 1;
  const int length = file.headerRecordSize();
  const int64_t traces = file.traceCount();
  const int64_t total = records_;

  // Reads the records of the journal in order; k gets the file index, values the old values then
  // the stored ones. False at the end; a refusal message in `refusal` when a record is wrong.
  char* buffer = nullptr;
  size_t capacity = 0;
  struct FreeBuffer {
    char*& p;
    ~FreeBuffer() { std::free(p); }
  } freeBuffer{buffer};
  std::vector<double> values;
  std::string refusal;
  auto next = [&](int64_t& k) {
    for (;;) {
      const ssize_t got = ::getline(&buffer, &capacity, in.get());
      if (got < 0) return false;
      const auto len = static_cast<size_t>(got);
      if (TraceHeaderText::BlankLine(buffer, len)) continue;
      // A last line without its line end is one that a crash cut short: its batch never reached
      // the headers, and its numbers may be cut too.
      if (buffer[len - 1] != '\n' && std::feof(in.get())) return false;
      if (!TraceHeaderText::ParseDataLine(buffer, len, 1 + 2 * count, values)) {
        refusal = "The journal cannot be read (a line of it is not in the layout): " + journal_;
        return false;
      }
      const double number = values[0];
      if (!(number >= 1 && number <= static_cast<double>(traces)) || number != std::trunc(number)) {
        refusal = "The journal names trace " + exactNumber(number) + ", which " + file.fullPath() +
                  " does not hold: nothing was changed";
        return false;
      }
      k = static_cast<int64_t>(number) - 1;
      return true;
    }
  };
  auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };

  // Checking pass: each trace once, and each holds what the change stored (or, where the change
  // did not get to it, what it held before).
  const bool interrupted = Interrupted();
  {
    HeaderRecords headers(file);
    std::vector<bool> seen(static_cast<size_t>(traces));
    int64_t k = 0;
    for (int64_t done = 0; done < total && next(k); ++done) {
      if (seen[static_cast<size_t>(k)]) {
        refusal = "The journal names trace " + std::to_string(k + 1) + " twice: " + journal_;
        break;
      }
      seen[static_cast<size_t>(k)] = true;
      const uint8_t* header = headers.Record(k);
      if (!header)
        return OutputResult::make(Status::Failed,
                                  headers.Shortened() ? shortenedMessage(file, k) : readMessage(file, k));
      bool asStored = true, asBefore = true;
      size_t differing = 0;
      for (size_t c = 0; c < count; ++c) {
        const auto& col = columns[c + 1];
        if (col.type <= 0) continue;
        const double now = readField(col.type, header, col.position, length, file.isBigEndian());
        if (!same(now, values[1 + count + c])) {
          if (asStored) differing = c;
          asStored = false;
        }
        asBefore = asBefore && same(now, values[1 + c]);
      }
      // After an update that did not finish (its marker names this file), a header may also hold
      // what a write that failed half-way left: the journal's old values are the only good ones.
      if (!asStored && !asBefore && !interrupted) {
        const auto& col = columns[differing + 1];
        refusal = "Trace " + std::to_string(k + 1) + ": the header at bytes " + std::to_string(col.position) +
                  "-" + std::to_string(col.position + headerTypeSize(col.type) - 1) + " holds " +
                  exactNumber(readField(col.type, header, col.position, length, file.isBigEndian())) +
                  ", not the value the change wrote (" + exactNumber(values[1 + count + differing]) +
                  "): the file has changed since; nothing was undone";
        break;
      }
    }
    if (!refusal.empty()) return OutputResult::make(Status::Refused, refusal);
  }

  show("Undoing ...");
  running_ = true;
  if (::fseeko(in.get(), dataStart, SEEK_SET) != 0) {
    running_ = false;
    return OutputResult::make(Status::Failed, "Error!");
  }
  HeaderBatch batch(file);
  bool failed = false;
  int64_t k = 0;
  int64_t done = 0;
  for (; done < total && !failed && next(k); ++done) {
    progress(percent(total - done, total));  // a stop request does not interrupt an undo
    if (batch.Full(k)) {
      failed = !batch.Write();
      batch.Clear();
      if (failed) break;
    }
    uint8_t* header = batch.Header(k);
    if (!header) {
      failed = true;
      break;
    }
    bool changed = false;
    for (size_t c = 0; c < count; ++c) {
      const auto& col = columns[c + 1];
      if (col.type <= 0 ||
          same(readField(col.type, header, col.position, length, file.isBigEndian()), values[1 + c]))
        continue;
      writeField(col.type, header, col.position, values[1 + c], length, file.isBigEndian());
      changed = true;
    }
    if (changed) batch.MarkChanged(k);
  }
  if (!failed) failed = !batch.Write();
  running_ = false;
  file.resetCache();
  if (failed) {
    // Old values that could not be written back stay in the journal (and its marker, if any)
    // for another try: emptying it would lose them.
    return OutputResult::make(Status::Failed,
                              batch.FailedTrace() >= 0 ? batch.FailedMessage() : readMessage(file, k));
  }
  in.reset();
  records_ = 0;
  // Undone: the journal keeps only its column block, so it cannot be undone twice.
  if (dataStart >= 0) (void)::truncate(journal_.c_str(), static_cast<off_t>(dataStart));
  ::unlink(runningMarker(journal_).c_str());
  return OutputResult::make(Status::Finished, "Undo has finished");
}

}  // namespace lumbra
