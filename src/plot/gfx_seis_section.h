#pragma once

#include <cstdint>
#include <string>

#include "graphics/pal_entry.h"
#include "plot/gfx_file_hdrs_axis.h"
#include "plot/gfx_file_time_axis.h"
#include "plot/gfx_file_time_lines.h"
#include "plot/gfx_label.h"
#include "plot/gfx_lines_obj.h"
#include "plot/gfx_seis_obj_group.h"
#include "plot/gfx_seis_plot.h"
#include "plot/gfx_trace_file.h"

namespace lumbra {

class SeisFile;
class TargetDevice;
class TPickSet;
class bitArray;

// A printable picture of a seismic section on a page measured in millimetres: a title, a row of
// header values with the names of its rows, the traces with time lines and a frame, and a time axis
// on each side. The physical scale (millimetres per trace and per second) is fixed by the owner;
// the page size follows from the sizes of the parts, placed with a 2 mm margin. Any rectangle of
// the page can be rendered at any resolution, so a page of any size can be produced in bands.
//
// Every change that moves or resizes a part marks the layout as needed; the next size query or
// Render lays the page out again.
class GfxSeisSection {
 public:
  // Orientation bits.
  static constexpr int32_t kVertical = 1;        // traces stacked down the page, time across
  static constexpr int32_t kReversedTraces = 2;  // trace order reversed
  static constexpr double kMarginMm = 2.0;
  static constexpr double kTitleFontMm = 4.0;
  static constexpr double kNamesFontMm = 3.0;

  GfxSeisSection();
  GfxSeisSection(const GfxSeisSection&) = delete;
  GfxSeisSection& operator=(const GfxSeisSection&) = delete;
  ~GfxSeisSection();

  void SetResolution(double dpiX, double dpiY);
  // Scales of the traces; resolutions (pixels per mm) that are not 0 replace the section's.
  void SetGeometry(double timeOffset, double mmPerTime, double traceOffset, double mmPerTrace,
                   double resolutionX = 0, double resolutionY = 0);
  // First and last time (seconds), first and last trace (trace coordinates).
  void SetWindow(double t0, double t1, double k0, double k1);
  void SetFile(SeisFile* file);
  void SetWiggleAmp(double amplitude);
  void SetDensityAmp(double amplitude);
  // The 239 density colours of the traces.
  void SetPalette(const PalEntry* entries);
  void SetFlags(int32_t orientation);
  void SetTitle(const std::string& text);
  void SetMode(int32_t bits);
  void SetColors(int32_t lineIndex, int32_t fillIndex);
  // 0 no fill, 1 positive lobes, 2 negative lobes; any other choice changes nothing.
  void SetFill(int choice);
  void SetTimeStep(double seconds);
  void SetTimeLines(bool on);
  // Header rows by catalogue index, with the traces (by file index) that may carry a label.
  void SetHeaders(int count, const int* ids, const bitArray* marks);
  void ClearHeaders();
  void SetDevice(TargetDevice* device);
  // Pick lines drawn over the traces (not owned; null for none). They show in the horizontal
  // orientation only.
  void SetPicks(TPickSet* picks);

  double PageWidthMm();
  double PageHeightMm();
  int64_t PageWidthPx();
  int64_t PageHeightPx();
  // Draws the page rectangle (clipX, clipY) ... (clipX + width, clipY + height), corners included,
  // in device pixels, handing each piece to the device at its page position minus the origin.
  void Render(int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight, int32_t originX,
              int32_t originY);

  // --- queries -------------------------------------------------------------------------------
  double ResolutionX() const { return resX_; }
  double ResolutionY() const { return resY_; }
  int32_t Orientation() const { return orientation_; }
  bool LayoutNeeded() const { return layoutNeeded_; }
  // The data window handed to the parts after the last layout: times, then traces (reversed when
  // the trace order is).
  double PartsTraceFirst() const { return partTrace0_; }
  double PartsTraceLast() const { return partTrace1_; }

  GfxSeisObjGroup& TopGroup() { return topGroup_; }
  GfxSeisObjGroup& TraceGroup() { return traceGroup_; }
  GfxTraceFile& TracePanel() { return panel_; }
  GfxFileTimeLines& TimeLines() { return timeLines_; }
  GfxFileTimeAxis& LeftTimeAxis() { return leftAxis_; }
  GfxFileTimeAxis& RightTimeAxis() { return rightAxis_; }
  GfxFileHdrsAxis& HeaderAxis() { return hdrsAxis_; }
  GfxLabel& Title() { return title_; }
  GfxLabel& LeftNames() { return leftNames_; }
  GfxLabel& RightNames() { return rightNames_; }
  GfxLinesObj& PickLines() { return lines_; }
  GfxSeisPlot& Plot() { return plot_; }

  // Lays the page out now (also done on demand by the size queries and Render).
  void Layout();

 private:
  // Size of an object's pixel rectangle for a data window, in millimetres.
  struct MmSize {
    double width = 0;
    double height = 0;
  };
  MmSize SizeOf(const GfxSeisObj& object, double t0, double t1, double k0, double k1) const;

  double resX_ = GfxSeisObj::kDefaultPixelsPerMm;
  double resY_ = GfxSeisObj::kDefaultPixelsPerMm;
  double pageWidth_ = 0;
  double pageHeight_ = 0;
  double wiggleAmp_ = 1.0;
  double densityAmp_ = 1.0;
  int32_t orientation_ = 0;
  GfxSeisObjGroup topGroup_;
  GfxSeisObjGroup traceGroup_;
  GfxTraceFile panel_;
  GfxFileTimeLines timeLines_;
  GfxFileTimeAxis leftAxis_;
  GfxFileTimeAxis rightAxis_;
  GfxFileHdrsAxis hdrsAxis_;
  GfxLabel title_;
  GfxLabel leftNames_;
  GfxLabel rightNames_;
  GfxSeisPlot plot_;
  double window_[4] = {0, 0, 0, 0};
  bool layoutNeeded_ = true;
  GfxSeisPlot::Palette palette_;
  // Optional pick overlay.
  GfxLinesObj lines_;
  TPickSet* picks_ = nullptr;
  SeisFile* file_ = nullptr;
  double partTrace0_ = 0;
  double partTrace1_ = 0;
};

}  // namespace lumbra
