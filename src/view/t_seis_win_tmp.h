#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "plot/gfx_file_hdrs_axis.h"
#include "plot/gfx_file_time_axis.h"
#include "plot/gfx_file_time_lines.h"
#include "plot/gfx_lines_obj.h"
#include "plot/gfx_seis_obj_group.h"
#include "plot/gfx_trace.h"
#include "plot/gfx_trace_file.h"
#include "plot/t_pick_set.h"
#include "util/bit_array.h"
#include "view/qt_target_device.h"
#include "view/view_pick_tools.h"
#include "view/view_pointer_tools.h"
#include "view/zstack.h"

class QLabel;
class QMenu;
class QTimer;
class QToolBar;

namespace lumbra {

class MessageServices;
class SeisFile;
class TSPntBox;
class TVekScrollBox;

// The seismic view window: the open file drawn as a section in a scrollable, zoomable area, with a
// time axis on the left, a strip of trace-header labels on top and a corner box naming the label
// headers. It owns the open file and every display setting; other windows change it only through
// the operations below. Only the visible part of the section is ever drawn (and only the traces
// in it are read). The pick tools and the pointer tools are helpers the view owns (TViewPickTools,
// TViewPointerTools); the operations below hand over to them.
class TSeisWinTmp : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMaxLabels = 100;
  // Width of the floating header-value panel.
  static constexpr int kCurHdrsWidth = 56;

  // messages receives the wait box and progress of the header scan (not owned, may be null).
  explicit TSeisWinTmp(MessageServices* messages, QWidget* parent = nullptr);
  ~TSeisWinTmp() override;

  // --- file ------------------------------------------------------------------------------------
  // Opens path with the current file object and shows it; returns the open result. A file object
  // given here replaces the current one first (the main window picks SEG-Y or CST).
  int LoadFile(const std::string& path, std::unique_ptr<SeisFile> fileObject = nullptr);
  // Shows a file that the caller has already opened (with result): fileObject replaces the current
  // file object, or null when the current one was opened again in place.
  int ShowOpenedFile(const std::string& path, std::unique_ptr<SeisFile> fileObject, int result);
  SeisFile* File() const { return file_.get(); }
  // Full path of the shown file; empty when none is shown.
  const std::string& FileName() const { return fileName_; }
  bool HasFile() const { return !fileName_.empty(); }
  bool ReadOnly() const { return readOnly_; }

  // --- drawing and layout ------------------------------------------------------------------------
  // Renders the visible part of the section and asks the window to show it.
  void Redraw();
  void LayoutAxes();
  void Relayout();

  // --- scales ------------------------------------------------------------------------------------
  void SetTracesPerCm(double x);
  double TracesPerCm() const;
  void SetCmPerSec(double x);
  double CmPerSec() const;
  double TraceScale() const { return traceScale_; }  // millimetres per trace
  double TimeScale() const { return timeScale_; }    // millimetres per second

  // --- display settings --------------------------------------------------------------------------
  void SetWiggleGain(double g);
  void SetColorGain(double g);
  double WiggleGain() const { return gain_; }
  double ColorGain() const { return cgain_; }
  void SetFilter(bool on);
  void SetFilterCorners(float f1, float f2, float f3, float f4);
  // Band-pass corner i (0 ... 3) in Hz.
  float FilterCorner(int i) const { return filterF_[i & 3]; }
  void SetAgc(bool on);
  void SetAgcWindow(float ms) { agcWin_ = ms; }
  void SetNormalize(bool on);
  void SetInversion(bool on);
  void SetWeighting(bool on);
  void SetWiggleColor(int i);
  void SetFillColor(int i);
  void SetSelectedColor(int i);
  void SetTimeLines(bool on);
  void SetTimeAxisStep(double ms);
  void SetReversed(bool on);
  void SetDensityMode(int m);
  void SetWiggleMode(bool on);
  void SetFillMode(int m);
  void SetViewPalette(const uint32_t* colours, const int32_t* values, int count);
  // Header labels: count rows (0 ... 100), each a catalogue field index, first value and step.
  void SetHeaderLabels(int count, const int* headers, const int* from, const int* step);

  bool UseFilter() const { return useFilter_; }
  bool UseAgc() const { return useAgc_; }
  bool UseNormalize() const { return useNrm_; }
  bool UseInversion() const { return useInv_; }
  bool UseWeighting() const { return useWgt_; }
  float AgcWindow() const { return agcWin_; }
  int WiggleColor() const { return wcolor_; }
  int FillColor() const { return vcolor_; }
  int SelectedColor() const { return scolor_; }
  bool TimeLines() const { return timeLinesOn_; }
  double TimeAxisStep() const { return tmAxStep_; }
  bool Reversed() const { return revers_; }
  int DensityMode() const { return ctype_; }
  int WiggleMode() const { return wtype_; }
  int FillMode() const { return wfill_; }
  int LabelCount() const { return labCount_; }
  int LabelHeader(int i) const { return labHdr_.at(static_cast<size_t>(i)); }
  int LabelFrom(int i) const { return labFrom_.at(static_cast<size_t>(i)); }
  int LabelStep(int i) const { return labStep_.at(static_cast<size_t>(i)); }
  const bitArray& LabelMarks(int i) const { return labMarks_.at(static_cast<size_t>(i)); }
  int DelayMin() const { return delayMin_; }
  int DelayMax() const { return delayMax_; }
  bool UseDelay() const { return useDelay_; }

  // --- current trace -----------------------------------------------------------------------------
  void SelectTrace(int n);
  void NextTrace(int step);
  void PrevTrace(int step);
  void ReselectTrace();
  int CurrentTrace() const { return curTrace_; }

  // --- zoom --------------------------------------------------------------------------------------
  // Modes: 1 fit, 6 fit time, 7 fit traces, 2 arm the window zoom, 3 previous, 4/5 in/out,
  // 8/9 traces in/out, 10/11 time in/out.
  void Zoom(int mode);
  // The end of a window-zoom drag: the rectangle between two canvas pixel corners is fitted to
  // the window and scrolled to its top-left.
  void ZoomToRect(int x0, int y0, int x1, int y1);
  // The window zoom is armed or its rubber band is being dragged.
  bool WindowZoomArmed() const { return pointerTools_.WindowZoomState() != 0; }
  // 0 idle, 1 armed (the next press starts the rubber band), 2 dragging.
  int WindowZoomState() const { return pointerTools_.WindowZoomState(); }
  const ZSTACK& ZoomStack() const { return zstack_; }
  void AutoGain(int which);

  // --- headers and delay -------------------------------------------------------------------------
  void ScanTraceHeaders();
  void SetUseDelay(bool on);
  void ReattachFile();

  // (time, trace) of the visible area's top-left and bottom-right pixels.
  struct WorldRect {
    DataPoint topLeft;
    DataPoint bottomRight;
  };
  WorldRect VisibleWorldRect() const;
  // Canvas pixel to (time, trace) and back, with the view's scales.
  DataPoint PixelToWorld(double x, double y) const;
  PixelPoint WorldToPixel(double time, double trace) const;

  // --- parts, for the owner and for tests ----------------------------------------------------
  TVekScrollBox* ScrollBox() const { return scrollBox_; }
  TSPntBox* TimeLab() const { return timeLab_; }
  TSPntBox* Corner() const { return corner_; }
  TSPntBox* HdrsLab() const { return hdrsLab_; }
  QWidget* HdrsLabPanel() const { return hdrsLabPanel_; }
  QWidget* CurHdrsPanel() const { return curHdrsPanel_; }
  QWidget* Panel1() const { return panel1_; }
  GfxSeisObjGroup& Plot() { return plot_; }
  GfxSeisObjGroup& Section() { return inner_; }
  GfxTraceFile& TracePanel() { return traceFile_; }
  GfxTrace& CurrentTraceObject() { return trace_; }
  GfxFileTimeAxis& TimeAxis() { return timeAxis_; }
  GfxFileHdrsAxis& HdrsAxis() { return hdrsAxis_; }
  const Gfx& SectionCanvas() const { return sectionCanvas_; }
  const Gfx& HdrsCanvas() const { return hdrsCanvas_; }
  int HorzPosition() const;
  int VertPosition() const;

  // --- pointer tools -----------------------------------------------------------------------------
  // The 16 drawing colours of the main window (red + 256 * green + 65536 * blue): the pick lines
  // and the colour box of the pick toolbar show them.
  void SetColorTable(const std::array<uint32_t, 16>& colours) { pickTools_.SetColorTable(colours); }
  const std::array<uint32_t, 16>& ColorTable() const { return pickTools_.ColorTable(); }
  // Wheel zoom about the pointer at global position: delta in eighths of a degree (one notch is
  // 120); traces and/or time scale change.
  void WheelZoom(int delta, const QPoint& globalPos, bool traces, bool time) {
    pointerTools_.WheelZoom(delta, globalPos, traces, time);
  }
  // Timer1's check: hides the header-value panel while the application is active and the pointer
  // is over neither the header-label strip nor the section.
  void CheckPointerPanel() { pointerTools_.CheckPointerPanel(); }
  bool Panning() const { return pointerTools_.Panning(); }
  bool Picking() const { return pickTools_.Picking(); }
  bool MovingSelection() const { return pickTools_.MovingSelection(); }
  // 0 none, 1 pick-line sets, 2 lines, 3 points, 4 move.
  int SelectionMode() const { return pickTools_.SelectionMode(); }
  // How far the pointer marks of the header-value panel sit left of its centre (0 or less).
  int PointerShift() const { return pointerTools_.PointerShift(); }
  // The rubber band of the window zoom in paint-box pixels.
  QRect RubberBand() const { return pointerTools_.RubberBand(); }

  // --- pick lines --------------------------------------------------------------------------------
  // The view's pick-line sets. Their trace coordinates are data positions: with the direction
  // reversed, trace coordinate c shows at display position (trace count + 1 - c).
  TPickSet& Picks() { return pickTools_.Picks(); }
  GfxLinesObj& PickLines() { return pickTools_.PickLines(); }
  // (time, pick trace coordinate) under a paint-box pixel, and back to a paint-box pixel.
  DataPoint PickPosition(int x, int y) const { return pickTools_.PickPosition(x, y); }
  QPoint PickToBox(double time, double trace) const { return pickTools_.PickToBox(time, trace); }
  // The pick toolbar's actions (its buttons and boxes call these).
  void PickButtonClick() { pickTools_.PickButtonClick(); }
  void SelectionButtonClick(int mode) { pickTools_.SelectionButtonClick(mode); }
  void DelSelBtnClick() { pickTools_.DelSelBtnClick(); }
  void PkUpdBtnClick() { pickTools_.PkUpdBtnClick(); }
  void SaveBtnClick() { pickTools_.SaveBtnClick(); }
  void LoadBtnClick() { pickTools_.LoadBtnClick(); }
  void LnameChange(const QString& text) { pickTools_.LnameChange(text); }
  // The pop-up menu's actions.
  void BreakLine() { pickTools_.BreakLine(); }
  void RemoveLastPoint() { pickTools_.RemoveLastPoint(); }
  void CancelLastLine() { pickTools_.CancelLastLine(); }
  void EndPicking() { pickTools_.EndPicking(); }
  // LnameCb gets the names of all sets; the current one is selected with its colour and width.
  void RefreshPickNames() { pickTools_.RefreshPickNames(); }
  // Shows the canvas again with the pick overlay and rubber band, without rendering the section.
  void RefreshOverlay();

  QWidget* LinePanel() const { return pickTools_.LinePanel(); }
  QToolBar* ToolBar2() const { return pickTools_.ToolBar2(); }
  QMenu* SelMenu() const { return pickTools_.SelMenu(); }
  QTimer* Timer1() const { return timer1_; }
  TSPntBox* CurHdrsBox() const { return curHdrsBox_; }
  const std::vector<QLabel*>& CurHdrsLabels() const { return curHdrsLabels_; }

  // --- notifications to the owner ----------------------------------------------------------------
  // The cursor read-out: panel 1 "Trc=...", 2 "Time=...", 3 "Smp=..." of the main window's
  // status bar.
  std::function<void(int panel, const std::string& text)> OnStatusText;
  // The read-out points at sample j of the current read-out trace (the trace-data panel marks it).
  std::function<void(int sample)> OnSampleMarked;
  // Replaces the pop-up of SelMenu at a global position when set (the default pops the menu up).
  std::function<void(const QPoint& globalPos)> PopupSelMenu;
  // Supply the picks file to write or read instead of the save and open dialogs when set; an
  // empty name cancels.
  std::function<std::string()> PickSaveFileName;
  std::function<std::string()> PickLoadFileName;
  // The current trace changed: n is the 1-based display number shown, or negative when none
  // (the header, data and spectrum panels and the page labels follow it).
  std::function<void(int n)> OnCurrentTrace;
  // The scales changed by a zoom (the main window refreshes its scale edits).
  std::function<void()> OnScalesChanged;
  // Text for the selection panel of the status bar ("ALL" after an open).
  std::function<void(const std::string&)> OnSelectionStatus;
  // The section was rendered (the print preview follows it).
  std::function<void()> OnRedraw;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The tools change the scales and the scroll position as the view's own zoom does.
  friend class TViewPointerTools;

  void AssemblePlot();
  void ApplyGeometry();
  void ApplyProcessing();
  void RenderSection();
  void PaintSection();
  void PaintTimeAxis();
  void PaintHdrsLab();
  void PaintCorner();
  void OnScroll(int sx, int sy);
  ZITEM CurrentView() const;
  void RestoreView(const ZITEM& item);
  void ScrollTo(int hpos, int vpos);
  int PageWidth() const;
  int PageHeight() const;
  void ExpandPaletteToCanvas(const uint32_t* colours, const int32_t* values, int count);
  int LabelTextHeight() const;
  void LayoutPanels();

  MessageServices* messages_ = nullptr;
  std::unique_ptr<SeisFile> file_;
  std::string fileName_;
  bool readOnly_ = false;
  int curTrace_ = -1;

  double traceScale_ = 2.5;  // 4 traces per cm
  double timeScale_ = 50.0;  // 5 cm per second
  double gain_ = 1.0;
  double cgain_ = 1.0;
  int wtype_ = 1;
  int wfill_ = 1;
  int ctype_ = 0;
  int wcolor_ = 0;
  int vcolor_ = 0;
  int scolor_ = 0;
  bool revers_ = false;
  bool timeLinesOn_ = false;
  double tmAxStep_ = 0;
  float filterF_[4] = {0, 0, 0, 0};
  bool useFilter_ = false;
  bool useAgc_ = false;
  bool useNrm_ = false;
  bool useInv_ = false;
  bool useWgt_ = false;
  float agcWin_ = 1000.0f;
  std::vector<uint32_t> palColours_;
  std::vector<int32_t> palValues_;

  int labCount_ = 0;
  std::array<int, kMaxLabels> labHdr_{};
  std::array<int, kMaxLabels> labFrom_{};
  std::array<int, kMaxLabels> labStep_{};
  std::array<bitArray, kMaxLabels> labMarks_;

  int delayMin_ = 0;
  int delayMax_ = 0;
  bool useDelay_ = false;
  TViewPickTools pickTools_;
  TViewPointerTools pointerTools_;

  ZSTACK zstack_;

  GfxSeisObjGroup plot_;
  GfxSeisObjGroup inner_;
  GfxTraceFile traceFile_;
  GfxTrace trace_;
  GfxFileTimeLines timeLinesObj_;
  GfxFileHdrsAxis hdrsAxis_;
  GfxFileTimeAxis timeAxis_;

  Gfx sectionCanvas_;
  Gfx timeCanvas_;
  Gfx hdrsCanvas_;
  QtTargetDevice sectionDevice_;
  QtTargetDevice timeDevice_;
  QtTargetDevice hdrsDevice_;
  bool sectionRendered_ = false;

  QWidget* panel2_ = nullptr;
  TSPntBox* corner_ = nullptr;
  TSPntBox* timeLab_ = nullptr;
  QWidget* hdrsLabPanel_ = nullptr;
  TSPntBox* hdrsLab_ = nullptr;
  QWidget* curHdrsPanel_ = nullptr;
  std::vector<QLabel*> curHdrsLabels_;
  QWidget* panel1_ = nullptr;
  TVekScrollBox* scrollBox_ = nullptr;
  TSPntBox* curHdrsBox_ = nullptr;
  QTimer* timer1_ = nullptr;
};

}  // namespace lumbra
