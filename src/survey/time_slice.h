#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "survey/survey_grid.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

// The amplitude at one sample index over the whole grid: a row-major picture, row r the inline
// inlineAxis().valueAt(r), column c the crossline crosslineAxis().valueAt(c). A cell's value is
// the sample of its first trace as the file stores it (decoded, no processing, no delay shift);
// a cell without a trace is a hole: filled is 0 there and the value 0.
struct TimeSlice {
  int64_t sample = -1;          // the sample index, 0-based, of the file's own samples
  int64_t rows = 0;             // inlines
  int64_t columns = 0;          // crosslines
  std::vector<float> values;    // rows * columns
  std::vector<uint8_t> filled;  // rows * columns: 1 where a trace fills the cell, 0 for a hole

  bool hole(int64_t row, int64_t column) const {
    return filled[static_cast<size_t>(row * columns + column)] == 0;
  }
  float at(int64_t row, int64_t column) const { return values[static_cast<size_t>(row * columns + column)]; }
};

// The slices of a file: one per sample of its traces (file.sampleCount(false)).
int64_t sliceCount(const SeisFile& file);
// The time of a sample index in milliseconds: the delay recording time of the first trace plus
// sample * interval. sliceSampleAt is the nearest sample index of a time, -1 when the time lies
// more than half an interval outside the traces.
double sliceTimeMs(const SeisFile& file, int64_t sample);
int64_t sliceSampleAt(const SeisFile& file, double ms);

// Reads the slice straight from the file: one small read per filled cell, in file order. progress
// hears whole per cents; false from it stops the read and gives false. False also for a sample
// outside the traces or a grid that is not valid. A trace that cannot be read leaves its cell a
// hole.
bool readTimeSlice(SeisFile& file, const SurveyGrid& grid, int64_t sample, TimeSlice& out,
                   const Progress& progress = {});

// The same read in steps, for a window that reads between its events without holding them up:
// each step reads up to a number of cells, in file order. The reader keeps a reference to the file
// (drop the reader before the file is closed) and its own list of the grid's filled cells.
class TimeSliceReader {
 public:
  // A read of the sample; failed() when the sample lies outside the traces or the grid is not
  // valid.
  TimeSliceReader(SeisFile& file, const SurveyGrid& grid, int64_t sample);
  bool failed() const { return failed_; }
  // Reads up to cells more cells; true while cells remain.
  bool step(int64_t cells);
  bool done() const { return failed_ || next_ >= cellCount(); }
  int64_t cellsRead() const { return next_; }
  int64_t cellCount() const { return static_cast<int64_t>(cells_.size()); }
  // Whole per cents of the cells read.
  int percent() const { return cells_.empty() ? 100 : static_cast<int>(next_ * 100 / cellCount()); }
  // The slice (complete once done(), the cells not read yet are holes until then).
  TimeSlice& slice() { return out_; }

 private:
  SeisFile& file_;
  TimeSlice out_;
  std::vector<std::pair<int64_t, int64_t>> cells_;  // (trace, cell) in file order
  int64_t next_ = 0;
  bool failed_ = false;
  bool plain_ = false;
  int bytesPerSample_ = 0;
  int format_ = 0;
  bool bigEndian_ = false;
  int64_t within_ = 0;  // the sample's byte offset within a trace record
  std::vector<uint8_t> record_;
};

// The slice cache of one file: every sample of every trace once more, time-major, in a file of the
// user's cache folder (surveyCacheFolder() + "/slices"), so that after one pass over the file any
// slice is read with a few short reads. The cache file holds blocks of consecutive traces; within
// a block the values of one sample for all its traces lie together. It names the data file's
// size, modification time and layout (traces, samples, sample format and byte order) and is used
// only while they still hold; a cache of another state of the file is built anew.
//
// The build is one pass over the file in file order, reading a block of traces at a time; a helper
// thread writes each block while the next one is read (it touches only its buffer and the cache
// file). Memory is bounded by two blocks and one block's records (about 25 MiB whatever the file's
// size). It runs in steps (one block each) so that a window can build it between events and read
// slices directly meanwhile, or in one call with progress. The caches of all files together stay within a
// disk budget (the settings store's value, sliceCacheBudget()): the least recently used ones are removed to
// make room, and a file whose cache alone would exceed it gets none. A cache folder that cannot be written, a
// full disk or a write that fails stops the build (state Failed, message() saying why), removes what was
// written, and leaves direct reading working.
class SliceCache {
 public:
  enum class State {
    Missing,   // no usable cache: build it, or read slices directly
    Building,  // between beginBuild and the last buildStep
    Ready,     // slices come from the cache
    Failed     // the build failed or was refused: message() says why; reading stays direct
  };

  // The cache of the open file in folder (empty: surveyCacheFolder() + "/slices"), within the given
  // budget in bytes for all caches of the folder (negative: sliceCacheBudget()). Finds and checks an
  // existing cache at once (state Ready when it fits the file).
  explicit SliceCache(SeisFile& file, std::string folder = {}, int64_t budgetBytes = -1);
  ~SliceCache();
  SliceCache(const SliceCache&) = delete;
  SliceCache& operator=(const SliceCache&) = delete;

  State state() const { return state_; }
  bool ready() const { return state_ == State::Ready; }
  // Why the build failed or was refused; empty otherwise.
  const std::string& message() const { return message_; }
  // The cache file of this data file (it exists when ready()).
  const std::string& path() const { return path_; }
  // Bytes the cache of this file takes on the disk.
  int64_t cacheBytes() const;

  // Builds the cache in one pass; progress hears whole per cents, and false from it aborts the
  // build (state Missing, nothing left on the disk). True when the cache is ready.
  bool build(const Progress& progress = {});
  // The same in steps: beginBuild makes room and the temporary file (false, state Failed, when it
  // cannot); each buildStep reads, turns and writes one block and says whether more remain; after
  // the last one the cache is ready or failed. abortBuild removes what was written.
  bool beginBuild();
  bool buildStep();
  void abortBuild();
  // Traces written so far by the build, of file.traceCount().
  int64_t builtTraces() const { return built_; }

  // The slice from the cache; false when the cache is not ready, the sample lies outside the
  // traces, the grid is not valid, or a read fails (the cache then turns Failed).
  bool read(const SurveyGrid& grid, int64_t sample, TimeSlice& out);

 private:
  struct Build;
  bool fail(const std::string& why);

  SeisFile& file_;
  std::string folder_;
  std::string path_;
  int64_t budget_ = 0;
  State state_ = State::Missing;
  std::string message_;
  int64_t built_ = 0;
  int fd_ = -1;  // the ready cache, open for reading
  std::unique_ptr<Build> build_;
};

// A slice from the cache when it is ready, else read directly (readTimeSlice).
bool timeSlice(SeisFile& file, const SurveyGrid& grid, SliceCache* cache, int64_t sample, TimeSlice& out,
               const Progress& progress = {});

// The disk budget of all slice caches in bytes, kept in the settings store (default 20 GiB), and
// setting it.
int64_t sliceCacheBudget();
void setSliceCacheBudget(int64_t bytes);
// Removes every slice cache in the folder (empty: the default folder); the bytes freed, -1 when a
// cache could not be removed.
int64_t clearSliceCaches(const std::string& folder = {});

}  // namespace lumbra
