#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "output/output_result.h"
#include "util/progress.h"

namespace lumbra {

class ExprEval;
class SeisFile;

// Writing new values, computed by expressions, into chosen trace headers of every trace of the
// file's selection, in place, with an undo journal so that the last update can be reverted once.
//
// The journal (HeaderJournal) names the file it belongs to and holds, for every changed trace, the
// values its headers held before the update and the values the update stored. An undo is refused,
// with nothing written and the journal kept as it is, when the file is another one, has another
// size, or no longer holds in those headers what the update wrote (or, after an update that did
// not finish, what was there before it).
//
// Every value is checked before anything is written: a value that does not fit its field (out
// of its range or sign, NaN, an infinity) refuses the whole update, naming the trace, the header
// and the value. Fractions written to integer fields are cut toward zero.
class TraceHeaderUpdate {
 public:
  // journalPath empty: a new temporary file, removed with the object; otherwise that file, which
  // is kept (a command-line update and its undo run in two processes).
  explicit TraceHeaderUpdate(const std::string& journalPath = {});
  ~TraceHeaderUpdate();
  TraceHeaderUpdate(const TraceHeaderUpdate&) = delete;
  TraceHeaderUpdate& operator=(const TraceHeaderUpdate&) = delete;

  // Sets headers[i] (catalogue indexes of stored fields) to expressions[i] evaluated over each
  // trace's cached header (N the trace number in the file, L the trace count). progress is called
  // before every trace; false cancels: the traces changed so far get their old values back.
  // Results: "Update has finished", "Update has been cancelled", or a refusal (read-only file, a
  // journal that cannot be created or written, ...).
  OutputResult Update(SeisFile& file, const std::vector<int>& headers,
                      const std::vector<ExprEval*>& expressions, const Progress& progress = {});
  OutputResult Update(SeisFile& file, const std::vector<int>& headers,
                      const std::vector<std::string>& expressions, const Progress& progress = {});

  // Restores the old values of the last update from the journal ("Undo has finished"); a stop
  // request does not interrupt it. Afterwards there is nothing to undo, and a journal that was
  // read to its end keeps only its column block.
  OutputResult Undo(SeisFile& file, const Progress& progress = {});

  // Traces of the last update for which an expression met a division by zero or a range or domain
  // error that gave 0.
  int64_t SoftErrorTraces() const { return softErrorTraces_; }

  // Traces recorded by the last update; 0 when there is nothing to undo.
  int64_t JournalRecordCount() const { return records_; }
  const std::string& JournalPath() const { return journal_; }
  // Takes the record count from the journal file as it is on disk (another run's update): the
  // data lines after its column block; 0 when it is missing or not in the layout.
  int64_t LoadJournal();

  // Whether the last update with this journal started and did not finish (it was killed or the
  // machine stopped): its journal holds the old values of every header it may have changed, and
  // an undo puts them back. A new update with this journal is refused until then.
  bool Interrupted() const;
  // The marker file beside a journal that says an update with it is under way.
  static std::string runningMarker(const std::string& journal);
  static std::string interruptedMessage(const std::string& journal);
  // Writes the marker beside journal (synced to the disk), naming the file as the journal does;
  // false when it cannot be written.
  static bool MarkRunning(const std::string& journal, const SeisFile& file);
  // The refusal to undo journal over file when a marker beside it names another file; empty when
  // there is no marker or it names file.
  static std::string MarkerMismatch(const std::string& journal, const SeisFile& file);
  // "The journal does not name the file it belongs to (an earlier version of the program wrote
  // it); it is not used: <journal>"
  static std::string unboundMessage(const std::string& journal);

  // Journal lines synced to the disk at once, before the headers they cover are written (about
  // 2 MiB of lines: each sync costs a journal commit of the file system, 0.5-2.5 ms here).
  static constexpr int64_t kJournalBatch = 32768;

  // Texts shown while running: "Updating ...", "Undoing ...".
  void setStatusText(StatusText status) { status_ = std::move(status); }
  bool running() const { return running_; }

 private:
  void show(const char* text) const {
    if (status_) status_(text);
  }

  std::string journal_;
  bool ownsJournal_ = false;
  int64_t records_ = 0;
  int64_t softErrorTraces_ = 0;
  bool running_ = false;
  StatusText status_;
};

}  // namespace lumbra
