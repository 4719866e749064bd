#pragma once

#include <cstdint>
#include <vector>

#include "plot/gfx_seis_obj.h"

namespace lumbra {

// One trace of a file drawn the way the trace panel draws it, at a chosen trace coordinate: the
// view uses it to show the current trace over the others in its own colour.
class GfxTrace : public GfxSeisObj {
 public:
  GfxTrace();
  ~GfxTrace() override;

  // Position (trace coordinate of the trace's centre), start time, width in trace units, the file
  // and the display index whose samples are drawn (read with the trace-reversal flag). The end
  // time is the start time plus the file's sample count times its interval.
  void SetTrace(double position, double startTime, double traceWidth, SeisFile* file, int32_t traceIndex);
  // No trace: the object draws nothing until the next SetTrace.
  void ClearTrace();

  // Keeps position, start time, width and trace index; takes the file's sample count and times.
  void SetFile(SeisFile* file) override;
  double TimeExtent() const override;
  double TraceExtent() const override;
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  // Pixel position, spacing and sample-to-row lists for the current geometry.
  void Rebuild() override;
  void Draw(Gfx& canvas) override;

  double Position() const { return position_; }
  double StartTime() const { return startTime_; }
  double EndTime() const { return endTime_; }
  double TraceWidth() const { return traceWidth_; }
  int32_t SampleCount() const { return sampleCount_; }
  int32_t PixelPosition() const { return pixelPosition_; }
  int32_t TraceSpacing() const { return traceSpacing_; }

 private:
  double position_ = 0;
  double startTime_ = 0;
  double endTime_ = 0;
  double traceWidth_ = 1.0;
  int32_t sampleCount_ = 0;
  int32_t pixelPosition_ = 0;
  int32_t traceSpacing_ = 1;
  std::vector<int32_t> index_;
  std::vector<int32_t> rows_;
};

}  // namespace lumbra
