#pragma once

#include <cstdint>
#include <vector>

#include "graphics/gfx.h"
#include "plot/gfx_seis_obj.h"

namespace lumbra {

// The trace panel: every trace of a file as wiggles with optional variable-area fill, as density
// (one column per trace or interpolated between neighbours), or density with wiggles on top.
// Display index k is centred on trace coordinate k + 1. Only traces whose band can touch the
// canvas viewport are read from the file; when traces are closer than a pixel the steps thin them
// (SetSteps) and positions that do not advance are skipped.
class GfxTraceFile : public GfxSeisObj {
 public:
  GfxTraceFile();
  ~GfxTraceFile() override;

  // Trace count, sample count and times from the file; nothing is rebuilt (Recalc does that).
  void SetFile(SeisFile* file) override;
  double TimeExtent() const override;
  double TraceExtent() const override;
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  void Rebuild() override;
  void Draw(Gfx& canvas) override;

  // Steps for p pixels per trace: 1 from one pixel per trace on, else 1/p rounded; p = 0 changes
  // nothing. The owner calls it after every change of scale with PixelsPerTrace().
  void SetSteps(double pixelsPerTrace);

  int64_t TraceCount() const { return traceCount_; }
  int32_t SampleCount() const { return sampleCount_; }
  double StartTime() const { return startTime_; }
  double EndTime() const { return endTime_; }
  double TraceWidth() const { return traceWidth_; }
  int32_t TraceSpacing() const { return traceSpacing_; }
  int32_t DensityStep() const { return densityStep_; }
  int32_t WiggleStep() const { return wiggleStep_; }
  // The sample-to-row lists of the current layout (columns when transposed).
  const std::vector<int32_t>& IndexList() const { return index_; }
  const std::vector<int32_t>& RowList() const { return rows_; }

 private:
  // Pixel position of display index k along the trace axis.
  int32_t TracePixel(int64_t k) const;
  // The first k of the lattice 0, step, 2 step, ... (below the trace count) whose position is at
  // least `limit`; the trace count when there is none.
  int64_t FirstAtOrBeyond(double limit, int64_t step) const;
  void DrawColumns(Gfx& canvas, int64_t vis0, int64_t vis1);
  void DrawInterpolated(Gfx& canvas, int64_t vis0, int64_t vis1);
  void DrawWiggles(Gfx& canvas, int64_t vis0, int64_t vis1);

  double traceWidth_ = 1.0;
  double startTime_ = 0;
  double endTime_ = 0;
  int32_t traceSpacing_ = 1;
  int32_t sampleCount_ = 0;
  int64_t traceCount_ = 0;
  int32_t densityStep_ = 1;
  int32_t wiggleStep_ = 1;
  std::vector<int32_t> index_;
  std::vector<int32_t> rows_;
  // The density indices of the traces at either side of the band being drawn; bandA_ belongs to
  // display index bandTrace_ (-1: to none) and to the current picture.
  Gfx::ColorTrace bandA_, bandB_;
  Gfx::RowLayout layout_;  // the sample-to-row lists seen by the canvas being drawn
  int64_t bandTrace_ = -1;
};

}  // namespace lumbra
