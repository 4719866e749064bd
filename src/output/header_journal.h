#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "data/seis_file.h"
#include "output/output_file.h"
#include "output/trace_header_text.h"

namespace lumbra {

// The undo journal of an in-place header change (update or import), bound to the file it
// belongs to:
//
//   "# journal of device D inode I size S: PATH"      the seismic file (its identity at the change)
//   the column block of the changed headers           (TraceHeaderText)
//   one line per changed trace: its 1-based number, the values its headers held before the
//   change, then the values the change stored (so that an undo can tell that the file still holds
//   what the change wrote).
//
// Values are written with the digits they need to be read back as the same number, set off by
// blanks. Lines are written a batch at a time and synced to the disk before the headers they cover
// are written.
// Messages of the in-place header writes, naming trace k (0-based) as the user counts it.
// "The file has become shorter than when it was opened: trace N is no longer in it: PATH"
std::string shortenedMessage(const SeisFile& file, int64_t k);
// "Cannot read the trace header of trace N: PATH"
std::string readMessage(const SeisFile& file, int64_t k);
// "Trace N: FIELD = VALUE does not fit its field (TYPE: RANGE); nothing was written"
std::string misfitMessage(int64_t k, const std::string& field, int type, double value);

class HeaderJournal {
 public:
  // Creates the journal at path anew for file, with the column block of columns (column 0, the
  // trace number, not included) and their descriptions, and syncs it. An empty string on success,
  // else the message.
  std::string Begin(const std::string& path, const SeisFile& file,
                    const std::vector<TraceHeaderText::Column>& columns,
                    const std::vector<std::string>& descriptions);
  // Adds the line of one trace (count values each) to the lines not yet written.
  void Add(int64_t traceNumber, const double* before, const double* stored, size_t count);
  int64_t Pending() const { return pending_; }
  // Writes the pending lines and syncs them to the disk; false when that fails.
  bool Flush();
  bool Close() { return out_.close(); }
  // Lines on the disk.
  int64_t Records() const { return records_; }

  // The identity line of a file (its stamp now) and its reading back. ReadIdentity reads the
  // first line of in; false when it is not an identity line.
  static std::string IdentityLine(const SeisFile& file);
  static bool ParseIdentity(const std::string& line, FileStamp& stamp, std::string& path);
  static bool ReadIdentity(std::FILE* in, FileStamp& stamp, std::string& path);
  // Why a journal (or its marker) whose identity line gave stamp and path may not be undone over
  // file: another file, or one of another size; empty when it may.
  static std::string Mismatch(const FileStamp& stamp, const std::string& path, const SeisFile& file,
                              const std::string& journal);

 private:
  OutputFile out_;
  std::string lines_;
  int64_t pending_ = 0;
  int64_t records_ = 0;
};

}  // namespace lumbra
