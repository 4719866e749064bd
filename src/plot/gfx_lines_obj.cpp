/*
 * Draws picked lines on top of a trace panel, using the panel's extents and window rectangle so
 * that both cover the same pixels. SetFile caches the counts and end time; Draw then walks sets,
 * lines and points, converts each point to pixels and skips what lies outside the canvas. Changes
 * to the file's display count reach this object only through another SetFile.
 */
#include "plot/gfx_lines_obj.h"

#include <algorithm>
#include <cmath>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "graphics/trace_rows.h"
#include "plot/t_pick_set.h"

namespace lumbra {

GfxLinesObj::GfxLinesObj() = default;
GfxLinesObj::~GfxLinesObj() = default;

void GfxLinesObj::SetFile(SeisFile* file) {
  file_ = file;
  traceCount_ = file ? file->displayCount() : 0;
  sampleCount_ = file ? file->sampleCount(true) : 0;
  startTime_ = 0.0;
  endTime_ = file ? sampleCount_ * file->sampleInterval() : 0.0;
}

double GfxLinesObj::TimeExtent() const { return PanelTimeExtent(startTime_, endTime_); }

double GfxLinesObj::TraceExtent() const { return PanelTraceExtent(traceCount_); }

PixelRect GfxLinesObj::WindowRect(double t0, double t1, double k0, double k1) const {
  return PanelWindowRect(t0, t1, k0, k1);
}

void GfxLinesObj::Rebuild() {}

void GfxLinesObj::Draw(Gfx& canvas) {
  if (!file_ || !(pixPerTime_ > 0) || !(pixPerTrace_ > 0) || !picks_ || picks_->Count() == 0 ||
      Transposed() || !canvas.HasPixels())
    return;
  // The visible pixels, to skip segments and marks that cannot touch them.
  const int64_t left = canvas.OriginX(), top = canvas.OriginY();
  // Right and bottom are inclusive, hence the - 1.
  const int64_t right = left + canvas.Width() - 1, bottom = top + canvas.Height() - 1;

  for (int s = 0; s < picks_->Count(); ++s) {
    const TPicks& set = picks_->GetSet(s);
    const int32_t width = TruncToInt32(set.Width() * ppmX_);
    const int32_t index = set.Colour() & 0xFF;
    // Margin around a point that its X and the pen can cover: a width of 3 gives 4 + 1 + 1 = 6
    // pixels. A negative width counts as 0, so it cannot shrink the margin.
    const int64_t reach = kMarkHalfSize + std::max<int32_t>(width, 0) / 2 + 1;
    // Compares bounding boxes only, so a diagonal that passes a corner of the canvas may still be
    // drawn.
    auto touches = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
      return std::max(x0, x1) + reach >= left && std::min(x0, x1) - reach <= right &&
             std::max(y0, y1) + reach >= top && std::min(y0, y1) - reach <= bottom;
    };
    for (int l = 0; l < set.Count(); ++l) {
      const TPickLine& line = set.GetLine(l);
      PixelPoint previous{};
      for (int i = 0; i < line.Count(); ++i) {
        double x = line.Trace(i);
        // Reversed order shows data trace coordinate c at display coordinate N + 1 - c, where the
        // trace panel draws that trace.
        if (TraceReversed()) x = static_cast<double>(traceCount_) + 1 - x;
        const PixelPoint p{RoundToInt32((x - traceOrigin_) * pixPerTrace_),
                           RoundToInt32((line.Time(i) - timeOrigin_) * pixPerTime_)};
        // The first point has no predecessor; previous still holds its initial zeros there.
        if (i > 0 && touches(previous.x, previous.y, p.x, p.y))
          canvas.DrawLine(previous.x, previous.y, p.x, p.y, width, index);
        if (touches(p.x, p.y, p.x, p.y)) {
          // The 64-bit half size keeps p.x - m and p.x + m from overflowing at the int32 limits
          // before the clamp.
          const int64_t m = kMarkHalfSize;
          const int32_t x0 = ClampToInt32(p.x - m), x1 = ClampToInt32(p.x + m);
          const int32_t y0 = ClampToInt32(p.y - m), y1 = ClampToInt32(p.y + m);
          canvas.DrawLine(x0, y0, x1, y1, width, index);
          canvas.DrawLine(x0, y1, x1, y0, width, index);
        }
        // Updated for skipped points too, so a line that re-enters the canvas continues from its
        // true neighbour.
        previous = p;
      }
    }
  }
}

}  // namespace lumbra
