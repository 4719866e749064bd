#pragma once

#include "plot/gfx_file_time_axis.h"

namespace lumbra {

// Time lines across the trace panel at the tick times of the time axis, and an optional frame
// around the restricted time and trace windows (or the whole panel). Shares the panel's layout.
class GfxFileTimeLines : public GfxFileTimeAxis {
 public:
  GfxFileTimeLines();
  ~GfxFileTimeLines() override;

  double TraceExtent() const override;  // as the trace panel
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  void Draw(Gfx& canvas) override;

  void SetLinesOn(bool on) { linesOn_ = on; }
  bool LinesOn() const { return linesOn_; }
  void SetFrameOn(bool on) { frameOn_ = on; }
  bool FrameOn() const { return frameOn_; }

 private:
  bool linesOn_ = true;
  bool frameOn_ = false;
};

}  // namespace lumbra
