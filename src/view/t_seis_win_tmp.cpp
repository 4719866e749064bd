/*
 * Shows a seismic file as a section that scrolls and zooms, with a time axis, a strip of header
 * labels and a corner naming them. display_ holds the settings; SetDisplay compares old with new
 * and passes on what differs. A change of scale runs through ApplyGeometry, ScrollTo and Relayout,
 * in that order: Relayout needs the new scales and clamps the scroll positions before it calls
 * Redraw. Redraw renders into sectionCanvas_ ahead of the paint event, and PaintSection copies
 * that canvas and adds the overlays. Pointer and pick handling is left to pointerTools_ and
 * pickTools_.
 */
#include "view/t_seis_win_tmp.h"

#include "data/auto_gain.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "data/header_scan.h"
#include "data/segy_file.h"
#include "data/seis_file.h"
#include "graphics/palette.h"
#include "headers/seis_hdr_descr.h"
#include "util/error.h"
#include "codec/header_field.h"
#include "util/message_services.h"
#include "util/progress.h"
#include "view/t_s_pnt_box.h"
#include "view/t_vek_scroll_box.h"

namespace lumbra {

namespace {

// Rounds a device coordinate to the nearest pixel, saturating at the int range.
int RoundPixel(double v) {
  // True for NaN alone, which has no nearest pixel.
  if (!(v == v)) return 0;
  // The limits are tested before lround, whose result could not be held in an int beyond them.
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(std::lround(v));
}

constexpr const char* kScanWait = "Scanning Trace Headers ...";

// The trace panel's fill for a fill mode: 1 positive, 2 negative, else none.
int FillOf(int mode) { return mode == 1 ? 1 : (mode == 2 ? -1 : 0); }

// The state without what changes no picture (the gain link and the palette's name).
DisplayState Pictured(DisplayState s) {
  // SetDisplay compares two states in this form, so a change of these two fields alone is
  // announced but does not redraw the section.
  s.gainLinked = false;
  s.paletteName.clear();
  return s;
}

}  // namespace

TSeisWinTmp::TSeisWinTmp(MessageServices* messages, QWidget* parent)
    : QWidget(parent),
      messages_(messages),
      file_(std::make_unique<SegyFile>()),
      pickTools_(*this, messages),
      pointerTools_(*this, pickTools_) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  // panel2_ holds everything below the pick toolbar. The strip and the section sit in panels of
  // their own, which clip what is placed in them.
  panel2_ = new QWidget(this);
  corner_ = new TSPntBox(panel2_);
  timeLab_ = new TSPntBox(panel2_);
  hdrsLabPanel_ = new QWidget(panel2_);
  hdrsLabPanel_->setAutoFillBackground(true);
  hdrsLabPanel_->setPalette(pal);
  hdrsLab_ = new TSPntBox(hdrsLabPanel_);
  curHdrsPanel_ = new QWidget(hdrsLabPanel_);
  curHdrsPanel_->setObjectName(QStringLiteral("CurHdrsPanel"));
  curHdrsPanel_->setAutoFillBackground(true);
  curHdrsPanel_->hide();
  curHdrsBox_ = new TSPntBox(curHdrsPanel_);
  panel1_ = new QWidget(panel2_);
  scrollBox_ = new TVekScrollBox(panel1_);
  // PaintSection covers the box itself, with the canvas or with white, so erasing first would be
  // wasted work and could flicker.
  scrollBox_->PaintBox()->BgErase = false;

  scrollBox_->OnPaint = [this](QObject*) { PaintSection(); };
  scrollBox_->OnScroll = [this](int sx, int sy) { OnScroll(sx, sy); };
  timeLab_->OnPaint = [this](QObject*) { PaintTimeAxis(); };
  hdrsLab_->OnPaint = [this](QObject*) { PaintHdrsLab(); };
  corner_->OnPaint = [this](QObject*) { PaintCorner(); };
  curHdrsBox_->OnPaint = [this](QObject*) { pointerTools_.PaintPointerMarks(); };

  // Pointer events of the section, the header-label strip and the header-value panel.
  using Source = TViewPointerTools::Source;
  TSPntBox* box = scrollBox_->PaintBox();
  box->OnMouseDown = [this](QObject*, QMouseEvent* e) { pointerTools_.SectionMouseDown(e); };
  box->OnMouseUp = [this](QObject*, QMouseEvent* e) { pointerTools_.SectionMouseUp(e); };
  box->OnMouseMove = [this](QObject*, QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    pointerTools_.PointerMove(Source::Section, p.x(), p.y());
  };
  hdrsLab_->OnMouseMove = [this](QObject*, QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    pointerTools_.PointerMove(Source::Strip, p.x(), p.y());
  };
  curHdrsBox_->OnMouseMove = [this](QObject*, QMouseEvent* e) {
    // The event is relative to the value panel; adding the panel's position gives coordinates in
    // the strip it lies on. With the panel at x = 100, a pointer at 10 is reported as 110.
    const QPoint p = e->position().toPoint() + curHdrsPanel_->pos();
    pointerTools_.PointerMove(Source::Panel, p.x(), p.y());
  };
  box->OnMouseLeave = [this](QObject*) { pointerTools_.PointerLeave(); };
  hdrsLab_->OnMouseLeave = [this](QObject*) { pointerTools_.PointerLeave(); };
  curHdrsBox_->OnMouseLeave = [this](QObject*) { pointerTools_.PointerLeave(); };

  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(1000);
  connect(timer1_, &QTimer::timeout, this, [this] { pointerTools_.CheckPointerPanel(); });
  timer1_->start();

  pickTools_.Build();

  sectionCanvas_.SetTargetDevice(&sectionDevice_);
  timeCanvas_.SetTargetDevice(&timeDevice_);
  hdrsCanvas_.SetTargetDevice(&hdrsDevice_);

  // Until the settings are read: 4 traces per cm, 5 cm per second, the first drawing colour, no
  // time lines and no time step.
  display_.traceScale = 2.5;
  // Both scales are in millimetres, per trace and per second: 10 / 2.5 = 4 traces per cm, and 50
  // mm = 5 cm per second.
  display_.timeScale = 50;
  display_.wiggleColor = display_.fillColor = display_.selectedColor = 0;
  display_.timeLines = false;
  display_.timeAxisStepMs = 0;
  display_.processing.f1 = display_.processing.f2 = display_.processing.f3 = display_.processing.f4 = 0;

  // The objects are joined and given their resolution before ApplyGeometry, which reads a pixel
  // size back from traceFile_.
  AssemblePlot();
  plot_.SetResolution(logicalDpiX(), logicalDpiY());
  PickLines().SetResolution(logicalDpiX(), logicalDpiY());
  ApplyGeometry();
  plot_.SetWiggleAmp(1.0 / display_.wiggleGain);
  plot_.SetDensityAmp(1.0 / display_.colorGain);
  ExpandPaletteToCanvas();
  traceFile_.SetMode(TraceModeBits(display_));
  traceFile_.SetFill(FillOf(display_.fillMode));
  traceFile_.SetColors(display_.wiggleColor, display_.fillColor);
  trace_.SetMode(GfxSeisObj::kModeWiggle);
  trace_.SetColors(display_.selectedColor, display_.selectedColor);
  timeLinesObj_.SetLinesOn(display_.timeLines);
}

TSeisWinTmp::~TSeisWinTmp() {
  pointerTools_.ReleaseScreenCursor();
  // The plot objects only point at the file; detach them before it goes.
  plot_.SetFile(nullptr);
  PickLines().SetFile(nullptr);
}

// --- composition ---------------------------------------------------------------------------------

void TSeisWinTmp::AssemblePlot() {
  // This runs again for an opened file, so the containers are emptied first; otherwise their
  // members would be added twice.
  plot_.Clear();
  inner_.Clear();
  trace_.ClearTrace();
  hdrsAxis_.Clear();
  inner_.Add(&traceFile_);
  inner_.Add(&trace_);
  inner_.Add(&timeLinesObj_);
  plot_.Add(&inner_);
  plot_.Add(&hdrsAxis_);
  plot_.Add(&timeAxis_);
}

// The plot and the pick lines get the same scales together, or picks would drift off their traces.
// The step comes last because the pixels per trace follow from the geometry just set.
void TSeisWinTmp::ApplyGeometry() {
  plot_.SetGeometry(0, display_.timeScale, 0, display_.traceScale);
  PickLines().SetGeometry(0, display_.timeScale, 0, display_.traceScale);
  traceFile_.SetSteps(traceFile_.PixelsPerTrace());
}

// An amplitude is the reciprocal of its gain: a gain of 2 gives 0.5. A gain of 0 has no reciprocal
// and leaves the earlier amplitude in place.
void TSeisWinTmp::ApplyGains() {
  if (display_.wiggleGain != 0) plot_.SetWiggleAmp(1.0 / display_.wiggleGain);
  if (display_.colorGain != 0) plot_.SetDensityAmp(1.0 / display_.colorGain);
}

// --- file ----------------------------------------------------------------------------------------

int TSeisWinTmp::LoadFile(const std::string& path, std::unique_ptr<SeisFile> fileObject) {
  // A given object is opened before it is handed over; without one the present object opens the
  // new path. The result is passed on whether or not opening worked, since ShowOpenedFile does the
  // clearing up as well.
  SeisFile* target = fileObject ? fileObject.get() : file_.get();
  const int result = target->open(path);
  return ShowOpenedFile(path, std::move(fileObject), result);
}

int TSeisWinTmp::ShowOpenedFile(const std::string& path, std::unique_ptr<SeisFile> fileObject, int result,
                                const std::vector<HeaderLabel>* labels) {
  // The zoom history of the previous file is dropped. If a file was showing, its view is then
  // pushed as the single entry and popped at the end, so the next file appears at the same scales
  // and scroll position.
  zstack_.Clear();
  const bool pushed = HasFile();
  if (pushed) {
    zstack_.Push(CurrentView());
  } else {
    ScrollTo(0, 0);
  }

  if (fileObject) {
    // The old file object is destroyed by the assignment below, so whatever points at it is
    // detached first.
    plot_.SetFile(nullptr);
    PickLines().SetFile(nullptr);
    trace_.ClearTrace();
    file_ = std::move(fileObject);
  }
  fileName_.clear();
  if (OnSelectionStatus) OnSelectionStatus("ALL");
  if (labels) SetLabels(*labels);

  AssemblePlot();
  fileName_ = path;

  // The scan runs before the plot gets the file, because it can hand the file a delay range, and
  // that changes the length of the traces.
  ScanTraceHeaders(true);

  plot_.SetFile(file_.get());
  PickLines().SetFile(file_.get());
  trace_.ClearTrace();
  ApplyGains();
  ApplyGeometry();

  // The file takes the display processing, with its traces decoded again.
  file_->setProcessing(display_.processing);
  file_->resetCache();

  Relayout();
  LayoutAxes();

  // A result of 0 or more carries the kOpenWritable bit; a negative one is an error code, not a
  // set of bits, and does not count as read-only.
  readOnly_ = result >= 0 && (result & kOpenWritable) == 0;

  if (result < kOpenRecovery) fileName_.clear();
  if (result >= 0) LayoutAxes();

  SelectTrace(-1);

  ZITEM previous;
  if (pushed && zstack_.Pop(previous)) {
    // The scroll positions come from the previous file; Relayout pulls them back where the new one
    // is smaller.
    RestoreView(previous);
    Relayout();
  }
  return result;
}

// --- layout and drawing --------------------------------------------------------------------------

void TSeisWinTmp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanels();
}

void TSeisWinTmp::wheelEvent(QWheelEvent* event) { pointerTools_.Wheel(event); }

// Showing or hiding the pick toolbar moves everything below it, so the panels are laid out again.
// The event itself goes on as usual.
bool TSeisWinTmp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LinePanel() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    LayoutPanels();
  return QWidget::eventFilter(watched, event);
}

// The pick toolbar, when shown, sits above the rest of the window.
void TSeisWinTmp::LayoutPanels() {
  int top = 0;
  QWidget* linePanel = LinePanel();
  // isVisibleTo() asks whether the toolbar would show once this window does, so room is left for
  // it even before the window is first shown.
  if (linePanel && linePanel->isVisibleTo(this)) {
    top = linePanel->sizeHint().height();
    linePanel->setGeometry(0, 0, width(), top);
  }
  panel2_->setGeometry(0, top, width(), std::max(0, height() - top));
  LayoutAxes();
}

int TSeisWinTmp::PageWidth() const { return scrollBox_->PaintBox()->width(); }
int TSeisWinTmp::PageHeight() const { return scrollBox_->PaintBox()->height(); }
int TSeisWinTmp::HorzPosition() const { return scrollBox_->HorzPosition(); }
int TSeisWinTmp::VertPosition() const { return scrollBox_->VertPosition(); }

int TSeisWinTmp::LabelTextHeight() const { return corner_->fontMetrics().height(); }

void TSeisWinTmp::LayoutAxes() {
  // The time axis column is as wide as eight digits plus 10 pixels.
  const int w = timeLab_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 10;
  int h = 0;
  const int labCount = static_cast<int>(display_.labels.size());
  if (HasFile() && labCount > 0) {
    std::vector<int> ids;
    for (const HeaderLabel& label : display_.labels) ids.push_back(label.header);
    try {
      // Reads one marks entry per label, so labMarks_ must already have been resized to the number
      // of labels; SetLabels, SetDisplay and ScanTraceHeaders do that.
      hdrsAxis_.SetHeaders(labCount, ids.data(), labMarks_.data());
    } catch (const Error&) {
      // A label names a field the file's catalogue does not hold: no labels are drawn.
      hdrsAxis_.Clear();
    }
  } else {
    hdrsAxis_.Clear();
  }
  if (labCount > 0) h = std::max(0, static_cast<int>(hdrsAxis_.TimeExtent()));

  const int pw = panel2_->width();
  const int ph = panel2_->height();
  // With h = 30 and a panel 400 pixels high, the corner and the strip are 34 high, the section
  // covers 34 to 399 and the time axis 35 to 399. The max() calls keep sizes from going negative
  // in a very small window.
  corner_->setGeometry(0, 0, w, h + 4);
  timeLab_->setGeometry(0, h + 5, w, std::max(0, ph - (h + 4) - 1));
  hdrsLabPanel_->setGeometry(w, 0, std::max(0, pw - w), h + 4);
  hdrsLab_->setGeometry(0, 0, std::max(0, pw - w), h + 4);
  panel1_->setGeometry(w, h + 4, std::max(0, pw - w), std::max(0, ph - (h + 4)));
  scrollBox_->setGeometry(0, 0, panel1_->width(), panel1_->height());

  timeLab_->update();
  hdrsLab_->update();
  corner_->update();

  // The header-value panel: 56 pixels wide over the strip's height, one value label per header
  // label, centred.
  for (QLabel* label : curHdrsLabels_) delete label;
  // The deleted labels must not stay in the list: the next layout would delete them again.
  curHdrsLabels_.clear();
  curHdrsPanel_->hide();
  curHdrsPanel_->setGeometry(curHdrsPanel_->x(), 0, kCurHdrsWidth, h + 4);
  curHdrsBox_->setGeometry(0, 0, kCurHdrsWidth, h + 4);
  const int th = LabelTextHeight();
  for (int i = 0; i < labCount; ++i) {
    auto* label = new QLabel(curHdrsBox_);
    // Lets pointer moves through to curHdrsBox_, whose handler passes them on in strip
    // coordinates.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setGeometry(0, i * th + 1, kCurHdrsWidth, th);
    label->show();
    curHdrsLabels_.push_back(label);
  }
}

void TSeisWinTmp::Relayout() {
  if (!HasFile()) return;
  // 1500 samples of 0.002 s last 3 s, which is 150 mm at a time scale of 50.
  const double duration = static_cast<double>(file_->sampleCount(true)) * file_->sampleInterval();
  const int cw = ViewCanvasExtent(static_cast<double>(file_->displayCount()), traceFile_.PixelsPerTrace());
  const int ch = ViewCanvasExtent(duration, traceFile_.PixelsPerTime());
  // The ranges go in before the positions, so that a position valid for the new canvas is not
  // measured against the old range. Clamping is needed because a zoom out or a shorter file can
  // leave the old position past the end.
  scrollBox_->SetHorzRange(cw);
  scrollBox_->SetVertRange(ch);
  scrollBox_->SetHorzPosition(ClampScrollPosition(HorzPosition(), cw, PageWidth()));
  scrollBox_->SetVertPosition(ClampScrollPosition(VertPosition(), ch, PageHeight()));
  Redraw();
  hdrsLab_->update();
  timeLab_->update();
}

void TSeisWinTmp::RenderSection() {
  // Cleared first, so that leaving early does not pass an old picture off as a fresh one.
  sectionRendered_ = false;
  const int w = PageWidth();
  const int h = PageHeight();
  if (!HasFile() || w <= 0 || h <= 0) return;
  // The canvas covers just the visible page, placed at the scroll position, so its size does not
  // grow with the file.
  sectionCanvas_.SetViewPort(HorzPosition(), VertPosition(), w, h);
  traceFile_.SetSteps(traceFile_.PixelsPerTrace());
  inner_.Draw(sectionCanvas_);
  sectionRendered_ = true;
}

void TSeisWinTmp::Redraw() {
  if (!HasFile()) {
    scrollBox_->PaintBox()->update();
    return;
  }
  // Called whether or not the window is visible; the rendering after it is skipped for a hidden
  // one and left to PaintSection.
  if (OnRedraw) OnRedraw();
  if (isVisible()) RenderSection();
  scrollBox_->PaintBox()->update();
}

void TSeisWinTmp::PaintSection() {
  QPainter* painter = scrollBox_->PaintBox()->Canvas();
  if (!painter) return;
  TSPntBox* box = scrollBox_->PaintBox();
  if (!HasFile()) {
    painter->fillRect(box->rect(), Qt::white);
    return;
  }
  // A paint that follows a Redraw shows its picture; any other exposure renders again.
  const bool fresh = sectionRendered_ && sectionCanvas_.Width() == PageWidth() &&
                     sectionCanvas_.Height() == PageHeight() && sectionCanvas_.OriginX() == HorzPosition() &&
                     sectionCanvas_.OriginY() == VertPosition();
  // A different size or origin means that the view was scrolled or resized between the rendering
  // and this paint.
  if (!fresh) RenderSection();
  // One rendering serves one paint. RefreshOverlay sets the flag again when the canvas still fits,
  // which spares a rendering when just the overlay has changed.
  sectionRendered_ = false;
  // The box does not erase its background, so without pixels it has to be filled here or old
  // content would stay on screen.
  if (!sectionCanvas_.HasPixels()) {
    painter->fillRect(box->rect(), Qt::white);
    return;
  }
  // The painter lives no longer than the paint event, so the device holds it for the copy alone.
  sectionDevice_.SetPainter(painter);
  sectionCanvas_.Copy2Dc();
  sectionDevice_.SetPainter(nullptr);
  // The pick overlay, then the window-zoom rubber band.
  painter->save();
  pickTools_.PaintOverlay(*painter);
  pointerTools_.PaintRubberBand(*painter);
  painter->restore();
}

void TSeisWinTmp::RefreshOverlay() {
  // The canvas still holds the visible part: show it again instead of rendering it.
  if (sectionCanvas_.HasPixels() && sectionCanvas_.Width() == PageWidth() &&
      sectionCanvas_.Height() == PageHeight() && sectionCanvas_.OriginX() == HorzPosition() &&
      sectionCanvas_.OriginY() == VertPosition())
    sectionRendered_ = true;
  scrollBox_->PaintBox()->update();
}

void TSeisWinTmp::PaintTimeAxis() {
  QPainter* painter = timeLab_->Canvas();
  if (!painter) return;
  const int width = timeLab_->width();
  const int height = timeLab_->height();
  painter->fillRect(timeLab_->rect(), Qt::white);
  if (HasFile() && isVisible() && height > 0) {
    const int a = static_cast<int>(timeAxis_.TraceExtent());
    if (a > 0) {
      // Starting at the vertical scroll position keeps the times level with the section beside
      // them.
      timeCanvas_.SetViewPort(0, VertPosition(), a, height);
      timeAxis_.Draw(timeCanvas_);
      timeDevice_.SetPainter(painter);
      // Sets the axis against the right edge, next to the traces: an axis 60 wide in a box of 80
      // is drawn from x = 20, and one wider than the box from 0.
      timeCanvas_.Print2Dc(std::max(0, width - a), 0);
      timeDevice_.SetPainter(nullptr);
    }
  }
  painter->setPen(Qt::black);
  painter->drawLine(0, 0, 0, height - 1);
  painter->drawLine(width - 1, 0, width - 1, height - 1);
}

void TSeisWinTmp::PaintHdrsLab() {
  QPainter* painter = hdrsLab_->Canvas();
  if (!painter) return;
  const int width = hdrsLab_->width();
  const int height = hdrsLab_->height();
  if (HasFile() && !display_.labels.empty() && isVisible() && width > 0 && height > 0) {
    // The label band is aligned with the bottom of the strip, next to the traces: the strip is a
    // few pixels taller than the band, and the top row of labels starts half a millimetre above
    // the band, which a viewport from 0 would cut off.
    const int bandTop = static_cast<int>(hdrsAxis_.TimeExtent()) - height;
    // A band of 30 pixels in a strip of 34 gives a viewport from -4, which puts the band's end at
    // the strip's end. A band taller than the strip starts at 0, so its top rows are the ones
    // kept.
    hdrsCanvas_.SetViewPort(HorzPosition(), std::min(bandTop, 0), width, height);
    hdrsAxis_.Draw(hdrsCanvas_);
    hdrsDevice_.SetPainter(painter);
    hdrsCanvas_.Copy2Dc();
    hdrsDevice_.SetPainter(nullptr);
  }
  painter->setPen(Qt::black);
  painter->drawLine(0, 0, width - 1, 0);
  painter->drawLine(0, height - 1, width - 1, height - 1);
}

void TSeisWinTmp::PaintCorner() {
  QPainter* painter = corner_->Canvas();
  if (!painter) return;
  painter->setPen(Qt::black);
  painter->setBrush(Qt::white);
  // An outline is drawn one pixel beyond the rectangle's width and height, so both are reduced by
  // one to keep it inside.
  painter->drawRect(corner_->rect().adjusted(0, 0, -1, -1));
  const int th = LabelTextHeight();
  const QFontMetrics fm = corner_->fontMetrics();
  for (size_t i = 0; i < display_.labels.size(); ++i) {
    std::string name;
    try {
      name = file_->hdrDescr().fieldName(display_.labels[i].header);
    } catch (const Error&) {
      // The row stays empty rather than being closed up, because the names below must stay level
      // with their label rows.
      continue;  // a field the file's catalogue does not hold
    }
    // drawText takes the baseline, hence the ascent: with a text height of 15 and an ascent of 12,
    // the third name sits at 2 * 15 + 3 + 12 = 45.
    painter->drawText(2, static_cast<int>(i) * th + 3 + fm.ascent(), QString::fromStdString(name));
  }
}

void TSeisWinTmp::OnScroll(int sx, int sy) {
  if (!HasFile()) return;
  Redraw();
  // Each axis follows one direction: the time axis moves with vertical scrolling, the label strip
  // with horizontal.
  if (sy != 0) timeLab_->update();
  if (sx != 0) hdrsLab_->update();
}

// Takes the positions as they are. The callers follow with Relayout, which clamps them to the
// canvas and redraws.
void TSeisWinTmp::ScrollTo(int hpos, int vpos) {
  scrollBox_->SetHorzPosition(hpos);
  scrollBox_->SetVertPosition(vpos);
}

ZITEM TSeisWinTmp::CurrentView() const {
  return ZITEM{HorzPosition(), VertPosition(), display_.traceScale, display_.timeScale};
}

// The scales go in before the positions, which are pixels at those scales. Nothing is redrawn
// here, so the caller must run Relayout.
void TSeisWinTmp::RestoreView(const ZITEM& item) {
  display_.traceScale = item.traceScale;
  display_.timeScale = item.timeScale;
  ApplyGeometry();
  ScrollTo(item.hpos, item.vpos);
}

TSeisWinTmp::WorldRect TSeisWinTmp::VisibleWorldRect() const {
  WorldRect r;
  const int h = HorzPosition();
  const int v = VertPosition();
  r.topLeft = PixelToWorld(h, v);
  // The last visible pixel, not the one after it: scrolled to 100 with a page 500 wide, the area
  // ends at 599.
  r.bottomRight = PixelToWorld(h + PageWidth() - 1, v + PageHeight() - 1);
  return r;
}

// The trace panel places display index k at trace coordinate k + 1 from the left whatever the
// direction (a reversed direction changes which trace is read there), and time 0 at the top.
DataPoint TSeisWinTmp::PixelToWorld(double x, double y) const {
  // x and y are canvas pixels, with the scroll position already added. At 10 pixels per trace, x =
  // 30 is trace coordinate 3, which is display index 2. A scale of 0 gives 0 instead of a division
  // by zero.
  const double ppt = traceFile_.PixelsPerTrace();
  const double pps = traceFile_.PixelsPerTime();
  return DataPoint{pps > 0 ? y / pps : 0.0, ppt > 0 ? x / ppt : 0.0};
}

PixelPoint TSeisWinTmp::WorldToPixel(double time, double trace) const {
  return PixelPoint{RoundPixel(trace * traceFile_.PixelsPerTrace()),
                    RoundPixel(time * traceFile_.PixelsPerTime())};
}

// --- display state -------------------------------------------------------------------------------

void TSeisWinTmp::SetDisplay(const DisplayState& state) {
  // The old state is kept whole because each step below compares against it. The new state is
  // already in display_ by then, since helpers such as ApplyGeometry read their values from there.
  const DisplayState old = display_;
  display_ = state;
  DisplayState& s = display_;
  // The labels are cut before the comparison, so a list that differs just beyond the limit counts
  // as unchanged and announces nothing.
  if (s.labels.size() > static_cast<size_t>(kMaxLabels)) s.labels.resize(kMaxLabels);
  if (s == old) return;

  const bool scales = s.traceScale != old.traceScale || s.timeScale != old.timeScale;
  if (scales) ApplyGeometry();
  if (s.wiggleGain != old.wiggleGain || s.colorGain != old.colorGain) ApplyGains();
  if (s.densityMode != old.densityMode || s.palette != old.palette) ExpandPaletteToCanvas();
  if (s.wiggles != old.wiggles || s.densityMode != old.densityMode) traceFile_.SetMode(TraceModeBits(s));
  if (s.fillMode != old.fillMode) traceFile_.SetFill(FillOf(s.fillMode));
  if (s.wiggleColor != old.wiggleColor || s.fillColor != old.fillColor)
    traceFile_.SetColors(s.wiggleColor, s.fillColor);
  if (s.selectedColor != old.selectedColor) trace_.SetColors(s.selectedColor, s.selectedColor);
  if (s.timeLines != old.timeLines) timeLinesObj_.SetLinesOn(s.timeLines);
  if (s.timeAxisStepMs != old.timeAxisStepMs) {
    // The setting is in milliseconds and the axis in seconds: 100 becomes 0.1. The lines and the
    // axis get the same step, so that they agree.
    timeLinesObj_.SetTickStep(s.timeAxisStepMs / 1000.0);
    timeAxis_.SetTickStep(s.timeAxisStepMs / 1000.0);
    timeLinesObj_.Rebuild();
    timeAxis_.Rebuild();
  }
  const bool reversed = s.reversed != old.reversed;
  if (reversed) plot_.SetFlags(s.reversed ? GfxSeisObj::kTraceReversed : 0);
  file_->setProcessing(s.processing);

  const bool labels = s.labels != old.labels;
  const bool delay = s.useDelay != old.useDelay;
  if (labels) {
    // LayoutAxes reads one marks entry per label, so the count has to fit before it runs.
    labMarks_.resize(s.labels.size());
    // A delay switched on scans below, for both.
    if (HasFile() && !(delay && s.useDelay)) ScanTraceHeaders();
    LayoutAxes();
  }
  if (delay) ApplyUseDelay();

  // Relayout redraws too, so a change of scale or direction does not need the second branch.
  if (scales || reversed) {
    Relayout();
  } else if (Pictured(s) != Pictured(old)) {
    Redraw();
  }
  // The trace number stays the same, but in the other direction it stands for another trace, so
  // its samples are fetched again.
  if (reversed && HasFile()) ReselectTrace();
  emit DisplayChanged();
}

// Stores the labels and sizes their marks without scanning or laying out; ShowOpenedFile does both
// afterwards. Labels past kMaxLabels are dropped.
void TSeisWinTmp::SetLabels(const std::vector<HeaderLabel>& labels) {
  display_.labels.assign(labels.begin(), labels.begin() + std::min<size_t>(labels.size(), kMaxLabels));
  labMarks_.resize(display_.labels.size());
}

void TSeisWinTmp::ScalesChanged() {
  if (OnScalesChanged) OnScalesChanged();
  emit DisplayChanged();
}

void TSeisWinTmp::ExpandPaletteToCanvas() {
  const auto colours = DensityColours(display_);
  sectionCanvas_.SetPalette(colours.data());
}

// --- current trace -------------------------------------------------------------------------------

void TSeisWinTmp::SelectTrace(int n) {
  // n counts from 1, and a negative n means no current trace. Listeners hear of the change after
  // the redraw, when display and selection agree.
  curTrace_ = n;
  if (n < 0) {
    trace_.ClearTrace();
    inner_.RebuildMember(&trace_);
    if (HasFile()) Redraw();
    if (OnCurrentTrace) OnCurrentTrace(n);
    return;
  }
  if (!HasFile()) return;
  const int64_t count = file_->displayCount();
  if (n == 0 || n > count) return;

  // The trace is drawn at position n but read from display index n - 1, since the file counts from
  // 0.
  trace_.SetTrace(n, traceFile_.StartTime(), traceFile_.TraceWidth(), file_.get(), n - 1);
  inner_.RebuildMember(&trace_);

  const int x = WorldToPixel(0, n).x;
  const int w = PageWidth();
  if (x < HorzPosition() || x >= HorzPosition() + w) {
    // A trace outside the page is brought to its middle: at x = 1200 with a page of 500 the view
    // scrolls to 950. Relayout then limits that near the end of the file.
    scrollBox_->SetHorzPosition(std::max(0, x - w / 2));
    Relayout();
  } else {
    Redraw();
  }
  if (OnCurrentTrace) OnCurrentTrace(n);
}

void TSeisWinTmp::NextTrace(int step) { SelectTrace(curTrace_ + step); }
void TSeisWinTmp::PrevTrace(int step) { SelectTrace(curTrace_ - step); }
void TSeisWinTmp::ReselectTrace() { SelectTrace(curTrace_); }

// --- zoom ----------------------------------------------------------------------------------------

void TSeisWinTmp::Zoom(int mode) {
  if (!HasFile()) return;
  curHdrsPanel_->hide();
  if (mode == 2) {
    pointerTools_.ArmWindowZoom();
    return;
  }
  if (mode == 3) {
    ZITEM previous;
    // With an empty history the view stays as it is, though the scales are still announced.
    if (zstack_.Pop(previous)) {
      RestoreView(previous);
      Relayout();
    }
    ScalesChanged();
    return;
  }

  const double k = 1.5;
  // Modes 4 and 5 scale both directions, 8 and 9 the traces, 10 and 11 the time. Mode 8, for
  // example, gives a trace factor of 1.5 and a time factor of 1.
  const double traceFactor = (mode == 4 || mode == 8) ? k : (mode == 5 || mode == 9) ? 1 / k : 1;
  const double timeFactor = (mode == 4 || mode == 10) ? k : (mode == 5 || mode == 11) ? 1 / k : 1;
  const bool scaleMode = mode == 4 || mode == 5 || (mode >= 8 && mode <= 11);
  const bool fitMode = mode == 1 || mode == 6 || mode == 7;
  // Unknown modes leave before the push, or the history would gain an entry for a zoom that did
  // not happen.
  if (!scaleMode && !fitMode) return;

  zstack_.Push(CurrentView());
  const int w = PageWidth();
  const int h = PageHeight();
  if (fitMode) {
    const double duration = static_cast<double>(file_->sampleCount(true)) * file_->sampleInterval();
    // Display index k lies at trace coordinate k + 1, so n traces need n + 1 trace widths for the
    // last one to stay inside the page.
    const double traces = static_cast<double>(file_->displayCount()) + 1;
    const bool fitTime = mode != 7 && h > 0 && duration > 0;
    const bool fitTraces = mode != 6 && w > 0;
    // A page of 600 pixels at 4 pixels per mm is 150 mm high; for a file of 3 s that makes 50 mm
    // per second.
    if (fitTime) display_.timeScale = (h / inner_.PixelsPerMmY()) / duration;
    if (fitTraces) display_.traceScale = (w / inner_.PixelsPerMmX()) / traces;
    ApplyGeometry();
    ScrollTo(0, 0);
  } else {
    // The corner is taken as time and trace under the old scales and turned back into pixels under
    // the new ones, which keeps the top left of the view in place.
    const DataPoint topLeft = PixelToWorld(HorzPosition(), VertPosition());
    display_.traceScale *= traceFactor;
    display_.timeScale *= timeFactor;
    ApplyGeometry();
    const PixelPoint p = WorldToPixel(topLeft.time, topLeft.trace);
    ScrollTo(std::max(0, p.x), std::max(0, p.y));
  }
  Relayout();
  ScalesChanged();
}

void TSeisWinTmp::ZoomToRect(int x0, int y0, int x1, int y1) {
  // The window zoom is disarmed first, so it ends even without a file. The corners are canvas
  // pixels and may come in any order.
  pointerTools_.EndWindowZoom();
  if (!HasFile()) return;
  curHdrsPanel_->hide();
  zstack_.Push(CurrentView());
  const int xa = std::min(x0, x1), xb = std::max(x0, x1);
  const int ya = std::min(y0, y1), yb = std::max(y0, y1);
  const DataPoint a = PixelToWorld(xa, ya);
  const DataPoint b = PixelToWorld(xb, yb);
  const double timeSpan = std::fabs(b.time - a.time);
  const double traceSpan = std::fabs(b.trace - a.trace);
  const int w = PageWidth();
  const int h = PageHeight();
  // An empty range keeps its scale.
  if (timeSpan > 0 && h > 0) display_.timeScale = (h / inner_.PixelsPerMmY()) / timeSpan;
  // A rectangle 10 traces wide on a page of 800 pixels at 4 pixels per mm gives 200 / 10 = 20 mm
  // per trace.
  if (traceSpan > 0 && w > 0) display_.traceScale = (w / inner_.PixelsPerMmX()) / traceSpan;
  ApplyGeometry();
  const PixelPoint p = WorldToPixel(a.time, a.trace);
  ScrollTo(std::max(0, p.x), std::max(0, p.y));
  Relayout();
  ScalesChanged();
}

void TSeisWinTmp::ScaleAbout(int x, int y, double traceFactor, double timeFactor) {
  if (!HasFile()) return;
  zstack_.Push(CurrentView());
  const int oldH = HorzPosition(), oldV = VertPosition();
  // x and y are relative to the visible page; the scroll position makes them canvas pixels.
  const DataPoint w = PixelToWorld(static_cast<double>(x) + oldH, static_cast<double>(y) + oldV);
  if (timeFactor != 1) display_.timeScale *= timeFactor;
  if (traceFactor != 1) display_.traceScale *= traceFactor;
  ApplyGeometry();
  // The new pixel of that position, less the old scroll positions, gives (nx, ny); the positions
  // grow by nx - x and ny - y, which keeps the position under the pointer.
  const PixelPoint p = WorldToPixel(w.time, w.trace);
  const int64_t nx = int64_t{p.x} - oldH, ny = int64_t{p.y} - oldV;
  // The sums are done in 64 bits because WorldToPixel can return INT_MAX, and going on from there
  // in int could overflow.
  auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  // Example for a factor of 2 with x = 100, scrolled to 400: canvas pixel 500 moves to 1000, so nx
  // = 600 and the new position is 400 + 600 - 100 = 900. Pixel 1000 is then at 100 on the page
  // again.
  ScrollTo(clampInt(oldH + nx - x), clampInt(oldV + ny - y));
  Relayout();
  ScalesChanged();
}

void TSeisWinTmp::AutoGain(int which) {
  if (!HasFile()) return;
  // The current trace counts from 1 and the file from 0; without a current trace the first one is
  // measured.
  const int64_t d = curTrace_ >= 1 ? curTrace_ - 1 : 0;
  const float* s = file_->traceSamples(d, display_.reversed);
  if (!s) return;
  const double g = AutoGainFor(s, file_->sampleCount(true));
  // The change goes through SetDisplay on a copy, so the plot is updated and listeners are told as
  // for any other setting. The two bits of which choose the gains, and 3 sets both.
  DisplayState next = display_;
  if (which & 1) next.wiggleGain = g;
  if (which & 2) next.colorGain = g;
  SetDisplay(next);
}

// --- headers and delay ---------------------------------------------------------------------------

bool TSeisWinTmp::ScanTraceHeaders(bool atOpen) {
  // Brings the label marks and the delay range up to date and returns whether they are complete.
  // Without a stepped label or the delay, no header is read. A remote file at opening gets its
  // pass deferred: the marks are reset and headerPassDeferred_ stays set until CompleteHeaderPass
  // or another scan.
  headerPassDeferred_ = false;
  bool anyStep = false;
  const std::vector<HeaderLabel>& labels = display_.labels;
  labMarks_.resize(labels.size());
  for (size_t i = 0; i < labels.size(); ++i) {
    bitArray& marks = labMarks_[i];
    if (labels[i].step < 1) {
      marks.Reset(0);
      marks.Fill(1);
    } else {
      anyStep = true;
    }
  }
  if (!anyStep && !display_.useDelay) return true;
  const bool remote = file_->isRemote();
  if (remote && atOpen) {
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i].step >= 1) labMarks_[i].Reset(0);
    headerPassDeferred_ = true;
    return false;
  }

  // A pass over a file on a web server shows RemoteScanProgress's box instead of the wait box.
  MessageServices* messages = remote && RemoteScanProgress ? nullptr : messages_;
  if (messages) messages->ShowWait(kScanWait);
  HeaderScan scan;
  // The scan keeps pointers into labMarks_, so the vector must not be resized before Run has
  // finished.
  for (size_t i = 0; i < labels.size(); ++i)
    scan.AddLabel(labels[i].header, labels[i].from, labels[i].step, &labMarks_[i]);
  Progress progress;
  if (messages) {
    progress.step = [messages](int percent) {
      messages->ShowProgress(percent);
      // The wait box has no say in the pass, so the answer is true each time; RemoteScanProgress
      // passes on an answer of its own.
      return true;
    };
  } else if (remote && RemoteScanProgress) {
    progress.step = [this](int percent) { return RemoteScanProgress(percent); };
  }
  const bool complete = scan.Run(*file_, progress);
  if (remote && RemoteScanProgress) RemoteScanProgress(100);
  // A pass that stopped early still counts as outstanding, and a delay range from part of the
  // headers is not given to the file.
  headerPassDeferred_ = !complete;
  if (!complete) {
    file_->clearHeaderDelay();
  } else if (scan.DelayFound()) {
    delayMin_ = scan.DelayMin();
    delayMax_ = scan.DelayMax();
  }

  if (display_.useDelay && complete) file_->setHeaderDelay(delayMin_, delayMax_);
  if (messages) {
    messages->ShowProgress(0);
    messages->ShowWait("");
  }
  return complete;
}

// Runs the pass that was put off at opening. Without the delay just the labels can have changed,
// so a new layout is enough and the plot keeps its file.
bool TSeisWinTmp::CompleteHeaderPass() {
  if (!HasFile()) return true;
  const bool complete = ScanTraceHeaders();
  if (display_.useDelay) {
    ReattachFile();  // the delay room changes the traces' length
    SelectTrace(curTrace_);
  } else {
    LayoutAxes();
    Relayout();
  }
  return complete;
}

void TSeisWinTmp::ApplyUseDelay() {
  if (!HasFile()) return;
  if (display_.useDelay) {
    ScanTraceHeaders();  // hands the delay range to the file
  } else {
    file_->clearHeaderDelay();
  }
  ReattachFile();
  // The current trace was built for the old trace length, so it is selected again to be built
  // anew.
  SelectTrace(curTrace_);
}

void TSeisWinTmp::ReattachFile() {
  if (!HasFile()) return;
  // Handing over the same file again makes the plot and the pick lines take up its changed trace
  // length.
  plot_.SetFile(file_.get());
  PickLines().SetFile(file_.get());
  // Handing over the file revives the current-trace object; it stays cleared without a trace.
  if (curTrace_ < 1 || curTrace_ > file_->displayCount()) {
    trace_.ClearTrace();
    inner_.RebuildMember(&trace_);
  }
  ApplyGains();
  ApplyGeometry();
  // Comes after the file and the scales, because the canvas height is worked out from both.
  Relayout();
  if (OnReattach) OnReattach();
}

}  // namespace lumbra
