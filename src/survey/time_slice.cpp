#include "survey/time_slice.h"

#include <fcntl.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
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
// Threads at most that read and turn the blocks of a build (besides the one that writes them).
constexpr int64_t kBuildThreads = 4;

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

namespace {

// Threads that stay for a whole build and run a job for every block: a thread made for each block
// would start on the core of the one that made it and run after it, not beside it.
class Crew {
 public:
  explicit Crew(int helpers) {
    for (int i = 1; i <= helpers; ++i) {
      try {
        threads_.emplace_back([this, i] { serve(i); });
      } catch (const std::system_error&) {
        break;  // fewer helpers: the calling thread runs the rest
      }
    }
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    go_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  // Runs job(0) to job(n - 1), job(0) and the ones beyond the helpers on the calling thread, and
  // returns when all are done.
  void run(int n, const std::function<void(int)>& job) {
    const int helped = std::min(n - 1, static_cast<int>(threads_.size()));
    {
      std::lock_guard<std::mutex> lock(m_);
      job_ = &job;
      jobs_ = helped + 1;
      pending_ = helped;
      ++generation_;
    }
    go_.notify_all();
    job(0);
    for (int i = helped + 1; i < n; ++i) job(i);
    std::unique_lock<std::mutex> lock(m_);
    done_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void serve(int i) {
    int64_t seen = 0;
    for (;;) {
      std::unique_lock<std::mutex> lock(m_);
      go_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (i >= jobs_) continue;
      const std::function<void(int)>* job = job_;
      lock.unlock();
      (*job)(i);
      lock.lock();
      if (--pending_ == 0) done_.notify_one();
    }
  }

  std::mutex m_;
  std::condition_variable go_, done_;
  const std::function<void(int)>* job_ = nullptr;
  int jobs_ = 0;
  int pending_ = 0;
  int64_t generation_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

// The thread that writes the blocks of a build one after the other into the cache file, and asks
// the system to start putting each one on the disk as soon as it is written (only a hint: the sync
// at the end makes sure), so that the sync has little left to wait for and written pages do not
// pile up.
class BlockWriter {
 public:
  explicit BlockWriter(int fd) : fd_(fd), thread_([this] { serve(); }) {}
  ~BlockWriter() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Starts writing bytes from data (which stays untouched until finish) at the file offset at, the
  // end of what was written before.
  void start(const void* data, int64_t bytes, int64_t at) {
    {
      std::lock_guard<std::mutex> lock(m_);
      data_ = data;
      bytes_ = bytes;
      at_ = at;
      busy_ = true;
    }
    cv_.notify_all();
  }
  // Waits for the write started last: 0, or the errno of its failure (0 when none was started).
  int finish() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !busy_; });
    const int e = error_;
    error_ = 0;
    return e;
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      cv_.wait(lock, [this] { return stop_ || busy_; });
      if (stop_) return;
      const void* data = data_;
      const int64_t bytes = bytes_, at = at_;
      lock.unlock();
      int e = 0;
      if (!ioWriteAll(fd_, data, static_cast<size_t>(bytes)))
        e = errno != 0 ? errno : EIO;
      else
        (void)::sync_file_range(fd_, at, bytes, SYNC_FILE_RANGE_WRITE);
      lock.lock();
      error_ = e;
      busy_ = false;
      cv_.notify_all();
    }
  }

  int fd_;
  std::mutex m_;
  std::condition_variable cv_;
  const void* data_ = nullptr;
  int64_t bytes_ = 0, at_ = 0;
  bool busy_ = false;
  bool stop_ = false;
  int error_ = 0;
  std::thread thread_;
};

}  // namespace

// The build in progress. One block is written by the writer thread while the next one is read and
// turned into the other buffer (by a crew of threads when the records lie at a fixed distance in a
// local file); the writer touches nothing but its buffer and the cache file.
struct SliceCache::Build {
  ReplacementFile out;
  CacheHead head{};
  int64_t stride = 0;  // bytes from one record to the next when regular, else 0
  std::vector<uint8_t> raw;
  std::vector<float> blocks[2];
  int current = 0;          // the block being filled
  std::vector<float> turn;  // kTurnTraces decoded traces per thread that turns
  int threads = 1;          // threads that read and turn a block
  bool plain = true;
  int64_t written = 0;  // bytes of the cache file written or on their way
  // Declared last, so that their threads end before the buffers and the file go.
  std::unique_ptr<Crew> crew;
  std::unique_ptr<BlockWriter> writer;

  void startWrite(size_t floats) {
    const auto bytes = static_cast<int64_t>(floats * sizeof(float));
    if (!writer) writer = std::make_unique<BlockWriter>(out.fd());
    writer->start(blocks[current].data(), bytes, written);
    written += bytes;
    current ^= 1;
  }
  // The errno of the last write started, 0 when it succeeded or none was.
  int finishWrite() { return writer ? writer->finish() : 0; }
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
  b->written = static_cast<int64_t>(sizeof head);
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
  // Several threads read and turn a block when its records can be read in pieces straight from a
  // local file.
  if (b->stride > 0 && b->plain && !file_.isRemote())
    b->threads = static_cast<int>(
        std::max<int64_t>(1, std::min<int64_t>({kBuildThreads, std::thread::hardware_concurrency(),
                                                head.blockTraces / kTurnTraces})));
  b->turn.assign(static_cast<size_t>(b->threads * kTurnTraces * head.samples), 0.0f);
  build_ = std::move(b);
  built_ = 0;
  state_ = State::Building;
  message_.clear();
  return true;
}

namespace {

// Spreads m decoded traces (sample s of trace t at from[t * ns]) over the rows of a block:
// to[s * count + t] = from[t * ns + s].
void spreadTracesPlain(const float* from, int64_t m, int64_t ns, float* to, int64_t count) {
  for (int64_t s = 0; s < ns; ++s) {
    float* row = to + s * count;
    for (int64_t t = 0; t < m; ++t) row[t] = from[t * ns + s];
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same in tiles of 8 traces by 8 samples turned in registers, one row of 8 traces stored at a
// time; the samples and traces beyond the last whole tile one by one.
__attribute__((target("avx2"))) void spreadTracesAvx2(const float* from, int64_t m, int64_t ns, float* to,
                                                      int64_t count) {
  const int64_t m8 = m / 8 * 8, ns8 = ns / 8 * 8;
  for (int64_t t = 0; t < m8; t += 8) {
    const float* f = from + t * ns;
    for (int64_t s = 0; s < ns8; s += 8) {
      const __m256 r0 = _mm256_loadu_ps(f + s), r1 = _mm256_loadu_ps(f + ns + s),
                   r2 = _mm256_loadu_ps(f + 2 * ns + s), r3 = _mm256_loadu_ps(f + 3 * ns + s),
                   r4 = _mm256_loadu_ps(f + 4 * ns + s), r5 = _mm256_loadu_ps(f + 5 * ns + s),
                   r6 = _mm256_loadu_ps(f + 6 * ns + s), r7 = _mm256_loadu_ps(f + 7 * ns + s);
      const __m256 a0 = _mm256_unpacklo_ps(r0, r1), a1 = _mm256_unpackhi_ps(r0, r1),
                   a2 = _mm256_unpacklo_ps(r2, r3), a3 = _mm256_unpackhi_ps(r2, r3),
                   a4 = _mm256_unpacklo_ps(r4, r5), a5 = _mm256_unpackhi_ps(r4, r5),
                   a6 = _mm256_unpacklo_ps(r6, r7), a7 = _mm256_unpackhi_ps(r6, r7);
      const __m256 b0 = _mm256_shuffle_ps(a0, a2, 0x44), b1 = _mm256_shuffle_ps(a0, a2, 0xEE),
                   b2 = _mm256_shuffle_ps(a1, a3, 0x44), b3 = _mm256_shuffle_ps(a1, a3, 0xEE),
                   b4 = _mm256_shuffle_ps(a4, a6, 0x44), b5 = _mm256_shuffle_ps(a4, a6, 0xEE),
                   b6 = _mm256_shuffle_ps(a5, a7, 0x44), b7 = _mm256_shuffle_ps(a5, a7, 0xEE);
      float* row = to + s * count + t;
      _mm256_storeu_ps(row, _mm256_permute2f128_ps(b0, b4, 0x20));
      _mm256_storeu_ps(row + count, _mm256_permute2f128_ps(b1, b5, 0x20));
      _mm256_storeu_ps(row + 2 * count, _mm256_permute2f128_ps(b2, b6, 0x20));
      _mm256_storeu_ps(row + 3 * count, _mm256_permute2f128_ps(b3, b7, 0x20));
      _mm256_storeu_ps(row + 4 * count, _mm256_permute2f128_ps(b0, b4, 0x31));
      _mm256_storeu_ps(row + 5 * count, _mm256_permute2f128_ps(b1, b5, 0x31));
      _mm256_storeu_ps(row + 6 * count, _mm256_permute2f128_ps(b2, b6, 0x31));
      _mm256_storeu_ps(row + 7 * count, _mm256_permute2f128_ps(b3, b7, 0x31));
    }
    for (int64_t s = ns8; s < ns; ++s)
      for (int64_t k = 0; k < 8; ++k) to[s * count + t + k] = f[k * ns + s];
  }
  spreadTracesPlain(from + m8 * ns, m - m8, ns, to + m8, count);
}
#endif

void spreadTraces(const float* from, int64_t m, int64_t ns, float* to, int64_t count) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return spreadTracesAvx2(from, m, ns, to, count);
#endif
  spreadTracesPlain(from, m, ns, to, count);
}

// The traces t0 to t1 - 1 of a block of count traces from file index first: read (with one read
// when the records lie at a fixed distance), decoded into turn (kTurnTraces traces at a time) and
// spread over the block so that the values of sample s lie together: block[s * count + t]. The
// trace that could not be read, or -1.
int64_t turnTraces(SeisFile& file, const CacheHead& h, int64_t stride, bool plain, int64_t first,
                   int64_t count, int64_t t0, int64_t t1, uint8_t* raw, float* turn, float* block) {
  const int64_t ns = h.samples;
  const SampleDecoder decoder = sampleDecoder(h.format, h.samplesBigEndian != 0);
  if (stride > 0) {
    const int64_t bytes = (t1 - t0 - 1) * stride + h.recordSize;
    if (file.readRaw(file.headerOffset(first + t0), raw + t0 * stride, bytes) != bytes) return first + t0;
  }
  for (int64_t a = t0; a < t1; a += kTurnTraces) {
    const int64_t m = std::min(kTurnTraces, t1 - a);
    for (int64_t t = 0; t < m; ++t) {
      const uint8_t* rec = raw + (a + t) * stride;
      if (stride <= 0 && !file.readTrace(first + a + t, raw)) return first + a + t;
      float* dst = turn + t * ns;
      if (plain) {
        decoder(rec + h.sampleOffset, dst, ns);
      } else {
        for (int64_t s = 0; s < ns; ++s) dst[s] = file.decodeSample(s, rec);
      }
    }
    spreadTraces(turn, m, ns, block + a, count);
  }
  return -1;
}

}  // namespace

bool SliceCache::buildStep() {
  if (state_ != State::Building || !build_) return false;
  Build& b = *build_;
  const CacheHead& h = b.head;
  const int64_t first = built_;
  const int64_t count = std::min(h.blockTraces, h.traces - first);
  const int64_t ns = h.samples;

  // The block's traces in as many pieces as threads turn them (whole groups of kTurnTraces).
  const int64_t groups = (count + kTurnTraces - 1) / kTurnTraces;
  const int threads = static_cast<int>(std::clamp<int64_t>(b.threads, 1, groups));
  std::vector<int64_t> unread(static_cast<size_t>(threads), -1);
  const auto piece = [&](int i) {
    const int64_t t0 = std::min(count, groups * i / threads * kTurnTraces);
    const int64_t t1 = std::min(count, groups * (i + 1) / threads * kTurnTraces);
    if (t0 < t1)
      unread[static_cast<size_t>(i)] =
          turnTraces(file_, h, b.stride, b.plain, first, count, t0, t1, b.raw.data(),
                     b.turn.data() + static_cast<size_t>(i) * kTurnTraces * ns, b.blocks[b.current].data());
  };
  if (threads > 1 && !b.crew) b.crew = std::make_unique<Crew>(b.threads - 1);
  if (b.crew)
    b.crew->run(threads, piece);
  else
    piece(0);
  for (const int64_t t : unread)
    if (t >= 0)
      return fail("The file could not be read for the slice cache at trace " + std::to_string(t + 1));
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
