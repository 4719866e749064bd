// The pointer tools of the seismic view: trace selection, panning, the window-zoom rubber band,
// the wheel zoom, the cursor read-out and the floating header-value panel.
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "data/seis_file.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_box.h"
#include "view/view_cursors.h"

namespace lumbra {

namespace {

// Rounds to the nearest whole number, halves away from zero, kept within +-2^53.
int64_t RoundAway(double v) {
  if (!(v == v)) return 0;
  constexpr double kLimit = 9007199254740992.0;
  v = std::clamp(v, -kLimit, kLimit);
  return static_cast<int64_t>(std::round(v));
}

// The shortest decimal text that reads back as the same number.
std::string ShortestText(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

void TSeisWinTmp::Status(int panel, const std::string& text) {
  if (OnStatusText) OnStatusText(panel, text);
}

// The screen cursor overrides every window's cursor while the section is dragged.
void TSeisWinTmp::SetScreenCursor(bool hand) {
  if (hand && !screenCursorSet_) {
    QGuiApplication::setOverrideCursor(ViewCursors::Cursor(ViewCursors::kHand));
    screenCursorSet_ = true;
  } else if (!hand && screenCursorSet_) {
    QGuiApplication::restoreOverrideCursor();
    screenCursorSet_ = false;
  }
}

bool TSeisWinTmp::PointerOver(const QWidget* w) const {
  if (!w || !w->isVisible()) return false;
  const QPoint p = w->mapFromGlobal(QCursor::pos());
  return w->rect().contains(p);
}

QRect TSeisWinTmp::RubberBand() const {
  return QRect(QPoint(std::min(rx1_, rx2_), std::min(ry1_, ry2_)),
               QPoint(std::max(rx1_, rx2_), std::max(ry1_, ry2_)));
}

// Picks are kept in data positions: with the direction reversed the trace shown at display
// position p is data trace count + 1 - p.
DataPoint TSeisWinTmp::PickPosition(int x, int y) const {
  DataPoint w = PixelToWorld(static_cast<double>(x) + HorzPosition(),
                             static_cast<double>(y) + VertPosition());
  if (revers_ && HasFile()) w.trace = static_cast<double>(file_->displayCount()) + 1 - w.trace;
  return w;
}

QPoint TSeisWinTmp::PickToBox(double time, double trace) const {
  if (revers_ && HasFile()) trace = static_cast<double>(file_->displayCount()) + 1 - trace;
  const PixelPoint p = WorldToPixel(time, trace);
  return QPoint(p.x - HorzPosition(), p.y - VertPosition());
}

// --- presses and releases on the section ---------------------------------------------------------

void TSeisWinTmp::StartPan(int x, int y) {
  if (!HasFile()) return;
  SetScreenCursor(true);
  rx1_ = x;
  ry1_ = y;
  panning_ = true;
  panMoved_ = false;
  curHdrsPanel_->hide();
}

// The end of a pan: a right click without movement while picking opens the pick menu.
void TSeisWinTmp::EndPan(const QPoint& globalPos) {
  panning_ = false;
  SetScreenCursor(false);
  if (picking_ && !panMoved_) {
    if (PopupSelMenu) {
      PopupSelMenu(globalPos);
    } else {
      selMenu_->popup(globalPos);
    }
  }
  panMoved_ = false;
}

void TSeisWinTmp::SectionMouseDown(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const Qt::MouseButton button = event->button();
  if (selMode_ != 0) {
    dragPoint_ = PickPosition(p.x(), p.y());
    moving_ = true;
    return;
  }
  if (picking_) {
    if (button == Qt::LeftButton) {
      AddPickPoint(p.x(), p.y());
    } else {
      StartPan(p.x(), p.y());
    }
    return;
  }
  if (zoomState_ == 1) {
    rx1_ = rx2_ = p.x();
    ry1_ = ry2_ = p.y();
    zoomState_ = 2;
    RefreshOverlay();
    return;
  }
  if (button == Qt::LeftButton) {
    if (!HasFile()) return;
    const DataPoint w = PixelToWorld(static_cast<double>(p.x()) + HorzPosition(),
                                     static_cast<double>(p.y()) + VertPosition());
    const int64_t k = RoundAway(w.trace);
    SelectTrace(static_cast<int>(std::clamp<int64_t>(k, INT32_MIN + 1, INT32_MAX)));
  } else if (button == Qt::RightButton) {
    StartPan(p.x(), p.y());
  }
}

void TSeisWinTmp::SectionMouseUp(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  const QPoint global = scrollBox_->PaintBox()->mapToGlobal(p);
  moving_ = false;
  if (selMode_ != 0) {
    if (event->button() != Qt::LeftButton) {
      // A pan that did not move.
      if (HasFile()) {
        panMoved_ = false;
        EndPan(global);
      }
    } else {
      SelectPicksAt(p.x(), p.y(), (event->modifiers() & Qt::ShiftModifier) != 0);
    }
    return;
  }
  if (zoomState_ == 2) {
    const QRect r = RubberBand();
    const int h = HorzPosition(), v = VertPosition();
    ZoomToRect(r.left() + h, r.top() + v, r.right() + h, r.bottom() + v);
    return;
  }
  if (panning_) EndPan(global);
  panMoved_ = false;
}

// --- moves -----------------------------------------------------------------------------------------

void TSeisWinTmp::PointerMove(Source source, int x, int y) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);

  if (moving_) {
    const DataPoint w = PickPosition(x, y);
    const double dt = w.time - dragPoint_.time;
    const double dx = w.trace - dragPoint_.trace;
    if (dt != 0 || dx != 0) picks_.MoveMarked(dt, dx);
    dragPoint_ = w;
    RefreshOverlay();
    return;
  }

  if (panning_) {
    const int dx = rx1_ - x;
    const int dy = ry1_ - y;
    rx1_ = x;
    ry1_ = y;
    if (dx != 0 || dy != 0) {
      ScrollTo(HorzPosition() + dx, VertPosition() + dy);
      Relayout();
      panMoved_ = true;
    }
  } else if (zoomState_ == 2) {
    rx2_ = x;
    ry2_ = y;
    RefreshOverlay();
  }

  if (picking_) {
    dragPoint_ = PickPosition(x, y);
    rubberLine_ = true;
    RefreshOverlay();
  }

  if (HasFile()) ReadOut(source, x, y);
}

void TSeisWinTmp::ReadOut(Source source, int x, int y) {
  const DataPoint w = PixelToWorld(static_cast<double>(x) + HorzPosition(),
                                   static_cast<double>(y) + VertPosition());
  const double t = source == Source::Section ? w.time : 0.0;
  const int64_t k = RoundAway(w.trace);
  const int64_t count = file_->displayCount();
  const bool inside = k >= 1 && k <= count;
  // The trace drawn at display position k (the last one first when reversed).
  const int64_t d = inside ? (revers_ ? count - k : k - 1) : -1;

  char text[96];
  const long long trc = inside ? static_cast<long long>(file_->fileTraceIndex(d) + 1)
                               : static_cast<long long>(k);
  std::snprintf(text, sizeof text, "Trc=%lld", trc);
  Status(1, text);
  std::snprintf(text, sizeof text, "Time=%.1f", t * 1000.0);
  Status(2, text);
  if (!inside) return;

  // The header-value panel follows the trace, its marks pointing at it.
  const int px = WorldToPixel(t, static_cast<double>(k)).x - HorzPosition();
  const int left = px + 1 - kCurHdrsWidth / 2;
  pointerShift_ = std::min(left, 0);
  curHdrsBox_->update();
  curHdrsPanel_->move(std::max(left, 0), 0);
  if (curHdrsPanel_->isHidden() && source != Source::Panel && !panning_) {
    curHdrsPanel_->show();
    curHdrsPanel_->raise();
  }

  for (int i = 0; i < labCount_ && i < static_cast<int>(curHdrsLabels_.size()); ++i) {
    const double v = file_->headerValue(d, labHdr_[static_cast<size_t>(i)]);
    curHdrsLabels_[static_cast<size_t>(i)]->setText(QString::fromStdString(ShortestText(v)));
  }

  const float* s = file_->traceSamples(k - 1, revers_);
  const double interval = file_->sampleInterval();
  if (!s || !(interval > 0)) return;
  const double jd = std::trunc(t / interval);
  const int n = file_->sampleCount(true);
  if (!(jd >= 0) || jd >= n) return;
  const int j = static_cast<int>(jd);
  const double v = s[j];
  std::snprintf(text, sizeof text, std::fabs(v) >= 0.001 ? "Smp=%10.3f" : "Smp=%10.7f", v);
  Status(3, text);
  if (OnSampleMarked) OnSampleMarked(j);
}

// The panel hides once the pointer has left the section, the strip and the panel (a leave caused
// by the panel showing up under the pointer is not one).
void TSeisWinTmp::PointerLeave() {
  if (PointerOver(scrollBox_->PaintBox()) || PointerOver(hdrsLab_) ||
      PointerOver(curHdrsBox_))
    return;
  curHdrsPanel_->hide();
}

void TSeisWinTmp::CheckPointerPanel() {
  if (QGuiApplication::applicationState() != Qt::ApplicationActive) return;
  if (PointerOver(hdrsLabPanel_) || PointerOver(scrollBox_->PaintBox())) return;
  curHdrsPanel_->hide();
}

void TSeisWinTmp::PaintPointerMarks() {
  QPainter* painter = curHdrsBox_->Canvas();
  if (!painter) return;
  const int w = curHdrsBox_->width();
  const int h = curHdrsBox_->height();
  const int x = w / 2 + pointerShift_;
  painter->setPen(Qt::black);
  painter->drawLine(x, h - 1, x, h - 4);
  painter->drawLine(x, 0, x, 3);
}

// --- wheel -----------------------------------------------------------------------------------------

void TSeisWinTmp::wheelEvent(QWheelEvent* event) {
  event->accept();
  const QPoint global = event->globalPosition().toPoint();
  auto over = [&](const QWidget* w) {
    return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(global));
  };
  const bool strip = over(hdrsLabPanel_);
  const bool tracesOnly = over(scrollBox_->HorzBar()) || strip;
  const bool timeOnly = !tracesOnly && (over(scrollBox_->VertBar()) || over(timeLab_));
  WheelZoom(event->angleDelta().y(), global, !timeOnly, !tracesOnly);
  if (strip) curHdrsPanel_->hide();
}

void TSeisWinTmp::WheelZoom(int delta, const QPoint& globalPos, bool traces, bool time) {
  if (!HasFile()) return;
  const QPoint m = scrollBox_->PaintBox()->mapFromGlobal(globalPos);
  zstack_.Push(CurrentView());
  const int h = delta / 2;
  double f = 1 + 0.002 * std::abs(h);
  if (h < 0) f = 1 / f;
  const int oldH = HorzPosition(), oldV = VertPosition();
  const DataPoint w = PixelToWorld(static_cast<double>(m.x()) + oldH,
                                   static_cast<double>(m.y()) + oldV);
  if (time) timeScale_ *= f;
  if (traces) traceScale_ *= f;
  ApplyGeometry();
  // The new pixel of that position, less the old scroll positions, gives (nx, ny); the positions
  // grow by nx - m.x and ny - m.y, which keeps the position under the pointer.
  const PixelPoint p = WorldToPixel(w.time, w.trace);
  const int64_t nx = int64_t{p.x} - oldH, ny = int64_t{p.y} - oldV;
  auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
  ScrollTo(clampInt(oldH + nx - m.x()), clampInt(oldV + ny - m.y()));
  Relayout();
  if (OnScalesChanged) OnScalesChanged();
}

}  // namespace lumbra
