/*
 * Draws a single trace at a chosen trace coordinate. SetTrace stores the geometry and takes the
 * sample count from the file, Rebuild turns both into a pixel position and sample-to-row lists,
 * and Draw passes those lists with the samples to the canvas. Rebuild has to run after the trace
 * or the scale changes: Draw compares only the list length with the sample count, so lists of
 * equal length from an older geometry are still used.
 */
#include "plot/gfx_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "graphics/trace_rows.h"

namespace lumbra {

GfxTrace::GfxTrace() = default;
GfxTrace::~GfxTrace() = default;

void GfxTrace::SetTrace(double position, double startTime, double traceWidth, SeisFile* file,
                        int32_t traceIndex) {
  position_ = position;
  startTime_ = startTime;
  traceWidth_ = traceWidth;
  file_ = file;
  traceIndex_ = traceIndex;
  sampleCount_ = file ? file->sampleCount(true) : 0;
  endTime_ = (file ? sampleCount_ * file->sampleInterval() : 0.0) + startTime;
}

// Position, width and trace index stay, so a later SetFile can show the same place again.
void GfxTrace::ClearTrace() {
  file_ = nullptr;
  sampleCount_ = 0;
  endTime_ = startTime_;
}

void GfxTrace::SetFile(SeisFile* file) { SetTrace(position_, startTime_, traceWidth_, file, traceIndex_); }

double GfxTrace::TimeExtent() const { return PanelTimeExtent(startTime_, endTime_); }

double GfxTrace::TraceExtent() const { return std::ceil(traceWidth_ * pixPerTrace_); }

PixelRect GfxTrace::WindowRect(double t0, double t1, double k0, double k1) const {
  return PanelWindowRect(t0, t1, k0, k1);
}

void GfxTrace::Rebuild() {
  pixelPosition_ = RoundToInt32((position_ - traceOrigin_) * pixPerTrace_);
  // At least one pixel, because the density half width and the wiggle gain are both derived from
  // it.
  traceSpacing_ = std::max<int32_t>(1, RoundToInt32(traceWidth_ * pixPerTrace_));
  const int32_t rs = RoundToInt32((startTime_ - timeOrigin_) * pixPerTime_);
  const int32_t re = RoundToInt32((endTime_ - timeOrigin_) * pixPerTime_);
  // Empty lists make Draw return early.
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

void GfxTrace::Draw(Gfx& canvas) {
  if (!file_ || !canvas.HasPixels()) return;
  if (static_cast<int64_t>(index_.size()) != sampleCount_ || index_.empty()) return;
  // The file is asked again because it may now hold fewer samples than the lists index.
  if (file_->sampleCount(true) < sampleCount_ || file_->displayCount() < 1) return;
  const bool lr = Transposed();
  const int64_t at = int64_t{pixelPosition_} - (lr ? canvas.OriginY() : canvas.OriginX());
  if (at < 0 || at > (lr ? canvas.Height() : canvas.Width())) return;
  const float* s = file_->traceSamples(traceIndex_, TraceReversed());
  if (!s) return;
  const int32_t n = static_cast<int32_t>(index_.size());
  const int32_t sp = traceSpacing_;
  // Density goes first so that wiggles lie on top. A spacing of 5 gives a half width of 3.
  if (mode_ & (kModeDensity | kModeInterpolated)) {
    const double gain = 119.5 / densityAmp_;
    if (lr)
      canvas.DrawDensityTraceLR(pixelPosition_, index_.data(), rows_.data(), n, s, sp / 2 + 1, gain);
    else
      canvas.DrawDensityTraceTB(pixelPosition_, index_.data(), rows_.data(), n, s, sp / 2 + 1, gain);
  }
  if (mode_ & kModeWiggle) {
    // A sample equal to wiggleAmp_ scales to one trace spacing.
    const double gain = sp / wiggleAmp_;
    const int32_t clip = TruncToInt32(sp * wiggleClip_);
    if (lr)
      canvas.DrawWiggleTraceLR(pixelPosition_, index_.data(), rows_.data(), n, s, fill_, gain, clip,
                               fillIndex_, lineIndex_);
    else
      canvas.DrawWiggleTraceTB(pixelPosition_, index_.data(), rows_.data(), n, s, fill_, gain, clip,
                               fillIndex_, lineIndex_);
  }
}

}  // namespace lumbra
