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
#include "plot/display_state.h"
#include "view/qt_target_device.h"
#include "view/seis_display.h"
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
// headers. It owns the open file and holds the display state (DisplayState); other windows read the
// state and hand back a changed copy (SeisDisplay). Only the visible part of the section is ever drawn (and
// only the traces in it are read). The pick tools and the pointer tools are helpers the view owns
// (TViewPickTools, TViewPointerTools); the operations below hand over to them.
class TSeisWinTmp : public QWidget, public SeisDisplay {
  Q_OBJECT

 public:
  static constexpr int kMaxLabels = DisplayState::kMaxLabels;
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
  // file object, or null when the current one was opened again in place. labels, when given,
  // replace the header labels before the file's headers are scanned (those of its catalogue).
  int ShowOpenedFile(const std::string& path, std::unique_ptr<SeisFile> fileObject, int result,
                     const std::vector<HeaderLabel>* labels = nullptr);
  SeisFile* File() const override { return file_.get(); }
  // Full path of the shown file; empty when none is shown.
  const std::string& FileName() const override { return fileName_; }
  bool HasFile() const override { return !fileName_.empty(); }
  bool ReadOnly() const { return readOnly_; }

  // --- drawing and layout ------------------------------------------------------------------------
  // Renders the visible part of the section and asks the window to show it.
  void Redraw();
  void LayoutAxes();
  void Relayout();
  // Scroll positions of the section in canvas pixels (the pan moves them).
  void ScrollTo(int hpos, int vpos);

  // --- display state ---------------------------------------------------------------------------
  const DisplayState& Display() const override { return display_; }
  // Takes the whole state: what differs is handed to the plot objects and the file (processing,
  // header delay, a header scan for new labels), the section is laid out or redrawn once, and
  // DisplayChanged is sent.
  void SetDisplay(const DisplayState& state) override;
  // Millimetres per trace and per second.
  double TraceScale() const { return display_.traceScale; }
  double TimeScale() const { return display_.timeScale; }
  const bitArray* LabelMarks() const override { return labMarks_.data(); }
  int DelayMin() const { return delayMin_; }
  int DelayMax() const { return delayMax_; }

  // --- current trace -----------------------------------------------------------------------------
  void SelectTrace(int n);
  void NextTrace(int step);
  void PrevTrace(int step);
  void ReselectTrace();
  int CurrentTrace() const { return curTrace_; }

  // --- zoom --------------------------------------------------------------------------------------
  // Modes: 1 fit, 6 fit time, 7 fit traces, 2 arm the window zoom, 3 previous, 4/5 in/out,
  // 8/9 traces in/out, 10/11 time in/out.
  void Zoom(int mode) override;
  // The end of a window-zoom drag: the rectangle between two canvas pixel corners is fitted to
  // the window and scrolled to its top-left.
  void ZoomToRect(int x0, int y0, int x1, int y1);
  // The window zoom is armed or its rubber band is being dragged.
  bool WindowZoomArmed() const { return pointerTools_.WindowZoomState() != 0; }
  // 0 idle, 1 armed (the next press starts the rubber band), 2 dragging.
  int WindowZoomState() const { return pointerTools_.WindowZoomState(); }
  const ZSTACK& ZoomStack() const { return zstack_; }
  // Both scales multiplied by their factors about paint-box pixel (x, y), which keeps the position
  // under it (the wheel zoom).
  void ScaleAbout(int x, int y, double traceFactor, double timeFactor);
  // The gain of the current trace (the first without one): which 1 wiggles, 2 colours, 3 both.
  void AutoGain(int which) override;

  // --- headers and delay -------------------------------------------------------------------------
  // The pass over every trace header that labels with a step and the header delay need. At the
  // opening of a file on a web server it is left for later (it would read the whole file): no label
  // with a step is marked and the delay waits. A later pass over such a file reports its progress
  // to RemoteScanProgress when set, which may stop it; a stopped pass keeps the marks found so far,
  // leaves the delay off (a partial delay range would cut traces) and is left for later again.
  // True when the pass ran to its end or was not needed.
  bool ScanTraceHeaders(bool atOpen = false);
  // Whether the pass is still owed (left at the opening, or stopped).
  bool HeaderPassDeferred() const { return headerPassDeferred_; }
  // Called with 100 once such a pass has ended (run through or stopped).
  std::function<bool(int percent)> RemoteScanProgress;
  // Runs the pass owed and shows what it found (labels, delay); true when it ran to its end.
  bool CompleteHeaderPass();
  void ReattachFile();

  WorldRect VisibleWorldRect() const override;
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
  // The file was attached again (its trace and sample counts may have changed).
  std::function<void()> OnReattach;

 signals:
  // The display state changed (by SetDisplay, a zoom or an auto gain).
  void DisplayChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AssemblePlot();
  void ApplyGeometry();
  void ApplyGains();
  // The header delay switched: the delay range is found or dropped and the file attached again.
  void ApplyUseDelay();
  // Labels taken without a header scan (the scan follows).
  void SetLabels(const std::vector<HeaderLabel>& labels);
  // A zoom changed the scales: the owner and DisplayChanged are told.
  void ScalesChanged();
  void RenderSection();
  void PaintSection();
  void PaintTimeAxis();
  void PaintHdrsLab();
  void PaintCorner();
  void OnScroll(int sx, int sy);
  ZITEM CurrentView() const;
  void RestoreView(const ZITEM& item);
  int PageWidth() const;
  int PageHeight() const;
  // The canvas takes the state's density colours.
  void ExpandPaletteToCanvas();
  int LabelTextHeight() const;
  void LayoutPanels();

  MessageServices* messages_ = nullptr;
  std::unique_ptr<SeisFile> file_;
  std::string fileName_;
  bool readOnly_ = false;
  int curTrace_ = -1;

  DisplayState display_;
  // One per label row, from the last header scan.
  std::vector<bitArray> labMarks_;

  int delayMin_ = 0;
  int delayMax_ = 0;
  bool headerPassDeferred_ = false;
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
