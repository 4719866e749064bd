#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumbra {

class SeisFile;

// Trace header records read for an in-place change (header update, import, undo) and written back
// once the change's journal is safe on the disk. A trace that follows the one before in the file
// is taken from a run of consecutive header records read with one strided call (the header records
// alone, never the samples between them: SeisFile::readRawStrided); the changed headers of a run
// are written back with one strided call too (SeisFile::writeRawStrided), or one write per header
// where they lie far apart. Any other trace reads and writes its header record alone.
//
// The records come through the file object's source: a file that shrinks meanwhile gives a read
// error (Shortened()) or a failed write, never a bus fault. The bytes held are bounded (Full()).
class HeaderBatch {
 public:
  // The most bytes of header records one run holds; a batch holds at most kBatchBytes of runs.
  static constexpr int64_t kRunBytes = int64_t{1} << 20;
  static constexpr int64_t kBatchBytes = int64_t{32} << 20;

  explicit HeaderBatch(SeisFile& file);
  HeaderBatch(const HeaderBatch&) = delete;
  HeaderBatch& operator=(const HeaderBatch&) = delete;

  // The header record of file index k held by the batch, to read and to change in place; null
  // when k is no trace of the file or its header cannot be read. A trace may be asked for once
  // per batch. The pointer stays valid until Clear().
  uint8_t* Header(int64_t k);
  // The header record of k when the batch already holds it (from Header, or from a run read
  // for a trace before it), else null.
  uint8_t* Held(int64_t k);
  // Marks the header of k (got from Header) as changed: Write writes it back.
  void MarkChanged(int64_t k);
  // Whether the batch should be written and cleared before Header(next).
  bool Full(int64_t next) const;
  int64_t Changed() const { return static_cast<int64_t>(changed_.size()); }

  // The first changed trace whose header record the file no longer holds whole (it has become
  // shorter since the batch was read); -1 when the file holds them all. Asked before the batch's
  // journal lines are written, so that a batch that cannot go in is not journalled.
  int64_t FirstGone() const;
  // Writes every changed header back into the file; false at the first write that fails, with
  // FailedTrace() the trace it held.
  bool Write();
  int64_t FailedTrace() const { return failed_; }
  // "Cannot write the trace header of trace N: PATH", or "... headers of traces N to M: PATH" for a
  // run.
  std::string FailedMessage() const;
  // Forgets every record held.
  void Clear();
  // Forgets which headers were changed (after Write) but keeps the records.
  void ClearChanges();

  // Whether a trace of the file could not be read because the file ends before its record.
  bool Shortened() const { return shortened_; }
  // One call per run read and per run written: the reads and writes made so far.
  int64_t Reads() const { return reads_; }
  int64_t Writes() const { return writes_; }

 private:
  struct Run {
    int64_t first = 0;  // file index of its first record
    int64_t count = 0;  // records read
    size_t at = 0;      // where its bytes start in bytes_
    int64_t next = 0;   // records before this one (from first) have been handed out or passed
    int64_t changed = 0, firstChanged = 0, lastChanged = 0;
    bool whole = false;  // its changed headers are written with one call
  };
  // The run holding k, or null.
  Run* runOf(int64_t k);

  SeisFile& file_;
  int headerSize_ = 0;
  int64_t stride_ = 0;  // bytes from one header record to the next; 0 when not regular
  int64_t traces_ = 0;
  std::unique_ptr<uint8_t[]> bytes_;  // never moved while records are handed out
  size_t capacity_ = 0;
  size_t held_ = 0;  // bytes of bytes_ in use
  std::vector<Run> runs_;
  struct Change {
    size_t run;
    int64_t k;
  };
  std::vector<Change> changed_;  // in the order marked
  int64_t last_ = -2;
  int64_t failed_ = -1;
  int64_t failedCount_ = 0;
  bool shortened_ = false;
  int64_t reads_ = 0;
  int64_t writes_ = 0;
};

}  // namespace lumbra
