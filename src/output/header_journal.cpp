/*
 * Writes the undo journal of a header change and checks whether a journal belongs to a given
 * seismic file. Begin must come first: it creates the file and syncs the identity line and column
 * block. Add then only gathers lines in memory, and Flush puts them on the disk, so a caller must
 * flush before overwriting the headers those lines cover. For an undo, ReadIdentity recovers the
 * stamp and path that Mismatch compares with the file as it is now.
 */
#include "output/header_journal.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "output/trace_header_text.h"
#include "codec/header_field.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

// Must stay in step with the text IdentityLine prints. The final %n stores how many characters
// were consumed, which is where the path starts, and does not count in the result of sscanf.
constexpr const char* kIdentityFormat =
    "# journal of device %" SCNu64 " inode %" SCNu64 " size %" SCNd64 ": %n";

}  // namespace

std::string shortenedMessage(const SeisFile& file, int64_t k) {
  return "The file has become shorter than when it was opened: trace " + std::to_string(k + 1) +
         " is no longer in it: " + file.fullPath();
}

std::string readMessage(const SeisFile& file, int64_t k) {
  return "Cannot read the trace header of trace " + std::to_string(k + 1) + ": " + file.fullPath();
}

std::string misfitMessage(int64_t k, const std::string& field, int type, double value) {
  // headerTypeLimits fills in all three, but the message uses only the two limits.
  double low = 0, high = 0;
  bool integer = true;
  headerTypeLimits(type, low, high, integer);
  return "Trace " + std::to_string(k + 1) + ": " + field + " = " + exactNumber(value) +
         " does not fit its field (" + headerTypeName(type) + ": " + formatText("%.12g to %.12g", low, high) +
         "); nothing was written";
}

std::string HeaderJournal::IdentityLine(const SeisFile& file) {
  FileStamp stamp;
  file.currentStamp(stamp);
  // The fixed text takes 35 characters and each of the three numbers at most 20, so 95 and the
  // terminator fit. The path has no such bound and is appended as a string.
  char head[128];
  std::snprintf(head, sizeof head, "# journal of device %" PRIu64 " inode %" PRIu64 " size %" PRId64 ": ",
                stamp.device, stamp.inode, stamp.size);
  return head + file.fullPath() + "\n";
}

bool HeaderJournal::ParseIdentity(const std::string& line, FileStamp& stamp, std::string& path) {
  // Stays -1 when the line stops matching after the third number, a case the count of 3 alone
  // would not reveal.
  int end = -1;
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  if (std::sscanf(line.c_str(), kIdentityFormat, &device, &inode, &size, &end) != 3 || end < 0) return false;
  stamp = FileStamp{};
  stamp.device = device;
  stamp.inode = inode;
  stamp.size = size;
  // The path is the whole rest of the line, so blanks and colons inside it survive; only line ends
  // are stripped.
  path = line.substr(static_cast<size_t>(end));
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return true;
}

bool HeaderJournal::ReadIdentity(std::FILE* in, FileStamp& stamp, std::string& path) {
  LineReader reader(in);
  if (!reader.next()) return false;
  return ParseIdentity(std::string(reader.data(), reader.length()), stamp, path);
}

std::string HeaderJournal::Mismatch(const FileStamp& stamp, const std::string& path, const SeisFile& file,
                                    const std::string& journal) {
  FileStamp now;
  if (!file.currentStamp(now)) return "Cannot read the state of the file: " + file.fullPath();
  // Identity is compared before size, because a size difference says something only about the same
  // file.
  if (!now.sameFile(stamp))
    return "The journal " + journal + " belongs to another file (" + path + "); " + file.fullPath() +
           " is not that file: nothing was changed";
  if (now.size != stamp.size)
    return "The journal " + journal + " was written for " + std::to_string(stamp.size) + " bytes; " +
           file.fullPath() + " now has " + std::to_string(now.size) + ": nothing was changed";
  return {};
}

std::string HeaderJournal::Begin(const std::string& path, const SeisFile& file,
                                 const std::vector<TraceHeaderText::Column>& columns,
                                 const std::vector<std::string>& descriptions) {
  // Passing the seismic file as the source makes create refuse a journal path that leads to that
  // very file, before anything is truncated.
  const auto opened = out_.create(path, file.fullPath(), 1 << 16);
  if (opened != OutputFile::OpenResult::Created) return OutputFile::openMessage(opened, path);
  std::string block = IdentityLine(file) + TraceHeaderText::ColumnLine(0, 0, "Trace index in file");
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::string& text = c < descriptions.size() ? descriptions[c] : std::string();
    // A negative type marks a column with no place in the header; it is listed with its text but
    // labelled as not written.
    block += columns[c].type < 0 ? TraceHeaderText::ExprLine(text, "not written")
                                 : TraceHeaderText::ColumnLine(columns[c].position, columns[c].type, text);
  }
  block += TraceHeaderText::SeparatorLine(static_cast<int>(columns.size()));
  // Synced at once, so the identity is on the disk before any trace line depends on it.
  if (!out_.write(block) || !out_.sync()) return "Cannot write the undo journal: " + path;
  lines_.clear();
  pending_ = records_ = 0;
  return {};
}

// Both arrays must hold count values. Trace 5 with before values 1 and 2 and stored values 3 and 4
// gives a line with 5, 1, 2, 3, 4 in that order.
void HeaderJournal::Add(int64_t traceNumber, const double* before, const double* stored, size_t count) {
  TraceHeaderText::AppendTraceNumber(lines_, traceNumber);
  for (size_t i = 0; i < count; ++i) TraceHeaderText::AppendJournalField(lines_, before[i]);
  for (size_t i = 0; i < count; ++i) TraceHeaderText::AppendJournalField(lines_, stored[i]);
  lines_ += '\n';
  ++pending_;
}

bool HeaderJournal::Flush() {
  if (pending_ == 0) return true;
  if (!out_.write(lines_) || !out_.sync()) return false;
  // Counted only after the sync, so Records() covers lines that reached the disk; on failure the
  // lines remain pending.
  records_ += pending_;
  pending_ = 0;
  lines_.clear();
  return true;
}

}  // namespace lumbra
