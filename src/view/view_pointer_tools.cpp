// The pointer tools of the seismic view: trace selection, panning, the window-zoom rubber band,
// the wheel zoom, the cursor read-out and the floating header-value panel.
#include "view/view_pointer_tools.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/seis_file.h"
#include "util/readout_text.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_box.h"
#include "view/view_cursors.h"
#include "view/view_pick_tools.h"

namespace lumbra {

namespace {

// Rounds to the nearest whole number, halves away from zero, kept within +-2^53.
int64_t RoundAway(double v) {
  // NaN is the one value that differs from itself. It has to go before the clamp and the cast,
  // because converting it to an integer is undefined. The 0 it becomes counts as outside the
  // traces in ReadOut.
  if (!(v == v)) return 0;
  constexpr double kLimit = 9007199254740992.0;
  v = std::clamp(v, -kLimit, kLimit);
  return static_cast<int64_t>(std::round(v));
}

// The shortest decimal text that reads back as the same number.
std::string ShortestText(double v) {
  char buf[64];
  // No terminator is written, so the text ends at r.ptr. The buffer holds the shortest form of any
  // double, which is why the error code is not looked at.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

TViewPointerTools::TViewPointerTools(TSeisWinTmp& view, TViewPickTools& picks) : view_(view), picks_(picks) {}

// The screen cursor overrides every window's cursor while the section is dragged.
void TViewPointerTools::SetScreenCursor(bool hand) {
  // Qt stacks override cursors, so each set needs exactly one restore. The flag keeps them paired
  // and makes repeated calls with the same value harmless.
  if (hand && !screenCursorSet_) {
    QGuiApplication::setOverrideCursor(ViewCursors::Cursor(ViewCursors::kHand));
    screenCursorSet_ = true;
  } else if (!hand && screenCursorSet_) {
    QGuiApplication::restoreOverrideCursor();
    screenCursorSet_ = false;
  }
}

bool TViewPointerTools::PointerOver(const QWidget* w) const {
  if (!w || !w->isVisible()) return false;
  // Takes the cursor's present position rather than an event's, so it also works for callers that
  // have no event, such as PointerLeave.
  const QPoint p = w->mapFromGlobal(QCursor::pos());
  return w->rect().contains(p);
}

QRect TViewPointerTools::RubberBand() const {
  // Sorts the corners so that a drag in any direction gives a valid rectangle. Both corners belong
  // to it: x from 30 back to 10 gives left 10, right 30 and width 21.
  return QRect(QPoint(std::min(rx1_, rx2_), std::min(ry1_, ry2_)),
               QPoint(std::max(rx1_, rx2_), std::max(ry1_, ry2_)));
}

// --- window zoom -----------------------------------------------------------------------------------

void TViewPointerTools::ArmWindowZoom() {
  zoomState_ = 1;
  view_.ScrollBox()->PaintBox()->setCursor(ViewCursors::Cursor(ViewCursors::kZoomWindow));
}

void TViewPointerTools::EndWindowZoom() {
  zoomState_ = 0;
  view_.ScrollBox()->PaintBox()->unsetCursor();
}

// The rubber band inverts what lies under it.
void TViewPointerTools::PaintRubberBand(QPainter& painter) const {
  if (zoomState_ != 2) return;
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter.setPen(QPen(Qt::white, 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(RubberBand());
}

// --- presses and releases on the section ---------------------------------------------------------

void TViewPointerTools::StartPan(int x, int y) {
  // With no file there is nothing to scroll, and panning_ stays false, so the matching release
  // does not call EndPan.
  if (!view_.HasFile()) return;
  SetScreenCursor(true);
  rx1_ = x;
  ry1_ = y;
  panning_ = true;
  panMoved_ = false;
  view_.CurHdrsPanel()->hide();
}

// The end of a pan: a right click without movement while picking opens the pick menu.
void TViewPointerTools::EndPan(const QPoint& globalPos) {
  // panMoved_ must be read before it is cleared, and the hand cursor is given back before the menu
  // opens.
  panning_ = false;
  SetScreenCursor(false);
  if (picks_.Picking() && !panMoved_) picks_.PopupMenu(globalPos);
  panMoved_ = false;
}

void TViewPointerTools::SectionMouseDown(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const Qt::MouseButton button = event->button();
  // The order of the tests sets the priority: a selection mode takes every button, then picking,
  // then an armed window zoom, and only then plain trace selection and panning.
  if (picks_.SelectionMode() != 0) {
    picks_.StartMove(p.x(), p.y());
    return;
  }
  if (picks_.Picking()) {
    if (button == Qt::LeftButton) {
      picks_.AddPickPoint(p.x(), p.y());
    } else {
      StartPan(p.x(), p.y());
    }
    return;
  }
  if (zoomState_ == 1) {
    // Both corners start at the press, so a band without movement covers a single pixel. Any
    // button can start it.
    rx1_ = rx2_ = p.x();
    ry1_ = ry2_ = p.y();
    zoomState_ = 2;
    view_.RefreshOverlay();
    return;
  }
  if (button == Qt::LeftButton) {
    if (!view_.HasFile()) return;
    // Events count pixels from the visible corner of the section. Adding the scroll position turns
    // them into canvas pixels, which PixelToWorld is given.
    const DataPoint w = view_.PixelToWorld(static_cast<double>(p.x()) + view_.HorzPosition(),
                                           static_cast<double>(p.y()) + view_.VertPosition());
    const int64_t k = RoundAway(w.trace);
    view_.SelectTrace(static_cast<int>(std::clamp<int64_t>(k, INT32_MIN + 1, INT32_MAX)));
  } else if (button == Qt::RightButton) {
    StartPan(p.x(), p.y());
  }
}

void TViewPointerTools::SectionMouseUp(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const QPoint global = view_.ScrollBox()->PaintBox()->mapToGlobal(p);
  // Comes before the mode test so that a drag of marked picks ends on any release.
  picks_.StopMove();
  if (picks_.SelectionMode() != 0) {
    if (event->button() != Qt::LeftButton) {
      // A pan that did not move.
      if (view_.HasFile()) {
        // The press went to StartMove and began no pan, so EndPan is called directly, with the
        // flag cleared to let the menu open if picking is on.
        panMoved_ = false;
        EndPan(global);
      }
    } else {
      picks_.SelectPicksAt(p.x(), p.y(), (event->modifiers() & Qt::ShiftModifier) != 0);
    }
    return;
  }
  if (zoomState_ == 2) {
    const QRect r = RubberBand();
    const int h = view_.HorzPosition(), v = view_.VertPosition();
    // The corners are passed in canvas pixels, like those given to PixelToWorld. zoomState_ is not
    // reset here, since ZoomToRect ends the zoom.
    view_.ZoomToRect(r.left() + h, r.top() + v, r.right() + h, r.bottom() + v);
    return;
  }
  if (panning_) EndPan(global);
  panMoved_ = false;
}

// --- moves -----------------------------------------------------------------------------------------

void TViewPointerTools::PointerMove(Source source, int x, int y) {
  if (!view_.hasFocus()) view_.setFocus(Qt::MouseFocusReason);

  if (picks_.MovingSelection()) {
    picks_.MoveSelection(x, y);
    return;
  }

  if (panning_) {
    // Old minus new makes the section follow the hand: dragging from x 100 to 90 gives dx 10, and
    // scrolling 10 further right moves the picture 10 left. The reference point advances with
    // every move, so steps do not add up twice.
    const int dx = rx1_ - x;
    const int dy = ry1_ - y;
    rx1_ = x;
    ry1_ = y;
    if (dx != 0 || dy != 0) {
      view_.ScrollTo(view_.HorzPosition() + dx, view_.VertPosition() + dy);
      view_.Relayout();
      panMoved_ = true;
    }
  } else if (zoomState_ == 2) {
    rx2_ = x;
    ry2_ = y;
    view_.RefreshOverlay();
  }

  if (picks_.Picking()) picks_.TrackRubberLine(x, y);

  if (view_.HasFile()) ReadOut(source, x, y);
}

void TViewPointerTools::ReadOut(Source source, int x, int y) {
  SeisFile& file = *view_.File();
  const bool reversed = view_.Display().reversed;
  const DataPoint w = view_.PixelToWorld(static_cast<double>(x) + view_.HorzPosition(),
                                         static_cast<double>(y) + view_.VertPosition());
  const double t = source == Source::Section ? w.time : 0.0;
  const int64_t k = RoundAway(w.trace);
  const int64_t count = file.displayCount();
  // k counts displayed traces from 1, d counts from 0 in unreversed order. With 100 traces
  // reversed, k = 1 gives d = 99 and k = 100 gives d = 0.
  const bool inside = k >= 1 && k <= count;
  // The trace drawn at display position k (the last one first when reversed).
  const int64_t d = inside ? (reversed ? count - k : k - 1) : -1;

  auto status = [this](int panel, const std::string& text) {
    if (view_.OnStatusText) view_.OnStatusText(panel, text);
  };
  const long long trc =
      inside ? static_cast<long long>(file.fileTraceIndex(d) + 1) : static_cast<long long>(k);
  status(1, TraceReadoutText(trc));
  status(2, TimeReadoutText(t));
  if (!inside) return;

  // The header-value panel follows the trace, its marks pointing at it.
  QWidget* panel = view_.CurHdrsPanel();
  // Centres the panel on the trace but never left of 0; the cut-off part goes into pointerShift_.
  // For a panel 200 wide and px = 30, left is -69, the panel sits at 0 and the mark at 100 - 69 =
  // 31, which is px + 1.
  const int px = view_.WorldToPixel(t, static_cast<double>(k)).x - view_.HorzPosition();
  const int left = px + 1 - TSeisWinTmp::kCurHdrsWidth / 2;
  pointerShift_ = std::min(left, 0);
  view_.CurHdrsBox()->update();
  panel->move(std::max(left, 0), 0);
  if (panel->isHidden() && source != Source::Panel && !panning_) {
    panel->show();
    panel->raise();
  }

  const std::vector<QLabel*>& labels = view_.CurHdrsLabels();
  for (int i = 0; i < static_cast<int>(view_.Display().labels.size()) && i < static_cast<int>(labels.size());
       ++i) {
    const double v = file.headerValue(d, view_.Display().labels[static_cast<size_t>(i)].header);
    labels[static_cast<size_t>(i)]->setText(QString::fromStdString(ShortestText(v)));
  }

  // This lookup gets the display position with the reversed flag, whereas headerValue got d, which
  // already includes the reversal.
  const float* s = file.traceSamples(k - 1, reversed);
  const double interval = file.sampleInterval();
  if (!s || !(interval > 0)) return;
  // Truncation picks the sample at or before the time: 0.0105 at interval 0.004 gives 2.625, so
  // sample 2. The range is tested as a double, before the cast, because a huge value or NaN would
  // not fit an int.
  const double jd = std::trunc(t / interval);
  const int n = file.sampleCount(true);
  if (!(jd >= 0) || jd >= n) return;
  const int j = static_cast<int>(jd);
  const double v = s[j];
  status(3, SampleReadoutText(v));
  if (view_.OnSampleMarked) view_.OnSampleMarked(j);
}

// The panel hides once the pointer has left the section, the strip and the panel (a leave caused
// by the panel showing up under the pointer is not one).
void TViewPointerTools::PointerLeave() {
  if (PointerOver(view_.ScrollBox()->PaintBox()) || PointerOver(view_.HdrsLab()) ||
      PointerOver(view_.CurHdrsBox()))
    return;
  view_.CurHdrsPanel()->hide();
}

void TViewPointerTools::CheckPointerPanel() {
  // While another application is active the panel is left as it is.
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  if (PointerOver(view_.HdrsLabPanel()) || PointerOver(view_.ScrollBox()->PaintBox())) return;
  view_.CurHdrsPanel()->hide();
}

void TViewPointerTools::PaintPointerMarks() {
  TSPntBox* box = view_.CurHdrsBox();
  QPainter* painter = box->Canvas();
  if (!painter) return;
  const int w = box->width();
  const int h = box->height();
  // Shifts the marks by what the panel could not move, so they still point at the trace near the
  // left edge.
  const int x = w / 2 + pointerShift_;
  painter->setPen(Qt::black);
  painter->drawLine(x, h - 1, x, h - 4);
  painter->drawLine(x, 0, x, 3);
}

// --- wheel -----------------------------------------------------------------------------------------

void TViewPointerTools::Wheel(QWheelEvent* event) {
  event->accept();
  const QPoint global = event->globalPosition().toPoint();
  auto over = [&](const QWidget* w) {
    return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
  };
  const bool strip = over(view_.HdrsLabPanel());
  // Over the horizontal bar or the strip only the trace scale changes, over the vertical bar or
  // the time labels only the time scale, and elsewhere both.
  const bool tracesOnly = over(view_.ScrollBox()->HorzBar()) || strip;
  const bool timeOnly = !tracesOnly && (over(view_.ScrollBox()->VertBar()) || over(view_.TimeLab()));
  WheelZoom(event->angleDelta().y(), global, !timeOnly, !tracesOnly);
  if (strip) view_.CurHdrsPanel()->hide();
}

void TViewPointerTools::WheelZoom(int delta, const QPoint& globalPos, bool traces, bool time) {
  if (!view_.HasFile()) return;
  const QPoint m = view_.ScrollBox()->PaintBox()->mapFromGlobal(globalPos);
  // One notch of 120 gives h = 60 and f = 1.12; -120 gives 1 / 1.12, so a notch forth and back
  // cancels out. A delta of 1 halves to 0 and leaves the scale alone.
  const int h = delta / 2;
  double f = 1 + 0.002 * std::abs(h);
  if (h < 0) f = 1 / f;
  view_.ScaleAbout(m.x(), m.y(), traces ? f : 1, time ? f : 1);
}

}  // namespace lumbra
