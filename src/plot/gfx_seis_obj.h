#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "graphics/gfx_font.h"

namespace lumbra {

class Gfx;
class SeisFile;
class GfxSeisObjGroup;

// A rectangle in an object's pixel space.
struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

// A point on paper, in millimetres from the object's top-left corner.
struct MmPoint {
  double x = 0;
  double y = 0;
};

// A data position: time in seconds and trace coordinate (display trace k lies at k + 1).
struct DataPoint {
  double time = 0;
  double trace = 0;
};

// The paper scales of an object.
struct SeisGeometry {
  double timeOffset = 0;   // millimetre position of time 0
  double mmPerTime = 0;    // millimetres per second
  double traceOffset = 0;  // millimetre position of trace coordinate 0
  double mmPerTrace = 0;   // millimetres per trace
};

// Base of every plot object of a seismic picture: traces, a single trace, time lines, axes, labels
// and pick lines. Data coordinates (time in seconds, trace coordinate) are placed on paper in
// millimetres and from there on a device through its resolution, so an object has the same
// physical size on screen, on a printer and in a bitmap.
//
// In the normal orientation time runs down the page and traces across; transposed, time runs
// across and traces down. Drawing places a value v at pixel (v - origin) x pixels-per-unit along
// its axis; layouts keep both offsets at 0 and scroll through the canvas viewport.
//
// Objects never own their file.
class GfxSeisObj {
 public:
  // Flags.
  static constexpr int32_t kTransposed = 1;
  static constexpr int32_t kTimeReversed = 2;   // time increases up the page (right to left)
  static constexpr int32_t kTraceReversed = 4;  // last trace first
  // Display mode bits; interpolated density wins over column density. Whether density is grey or
  // coloured is up to the canvas palette.
  static constexpr int32_t kModeWiggle = 1;
  static constexpr int32_t kModeDensity = 2;
  static constexpr int32_t kModeInterpolated = 4;
  // Pixels per millimetre at 100 dots per inch, and millimetres to inches.
  static constexpr double kDefaultPixelsPerMm = 3.937007874015748;
  static constexpr double kInchesPerMm = 0.03937007874015748;
  // Palette index of ticks, time lines and frames (dark grey).
  static constexpr int32_t kAxisIndex = 7;

  GfxSeisObj();
  GfxSeisObj(const GfxSeisObj&) = default;
  GfxSeisObj& operator=(const GfxSeisObj&) = default;
  virtual ~GfxSeisObj();

  // --- virtual operations --------------------------------------------------------------------
  // Size in pixels along the time direction and across it.
  virtual double TimeExtent() const = 0;
  virtual double TraceExtent() const = 0;
  // The pixel rectangle of a data window (first time, last time, first trace, last trace).
  virtual PixelRect WindowRect(double t0, double t1, double k0, double k1) const = 0;
  virtual void SetFile(SeisFile* file) = 0;
  virtual void SetFlags(int32_t flags);  // stores them, then Recalc
  virtual void SetMode(int32_t bits);
  virtual void SetFill(int32_t side);  // 1 positive lobes, 0 none, -1 negative lobes
  virtual void SetWiggleAmp(double amplitude);
  virtual void SetDensityAmp(double amplitude);
  virtual void SetColors(int32_t lineIndex, int32_t fillIndex);
  virtual void Draw(Gfx& canvas) = 0;
  // Recomputes the derived pixel values, then Rebuild.
  virtual void Recalc();
  // Object-specific layout (sample-to-row lists, label positions).
  virtual void Rebuild() = 0;

  // --- geometry --------------------------------------------------------------------------------
  // Device resolution in dots per inch; then Recalc.
  void SetResolution(double dpiX, double dpiY);
  void SetPixelsPerMm(double x, double y);
  // Stores the four scales, and each resolution that is not 0; then Recalc.
  void SetGeometry(double timeOffset, double mmPerTime, double traceOffset, double mmPerTrace,
                   double pixelsPerMmX = 0, double pixelsPerMmY = 0);
  SeisGeometry GetGeometry() const;
  // Scales and offsets so that times t0 ... t1 and traces k0 ... k1 span the pixels x0 ... x1 and
  // y0 ... y1 (exchanged when transposed); an empty data window keeps that axis.
  void FitWindow(double t0, double t1, double k0, double k1, double x0, double x1, double y0, double y1);

  // Data to paper and device and back, with the reversals of the flags.
  MmPoint DataToMm(double time, double trace) const;
  PixelPoint DataToPixel(double time, double trace) const;
  DataPoint PixelToData(double px, double py) const;

  // Millimetres per unit times the resolution of the axis's screen direction.
  double PixelsPerTrace() const;
  double PixelsPerTime() const;

  // A font from the font description at the font size, rotated by 900 (tenths of a degree) or not.
  std::unique_ptr<GfxFont> MakeFont(int32_t rotation);

  // --- settings ------------------------------------------------------------------------------
  void SetWiggleClip(double spacings) { wiggleClip_ = spacings; }
  void SetFontSize(double mm) { fontSize_ = mm; }
  void SetLineWidth(double mm) { lineWidth_ = mm; }
  void SetFontDescription(const FontDesc& desc) { font_ = desc; }
  // Restricted windows (labels, ticks, frames); equal values mean no restriction.
  void SetTimeWindow(double first, double last) { timeWindow_[0] = first, timeWindow_[1] = last; }
  void SetTraceWindow(double first, double last) { traceWindow_[0] = first, traceWindow_[1] = last; }

  // --- queries -------------------------------------------------------------------------------
  int32_t Flags() const { return flags_; }
  bool Transposed() const { return (flags_ & kTransposed) != 0; }
  bool TimeReversed() const { return (flags_ & kTimeReversed) != 0; }
  bool TraceReversed() const { return (flags_ & kTraceReversed) != 0; }
  int32_t Mode() const { return mode_; }
  int32_t Fill() const { return fill_; }
  int32_t FillIndex() const { return fillIndex_; }
  int32_t LineIndex() const { return lineIndex_; }
  double WiggleAmp() const { return wiggleAmp_; }
  double DensityAmp() const { return densityAmp_; }
  double WiggleClip() const { return wiggleClip_; }
  double FontSize() const { return fontSize_; }
  double LineWidth() const { return lineWidth_; }
  const FontDesc& FontDescription() const { return font_; }
  SeisFile* File() const { return file_; }
  int32_t TraceIndex() const { return traceIndex_; }
  double PixelsPerMmX() const { return ppmX_; }
  double PixelsPerMmY() const { return ppmY_; }
  // Derived by Recalc.
  double TraceOrigin() const { return traceOrigin_; }
  double PixPerTrace() const { return pixPerTrace_; }
  double TimeOrigin() const { return timeOrigin_; }
  double PixPerTime() const { return pixPerTime_; }
  double TimeWindowFirst() const { return timeWindow_[0]; }
  double TimeWindowLast() const { return timeWindow_[1]; }
  double TraceWindowFirst() const { return traceWindow_[0]; }
  double TraceWindowLast() const { return traceWindow_[1]; }

  // Width divided by height of the text in the default font of a fresh canvas, times 1.02: a
  // resolution-free estimate of text sizes.
  static double TextAspect(std::string_view text);

 protected:
  friend class GfxSeisObjGroup;

  // Pixel row (column when transposed) of time t: R((t - time origin) x pixels per time unit).
  int32_t TimeRow(double t) const;
  // The extents and window rectangle shared by objects laid out like the trace panel: traces
  // centred on coordinates 1 ... traceCount, samples from startTime to endTime.
  double PanelTimeExtent(double startTime, double endTime) const;
  double PanelTraceExtent(int64_t traceCount) const;
  // DataToPixel of both corners; width and height |difference| + 1; the first corner is then
  // taken back from the mirrored placement (extent - coordinate) on each reversed axis.
  PixelRect PanelWindowRect(double t0, double t1, double k0, double k1) const;
  // Thickness of a run across the x or y direction: R(line width x pixels per mm).
  int32_t ThicknessX() const;
  int32_t ThicknessY() const;

  int32_t flags_ = 0;
  double traceOffset_ = 0;
  double mmPerTrace_ = 0;
  double timeOffset_ = 0;
  double mmPerTime_ = 0;
  double ppmX_ = kDefaultPixelsPerMm;
  double ppmY_ = kDefaultPixelsPerMm;
  double traceOrigin_ = 0;
  double pixPerTrace_ = 0;
  double timeOrigin_ = 0;
  double pixPerTime_ = 0;
  double wiggleAmp_ = 1.0;
  double densityAmp_ = 1.0;
  double wiggleClip_ = 10.0;
  int32_t mode_ = 0;
  int32_t fill_ = 1;
  int32_t fillIndex_ = 15;
  int32_t lineIndex_ = 15;
  FontDesc font_;  // "Arial", height -11, weight 400, upright
  double fontSize_ = 3.0;
  double lineWidth_ = 0.2;
  SeisFile* file_ = nullptr;
  int32_t traceIndex_ = 0;
  double timeWindow_[2] = {0, 0};
  double traceWindow_[2] = {0, 0};
};

// Conversions used throughout the plot objects: truncation toward zero that saturates at the
// int32 range (NaN gives 0), and the same into the int64 range.
int32_t TruncToInt32(double x);
int64_t TruncToInt64(double x);
int32_t ClampToInt32(int64_t v);

}  // namespace lumbra
