/*
 * Turns the raw traces of a seismic file into amplitude spectra scaled to per cent, either for one
 * trace or as the mean over the displayed ones. Both ways turn a display index into a file index,
 * have the reader fetch and decode that record, and pass the samples to amplitudeSpectrum. The
 * reader takes its sample count and buffer size from the file at construction, so the file must be
 * open by then. Two small functions place labels and ticks on the axis.
 */
#include "data/spectrum.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "data/processing.h"
#include "data/seis_file.h"
#include "codec/byte_order.h"
#include "codec/sample_codec.h"
#include "util/text_util.h"

namespace lumbra {

int spectrumLength(int n) {
  if (n < 1) return -1;
  // For n = 1000 the doubling stops at 1024; n = 1024 stays as it is.
  int N = 1;
  while (N < n) N *= 2;
  return N;
}

void scaleToPercent(float* values, int n) {
  float largest = 0;
  for (int k = 0; k < n; ++k) largest = std::max(largest, std::fabs(values[k]));
  // An all-zero spectrum is left untouched, which avoids dividing by zero.
  if (!(largest > 0)) return;
  for (int k = 0; k < n; ++k) values[k] = values[k] / largest * 100.0f;
}

SpectrumTraceReader::SpectrumTraceReader(SeisFile& file) : file_(file) {
  n_ = file.isOpen() ? file.sampleCount(false) : 0;
  if (n_ < 0) n_ = 0;
  batch_ = file.typeName() == "SEG-Y";
  // A raw record: header plus samples (the largest record the file object can hold).
  const int64_t size = std::max<int64_t>(file.recordSize(), file.headerRecordSize() + int64_t{4} * n_);
  record_.assign(static_cast<size_t>(size), 0);
}

bool SpectrumTraceReader::read(int64_t fileIndex, float* samples) {
  if (n_ <= 0) return false;
  if (!file_.readTrace(fileIndex, record_.data())) {
    // Both spectrum functions ignore the false result, so an unreadable trace enters them as zeros
    // and still counts in the mean.
    std::fill(samples, samples + n_, 0.0f);
    return false;
  }
  if (batch_) {
    decodeSamples(file_.formatCode(), file_.bigEndian(), file_.ibmSamplesLittleEndian(),
                  record_.data() + file_.headerRecordSize(), samples, n_);
  } else {
    // decodeSample takes the whole record, header included, unlike the batch call above, which
    // starts at the first sample.
    for (int j = 0; j < n_; ++j) samples[j] = file_.decodeSample(j, record_.data());
  }
  return true;
}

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

SectionSpectrumResult sectionSpectrum(SeisFile& file, const Progress& progress) {
  SectionSpectrumResult result;
  const int64_t count = file.isOpen() ? file.displayCount() : 0;
  SpectrumTraceReader reader(file);
  const int n = reader.sampleCount();
  // The negated test also rejects an interval that is not a number.
  if (count <= 0 || n <= 0 || !(file.sampleInterval() > 0)) return result;
  const double interval = file.sampleInterval();

  std::vector<float> samples(static_cast<size_t>(n));
  std::vector<float> one(static_cast<size_t>(n));
  std::vector<float> mean(static_cast<size_t>(n), 0.0f);
  int N = -1;
  for (int64_t i = 0; i < count; ++i) {
    // With three traces progress gets 0, 33 and 66. Stopping returns the result with complete
    // still false and no values.
    if (!progress(static_cast<int>(i * 100 / count))) return result;
    // The loop may have let the user change the file's selection; the count it started with holds.
    reader.read(file.fileTraceIndex(i), samples.data());
    N = amplitudeSpectrum(samples.data(), one.data(), interval, n);
    const auto traces = static_cast<float>(i + 1);
    float* m = mean.data();
    const float* r = one.data();
    // Running mean without a separate sum: amplitudes 2, 4 and 9 give 2, 3 and then 5.
    for (int k = 0; k < n; ++k) m[k] += (r[k] - m[k]) / traces;
  }
  // Scaling waits until the mean is finished, so strong traces weigh more than weak ones.
  if (N >= 1) scaleToPercent(mean.data(), n);
  result.complete = true;
  result.transformLength = N;
  result.traces = count;
  result.values = std::move(mean);
  return result;
}

int spectrumLabelStep(double pixelsPer10, double textExtent) {
  if (!(pixelsPer10 > 0)) return 0;
  int m = 1;
  while (m * pixelsPer10 <= textExtent && m < 1000000) ++m;
  return 10 * m;
}

int spectrumAxisPixel(double v, double from, double to, int extent) {
  if (to == from) return 0;
  // On an axis from 0 to 125 over 500 pixels, value 25 falls on pixel 100. An axis running
  // downwards works too, as both differences change sign.
  return roundHalfAway((v - from) / (to - from) * extent);
}

}  // namespace lumbra
