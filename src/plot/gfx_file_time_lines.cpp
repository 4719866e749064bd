/*
 * Draws the time lines and the frame over a trace panel. File data, tick times and row mirroring
 * come from the time axis base class, so lines fall on the rows of the axis ticks when both share
 * geometry and step. Extents and window rectangle follow the trace panel layout instead of the
 * axis band. Draw does nothing until a file is set and both pixel scales are positive.
 */
#include "plot/gfx_file_time_lines.h"

#include <algorithm>

#include "graphics/gfx.h"
#include "graphics/trace_rows.h"

namespace lumbra {

GfxFileTimeLines::GfxFileTimeLines() = default;
GfxFileTimeLines::~GfxFileTimeLines() = default;

double GfxFileTimeLines::TraceExtent() const { return PanelTraceExtent(traceCount_); }

PixelRect GfxFileTimeLines::WindowRect(double t0, double t1, double k0, double k1) const {
  return PanelWindowRect(t0, t1, k0, k1);
}

void GfxFileTimeLines::Draw(Gfx& canvas) {
  if (!file_ || !(pixPerTime_ > 0) || !(pixPerTrace_ > 0) || !canvas.HasPixels()) return;
  const bool tr = Transposed();
  // Runs along the time axis direction are horizontal in the normal orientation.
  const auto acrossTime = [&](int64_t timePos, int32_t a, int32_t b) {
    if (!tr)
      canvas.DrawHLine(ClampToInt32(timePos), a, b, ThicknessY(), kAxisIndex);
    else
      canvas.DrawVLine(ClampToInt32(timePos), a, b, ThicknessX(), kAxisIndex);
  };
  const auto alongTime = [&](int32_t tracePos, int64_t a, int64_t b) {
    if (!tr)
      canvas.DrawVLine(tracePos, ClampToInt32(a), ClampToInt32(b), ThicknessX(), kAxisIndex);
    else
      canvas.DrawHLine(tracePos, ClampToInt32(a), ClampToInt32(b), ThicknessY(), kAxisIndex);
  };

  if (linesOn_) {
    const int64_t rowStart = TimeRow(startTime_), rowEnd = TimeRow(endTime_);
    const int64_t rowLo = std::min(rowStart, rowEnd), rowHi = std::max(rowStart, rowEnd);
    // Lines run from trace coordinate 0 to N + 1, one spacing beyond the first and last trace.
    const int32_t a = RoundToInt32((0 - traceOrigin_) * pixPerTrace_);
    const int32_t b = RoundToInt32((static_cast<double>(traceCount_) + 1 - traceOrigin_) * pixPerTrace_);
    ForEachTick([&](double t) {
      const int64_t r = MirroredRow(t);
      // ForEachTick goes past the end time: with end 1.05 s and step 0.1 it also delivers 1.1,
      // which this test drops.
      if (r >= rowLo && r <= rowHi) acrossTime(r, a, b);
    });
  }

  if (frameOn_) {
    // Without a window the frame spans the full extent; each axis is restricted independently.
    int64_t r0 = 0, r1 = TruncToInt64(TimeExtent());
    if (timeWindow_[0] != timeWindow_[1]) {
      r0 = MirroredRow(timeWindow_[0]);
      r1 = MirroredRow(timeWindow_[1]);
    }
    int32_t c0 = 0, c1 = TruncToInt32(TraceExtent());
    if (traceWindow_[0] != traceWindow_[1]) {
      c0 = RoundToInt32((traceWindow_[0] - traceOrigin_) * pixPerTrace_);
      c1 = RoundToInt32((traceWindow_[1] - traceOrigin_) * pixPerTrace_);
    }
    acrossTime(r0, c0, c1);
    acrossTime(r1, c0, c1);
    alongTime(c0, r0, r1);
    alongTime(c1, r0, r1);
  }
}

}  // namespace lumbra
