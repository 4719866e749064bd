#pragma once

#include <cstdint>

#include "plot/gfx_seis_obj.h"

namespace lumbra {

class TPickSet;

// Draws the pick-line sets of a pick set over a trace panel: each line as a polyline in its set's
// colour and width with an X at every point. It is laid out like the trace panel it covers (same
// extents and window rectangles). Nothing is drawn in the transposed orientation.
class GfxLinesObj : public GfxSeisObj {
 public:
  GfxLinesObj();
  ~GfxLinesObj() override;

  // Start time 0, end time, sample count and trace count (the traces on display) from the file.
  void SetFile(SeisFile* file) override;
  double TimeExtent() const override;
  double TraceExtent() const override;
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  void Rebuild() override;
  void Draw(Gfx& canvas) override;

  // The pick set to draw; not owned.
  void SetPicks(TPickSet* picks) { picks_ = picks; }
  TPickSet* Picks() const { return picks_; }

  double StartTime() const { return startTime_; }
  double EndTime() const { return endTime_; }
  int32_t SampleCount() const { return sampleCount_; }
  int64_t TraceCount() const { return traceCount_; }

  // Half size of the X drawn at every point, in pixels.
  static constexpr int32_t kMarkHalfSize = 4;

 private:
  TPickSet* picks_ = nullptr;
  double startTime_ = 0;
  double endTime_ = 0;
  int32_t sampleCount_ = 0;
  int64_t traceCount_ = 0;
};

}  // namespace lumbra
