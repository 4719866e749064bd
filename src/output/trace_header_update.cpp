#include "output/trace_header_update.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <memory>

#include "data/header_records.h"
#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "output/output_file.h"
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
  if (file.isReadOnly()) return "The file is read-only: " + file.fullPath();
  return {};
}
std::string journalMessage(const std::string& path) { return "Cannot write the undo journal: " + path; }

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
    objects[i].setExp(expressions[i]);
    pointers.push_back(&objects[i]);
  }
  return Update(file, headers, pointers, progress);
}

OutputResult TraceHeaderUpdate::Update(SeisFile& file, const std::vector<int>& headers,
                                       const std::vector<ExprEval*>& expressions, const Progress& progress) {
  SeisHdrDescr& descr = currentHdrDescr();
  const int count = static_cast<int>(headers.size());
  if (headers.size() != expressions.size())
    return OutputResult::make(Status::Refused, "Parameter error : Expression error!");
  for (int i = 0; i < count; ++i) {
    if (headers[i] < 0 || headers[i] >= descr.fieldCount() || expressions[i] == nullptr)
      return OutputResult::make(Status::Refused, "SegyHdrDecl: index error");
  }
  if (const std::string why = writeRefusal(file); !why.empty())
    return OutputResult::make(Status::Refused, why);
  // The journal of an update that did not finish holds the only record of the old values.
  if (Interrupted()) return OutputResult::make(Status::Refused, interruptedMessage(journal_));
  if (!file.lockForWriting()) return OutputResult::make(Status::Refused, file.writeLockMessage());
  struct Unlock {
    SeisFile& file;
    ~Unlock() { file.unlockForWriting(); }
  } unlock{file};

  // The journal is created anew, before anything is written into the file.
  OutputFile journal;
  const auto opened = journal.create(journal_, file.fullPath(), 1 << 16);
  if (opened != OutputFile::OpenResult::Created)
    return OutputResult::make(Status::Refused, OutputFile::openMessage(opened, journal_));
  records_ = 0;
  std::string block = TraceHeaderText::ColumnLine(0, 0, "Trace index in file");
  for (const int h : headers)
    block += TraceHeaderText::ColumnLine(descr.position(h), descr.typeCode(h), descr.description(h));
  block += TraceHeaderText::SeparatorLine(count);
  if (!journal.write(block) || !journal.sync() || !MarkRunning(journal_, file.fullPath())) {
    journal.close();
    ::unlink(runningMarker(journal_).c_str());
    return OutputResult::make(Status::Refused, journalMessage(journal_));
  }

  running_ = true;
  show("Updating ...");
  const int64_t n = file.displayCount();
  std::vector<double> oldValues(headers.size()), newValues(headers.size());
  // Traces are changed in batches: the journal lines of a whole batch are on the disk (fsync)
  // before the first header of the batch is written, so that a crash at any moment leaves every
  // changed header in the journal. A line whose header then turns out unchanged restores what is
  // there.
  struct Pending {
    int64_t f;
    size_t at;  // first of its values in pendingValues
  };
  std::vector<Pending> pending;
  std::vector<double> pendingValues;
  std::string lines;
  // Only the header records are read, from a mapping of the file where it can be mapped: no sample
  // byte is read. The mapping shows the headers written meanwhile.
  HeaderRecords records(file);
  std::string line;
  Status status = Status::Finished;
  std::string message = "Update has finished";
  for (int64_t s = 0; s < n && status == Status::Finished;) {
    pending.clear();
    pendingValues.clear();
    lines.clear();
    const int64_t end = std::min(n, s + kJournalBatch);
    for (; s < end; ++s) {
      if (!progress(percent(s, n))) {
        status = Status::Aborted;
        message = "Update has been cancelled";
        break;
      }
      const int64_t f = file.fileTraceIndex(s);
      const uint8_t* header = records.Record(f);
      if (!header) continue;  // not written, not journalled
      bool differs = false;
      for (int i = 0; i < count; ++i) {
        oldValues[i] = file.headerValueOf(f, headers[i], header);
        newValues[i] = file.evalOf(f, *expressions[i], header);
        differs = differs || oldValues[i] < newValues[i] || oldValues[i] > newValues[i];
      }
      if (!differs) continue;  // nothing would be written (a NaN changes nothing either)
      line.clear();
      TraceHeaderText::AppendTraceNumber(line, f + 1);
      for (int i = 0; i < count; ++i) line += TraceHeaderText::JournalField(oldValues[i]);
      line += '\n';
      lines += line;
      pending.push_back({f, pendingValues.size()});
      pendingValues.insert(pendingValues.end(), newValues.begin(), newValues.end());
    }
    if (pending.empty()) continue;
    if (!journal.write(lines) || !journal.sync()) {
      // None of this batch is written; the traces changed before it are reverted below.
      status = Status::Failed;
      message = journalMessage(journal_);
      break;
    }
    records_ += static_cast<int64_t>(pending.size());
    for (const Pending& p : pending) {
      // The header as it is now: an earlier line of the batch may have changed it.
      const int result = file.updateHeaderFieldsOver(p.f, records.Record(p.f), headers.data(),
                                                     pendingValues.data() + p.at, count);
      if (result == kUpdateWriteFailed) {
        status = Status::Failed;
        message =
            "Cannot write the trace header of trace " + std::to_string(p.f + 1) + ": " + file.fullPath();
        break;
      }
    }
  }
  const bool journalClosed = journal.close();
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

bool TraceHeaderUpdate::MarkRunning(const std::string& journal, const std::string& seismicPath) {
  OutputFile marker;
  if (marker.create(runningMarker(journal)) != OutputFile::OpenResult::Created) return false;
  return marker.write("A change of " + seismicPath + " with the journal " + journal +
                      " has started and not finished.\n") &&
         marker.sync() && marker.close();
}

int64_t TraceHeaderUpdate::LoadJournal() {
  records_ = 0;
  InFile in(fopenRegularForReading(journal_));
  if (!in) return 0;
  std::vector<TraceHeaderText::Column> columns;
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
    if (Interrupted()) ::unlink(runningMarker(journal_).c_str());
    return OutputResult::make(Status::Refused, "Nothing to undo");
  }
  if (const std::string why = writeRefusal(file); !why.empty())
    return OutputResult::make(Status::Refused, why);
  if (!file.lockForWriting()) return OutputResult::make(Status::Refused, file.writeLockMessage());
  struct Unlock {
    SeisFile& file;
    ~Unlock() { file.unlockForWriting(); }
  } unlock{file};
  InFile in(fopenRegularForReading(journal_));
  if (!in) {
    records_ = 0;
    return OutputResult::make(Status::Failed, "Couldn't open the file");
  }
  std::vector<TraceHeaderText::Column> columns;
  if (!TraceHeaderText::ReadColumnBlock(in.get(), columns)) {
    records_ = 0;
    return OutputResult::make(Status::Failed, "Error!");
  }
  const int64_t dataStart = ::ftello(in.get());
  const size_t count = columns.size();
  std::vector<int> positions, types;
  for (size_t c = 1; c < count; ++c) {
    positions.push_back(columns[c].position);
    types.push_back(columns[c].type);
  }

  show("Undoing ...");
  running_ = true;
  const int64_t traces = file.traceCount();
  const int64_t total = records_;
  HeaderRecords headers(file);
  int64_t done = 0;
  bool complete = true;
  bool writeFailed = false;  // a header that could not be written back: the journal must stay
  char* buffer = nullptr;
  size_t capacity = 0;
  std::vector<double> values;
  for (int64_t left = total; left > 0; --left) {
    progress(percent(left, total));  // a stop request does not interrupt an undo
    ssize_t length;
    do {
      length = ::getline(&buffer, &capacity, in.get());
    } while (length >= 0 && TraceHeaderText::BlankLine(buffer, static_cast<size_t>(length)));
    // A last line without its line end is one that a crash cut short: its batch never reached
    // the headers, and its numbers may be cut too.
    if (length > 0 && buffer[length - 1] != '\n' && std::feof(in.get())) {
      ++done;
      continue;
    }
    if (length < 0 || !TraceHeaderText::ParseDataLine(buffer, static_cast<size_t>(length), count, values)) {
      complete = false;  // the journal ends early or cannot be read
      break;
    }
    const double number = values[0];
    if (number >= 1 && number < static_cast<double>(traces) + 1) {
      const int64_t k = static_cast<int64_t>(number) - 1;
      const int result = file.updateHeaderRawOver(k, headers.Record(k), positions.data(), types.data(),
                                                  values.data() + 1, static_cast<int>(count - 1));
      if (result < 0) {
        complete = false;
        writeFailed = writeFailed || result != kUpdateReadFailed;
      }
    } else {
      complete = false;
    }
    ++done;
  }
  std::free(buffer);
  in.reset();
  records_ = 0;
  running_ = false;
  file.resetCache();
  if (writeFailed) {
    // Old values that could not be written back stay in the journal (and its marker, if any)
    // for another try: emptying it would lose them.
    records_ = total;
    return OutputResult::make(Status::Failed, "Error!");
  }
  // Read to its end: the journal keeps only its column block, so it cannot be undone twice.
  if (done == total && dataStart >= 0) (void)::truncate(journal_.c_str(), static_cast<off_t>(dataStart));
  ::unlink(runningMarker(journal_).c_str());
  if (!complete) return OutputResult::make(Status::Failed, "Error!");
  return OutputResult::make(Status::Finished, "Undo has finished");
}

}  // namespace lumbra
