/*
 * Draws the traces of a file that can touch the canvas, as density columns, interpolated bands,
 * wiggles or a combination. SetFile takes counts and times, Rebuild derives the spacing and the
 * sample-to-row lists from them, and Draw checks those lists before it picks the drawing routines.
 * The routines walk display indices in multiples of a step, start near the viewport through
 * FirstAtOrBeyond and skip traces that do not advance by a pixel. They share layout_, which each
 * one prepares for the current canvas before using it.
 */
#include "plot/gfx_trace_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "graphics/trace_rows.h"

namespace lumbra {

GfxTraceFile::GfxTraceFile() = default;
GfxTraceFile::~GfxTraceFile() = default;

void GfxTraceFile::SetFile(SeisFile* file) {
  file_ = file;
  traceCount_ = file ? file->displayCount() : 0;
  sampleCount_ = file ? file->sampleCount(true) : 0;
  startTime_ = 0.0;
  endTime_ = file ? sampleCount_ * file->sampleInterval() : 0.0;
  traceWidth_ = 1.0;
}

double GfxTraceFile::TimeExtent() const { return PanelTimeExtent(startTime_, endTime_); }

double GfxTraceFile::TraceExtent() const { return PanelTraceExtent(traceCount_); }

PixelRect GfxTraceFile::WindowRect(double t0, double t1, double k0, double k1) const {
  return PanelWindowRect(t0, t1, k0, k1);
}

void GfxTraceFile::Rebuild() {
  // Traces closer than a pixel still get a spacing of 1: at 0.2 pixels per trace the product
  // rounds to 0 and is raised. The drawing routines multiply it by their step.
  traceSpacing_ = std::max<int32_t>(1, RoundToInt32(traceWidth_ * pixPerTrace_));
  const int32_t rs = RoundToInt32((startTime_ - timeOrigin_) * pixPerTime_);
  const int32_t re = RoundToInt32((endTime_ - timeOrigin_) * pixPerTime_);
  // Without samples there is no last index to map, and the empty lists stop Draw.
  if (sampleCount_ <= 0) {
    index_.clear();
    rows_.clear();
    return;
  }
  if (TimeReversed())
    MapSamplesToRows(0, re, sampleCount_ - 1, rs, index_, rows_);
  else
    MapSamplesToRows(0, rs, sampleCount_ - 1, re, index_, rows_);
}

// At 0.25 pixels per trace the step is 4, so traces 0, 4, 8 and so on are drawn. Zero returns
// early because the step is a reciprocal.
void GfxTraceFile::SetSteps(double p) {
  if (p == 0) return;
  int32_t step = p >= 1 ? 1 : RoundToInt32(1.0 / p);
  // A negative scale would give a step that never reaches the end of the traces.
  if (step < 1) step = 1;
  densityStep_ = wiggleStep_ = step;
}

// With origin 1 and 5 pixels per trace, index 9 lies at (9 + 1 - 1) * 5 = 45.
int32_t GfxTraceFile::TracePixel(int64_t k) const {
  return RoundToInt32((static_cast<double>(k) + 1 - traceOrigin_) * pixPerTrace_);
}

// Inverts TracePixel, then corrects for rounding and for the step. With limit 100, 5 pixels per
// trace, origin 1 and step 4, the estimate is 19, which drops to the multiple 16 at pixel 80; one
// step forward gives 20 at pixel 100.
int64_t GfxTraceFile::FirstAtOrBeyond(double limit, int64_t step) const {
  // Positions grow with k (pixels per trace > 0): estimate, then settle on the lattice.
  double estimate = std::floor((limit - 0.5) / pixPerTrace_ + traceOrigin_ - 1);
  // The negated test also turns NaN into 0. Both clamps come before the cast, which is undefined
  // for values outside the integer range.
  if (!(estimate > 0)) estimate = 0;
  if (estimate > static_cast<double>(traceCount_)) estimate = static_cast<double>(traceCount_);
  int64_t k = static_cast<int64_t>(estimate) / step * step;
  while (k - step >= 0 && TracePixel(k - step) >= limit) k -= step;
  while (k < traceCount_ && TracePixel(k) < limit) k += step;
  // The last step can jump past the end: with 10 traces and step 4, k goes from 8 to 12 and is
  // returned as 10, meaning none.
  return std::min(k, traceCount_);
}

void GfxTraceFile::Draw(Gfx& canvas) {
  if (!file_ || traceCount_ < 1 || !canvas.HasPixels()) return;
  // Lists that do not belong to the current sample count (no Recalc since SetFile), or a file
  // holding fewer samples than the layout, would send the kernels beyond the trace.
  if (static_cast<int64_t>(index_.size()) != sampleCount_ || index_.empty()) return;
  if (file_->sampleCount(true) < sampleCount_) return;
  const bool lr = Transposed();
  // The visible range along the trace axis, both ends included: origin 100 and width 50 give 100
  // to 149.
  const int64_t vis0 = lr ? canvas.OriginY() : canvas.OriginX();
  const int64_t vis1 = vis0 + (lr ? canvas.Height() : canvas.Width()) - 1;
  if (vis1 < vis0) return;
  // Interpolation wins when both density bits are set. Wiggles come last so that they stay visible
  // over the density.
  if (mode_ & kModeInterpolated)
    DrawInterpolated(canvas, vis0, vis1);
  else if (mode_ & kModeDensity)
    DrawColumns(canvas, vis0, vis1);
  if (mode_ & kModeWiggle) DrawWiggles(canvas, vis0, vis1);
}

void GfxTraceFile::DrawColumns(Gfx& canvas, int64_t vis0, int64_t vis1) {
  const bool lr = Transposed();
  const bool reversed = TraceReversed();
  const int64_t step = std::max<int32_t>(1, densityStep_);
  // The half width grows with the step to make up for the traces left out: spacing 1 with step 4
  // gives 3.
  const int32_t h = ClampToInt32(int64_t{traceSpacing_} * step / 2 + 1);
  const double gain = 119.5 / densityAmp_;
  const int32_t n = static_cast<int32_t>(index_.size());
  const bool monotone = pixPerTrace_ > 0;
  // Starts h pixels before the viewport, since a column centred there still reaches its first
  // pixel.
  int64_t k = monotone ? FirstAtOrBeyond(static_cast<double>(vis0 - h), step) : 0;
  bool drawn = false;
  int32_t last = 0;
  for (; k < traceCount_; k += step) {
    const int32_t x = TracePixel(k);
    if (monotone && x - int64_t{h} > vis1) break;
    if (x + int64_t{h} < vis0 || x - int64_t{h} > vis1) continue;
    // Tested before the samples are fetched, so a trace sharing the last drawn pixel costs no
    // read. A trace without samples does not set last, which leaves its pixel to the next one.
    if (drawn && x <= last) continue;
    const float* s = file_->traceSamples(k, reversed);
    if (!s) continue;
    // Prepared at the first trace that has samples, then reused for the rest, because the rows are
    // the same for each trace.
    if (!drawn) {
      if (lr)
        canvas.PrepareRowLayoutLR(index_.data(), rows_.data(), n, layout_);
      else
        canvas.PrepareRowLayoutTB(index_.data(), rows_.data(), n, layout_);
    }
    if (lr)
      canvas.DrawDensityTraceLR(x, layout_, s, h, gain);
    else
      canvas.DrawDensityTraceTB(x, layout_, s, h, gain);
    drawn = true;
    last = x;
    if (!monotone) break;  // no later position can lie beyond this one
  }
}

void GfxTraceFile::DrawWiggles(Gfx& canvas, int64_t vis0, int64_t vis1) {
  const bool lr = Transposed();
  const bool reversed = TraceReversed();
  const int64_t step = std::max<int32_t>(1, wiggleStep_);
  // The clip serves as the reach of a wiggle in the visibility tests below. Spacing 10, clip 1.5
  // and step 1 give 15 pixels.
  const int32_t c = TruncToInt32(traceSpacing_ * wiggleClip_ * static_cast<double>(step));
  // Gain and clip both scale with the step, so thinned wiggles swing in proportion to the wider
  // gap between drawn traces.
  const double gain = traceSpacing_ / wiggleAmp_ * static_cast<double>(step);
  const int32_t n = static_cast<int32_t>(index_.size());
  const bool monotone = pixPerTrace_ > 0;
  int64_t k = monotone ? FirstAtOrBeyond(static_cast<double>(vis0 - c), step) : 0;
  bool drawn = false;
  int32_t last = 0;
  for (; k < traceCount_; k += step) {
    const int32_t x = TracePixel(k);
    if (monotone && x - int64_t{c} > vis1) break;
    if (x + int64_t{c} < vis0 || x - int64_t{c} > vis1) continue;
    if (drawn && x <= last) continue;
    const float* s = file_->traceSamples(k, reversed);
    if (!s) continue;
    if (!drawn) {
      if (lr)
        canvas.PrepareRowLayoutLR(index_.data(), rows_.data(), n, layout_);
      else
        canvas.PrepareRowLayoutTB(index_.data(), rows_.data(), n, layout_);
    }
    if (lr)
      canvas.DrawWiggleTraceLR(x, layout_, s, fill_, gain, c, fillIndex_, lineIndex_);
    else
      canvas.DrawWiggleTraceTB(x, layout_, s, fill_, gain, c, fillIndex_, lineIndex_);
    drawn = true;
    last = x;
    if (!monotone) break;
  }
}

void GfxTraceFile::DrawInterpolated(Gfx& canvas, int64_t vis0, int64_t vis1) {
  const bool lr = Transposed();
  const bool reversed = TraceReversed();
  const int64_t step = std::max<int32_t>(1, densityStep_);
  const int32_t h = ClampToInt32(int64_t{traceSpacing_} * step / 2 + 1);
  const double gain = 119.5 / densityAmp_;
  const int32_t n = static_cast<int32_t>(index_.size());
  const int32_t* idx = index_.data();
  const int32_t* pos = rows_.data();

  // A single trace has no neighbour to blend with, so it is drawn as a plain density column.
  if (traceCount_ == 1) {
    const int32_t x = TracePixel(0);
    if (x + int64_t{h} < vis0 || x - int64_t{h} > vis1) return;
    const float* s = file_->traceSamples(0, reversed);
    if (!s) return;
    if (lr)
      canvas.DrawDensityTraceLR(x, idx, pos, n, s, h, gain);
    else
      canvas.DrawDensityTraceTB(x, idx, pos, n, s, h, gain);
    return;
  }
  // Positions that do not grow never get beyond the first one, which only opens the band.
  if (!(pixPerTrace_ > 0)) return;

  // Start at the first trace centre inside the viewport, with the band opened by the last distinct
  // position before it (and the first trace that reached that position).
  int64_t k = FirstAtOrBeyond(static_cast<double>(vis0), step);
  if (k >= traceCount_) return;
  bool open = false;
  int32_t m = 0;  // previous position
  int64_t p = 0;  // trace drawn at it
  // Here k is a nonzero multiple of step, so k - step cannot be negative.
  if (k > 0) {
    const int64_t before = k - step;
    m = TracePixel(before);
    // Going back to the first trace on pixel m matches the loop below, which skips later traces on
    // a pixel already taken. The same trace thus stands for m wherever the viewport starts.
    p = before;
    while (p - step >= 0 && TracePixel(p - step) == m) p -= step;
    open = true;
  }
  // Each trace's indices are prepared once: the band ending at a trace starts the next band.
  bandTrace_ = -1;
  if (lr)
    canvas.PrepareRowLayoutLR(idx, pos, n, layout_);
  else
    canvas.PrepareRowLayoutTB(idx, pos, n, layout_);
  for (; k < traceCount_; k += step) {
    const int32_t t = TracePixel(k);
    if (open && t <= m) continue;
    if (open) {
      // A band covers m ... t, a column of half width 1 at m (t = m + 1) covers m - 1 ... m + 1.
      if (int64_t{m} - 1 > vis1) break;
      // From m = 10, a trace at t = 12 makes a band. At t = 11 there is nothing between them to
      // blend, and trace k is drawn as a narrow column around m instead.
      const bool band = int64_t{t} - m >= 2;
      if (t >= vis0 && (band ? m <= vis1 : int64_t{m} - 1 <= vis1)) {
        if (band) {
          if (bandTrace_ != p) {
            // Cleared before the read, so that a failed read cannot leave older indices marked as
            // belonging to p.
            bandTrace_ = -1;
            if (const float* a = file_->traceSamples(p, reversed)) {
              if (lr)
                canvas.PrepareColorTraceLR(layout_, a, gain, bandA_);
              else
                canvas.PrepareColorTraceTB(layout_, a, gain, bandA_);
              bandTrace_ = p;
            }
          }
          // Trace k is read only after the samples of p have been converted into bandA_. If p has
          // no samples, the band is left out.
          const float* b = bandTrace_ == p ? file_->traceSamples(k, reversed) : nullptr;
          if (b) {
            if (lr) {
              canvas.PrepareColorTraceLR(layout_, b, gain, bandB_);
              canvas.Draw2ColorTraceLR(m, bandA_, t, bandB_);
            } else {
              canvas.PrepareColorTraceTB(layout_, b, gain, bandB_);
              canvas.Draw2ColorTraceTB(m, bandA_, t, bandB_);
            }
            // The right side becomes the left side of the next band, where p will equal k, so its
            // indices need no second conversion.
            std::swap(bandA_, bandB_);
            bandTrace_ = k;
          }
        } else if (const float* b = file_->traceSamples(k, reversed)) {
          if (lr)
            canvas.DrawDensityTraceLR(m, layout_, b, 1, gain);
          else
            canvas.DrawDensityTraceTB(m, layout_, b, 1, gain);
        }
      }
    }
    // Advances even when nothing was drawn, so a trace without samples leaves a gap and is not
    // bridged by a wider band.
    m = t;
    p = k;
    open = true;
  }
}

}  // namespace lumbra
