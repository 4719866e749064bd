/*
 * Holds the geometry shared by the plot objects and converts between data, paper and device
 * positions. The stored state is offsets and scales in millimetres plus a resolution per screen
 * direction; Recalc derives the pixel values from it and then calls the object's Rebuild. Flags,
 * resolution and geometry setters all end in Recalc, so derived values and layout follow each
 * change. The mirrored conversions also depend on the virtual extents, which derived classes
 * compute from those pixel values.
 */
#include "plot/gfx_seis_obj.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/trace_rows.h"

namespace lumbra {

int32_t TruncToInt32(double x) {
  // Only NaN differs from itself. It and the range limits must be handled before the cast, which
  // is undefined for values that do not fit.
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(x);
}

int32_t ClampToInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int64_t TruncToInt64(double x) {
  if (!(x == x)) return 0;
  // INT64_MAX has no exact double, so the bound is the nearest double below 2^63.
  if (x >= 9.2233720368547748e18) return INT64_MAX;
  if (x <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(x);
}

GfxSeisObj::GfxSeisObj() = default;
GfxSeisObj::~GfxSeisObj() = default;

void GfxSeisObj::SetFlags(int32_t flags) {
  flags_ = flags;
  Recalc();
}

// Mode, fill, amplitudes and colours do not enter the pixel scales, so these setters only store
// their values and no Recalc follows.
void GfxSeisObj::SetMode(int32_t bits) { mode_ = bits; }
void GfxSeisObj::SetFill(int32_t side) { fill_ = side; }
void GfxSeisObj::SetWiggleAmp(double amplitude) { wiggleAmp_ = amplitude; }
void GfxSeisObj::SetDensityAmp(double amplitude) { densityAmp_ = amplitude; }

void GfxSeisObj::SetColors(int32_t lineIndex, int32_t fillIndex) {
  lineIndex_ = lineIndex;
  fillIndex_ = fillIndex;
}

// Rebuild must come last because layouts read the values derived here. At 100 mm per second and 4
// pixels per mm, pixPerTime_ becomes 400.
void GfxSeisObj::Recalc() {
  // The axis that runs across the page takes the x resolution, the one running down the y one.
  const double tracePpm = Transposed() ? ppmY_ : ppmX_;
  const double timePpm = Transposed() ? ppmX_ : ppmY_;
  traceOrigin_ = traceOffset_ * tracePpm;
  pixPerTrace_ = mmPerTrace_ * tracePpm;
  timeOrigin_ = timeOffset_ * timePpm;
  pixPerTime_ = mmPerTime_ * timePpm;
  Rebuild();
}

void GfxSeisObj::SetResolution(double dpiX, double dpiY) {
  ppmX_ = dpiX * kInchesPerMm;
  ppmY_ = dpiY * kInchesPerMm;
  Recalc();
}

void GfxSeisObj::SetPixelsPerMm(double x, double y) {
  ppmX_ = x;
  ppmY_ = y;
  Recalc();
}

void GfxSeisObj::SetGeometry(double timeOffset, double mmPerTime, double traceOffset, double mmPerTrace,
                             double pixelsPerMmX, double pixelsPerMmY) {
  timeOffset_ = timeOffset;
  mmPerTime_ = mmPerTime;
  traceOffset_ = traceOffset;
  mmPerTrace_ = mmPerTrace;
  // A resolution of 0 means "keep the current one"; FitWindow relies on this.
  if (pixelsPerMmX != 0) ppmX_ = pixelsPerMmX;
  if (pixelsPerMmY != 0) ppmY_ = pixelsPerMmY;
  Recalc();
}

SeisGeometry GfxSeisObj::GetGeometry() const {
  return SeisGeometry{timeOffset_, mmPerTime_, traceOffset_, mmPerTrace_};
}

void GfxSeisObj::FitWindow(double t0, double t1, double k0, double k1, double x0, double x1, double y0,
                           double y1) {
  double timeOffset = timeOffset_, mmPerTime = mmPerTime_;
  double traceOffset = traceOffset_, mmPerTrace = mmPerTrace_;
  // Traces span the columns (rows when transposed), time the other direction.
  const double tr0 = Transposed() ? y0 : x0, tr1 = Transposed() ? y1 : x1;
  const double trPpm = Transposed() ? ppmY_ : ppmX_;
  const double tm0 = Transposed() ? x0 : y0, tm1 = Transposed() ? x1 : y1;
  const double tmPpm = Transposed() ? ppmX_ : ppmY_;
  // The test avoids a division by zero; an empty window leaves the current scale and offset in
  // place. Pixels 0 to 400 at 4 per mm are 100 mm, so traces 0 to 50 get 2 mm each.
  if (k1 != k0) {
    mmPerTrace = ((tr1 - tr0) / trPpm) / (k1 - k0);
    traceOffset = tr0 / trPpm;
  }
  if (t1 != t0) {
    mmPerTime = ((tm1 - tm0) / tmPpm) / (t1 - t0);
    timeOffset = tm0 / tmPpm;
  }
  SetGeometry(timeOffset, mmPerTime, traceOffset, mmPerTrace, 0, 0);
}

// Offset and scale come first, then the mirroring of reversed axes against the page size. The
// extents are pixels, so dividing by the resolution gives that size in millimetres: on a 100 mm
// page, 30 becomes 70.
MmPoint GfxSeisObj::DataToMm(double time, double trace) const {
  const double across = (Transposed() ? TimeExtent() : TraceExtent()) / ppmX_;
  const double down = (Transposed() ? TraceExtent() : TimeExtent()) / ppmY_;
  MmPoint p;
  if (!Transposed()) {
    p.x = trace * mmPerTrace_ + traceOffset_;
    p.y = time * mmPerTime_ + timeOffset_;
    if (TimeReversed()) p.y = down - p.y;
    if (TraceReversed()) p.x = across - p.x;
  } else {
    p.x = time * mmPerTime_ + timeOffset_;
    p.y = trace * mmPerTrace_ + traceOffset_;
    if (TimeReversed()) p.x = across - p.x;
    if (TraceReversed()) p.y = down - p.y;
  }
  return p;
}

PixelPoint GfxSeisObj::DataToPixel(double time, double trace) const {
  const MmPoint mm = DataToMm(time, trace);
  return PixelPoint{TruncToInt32(mm.x * ppmX_), TruncToInt32(mm.y * ppmY_)};
}

// Undoes DataToMm in the opposite order: mirroring first, then offset and scale. Both millimetre
// scales must be nonzero, as they are divisors.
DataPoint GfxSeisObj::PixelToData(double px, double py) const {
  const double across = (Transposed() ? TimeExtent() : TraceExtent()) / ppmX_;
  const double down = (Transposed() ? TraceExtent() : TimeExtent()) / ppmY_;
  double x = px / ppmX_;
  double y = py / ppmY_;
  DataPoint d;
  if (!Transposed()) {
    if (TimeReversed()) y = down - y;
    if (TraceReversed()) x = across - x;
    d.trace = (x - traceOffset_) / mmPerTrace_;
    d.time = (y - timeOffset_) / mmPerTime_;
  } else {
    if (TimeReversed()) x = across - x;
    if (TraceReversed()) y = down - y;
    d.trace = (y - traceOffset_) / mmPerTrace_;
    d.time = (x - timeOffset_) / mmPerTime_;
  }
  return d;
}

double GfxSeisObj::PixelsPerTrace() const { return mmPerTrace_ * (Transposed() ? ppmY_ : ppmX_); }
double GfxSeisObj::PixelsPerTime() const { return mmPerTime_ * (Transposed() ? ppmX_ : ppmY_); }

// The height of rotated text lies along x, so it takes the x resolution. Height and rotation are
// written into font_ and stay there after the call. With 3 mm at the default resolution, 11.8 is
// truncated and the height is -11.
std::unique_ptr<GfxFont> GfxSeisObj::MakeFont(int32_t rotation) {
  const double ppm = rotation == 900 ? ppmX_ : ppmY_;
  font_.height = -TruncToInt32(fontSize_ * ppm);
  font_.rotation = rotation;
  return std::make_unique<GfxFont>(font_);
}

// Measures with one default font, created on the first call and shared by all objects, so an
// object's own font description has no influence. A cell height of 0 or less yields 0 instead of a
// division by zero.
double GfxSeisObj::TextAspect(std::string_view text) {
  static const GfxFont font(GfxFont::DefaultDesc());
  const int32_t h = font.CellHeight();
  if (h <= 0) return 0;
  return static_cast<double>(font.TextWidth(text)) / h * 1.02;
}

// Takes no account of time reversal; callers that need it mirror the row themselves.
int32_t GfxSeisObj::TimeRow(double t) const { return RoundToInt32((t - timeOrigin_) * pixPerTime_); }
// Each end is rounded up before subtracting, and fabs keeps the extent positive for a negative
// scale. With origin 0 and 100 pixels per second, 0 to 1.234 s gives 124.
double GfxSeisObj::PanelTimeExtent(double startTime, double endTime) const {
  return std::fabs(std::ceil((endTime - timeOrigin_) * pixPerTime_) -
                   std::ceil((startTime - timeOrigin_) * pixPerTime_));
}

// The extra unit leaves one spacing on either side of traces 1 to N: 48 traces at 2 pixels give
// 98.
double GfxSeisObj::PanelTraceExtent(int64_t traceCount) const {
  return std::fabs(std::ceil((static_cast<double>(traceCount) + 1) * pixPerTrace_));
}

PixelRect GfxSeisObj::PanelWindowRect(double t0, double t1, double k0, double k1) const {
  const PixelPoint a = DataToPixel(t0, k0);
  const PixelPoint b = DataToPixel(t1, k1);
  int64_t x = a.x, y = a.y;
  // Widened to 64 bits so the difference of two int32 values cannot overflow; the + 1 counts both
  // end pixels.
  const int64_t w = std::llabs(int64_t{b.x} - a.x) + 1;
  const int64_t h = std::llabs(int64_t{b.y} - a.y) + 1;
  const int64_t timeExtent = TruncToInt64(TimeExtent());
  const int64_t traceExtent = TruncToInt64(TraceExtent());
  if (!Transposed()) {
    // DataToPixel has already mirrored this corner, so subtracting from the extent mirrors it
    // back: with extent 100, 70 returns to 30. Width and height need no such step because they are
    // absolute differences.
    if (TimeReversed()) y = timeExtent - y;
    if (TraceReversed()) x = traceExtent - x;
  } else {
    if (TimeReversed()) x = timeExtent - x;
    if (TraceReversed()) y = traceExtent - y;
  }
  return PixelRect{ClampToInt32(x), ClampToInt32(y), ClampToInt32(w), ClampToInt32(h)};
}

// A vertical line is thick along x and a horizontal one along y, so each has its own resolution.
int32_t GfxSeisObj::ThicknessX() const { return RoundToInt32(lineWidth_ * ppmX_); }
int32_t GfxSeisObj::ThicknessY() const { return RoundToInt32(lineWidth_ * ppmY_); }

}  // namespace lumbra
