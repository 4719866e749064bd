#pragma once

#include <cstdint>
#include <vector>

#include "util/progress.h"

namespace lumbra {

class SeisFile;

// Amplitude spectra of the spectrum window and `lumbra-cli spectrum`: of one trace, and the mean
// over the traces of the current selection, each scaled to 100 per cent at its own largest value.
// Point k of a spectrum of n points stands for k * df Hz, df = 1 / (N * interval), N the transform
// length (spectrumLength(n)); points from N / 2 on are 0.

// The smallest power of two not below n (doubling from 1); -1 for n below 1.
int spectrumLength(int n);
// Scales every value to value / largest absolute value * 100 when that is above 0.
void scaleToPercent(float* values, int n);

// Reads the raw samples of traces (decoded, unprocessed) one record at a time, for the spectra.
class SpectrumTraceReader {
 public:
  explicit SpectrumTraceReader(SeisFile& file);
  int sampleCount() const { return n_; }
  // The n samples of file index k; a record that cannot be read gives zeros (and false).
  bool read(int64_t fileIndex, float* samples);
  // The same in two steps: the raw record of file index k into record (recordBytes() bytes; false
  // and zeros when it cannot be read), and its samples decoded from it. decode touches neither the
  // file nor this reader when batchDecode() is true, so any thread may call it.
  bool readRecord(int64_t fileIndex, uint8_t* record);
  void decode(const uint8_t* record, float* samples) const;
  int64_t recordBytes() const { return static_cast<int64_t>(record_.size()); }
  bool batchDecode() const { return batch_; }

 private:
  SeisFile& file_;
  int n_ = 0;
  bool batch_ = false;  // SEG-Y and SU records decode a whole trace in one call
  int format_ = 0;
  bool bigEndian_ = true;
  int64_t headerBytes_ = 0;
  std::vector<uint8_t> record_;
};

// The spectrum of display index d, scaled: N, or -1 (out emptied) without samples, interval or trace.
int traceSpectrum(SeisFile& file, int64_t displayIndex, std::vector<float>& out);

// The mean spectrum over every trace of the selection (display indexes 0 .. displayCount() - 1),
// then scaled. The traces' spectra are summed in double precision in blocks of a fixed number of
// traces and the blocks in trace order, so the result is the same whatever the number of threads.
// Records are read on the calling thread, one batch while the workers transform the previous one;
// progress is called on the calling thread before each trace is read, with i * 100 / count (whole
// per cent); when it returns false the computation gives up and its partial result is dropped. Memory: two
// batches of records and one spectrum per block, whatever the number of traces. threads 0 takes
// WorkPool::defaultThreads().
struct SectionSpectrumResult {
  bool complete = false;  // false: stopped, or nothing to compute
  int transformLength = -1;
  int64_t traces = 0;  // traces the mean was taken over
  std::vector<float> values;
};
SectionSpectrumResult sectionSpectrum(SeisFile& file, const Progress& progress = {}, int threads = 0);

// The label step of a spectrum axis: the smallest of 10, 20, 50, 100, 200, 500, ... whose labels
// stand more than textExtent apart plus a gap of half a text (at least 2 pixels), so that labels
// neither overlap nor crowd; 0 when 10 units span no pixels.
int spectrumLabelStep(double pixelsPer10, double textExtent);

// One label of a spectrum axis: its value, the pixel of its tick and the pixel its text is centred
// on (the tick's, moved inside the axis at the ends).
struct SpectrumAxisLabel {
  int value = 0;
  int tick = 0;
  int centre = 0;
  friend bool operator==(const SpectrumAxisLabel&, const SpectrumAxisLabel&) = default;
};
// The labels of an axis from `from` (pixel 0) to `to` (pixel extent) every label step (multiples of
// 10 between the two ends), texts textExtent pixels long along the axis. A text that would stick
// out of the axis (0 .. axisLength) is moved inside it; a label that would then come closer to its
// neighbour than the step's spacing allows is dropped, the one at an end of the axis kept.
std::vector<SpectrumAxisLabel> spectrumAxisLabels(double from, double to, int extent, int textExtent,
                                                  int axisLength);
// Pixel of value v on an axis from `from` (pixel 0) to `to` (pixel extent), halves away from zero;
// 0 when the axis has no extent.
int spectrumAxisPixel(double v, double from, double to, int extent);

}  // namespace lumbra
