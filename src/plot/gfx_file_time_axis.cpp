#include "plot/gfx_file_time_axis.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "graphics/trace_rows.h"
#include "util/text_util.h"

namespace lumbra {

GfxFileTimeAxis::GfxFileTimeAxis() = default;
GfxFileTimeAxis::~GfxFileTimeAxis() = default;

void GfxFileTimeAxis::SetFile(SeisFile* file) {
  file_ = file;
  startTime_ = 0.0;
  sampleCount_ = file ? file->sampleCount(true) : 0;
  endTime_ = file ? sampleCount_ * file->sampleInterval() : 0.0;
  traceCount_ = file ? file->displayCount() : 0;
}

double GfxFileTimeAxis::TimeExtent() const { return PanelTimeExtent(startTime_, endTime_); }

double GfxFileTimeAxis::TraceExtent() const { return fontSize_ * 4 * ppmX_; }

int64_t GfxFileTimeAxis::MirroredRow(double t) const {
  const int64_t r = TimeRow(t);
  if (!TimeReversed()) return r;
  return int64_t{TimeRow(startTime_)} + TimeRow(endTime_) - r;
}

PixelRect GfxFileTimeAxis::WindowRect(double t0, double t1, double k0, double k1) const {
  // The first corner is the unmirrored row of t0; the height does not depend on mirroring.
  const int64_t r0 = TimeRow(t0);
  const int64_t span = std::llabs(MirroredRow(t1) - MirroredRow(t0)) + 1;
  const int32_t band = TruncToInt32(TraceExtent());
  if (!Transposed()) return PixelRect{0, ClampToInt32(r0), band, ClampToInt32(span)};
  return PixelRect{ClampToInt32(r0), 0, ClampToInt32(span), band};
}

void GfxFileTimeAxis::Rebuild() {}

void GfxFileTimeAxis::Draw(Gfx& canvas) {
  if (!file_ || !(pixPerTime_ > 0) || !canvas.HasPixels()) return;
  const bool tr = Transposed();
  canvas.SetFont(MakeFont(tr ? 900 : 0));

  const int64_t rowStart = TimeRow(startTime_);
  const int64_t rowEnd = TimeRow(endTime_);
  const int64_t rowLo = std::min(rowStart, rowEnd), rowHi = std::max(rowStart, rowEnd);
  const int64_t h = canvas.GetTextHeight("123456789");
  const int64_t minDistance = h * 5 / 6;
  const double band = TraceExtent();

  int64_t rangeLo = 0, rangeHi = TruncToInt64(TimeExtent());
  if (timeWindow_[0] != timeWindow_[1]) {
    const int64_t a = MirroredRow(timeWindow_[0]), b = MirroredRow(timeWindow_[1]);
    rangeLo = std::min(a, b);
    rangeHi = std::max(a, b);
  }
  // Labels far outside the canvas are not formatted.
  const int64_t vis0 = tr ? canvas.OriginX() : canvas.OriginY();
  const int64_t vis1 = vis0 + (tr ? canvas.Width() : canvas.Height()) - 1;

  const int32_t thickness = tr ? ThicknessX() : ThicknessY();
  const double mmAlong = tr ? ppmY_ : ppmX_;  // one millimetre across the band
  // The tick stands at the edge of the band that faces the traces.
  const bool farEdge = tr ? side_ != 0 : side_ == 0;
  const int32_t tickA = farEdge ? TruncToInt32(band - mmAlong) : 0;
  const int32_t tickB = farEdge ? TruncToInt32(band) : TruncToInt32(mmAlong);
  // A label at either end of the range that would stick out of it is moved inside, so that the
  // axis reads "0" at its top: the first one always (its neighbour gives way when they would
  // touch), the last one when it keeps clear of the label before it.
  const int64_t gap = std::max<int64_t>(2, h / 4);
  bool drawnBefore = false, lastMoved = false;
  int64_t lastTop = 0;  // top of the last label written
  const auto clearOfLast = [&](int64_t top) {
    return !drawnBefore || lastTop + h + gap <= top || top + h + gap <= lastTop;
  };
  bool first = true;
  int64_t lastLabelled = 0;
  ForEachTick([&](double t) {
    const int64_t r = MirroredRow(t);
    const bool labelled = first || std::llabs(r - lastLabelled) > minDistance;
    first = false;
    if (!labelled) return;
    lastLabelled = r;
    if (r < rowLo || r > rowHi) return;
    const int32_t r32 = ClampToInt32(r);
    if (!tr) {
      canvas.DrawHLine(r32, tickA, tickB, thickness, kAxisIndex);
      int64_t top = r - h / 2;
      bool moved = false;
      if (r - h / 2 < rangeLo || r + h / 2 > rangeHi) {
        // Moved inside the range: only for a tick on it.
        if (r < rangeLo || r > rangeHi || rangeHi - rangeLo < h) return;
        top = std::clamp(top, rangeLo, rangeHi - h / 2 - h / 2);
        moved = true;
        if (!clearOfLast(top)) return;
      } else if (lastMoved && !clearOfLast(top)) {
        return;
      }
      drawnBefore = true;
      lastMoved = moved;
      lastTop = top;
      if (r + h < vis0 || r - h > vis1) return;
      const std::string text = formatText("%g", t * 1000);
      const double w = canvas.GetTextWidth(text);
      const double x = side_ == 0 ? band - w - 1.5 * ppmX_ : 1.5 * ppmX_;
      canvas.DrawText(TruncToInt32(x), ClampToInt32(top), text);
    } else {
      canvas.DrawVLine(r32, tickA, tickB, thickness, kAxisIndex);
      if (r - h / 2 < rangeLo || r + h * 5 / 6 > rangeHi) return;
      if (r + h < vis0 || r - h > vis1) return;
      const std::string text = formatText("%d", RoundToInt32(t * 1000));
      const double w = canvas.GetTextWidth(text);
      const double y = side_ == 0 ? w + 1.5 * ppmY_ : band - 1.5 * ppmY_;
      canvas.DrawText(ClampToInt32(r - h / 2), TruncToInt32(y), text);
    }
  });
}

}  // namespace lumbra
