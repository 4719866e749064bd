#include "output/trace_header_import.h"

#include <sys/types.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/seis_file.h"
#include "output/output_file.h"
#include "output/trace_header_export.h"
#include "output/trace_header_update.h"
#include "util/file_io.h"
#include "codec/header_field.h"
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

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

int percent(int64_t i, int64_t n) { return n < 1 ? 100 : static_cast<int>(i * 100 / n); }

}  // namespace

bool TraceHeaderImport::BlankLine(const char* line, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!isSeparator(line[i])) return false;
  return true;
}

bool TraceHeaderImport::ParseDataLine(char* line, size_t length, size_t count,
                                      std::vector<double>& values) {
  values.clear();
  size_t i = 0;
  while (values.size() < count) {
    while (i < length && isSeparator(line[i])) ++i;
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

bool TraceHeaderImport::ReadColumnBlock(std::FILE* in, std::vector<Column>& columns) {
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
      if (!fieldNumber(line, 1, 3, column.position) || !fieldNumber(line, 6, 2, column.type))
        return false;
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

ImportResult TraceHeaderImport::Import(SeisFile& file, const ImportParams& params,
                                       const Progress& progress) {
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

  std::vector<Column> columns;
  if (!ReadColumnBlock(in.get(), columns)) return fail();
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
      if (BlankLine(reader.data(), reader.length())) continue;
      if (!ParseDataLine(reader.data(), reader.length(), count, values)) return fail();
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
    std::string block = TraceHeaderExport::ColumnLine(0, 0, "Trace index in file");
    for (size_t c = 1; c < count; ++c)
      block += columns[c].type < 0
                   ? std::string("EXPR    not written\n")
                   : TraceHeaderExport::ColumnLine(columns[c].position, columns[c].type, "Imported");
    block += TraceHeaderExport::SeparatorLine(static_cast<int>(count - 1));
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
  int64_t journalled = 0;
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
  std::vector<uint8_t> header(static_cast<size_t>(std::max(length, SeisFile::kHeaderCopySize)));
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
        if (BlankLine(reader.data(), reader.length())) continue;
        if (!ParseDataLine(reader.data(), reader.length(), count, values)) return revert("Error!");
        // Trace numbers outside the file name no trace (a negative index would mean the last one).
        const double number = values[0];
        if (!(number >= 1 && number < static_cast<double>(traces) + 1)) {
          ++r.skipped;
          continue;
        }
        const int64_t k = static_cast<int64_t>(number) - 1;
        if (!file.readTraceHeader(k, header.data())) {
          ++r.skipped;
          continue;
        }
        // The old values of the columns that are written (EXPR columns never are).
        std::string journalLine;
        {
          CNumericLocale c;
          char text[32];
          std::snprintf(text, sizeof text, "%11lld", static_cast<long long>(k + 1));
          journalLine = text;
        }
        bool changes = false;
        for (size_t c = 1; c < count; ++c) {
          const int type = columns[c].type;
          const double old = type > 0 ? readField(type, header.data(), columns[c].position, length) : 0.0;
          changes = changes || (type > 0 && (old < values[c] || old > values[c]));
          journalLine += TraceHeaderUpdate::JournalField(old);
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
      journalled += static_cast<int64_t>(pending.size());
      for (const Pending& p : pending) {
        const int result = file.updateHeaderRaw(p.k, positions.data(), types.data(),
                                                pendingValues.data() + p.at,
                                                static_cast<int>(count - 1));
        if (result == kUpdateWritten)
          ++r.written;
        else if (result == kUpdateUnchanged)
          ++r.unchanged;
        else if (result == kUpdateReadFailed)
          ++r.skipped;
        else
          return revert("Cannot write the trace header of trace " + std::to_string(p.k + 1) +
                        ": " + file.fullPath());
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
