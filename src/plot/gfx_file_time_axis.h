#pragma once

#include <cstdint>

#include "plot/gfx_seis_obj.h"

namespace lumbra {

// Time ticks with labels in milliseconds, in a band beside the traces (left or right of them, or
// below or above them when transposed). Ticks fall on multiples of the tick step; a tick is drawn
// only when it is far enough from the last labelled one for its label, so crowded ticks thin out.
class GfxFileTimeAxis : public GfxSeisObj {
 public:
  GfxFileTimeAxis();
  ~GfxFileTimeAxis() override;

  // Start time 0, end time, sample count and trace count from the file.
  void SetFile(SeisFile* file) override;
  double TimeExtent() const override;   // as the trace panel
  double TraceExtent() const override;  // the band: font size x 4 x pixels per mm x
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  void Rebuild() override;
  void Draw(Gfx& canvas) override;

  void SetTickStep(double seconds) { tickStep_ = seconds; }
  double TickStep() const { return tickStep_; }
  // 0: left of the traces (below them when transposed); 1: right of them (above when transposed).
  void SetSide(int32_t side) { side_ = side; }
  int32_t Side() const { return side_; }
  double StartTime() const { return startTime_; }
  double EndTime() const { return endTime_; }
  int64_t TraceCount() const { return traceCount_; }
  int32_t SampleCount() const { return sampleCount_; }

 protected:
  // Calls tick(t) for t from a multiple of the step at or below the start time to one step past
  // the end time, adding the step in floating point. Nothing for a step that is not positive.
  template <typename Tick>
  void ForEachTick(Tick tick) const;
  // Row of time t, mirrored within the rows of start and end time when time is reversed.
  int64_t MirroredRow(double t) const;

  double tickStep_ = 0.1;
  int32_t side_ = 0;
  double startTime_ = 0;
  double endTime_ = 0;
  int64_t traceCount_ = 0;
  int32_t sampleCount_ = 0;
};

template <typename Tick>
void GfxFileTimeAxis::ForEachTick(Tick tick) const {
  const double step = tickStep_;
  if (!(step > 0) || !(step < 1e300)) return;
  const double first = step * static_cast<double>(TruncToInt64(startTime_ / step));
  const double last = step * (static_cast<double>(TruncToInt64(endTime_ / step)) + 1);
  // A small tolerance keeps the last tick although the sum of steps may drift past it.
  const double limit = last + step * 1e-6;
  for (double t = first; t <= limit;) {
    tick(t);
    const double next = t + step;
    if (!(next > t)) break;  // the step vanished against t
    t = next;
  }
}

}  // namespace lumbra
