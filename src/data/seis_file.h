#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/data_storage.h"
#include "data/processing.h"
#include "util/byte_source.h"
#include "util/int_array.h"

namespace lumbra {

class ExprEval;
class SeisHdrDescr;

// Results of SeisFile::open. A non-negative result is a set of the bits below.
inline constexpr int kOpenCannotOpen = -3;   // the file cannot be opened
inline constexpr int kOpenTooShort = -2;     // the file is too short
inline constexpr int kOpenRecovery = -1;     // open, but the headers could not be interpreted
inline constexpr int kOpenWritable = 1;      // opened for writing
inline constexpr int kOpenCggStage = 2;      // headers and traces framed by length words
inline constexpr int kOpenLittleEndian = 4;  // least significant byte first
inline constexpr int kOpenSu = 8;            // CWP/SU file

// Results of SeisFile::updateHeaderFields and SeisFile::updateHeaderRaw.
inline constexpr int kUpdateMisfit = -4;       // a value does not fit its field: nothing written
inline constexpr int kUpdateWriteFailed = -3;  // the changed header could not be written back
inline constexpr int kUpdateReadFailed = -2;   // the trace header could not be read
inline constexpr int kUpdateReadOnly = -1;     // the file is read-only: nothing read or written
inline constexpr int kUpdateUnchanged = 0;     // no value differed: nothing written
inline constexpr int kUpdateWritten = 1;       // the header was written back

// One open seismic file: traces of a fixed-size header record followed by a fixed number of
// samples. The object owns the source of the file's bytes (a ByteSource: every read and write
// goes through it), the text and binary headers, the geometry, a cache of
// decoded and processed traces, the display order (selection and reverse order) and the display
// processing parameters.
//
// Traces are addressed by display index (after selection and reverse order) or by file index, both
// 0-based. A negative index stands for the last trace (see each operation). The file layer reports
// through results and never raises for bad data.
class SeisFile {
 public:
  static constexpr int kTextHeaderSize = 3200;
  static constexpr int kBinaryHeaderSize = 400;
  static constexpr int kHeaderCopySize = 256;

  // catalogue: the file's header catalogue (hdrDescr); must not be null.
  explicit SeisFile(std::shared_ptr<SeisHdrDescr> catalogue);
  SeisFile(const SeisFile&) = delete;
  SeisFile& operator=(const SeisFile&) = delete;
  virtual ~SeisFile();

  // The trace weighting exponent held in a trace header record.
  virtual double weightingExponent(const uint8_t* header) const = 0;
  // Opens and detects the file whose bytes source gives, named name (fullPath() gives it back);
  // returns one of the open results above. A file open before is closed first; a null source
  // gives kOpenCannotOpen.
  virtual int open(std::unique_ptr<ByteSource> source, const std::string& name) = 0;
  // The same for the local file at path (a LocalFileSource, named by its absolute path).
  int open(const std::string& path);

  // The 3200-byte text header (always ASCII in memory) and the 400-byte binary header.
  virtual uint8_t* textHeader();
  virtual uint8_t* binaryHeader();

  // Write the text header (converted to EBCDIC when the file holds EBCDIC) or the binary header
  // back where they were read. True when every byte was written, and true without writing when
  // the file has no such header, is read-only or is not open.
  virtual bool writeTextHeader() = 0;
  virtual bool writeBinaryHeader() = 0;
  // Writes one header record (240 bytes, 256 for CST) over the header of file index k, which must
  // lie in 0 .. traceCount()-1. True when every byte was written; false, writing nothing, when no
  // file is open, the file is read-only or k is outside the file.
  virtual bool writeTraceHeader(int64_t k, const uint8_t* header) = 0;

  // The cached, processed samples of display index d (sampleCount() of them), decoding the trace
  // on a cache miss; null when there is no such trace. With reverse, d counts from the end of the
  // display first; a negative d then stands for the last trace of the file.
  virtual float* traceSamples(int64_t d, bool reverse = false) = 0;
  // The cached header record of display index d (a negative d is the last displayed trace),
  // decoding the trace on a cache miss; null when there is no such trace.
  virtual uint8_t* traceHeader(int64_t d);
  // traceHeader after an optional reversal of d within the display.
  virtual uint8_t* traceHeaderDir(int64_t d, bool reverse);

  // The header catalogue of this file, never null: every file object is made with the built-in
  // catalogue of its kind, and the opener gives it that kind's catalogue with the user's custom
  // headers when asked. Whatever reads, lists or labels this file's headers takes them from here;
  // opening another file never changes it. setHdrDescr ignores a null catalogue.
  SeisHdrDescr& hdrDescr() const;
  const std::shared_ptr<SeisHdrDescr>& sharedHdrDescr() const { return hdrDescr_; }
  void setHdrDescr(std::shared_ptr<SeisHdrDescr> descr) {
    if (descr) hdrDescr_ = std::move(descr);
  }

  // The value of field f of this file's header catalogue (hdrDescr()) for one trace:
  // the field's expression evaluated over the header (with N the 1-based trace number in the file
  // and L the trace count), else the stored value at the field's position, else (the trace-number
  // pseudo-field) the trace number. 0.0 for a field index outside the catalogue, when there is no
  // header, and for a stored field that does not lie inside the header record.
  //   headerValue:         the cached header of display index d, trace number fileTraceIndex(d)+1
  //   headerValueFromFile: the header of file index k read from the file, trace number k+1 (a
  //                        negative k is the last trace)
  //   headerValueOf:       the given header record (headerRecordSize() bytes), trace number k+1
  virtual double headerValue(int64_t d, int f);
  virtual double headerValueFromFile(int64_t k, int f);
  virtual double headerValueOf(int64_t k, int f, const uint8_t* header);
  // expr evaluated over the header of file index k read from the file (trace number k+1); 0.0
  // when it cannot be read. The expression stays bound to a buffer owned by this object.
  virtual double evalFromFile(int64_t k, ExprEval& expr);
  // The same over a header record of file index k already read (headerRecordSize() bytes), which
  // is copied into that buffer first.
  double evalOf(int64_t k, ExprEval& expr, const uint8_t* header);

  // Read the header record, or the whole record (header and raw samples), of file index k into
  // buffer (a negative k is the last trace; with reverse k counts from the end). True when every
  // byte was read.
  virtual bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) = 0;
  virtual bool readTrace(int64_t k, uint8_t* buffer, bool reverse = false) = 0;
  // Decodes and processes file index k into the cache.
  virtual void loadTrace(int64_t k) = 0;
  // Shifts every trace by its own delay; minMs and maxMs are the extreme delays of the file.
  virtual void setHeaderDelay(double minMs, double maxMs) = 0;
  // The display processing chain over sampleCount() samples of one trace, in place.
  virtual void processTrace(float* samples, const uint8_t* header);

  // The file indexes to show, in display order; an empty list shows every trace.
  virtual void setSelection(const intArray& list);
  virtual int selectionCount() const;
  // The file index shown at display index d (a negative d is the last trace of the file).
  virtual int64_t fileTraceIndex(int64_t d) const;
  // expr evaluated over the cached header of display index d (trace number fileTraceIndex(d)+1);
  // 0.0 when there is no such header.
  virtual double evalCached(int64_t d, ExprEval& expr);

  // Change stored fields of file index k's header in the file (a negative k is the last trace; a
  // k beyond it gives kUpdateReadFailed). updateHeaderFields takes count catalogue field indexes
  // (expression fields, the trace-number pseudo-field and indexes outside the catalogue are
  // skipped); updateHeaderRaw takes count 1-based byte positions and type codes (entries with a
  // type code not above 0 are skipped). Values equal to the stored ones change nothing; fields that
  // do not lie inside the header record are never written. A value that does not fit its field
  // (headerValueFits: out of range or sign, NaN, an infinity) gives kUpdateMisfit, nothing written. The
  // header is written back once when something changed. Results: kUpdateReadOnly, kUpdateReadFailed,
  // kUpdateUnchanged, kUpdateWritten, kUpdateWriteFailed, kUpdateMisfit. The trace cache is left alone: call
  // resetCache() after.
  virtual int updateHeaderFields(int64_t k, const int* fields, const double* values, int count);
  virtual int updateHeaderRaw(int64_t k, const int* positions, const int* types, const double* values,
                              int count);
  // The same starting from `current`, the header record of file index k as the file holds it now
  // (headerRecordSize() bytes, e.g. from HeaderRecords), instead of reading it again: for passes
  // over many traces that read each header once.
  int updateHeaderFieldsOver(int64_t k, const uint8_t* current, const int* fields, const double* values,
                             int count);
  int updateHeaderRawOver(int64_t k, const uint8_t* current, const int* positions, const int* types,
                          const double* values, int count);

  virtual bool headerDelayOn() const = 0;
  virtual void clearHeaderDelay() = 0;
  // Sample i of a raw trace record (header included) as read by readTrace.
  virtual float decodeSample(int64_t i, const uint8_t* record) const = 0;
  // Re-read the headers. The text-header hint is accepted and not used (the encoding is always
  // detected). Binary header mode: 0 detect the byte order, 1 big-endian only, 2 little-endian
  // only.
  virtual bool readTextHeader(int hint = 0) = 0;
  virtual bool readBinaryHeader(int mode = 0) = 0;

  // ----- non-virtual queries and commands -----

  void close();
  bool isOpen() const { return source_ != nullptr; }

  // One writer at a time: an exclusive advisory lock (flock) on the open file, never waited for.
  // Operations that write take it for their whole run; a single header write not inside one takes
  // it for that write. Calls nest. False, with writeLockMessage() the reason, when another program
  // or another open file object holds it (or no file is open for writing). Readers never lock.
  bool lockForWriting();
  void unlockForWriting();
  // Why the last lockForWriting failed: "The file is being written by another program: <path>",
  // or, when the file changed on the disk since it was read, changedOnDiskMessage().
  std::string writeLockMessage() const;

  // The open file as the disk holds it now (fstat of the handle); false when it cannot be had.
  bool currentStamp(FileStamp& stamp) const;
  // The file as it was read at open, or after this object's last write.
  const FileStamp& openedStamp() const { return stamp_; }
  // Whether another program changed the file since it was read (its size or modification time
  // differ from openedStamp()), or put another file under its name. What this object shows and
  // would write back is then stale; lockForWriting refuses until the file is opened again.
  bool changedOnDisk() const;
  // "The file has been changed on the disk by another program since it was read; open it again
  // before writing: <path>"
  std::string changedOnDiskMessage() const;

  // The file offset of the header record of file index k; -1 when k is no trace of the file.
  virtual int64_t headerOffset(int64_t k) const;
  // Up to n bytes at a file offset, read straight from the handle (no read-ahead); the number of
  // bytes read, short at the end of the file, 0 on failure. Never faults on a file that shrank.
  int64_t readRaw(int64_t offset, void* dst, int64_t n);
  // count pieces of `piece` bytes, the i-th at offset + i * stride, one after the other into dst,
  // straight from the source (ByteSource::readStrided): the number of whole pieces read.
  int64_t readRawStrided(int64_t offset, int64_t stride, int piece, int64_t count, void* dst);
  // count pieces of `piece` bytes lying one after the other at src, the i-th written at
  // offset + i * stride, through the source (ByteSource::writeStrided), with the rules of writeAt:
  // locked, never past the end of the file, the buffers kept true. True when every piece was written.
  bool writeRawStrided(int64_t offset, int64_t stride, int piece, int64_t count, const void* src);
  // Writes the header records of count consecutive traces starting with file index first, given
  // one after the other in headers (headerRecordSize() bytes each), each at its place in the file
  // (writeRawStrided: the samples between them are not touched). The traces must lie in the file
  // and their records at a fixed distance. True when every header was written.
  virtual bool writeHeaderRun(int64_t first, int64_t count, const uint8_t* headers);

  // Traces shown: 0 when no file is open, else the selection's size, else the trace count.
  int64_t displayCount() const;
  int64_t traceCount() const { return traceCount_; }
  // Samples per trace, with or without the room added for the header delay; 0 when closed.
  int sampleCount(bool withDelayRoom = true) const;
  double sampleInterval() const { return interval_; }  // seconds
  double traceDuration() const { return samplesPerTrace_ * interval_; }
  int formatCode() const { return format_; }
  int bytesPerSample() const { return bytesPerSample_; }
  int recordSize() const { return recordSize_; }
  int delayRoom() const { return delayRoom_; }
  int minimumDelay() const { return minDelay_; }
  const std::string& typeName() const { return typeName_; }
  bool isReadOnly() const { return readOnly_; }
  // Where the open file's bytes come from; null when no file is open.
  ByteSource* byteSource() const { return source_.get(); }
  // Whether the file's bytes come from a web server (such a file is always read-only).
  bool isRemote() const;
  // Why the file cannot be written: "The file is on a web server and can only be read: <address>"
  // for a remote file, else "The file is read-only: <path>".
  std::string readOnlyMessage() const;
  bool isCggStage() const { return cggStage_; }
  bool isSu() const { return su_; }
  bool hasExtendedCount() const { return extendedCount_; }
  bool isEbcdic() const { return ebcdic_; }
  int64_t junkBytes() const { return junkBytes_; }
  const std::string& fullPath() const { return fullPath_; }
  // Bytes of one trace header record: 240, or 256 for CST.
  int headerRecordSize() const { return headerSize_; }
  // Where a trace's samples start in its record: after the header record and the header
  // extensions that follow it (0 of them unless the file declares some).
  int sampleOffset() const { return headerSize_ + extensionBytes_; }
  // The byte order of the file's multi-byte values as its detection found it (true: most
  // significant byte first), and that of its samples: IBM samples (format 1) may be stored in
  // another order than the headers. Decided when the file opens, big-endian until a file says
  // otherwise (CST files are little-endian); every header field and sample of this file is read
  // and written in them: callers pass them to the codecs.
  bool isBigEndian() const { return bigEndian_; }
  bool samplesBigEndian() const { return format_ == 1 ? ibmBigEndian_ : bigEndian_; }
  // What opening found doubtful or wrong in the headers, one sentence each naming the field and
  // its value (empty for a sound file). In recovery mode the first one says why.
  const std::vector<std::string>& openWarnings() const { return warnings_; }
  // Bytes this object holds for the open file: trace buffer, cache and read-ahead buffer.
  int64_t heldBytes() const;
  const intArray& selection() const { return selection_; }

  // Copies of the first and last trace header records read at open (256 bytes each; a 240-byte
  // header is followed by zeros).
  const uint8_t* firstTraceHeader() const { return firstHeader_; }
  const uint8_t* lastTraceHeader() const { return lastHeader_; }

  void setReverseOrder(bool on) { reverseOrder_ = on; }
  bool reverseOrder() const { return reverseOrder_; }

  // Every trace is decoded again, from the file, on its next use.
  void resetCache();
  const DataStorage& cache() const { return cache_; }

  // Display processing. The corner and window setters keep the cache; the switches clear it.
  void setBandPassCorners(float f1, float f2, float f3, float f4);
  void setBandPassOn(bool on);
  void setAgcWindow(double ms);
  void setAgcOn(bool on);
  void setNormOn(bool on);
  void setInversionOn(bool on);
  void setWeightingOn(bool on);
  // All of them at once; the cache is cleared when anything changed.
  void setProcessing(const ProcessingParams& p);
  const ProcessingParams& processingParams() const { return processing_; }

 protected:
  // State shared by the open operations: closes a file still open, clears the flags, the trace
  // count and the selection.
  void resetForOpen();
  // Takes source as the bytes of the open file, named fullPath; a source that cannot write makes
  // the file read-only.
  void attachSource(std::unique_ptr<ByteSource> source, const std::string& fullPath);
  // The size of the open file; -1 when it cannot be had.
  int64_t fileSize();
  // The first n bytes of the header record of file index k, at offset, into buffer; false when
  // fewer could be read. Reads that go forward one trace at a time are served from a run of the header
  // records that follow, read in one strided call (samples between them never read): the run doubles with
  // every refill, from kHeaderRunFirst records up to kHeaderRunBytes, so that a few rows cost a
  // few headers and a pass over the file few calls. Writes through writeAt keep the run true.
  bool readHeaderForward(int64_t k, int64_t offset, uint8_t* buffer, int n);
  // Up to n bytes at a file offset; returns the number of bytes read (0 on any failure).
  int64_t readAt(int64_t offset, void* dst, int64_t n);
  // The record of recordSize() bytes at a file offset, read as readAt reads, but without copying
  // when the read-ahead buffer holds it: a pointer into that buffer, or else into the trace buffer,
  // where whatever could not be read of a record cut by the end of the file (all of it for a
  // negative offset) is zero, never a previous record's bytes. Valid until the next read or write
  // through this object; null when there is no trace buffer of one record, or when a record that
  // lies inside the file could not be read whole (a read fault: no trace rather than zeros).
  const uint8_t* recordAt(int64_t offset);
  // Writes n bytes at a file offset through the source; true when all were written. Keeps the
  // read-ahead buffer consistent with the file.
  bool writeAt(int64_t offset, const void* src, int64_t n);
  // The file bytes the read-ahead buffer holds: from the first to the second, not included.
  std::pair<int64_t, int64_t> readAheadSpan() const { return {aheadStart_, aheadStart_ + aheadLength_}; }
  // Builds the cache for the current geometry: trace count indexes, slots of the header record
  // plus sampleCount() floats.
  bool buildCache();
  // Reads the copies of the first and last trace header.
  void readHeaderCopies();
  // Makes the trace buffer one record long; false when it cannot be had.
  bool allocateTraceBuffer();
  // The cached slot of file index k, decoding the trace on a miss; null when there is none.
  uint8_t* cachedTrace(int64_t k);
  // The display-to-file mapping of traceSamples; false when d lies beyond the selection.
  bool samplesFileIndex(int64_t& d, bool reverse) const;
  // Whether file index k names a trace of the open file that may be written: the file is open
  // for writing and k lies in 0 .. traceCount()-1.
  bool traceWritable(int64_t k) const;

  uint8_t textHeader_[kTextHeaderSize];
  uint8_t binaryHeader_[kBinaryHeaderSize];
  uint8_t firstHeader_[kHeaderCopySize];
  uint8_t lastHeader_[kHeaderCopySize];
  bool readOnly_ = false;
  bool cggStage_ = false;
  bool su_ = false;
  bool extendedCount_ = false;
  bool ebcdic_ = false;
  bool headerDelay_ = false;
  ProcessingParams processing_;
  std::vector<uint8_t> traceBuffer_;  // one raw trace record
  int64_t traceCount_ = 0;
  double interval_ = 0;      // seconds
  int samplesPerTrace_ = 0;  // the file's own samples plus the delay room
  int fileSamples_ = 0;      // the file's own samples per trace
  int format_ = 0;
  int bytesPerSample_ = 0;
  int recordSize_ = 0;  // header record plus samples, without framing
  int delayRoom_ = 0;
  int minDelay_ = 0;
  bool reverseOrder_ = false;
  std::string fullPath_;
  std::unique_ptr<ByteSource> source_;  // null when no file is open
  int writeLocks_ = 0;                  // nesting depth of lockForWriting
  FileStamp stamp_;                     // the file as read at open or after this object's last write
  bool wrote_ = false;                  // a write since the outermost lockForWriting
  bool staleRefusal_ = false;           // the last lockForWriting failed because the file changed
  DataStorage cache_;
  intArray selection_;
  std::string typeName_ = "Unknown";
  int64_t junkBytes_ = 0;
  int headerSize_ = 240;    // bytes of a trace header record (and of the header in a cache slot)
  int extensionBytes_ = 0;  // header extension bytes between the header record and the samples
  bool bigEndian_ = true;
  bool ibmBigEndian_ = true;
  std::vector<std::string> warnings_;

 private:
  std::shared_ptr<SeisHdrDescr> hdrDescr_;  // never null
  // The value of catalogue field f over a header record of this file (see headerValue).
  double catalogueValue(int f, const uint8_t* header, int64_t traceNumber);
  // Binds expr to a header record of this file and evaluates it.
  double evaluate(ExprEval& expr, const uint8_t* header, int64_t traceNumber);
  // The shared part of the two update operations. entry(i, header, value) stores value into the
  // working header when entry i is a field that may be written and differs, and says whether it
  // did.
  // current: the header as the file holds it, or null to read it.
  template <typename Entry>
  int updateHeader(int64_t k, const uint8_t* current, const double* values, int count, Entry entry);
  int updateFields(int64_t k, const uint8_t* current, const int* fields, const double* values, int count);
  int updateRaw(int64_t k, const uint8_t* current, const int* positions, const int* types,
                const double* values, int count);

  // Header records read for the header-value operations; an expression bound by evalFromFile
  // keeps pointing here.
  uint8_t headerWork_[kHeaderCopySize] = {};

  // Consecutive reads in either direction are served from one buffer read instead of one read
  // per record; any other read goes straight to the file.
  static constexpr int64_t kReadAheadSize = int64_t{2} << 20;
  int64_t readFull(int64_t offset, uint8_t* dst, int64_t n);
  // The readAt logic without the final copy: returns where the bytes are, either in the read-ahead
  // buffer or in scratch (n bytes), and sets got to the number of bytes there.
  const uint8_t* viewAt(int64_t offset, int64_t n, uint8_t* scratch, int64_t& got);
  std::unique_ptr<uint8_t[]> readAhead_;
  int64_t aheadCapacity_ = 0;
  int64_t aheadStart_ = 0;
  int64_t aheadLength_ = 0;
  int64_t lastReadStart_ = -1;
  int64_t lastReadEnd_ = -1;

  // The run of header records of readHeaderForward: headerRunCount_ pieces of headerRunPiece_
  // bytes, of file indexes headerRunFirst_ on.
  static constexpr int64_t kHeaderRunFirst = 8;
  static constexpr int64_t kHeaderRunBytes = int64_t{1} << 20;
  // Bytes from one header record to the next; 0 when not regular.
  int64_t headerStride() const;
  // The checks and the lock of every write over [offset, offset + span), then put(); the buffers
  // forget the range when put fails.
  template <typename Put>
  bool writeRange(int64_t offset, int64_t span, Put put);
  // The read-ahead buffer and the header run take n bytes written at offset.
  void keepBuffersTrue(int64_t offset, const uint8_t* in, int64_t n);
  void forgetHeaderRun();
  std::vector<uint8_t> headerRun_;
  int64_t headerRunFirst_ = 0;
  int64_t headerRunCount_ = 0;
  int headerRunPiece_ = 0;
  int64_t headerRunWant_ = kHeaderRunFirst;
  int64_t headerRunLast_ = -2;  // the file index read last
  int64_t headerRunStride_ = 0;
  int64_t headerRunOffset_ = 0;  // where the run's first record lies in the file
};

}  // namespace lumbra
