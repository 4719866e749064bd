#include "survey/time_slice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <future>
#include <utility>

#include "codec/header_field.h"
#include "codec/sample_codec.h"
#include "data/seis_file.h"
#include "platform/settings_store.h"
#include "survey/survey_geometry.h"
#include "survey/percent_steps.h"
#include "util/file_io.h"

namespace lumbra {

namespace fs = std::filesystem;

int64_t sliceCount(const SeisFile& file) { return file.isOpen() ? std::max(0, file.sampleCount(false)) : 0; }

namespace {

// The delay recording time of the first trace in milliseconds (SEG-Y and SU headers only).
double firstDelayMs(const SeisFile& file) {
  if (!file.isOpen() || file.headerRecordSize() != 240) return 0;
  return readField(2, file.firstTraceHeader(), 109, 240, file.isBigEndian());
}

// The cells with a trace as (trace, cell), in file order.
std::vector<std::pair<int64_t, int64_t>> filledCellsInFileOrder(const SurveyGrid& grid) {
  std::vector<std::pair<int64_t, int64_t>> cells;
  cells.reserve(static_cast<size_t>(grid.filledCells()));
  const int64_t nx = grid.crosslineAxis().count;
  for (int64_t i = 0; i < grid.inlineAxis().count; ++i)
    for (int64_t j = 0; j < nx; ++j)
      if (const int64_t t = grid.cellTrace(i, j); t >= 0) cells.emplace_back(t, i * nx + j);
  std::sort(cells.begin(), cells.end());
  return cells;
}

void shapeSlice(const SurveyGrid& grid, int64_t sample, TimeSlice& out) {
  out.sample = sample;
  out.rows = grid.inlineAxis().count;
  out.columns = grid.crosslineAxis().count;
  const auto cells = static_cast<size_t>(out.rows * out.columns);
  out.values.assign(cells, 0.0f);
  out.filled.assign(cells, 0);
}

// Whether the file's samples decode with the codec straight from the record bytes (SEG-Y and SU);
// other kinds (CST) decode through the file object, which needs the whole record.
bool plainSamples(const SeisFile& file) { return file.typeName() == "SEG-Y"; }

}  // namespace

double sliceTimeMs(const SeisFile& file, int64_t sample) {
  return firstDelayMs(file) + static_cast<double>(sample) * file.sampleInterval() * 1000.0;
}

int64_t sliceSampleAt(const SeisFile& file, double ms) {
  const double dt = file.sampleInterval() * 1000.0;
  const int64_t n = sliceCount(file);
  if (!(dt > 0) || n <= 0 || !std::isfinite(ms)) return -1;
  const double k = std::round((ms - firstDelayMs(file)) / dt);
  if (k < 0 || k >= static_cast<double>(n)) return -1;
  return static_cast<int64_t>(k);
}

TimeSliceReader::TimeSliceReader(SeisFile& file, const SurveyGrid& grid, int64_t sample) : file_(file) {
  if (!grid.valid() || sample < 0 || sample >= sliceCount(file)) {
    failed_ = true;
    return;
  }
  shapeSlice(grid, sample, out_);
  cells_ = filledCellsInFileOrder(grid);
  plain_ = plainSamples(file);
  bytesPerSample_ = file.bytesPerSample();
  format_ = file.formatCode();
  bigEndian_ = file.samplesBigEndian();
  within_ = file.sampleOffset() + sample * bytesPerSample_;
  record_.assign(plain_ ? 8 : static_cast<size_t>(file.recordSize()) + 64, 0);
}

bool TimeSliceReader::step(int64_t cells) {
  const int64_t end = std::min(cellCount(), next_ + std::max<int64_t>(cells, 0));
  for (; next_ < end; ++next_) {
    const auto [trace, cell] = cells_[static_cast<size_t>(next_)];
    float v = 0;
    if (plain_) {
      const int64_t at = file_.headerOffset(trace);
      if (at < 0 || file_.readRaw(at + within_, record_.data(), bytesPerSample_) != bytesPerSample_) continue;
      v = decodeSample(format_, bigEndian_, record_.data(), 0);
    } else {
      if (!file_.readTrace(trace, record_.data())) continue;
      v = file_.decodeSample(out_.sample, record_.data());
    }
    out_.values[static_cast<size_t>(cell)] = v;
    out_.filled[static_cast<size_t>(cell)] = 1;
  }
  return !done();
}

bool readTimeSlice(SeisFile& file, const SurveyGrid& grid, int64_t sample, TimeSlice& out,
                   const Progress& progress) {
  TimeSliceReader reader(file, grid, sample);
  if (reader.failed()) return false;
  PercentSteps steps(progress, reader.cellCount());
  while (!reader.done()) {
    if (!steps.at(reader.cellsRead())) return false;
    reader.step(1);
  }
  out = std::move(reader.slice());
  return progress(100);
}

// --- the cache -----------------------------------------------------------------------------------

namespace {

constexpr char kCacheMagic[] = "LUMBRA SLICE CACHE 1\n";
constexpr uint32_t kOrderMark = 0x01020304u;
constexpr const char* kCacheSuffix = ".lumbra-slices";
// Floats of one block of the build: 8 MiB, so that the build holds about 16 MiB with the raw
// records it turns.
constexpr int64_t kBlockFloats = int64_t{2} << 20;
// Traces decoded together before their samples are spread over the block (a cache line of floats
// per sample).
constexpr int64_t kTurnTraces = 16;

struct CacheHead {
  char magic[24];
  uint32_t orderMark;
  int32_t format;
  int32_t samplesBigEndian;
  int32_t sampleOffset;
  int64_t fileSize;
  int64_t modifiedNs;
  int64_t traces;
  int64_t samples;
  int64_t blockTraces;
  int64_t recordSize;
};

// The head the open file's cache must have (fileSize -1 when the file's state cannot be had).
CacheHead expectedHead(const SeisFile& file, int64_t blockTraces) {
  CacheHead h{};
  std::memcpy(h.magic, kCacheMagic, sizeof kCacheMagic);
  h.orderMark = kOrderMark;
  h.format = file.formatCode();
  h.samplesBigEndian = file.samplesBigEndian() ? 1 : 0;
  h.sampleOffset = file.sampleOffset();
  FileStamp stamp;
  if (file.currentStamp(stamp)) {
    h.fileSize = stamp.size;
    h.modifiedNs = stamp.modifiedNs;
  } else {
    h.fileSize = -1;
  }
  h.traces = file.traceCount();
  h.samples = sliceCount(file);
  h.blockTraces = blockTraces;
  h.recordSize = file.recordSize();
  return h;
}

int64_t blockTracesOf(const SeisFile& file) {
  const int64_t samples = std::max<int64_t>(1, sliceCount(file));
  return std::clamp<int64_t>(kBlockFloats / samples, 1, std::max<int64_t>(1, file.traceCount()));
}

int64_t cacheSize(const CacheHead& h) {
  return static_cast<int64_t>(sizeof(CacheHead)) + h.traces * h.samples * 4;
}

std::string mib(int64_t bytes) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / 1048576.0);
  return text;
}

std::string errnoText(int e) { return std::strerror(e); }

constexpr const char* kSurveyKey = "\\software\\VEK\\lumbra\\1\\Survey\\";
constexpr const char* kBudgetValue = "SliceCacheBudgetMiB";
constexpr int64_t kDefaultBudgetMiB = 20480;

}  // namespace

// The build in progress. One block is written by a helper thread while the next one is read and
// turned into the other buffer; the helper touches nothing but its buffer and the cache file.
struct SliceCache::Build {
  ReplacementFile out;
  CacheHead head{};
  int64_t stride = 0;  // bytes from one record to the next when regular, else 0
  std::vector<uint8_t> raw;
  std::vector<float> blocks[2];
  int current = 0;          // the block being filled
  std::vector<float> turn;  // kTurnTraces decoded traces
  bool plain = true;
  // The write of the block filled before: 0, or the errno of its failure. Declared last, so that
  // it is waited for before the file goes.
  std::future<int> writing;

  void startWrite(size_t floats) {
    const int fd = out.fd();
    const float* data = blocks[current].data();
    writing = std::async(std::launch::async, [fd, data, floats] {
      return ioWriteAll(fd, data, floats * sizeof(float)) ? 0 : (errno != 0 ? errno : EIO);
    });
    current ^= 1;
  }
  // The errno of the last write started, 0 when it succeeded or none was.
  int finishWrite() { return writing.valid() ? writing.get() : 0; }
};

SliceCache::SliceCache(SeisFile& file, std::string folder, int64_t budgetBytes)
    : file_(file), folder_(std::move(folder)), budget_(budgetBytes < 0 ? sliceCacheBudget() : budgetBytes) {
  if (folder_.empty()) {
    const std::string base = surveyCacheFolder();
    if (!base.empty()) folder_ = base + "/slices";
  }
  if (folder_.empty() || !file_.isOpen()) {
    state_ = State::Failed;
    message_ = "There is no cache folder for time slices";
    return;
  }
  path_ = folder_ + "/" + surveyFileKey(file_.fullPath()) + kCacheSuffix;
  // An existing cache is taken when it was made from the file as it is now.
  const CacheHead want = expectedHead(file_, blockTracesOf(file_));
  if (want.fileSize < 0) return;
  const int fd = openRegularForReading(path_);
  if (fd < 0) return;
  CacheHead have{};
  struct stat st {};
  const bool fits = ioPread(fd, &have, sizeof have, 0) == static_cast<ssize_t>(sizeof have) &&
                    std::memcmp(&have, &want, sizeof have) == 0 && ::fstat(fd, &st) == 0 &&
                    st.st_size == cacheSize(want);
  if (!fits) {
    ::close(fd);
    return;
  }
  fd_ = fd;
  state_ = State::Ready;
  built_ = file_.traceCount();
  // Its time of use keeps it from being the first one removed to make room.
  ::utimensat(AT_FDCWD, path_.c_str(), nullptr, 0);
}

SliceCache::~SliceCache() {
  abortBuild();
  if (fd_ >= 0) ::close(fd_);
}

int64_t SliceCache::cacheBytes() const { return cacheSize(expectedHead(file_, blockTracesOf(file_))); }

bool SliceCache::fail(const std::string& why) {
  build_.reset();  // removes the temporary file
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  built_ = 0;
  state_ = State::Failed;
  message_ = why;
  return false;
}

bool SliceCache::beginBuild() {
  if (state_ == State::Ready) return true;
  if (state_ == State::Building) return true;
  if (folder_.empty() || !file_.isOpen()) return fail("There is no cache folder for time slices");
  const CacheHead head = expectedHead(file_, blockTracesOf(file_));
  if (head.fileSize < 0) return fail("The state of the file cannot be had, so its slices are not cached");
  if (head.traces <= 0 || head.samples <= 0) return fail("The file has no samples to cache");
  const int64_t needed = cacheSize(head);
  if (needed > budget_)
    return fail("The slice cache of this file needs " + mib(needed) + ", more than the cache budget of " +
                mib(budget_));
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return fail("The slice cache folder cannot be made: " + folder_ + " (" + ec.message() + ")");

  // Room within the budget: the caches used least recently go first.
  std::vector<std::pair<fs::file_time_type, fs::path>> others;
  int64_t total = 0;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const fs::path p = entry.path();
    if (p.extension() != kCacheSuffix || p.string() == path_ || !entry.is_regular_file(ec)) continue;
    total += static_cast<int64_t>(entry.file_size(ec));
    others.emplace_back(entry.last_write_time(ec), p);
  }
  std::sort(others.begin(), others.end());
  for (const auto& [when, p] : others) {
    if (total + needed <= budget_) break;
    const auto size = static_cast<int64_t>(fs::file_size(p, ec));
    if (fs::remove(p, ec)) total -= size;
  }
  // A disk that cannot hold it is known before anything is written.
  struct statvfs vfs {};
  if (::statvfs(folder_.c_str(), &vfs) == 0) {
    const auto free = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    if (free < needed)
      return fail("The disk has " + mib(free) + " free, and the slice cache of this file needs " +
                  mib(needed) + ": " + folder_);
  }

  auto b = std::make_unique<Build>();
  b->head = head;
  b->plain = plainSamples(file_);
  if (!b->out.create(path_, 0644))
    return fail("The slice cache cannot be written in " + folder_ + " (" + errnoText(errno) + ")");
  if (!ioWriteAll(b->out.fd(), &head, sizeof head)) {
    const int e = errno;
    return fail("The slice cache could not be written (" + errnoText(e) + "): " + folder_);
  }
  // Records read together when they follow each other at a fixed distance.
  if (head.traces > 1) {
    const int64_t first = file_.headerOffset(0);
    const int64_t step = file_.headerOffset(1) - first;
    if (first >= 0 && step >= head.recordSize &&
        file_.headerOffset(head.traces - 1) == first + (head.traces - 1) * step)
      b->stride = step;
  }
  const int64_t perRead =
      b->stride > 0 ? (head.blockTraces - 1) * b->stride + head.recordSize : head.recordSize;
  b->raw.assign(static_cast<size_t>(perRead) + 64, 0);
  for (std::vector<float>& block : b->blocks)
    block.assign(static_cast<size_t>(head.blockTraces * head.samples), 0.0f);
  b->turn.assign(static_cast<size_t>(kTurnTraces * head.samples), 0.0f);
  build_ = std::move(b);
  built_ = 0;
  state_ = State::Building;
  message_.clear();
  return true;
}

bool SliceCache::buildStep() {
  if (state_ != State::Building || !build_) return false;
  Build& b = *build_;
  const CacheHead& h = b.head;
  const int64_t first = built_;
  const int64_t count = std::min(h.blockTraces, h.traces - first);
  const int64_t ns = h.samples;
  const int format = h.format;
  const bool big = h.samplesBigEndian != 0;
  const SampleDecoder decoder = sampleDecoder(format, big);
  const int64_t recordSize = h.recordSize;

  // The record of trace first + t, read with the block or one at a time.
  if (b.stride > 0) {
    const int64_t bytes = (count - 1) * b.stride + recordSize;
    if (file_.readRaw(file_.headerOffset(first), b.raw.data(), bytes) != bytes)
      return fail("The file could not be read for the slice cache at trace " + std::to_string(first + 1));
  }
  auto recordOf = [&](int64_t t) -> const uint8_t* {
    if (b.stride > 0) return b.raw.data() + t * b.stride;
    if (!file_.readTrace(first + t, b.raw.data())) return nullptr;
    return b.raw.data();
  };
  for (int64_t t0 = 0; t0 < count; t0 += kTurnTraces) {
    const int64_t m = std::min(kTurnTraces, count - t0);
    for (int64_t t = 0; t < m; ++t) {
      const uint8_t* rec = recordOf(t0 + t);
      if (!rec)
        return fail("The file could not be read for the slice cache at trace " +
                    std::to_string(first + t0 + t + 1));
      float* dst = b.turn.data() + t * ns;
      if (b.plain) {
        decoder(rec + h.sampleOffset, dst, ns);
      } else {
        for (int64_t s = 0; s < ns; ++s) dst[s] = file_.decodeSample(s, rec);
      }
    }
    // Sample s of the block's traces lie together: block[s * count + t].
    for (int64_t s = 0; s < ns; ++s) {
      float* row = b.blocks[b.current].data() + s * count + t0;
      for (int64_t t = 0; t < m; ++t) row[t] = b.turn[static_cast<size_t>(t * ns + s)];
    }
  }
  // The block before must be on its way to the disk before this one follows it.
  if (const int e = b.finishWrite(); e != 0)
    return fail("The slice cache could not be written (" + errnoText(e) + "): " + folder_);
  b.startWrite(static_cast<size_t>(count * ns));
  built_ += count;
  if (built_ < h.traces) return true;
  if (const int e = b.finishWrite(); e != 0)
    return fail("The slice cache could not be written (" + errnoText(e) + "): " + folder_);

  // Complete: it takes its name, then is opened for the slices.
  if (!b.out.commit()) {
    const int e = errno;
    return fail("The slice cache could not be written (" + errnoText(e) + "): " + folder_);
  }
  build_.reset();
  fd_ = openRegularForReading(path_);
  if (fd_ < 0) return fail("The slice cache cannot be read: " + path_);
  state_ = State::Ready;
  return false;
}

void SliceCache::abortBuild() {
  if (state_ != State::Building) return;
  build_.reset();
  built_ = 0;
  state_ = State::Missing;
}

bool SliceCache::build(const Progress& progress) {
  if (state_ == State::Ready) return progress(100);
  if (!beginBuild()) return false;
  const int64_t n = std::max<int64_t>(1, file_.traceCount());
  do {
    if (!progress(static_cast<int>(built_ * 100 / n))) {
      abortBuild();
      return false;
    }
  } while (buildStep());
  return state_ == State::Ready && progress(100);
}

bool SliceCache::read(const SurveyGrid& grid, int64_t sample, TimeSlice& out) {
  if (state_ != State::Ready || fd_ < 0 || !grid.valid() || sample < 0 || sample >= sliceCount(file_))
    return false;
  const CacheHead h = expectedHead(file_, blockTracesOf(file_));
  std::vector<float> byTrace(static_cast<size_t>(h.traces));
  for (int64_t first = 0; first < h.traces; first += h.blockTraces) {
    const int64_t count = std::min(h.blockTraces, h.traces - first);
    const int64_t at = static_cast<int64_t>(sizeof(CacheHead)) + first * h.samples * 4 + sample * count * 4;
    const auto bytes = static_cast<ssize_t>(count * 4);
    ssize_t got = 0;
    while (got < bytes) {
      const ssize_t r = ioPread(fd_, reinterpret_cast<char*>(byTrace.data() + first) + got,
                                static_cast<size_t>(bytes - got), at + got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0)
        return fail("The slice cache could not be read (" + errnoText(r < 0 ? errno : EIO) + "): " + path_);
      got += r;
    }
  }
  shapeSlice(grid, sample, out);
  const int64_t nx = grid.crosslineAxis().count;
  for (int64_t i = 0; i < out.rows; ++i)
    for (int64_t j = 0; j < nx; ++j)
      if (const int64_t t = grid.cellTrace(i, j); t >= 0 && t < h.traces) {
        const auto c = static_cast<size_t>(i * nx + j);
        out.values[c] = byTrace[static_cast<size_t>(t)];
        out.filled[c] = 1;
      }
  return true;
}

bool timeSlice(SeisFile& file, const SurveyGrid& grid, SliceCache* cache, int64_t sample, TimeSlice& out,
               const Progress& progress) {
  if (cache && cache->ready() && cache->read(grid, sample, out)) return true;
  return readTimeSlice(file, grid, sample, out, progress);
}

int64_t sliceCacheBudget() {
  try {
    const SettingsStore store;
    if (const auto mibValue = store.findInt(kSurveyKey, kBudgetValue); mibValue && *mibValue >= 0)
      return int64_t{*mibValue} << 20;
  } catch (const SettingsError&) {
  }
  return kDefaultBudgetMiB << 20;
}

void setSliceCacheBudget(int64_t bytes) {
  SettingsStore store;
  const int64_t mibValue = std::clamp<int64_t>((bytes + (1 << 20) - 1) >> 20, 0, 2147483647);
  store.writeInt(kSurveyKey, kBudgetValue, static_cast<int32_t>(mibValue));
}

int64_t clearSliceCaches(const std::string& folder) {
  std::string where = folder;
  if (where.empty()) {
    const std::string base = surveyCacheFolder();
    if (base.empty()) return 0;
    where = base + "/slices";
  }
  std::error_code ec;
  if (!fs::is_directory(where, ec)) return 0;
  int64_t freed = 0;
  bool failed = false;
  for (const auto& entry : fs::directory_iterator(where, ec)) {
    const fs::path p = entry.path();
    const std::string name = p.filename().string();
    // Caches, and the temporary files of a build that was cut off.
    if (p.extension() != kCacheSuffix && name.rfind(".lumbra-", 0) != 0) continue;
    std::error_code e2;
    const auto size = static_cast<int64_t>(entry.file_size(e2));
    if (fs::remove(p, e2))
      freed += e2 ? 0 : size;
    else
      failed = true;
  }
  return failed || ec ? -1 : freed;
}

}  // namespace lumbra
