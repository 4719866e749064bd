#include "data/spectrum.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

#include "data/processing.h"
#include "data/real_fft.h"
#include "data/seis_file.h"
#include "codec/byte_order.h"
#include "codec/sample_codec.h"
#include "util/text_util.h"
#include "util/work_pool.h"

namespace lumbra {

int spectrumLength(int n) {
  if (n < 1) return -1;
  int N = 1;
  while (N < n) N *= 2;
  return N;
}

void scaleToPercent(float* values, int n) {
  float largest = 0;
  for (int k = 0; k < n; ++k) largest = std::max(largest, std::fabs(values[k]));
  if (!(largest > 0)) return;
  for (int k = 0; k < n; ++k) values[k] = values[k] / largest * 100.0f;
}

SpectrumTraceReader::SpectrumTraceReader(SeisFile& file) : file_(file) {
  n_ = file.isOpen() ? file.sampleCount(false) : 0;
  if (n_ < 0) n_ = 0;
  batch_ = file.typeName() == "SEG-Y";
  format_ = file.formatCode();
  bigEndian_ = file.samplesBigEndian();
  headerBytes_ = file.sampleOffset();
  // A raw record: header plus samples (the largest record the file object can hold).
  const int64_t size = std::max<int64_t>(file.recordSize(), file.headerRecordSize() + int64_t{4} * n_);
  record_.assign(static_cast<size_t>(size), 0);
}

bool SpectrumTraceReader::readRecord(int64_t fileIndex, uint8_t* record) {
  if (file_.readTrace(fileIndex, record)) return true;
  std::fill(record, record + record_.size(), uint8_t{0});
  return false;
}

void SpectrumTraceReader::decode(const uint8_t* record, float* samples) const {
  if (batch_) {
    decodeSamples(format_, bigEndian_, record + headerBytes_, samples, n_);
  } else {
    for (int j = 0; j < n_; ++j) samples[j] = file_.decodeSample(j, record);
  }
}

bool SpectrumTraceReader::read(int64_t fileIndex, float* samples) {
  if (n_ <= 0) return false;
  if (!file_.readTrace(fileIndex, record_.data())) {
    std::fill(samples, samples + n_, 0.0f);
    return false;
  }
  decode(record_.data(), samples);
  return true;
}

namespace {

// The complete result: the summed spectra of count traces as their mean, scaled.
SectionSpectrumResult meanOf(const std::vector<double>& total, int64_t count, int N) {
  SectionSpectrumResult result;
  result.values.resize(total.size());
  for (size_t k = 0; k < total.size(); ++k)
    result.values[k] = static_cast<float>(total[k] / static_cast<double>(count));
  scaleToPercent(result.values.data(), static_cast<int>(total.size()));
  result.complete = true;
  result.transformLength = N;
  result.traces = count;
  return result;
}

// Traces longer than the tabled transforms: one at a time through amplitudeSpectrum, as a running
// mean.
SectionSpectrumResult sectionSpectrumOneByOne(SeisFile& file, SpectrumTraceReader& reader, int64_t count,
                                              const Progress& progress) {
  SectionSpectrumResult result;
  const int n = reader.sampleCount();
  std::vector<float> samples(static_cast<size_t>(n)), one(static_cast<size_t>(n));
  std::vector<double> total(static_cast<size_t>(n), 0.0);
  int N = -1;
  for (int64_t i = 0; i < count; ++i) {
    if (!progress(static_cast<int>(i * 100 / count))) return result;
    reader.read(file.fileTraceIndex(i), samples.data());
    N = amplitudeSpectrum(samples.data(), one.data(), file.sampleInterval(), n);
    if (N < 1) return result;
    for (int k = 0; k < n; ++k) total[static_cast<size_t>(k)] += one[static_cast<size_t>(k)];
  }
  return meanOf(total, count, N);
}

}  // namespace

int traceSpectrum(SeisFile& file, int64_t displayIndex, std::vector<float>& out) {
  out.clear();
  if (!file.isOpen() || displayIndex < 0 || displayIndex >= file.displayCount()) return -1;
  SpectrumTraceReader reader(file);
  const int n = reader.sampleCount();
  if (n <= 0) return -1;
  std::vector<float> samples(static_cast<size_t>(n));
  reader.read(file.fileTraceIndex(displayIndex), samples.data());
  out.assign(static_cast<size_t>(n), 0.0f);
  const int N = amplitudeSpectrum(samples.data(), out.data(), file.sampleInterval(), n);
  if (N < 1) {
    out.clear();
    return -1;
  }
  scaleToPercent(out.data(), n);
  return N;
}

namespace {

// Traces summed together by one worker, in order; and traces read per batch (a multiple of it).
constexpr int64_t kBlockTraces = 16;
constexpr int64_t kBatchBlocks = 32;

}  // namespace

SectionSpectrumResult sectionSpectrum(SeisFile& file, const Progress& progress, int threads) {
  SectionSpectrumResult result;
  const int64_t count = file.isOpen() ? file.displayCount() : 0;
  SpectrumTraceReader reader(file);
  const int n = reader.sampleCount();
  if (count <= 0 || n <= 0 || !(file.sampleInterval() > 0)) return result;
  const int N = spectrumLength(n);
  if (N > (1 << RealSpectrum::kMaxStages)) return sectionSpectrumOneByOne(file, reader, count, progress);

  const auto un = static_cast<size_t>(n);
  WorkPool pool(threads > 0 ? threads : WorkPool::defaultThreads());
  // Per worker: its transform and sample arrays.
  struct Worker {
    explicit Worker(int64_t length, size_t n) : transform(length), samples(n), one(n) {}
    RealSpectrum transform;
    std::vector<float> samples, one;
  };
  std::vector<std::unique_ptr<Worker>> workers;
  for (int w = 0; w < pool.size(); ++w) {
    workers.push_back(std::make_unique<Worker>(N, un));
    if (!workers.back()->transform.valid()) return result;
  }
  const int64_t batchTraces = kBlockTraces * kBatchBlocks;
  const int64_t recordBytes = reader.recordBytes();
  std::vector<uint8_t> records[2];
  for (auto& r : records) r.resize(static_cast<size_t>(batchTraces * recordBytes));
  // The decoded samples of a batch when the file cannot decode on other threads.
  std::vector<float> decoded[2];
  if (!reader.batchDecode())
    for (auto& d : decoded) d.resize(static_cast<size_t>(batchTraces) * un);
  std::vector<double> blockSums(static_cast<size_t>(kBatchBlocks) * un);
  std::vector<double> total(un, 0.0);

  // Reads the records of traces first ... first + traces - 1 into buffer b, asking progress before
  // each (window events may run then: the workers touch neither the file nor the buffer being
  // read); false when progress says stop.
  const auto readBatch = [&](int b, int64_t first, int64_t traces) {
    uint8_t* at = records[b].data();
    for (int64_t i = 0; i < traces; ++i) {
      if (!progress(static_cast<int>((first + i) * 100 / count))) return false;
      // The loop may have let the user change the file's selection; the count it started with holds.
      uint8_t* record = at + i * recordBytes;
      reader.readRecord(file.fileTraceIndex(first + i), record);
      if (!reader.batchDecode()) reader.decode(record, decoded[b].data() + i * n);
    }
    return true;
  };
  int64_t traces = std::min(batchTraces, count);
  if (!readBatch(0, 0, traces)) return result;
  for (int64_t first = 0; first < count;) {
    const int b = static_cast<int>((first / batchTraces) % 2);
    const int64_t blocks = (traces + kBlockTraces - 1) / kBlockTraces;
    const int64_t batchTraceCount = traces;
    pool.start(blocks, [&, b, batchTraceCount](int64_t block, int w) {
      Worker& wk = *workers[static_cast<size_t>(w)];
      double* sum = blockSums.data() + block * n;
      std::fill(sum, sum + n, 0.0);
      const int64_t end = std::min(batchTraceCount, (block + 1) * kBlockTraces);
      for (int64_t i = block * kBlockTraces; i < end; ++i) {
        const float* samples = wk.samples.data();
        if (reader.batchDecode())
          reader.decode(records[b].data() + i * recordBytes, wk.samples.data());
        else
          samples = decoded[b].data() + i * n;
        wk.transform.magnitudes(samples, n, wk.one.data());
        const float* r = wk.one.data();
        for (int k = 0; k < n; ++k) sum[k] += r[k];
      }
    });
    // The next batch is read while this one is transformed.
    const int64_t next = first + traces;
    const int64_t nextTraces = std::min(batchTraces, count - next);
    const bool go = nextTraces <= 0 || readBatch(1 - b, next, nextTraces);
    pool.wait();
    if (!go) return result;
    for (int64_t block = 0; block < blocks; ++block) {
      const double* sum = blockSums.data() + block * n;
      for (int k = 0; k < n; ++k) total[static_cast<size_t>(k)] += sum[k];
    }
    first = next;
    traces = nextTraces;
  }
  return meanOf(total, count, N);
}

int spectrumLabelStep(double pixelsPer10, double textExtent) {
  if (!(pixelsPer10 > 0)) return 0;
  int m = 1;
  while (m * pixelsPer10 <= textExtent && m < 1000000) ++m;
  return 10 * m;
}

int spectrumAxisPixel(double v, double from, double to, int extent) {
  if (to == from) return 0;
  return roundHalfAway((v - from) / (to - from) * extent);
}

}  // namespace lumbra
