/*
 * Implements a scroll bar whose arithmetic sits in free functions and whose widget turns mouse
 * input into position changes. A press is mapped to a part of the bar, whose handler either steps
 * through ScrollBy and starts a repeat timer or begins a thumb drag. Steps report to the owner at
 * once, while a drag adds up its moves and reports the sum on release. Painting and hit testing
 * read the stored thumb, so a change of range, position or page has to be followed by UpdateThumb.
 * Release, hiding and disabling end a press through the same finishPress.
 */
#include "view/t_vek_scroll_bar.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

// The arrow glyphs live in the program's resource file, which sits in a static library: make sure
// its registration is linked in and has run before the first glyph is loaded.
static void initLumbraResources() {
  // Q_INIT_RESOURCE declares an external function, so this helper has to stay outside namespace
  // lumbra; inside it the name would not match the generated one.
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(lumbra); });
}

namespace lumbra {

// Halves go up: 2.5 gives 3 and -2.5 gives -2. Truncation also lifts other negative values, so
// -2.7 gives -2.
int RoundHalfUp(double value) {
  const double r = std::trunc(value + 0.5);
  // The range checks come before the cast because converting a non-finite or out-of-range double
  // to int is undefined.
  if (!std::isfinite(r)) return 0;
  if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

// With a track of 168, a page of 200 and a range of 1000, the length is 33.6, rounded to 34. At
// position 400 the start is (168 - 34) * 400 / 800 = 67.
ThumbGeometry ComputeThumb(int trackLength, int page, int range, int position) {
  // This case also keeps the division by range below away from zero.
  if (range == 0) return ThumbGeometry{0, trackLength};
  ThumbGeometry t;
  // The minimum of 6 leaves something to grab on a long canvas: a track of 168 with page 10 of
  // 10000 would otherwise round to 0.
  t.length = std::max(6, RoundHalfUp(static_cast<double>(trackLength) / range * page));
  // When the page covers the range there is nothing to scroll: start stays 0, and the divisor
  // below is never zero or negative.
  if (range > page) {
    // The thumb travels over the track less its own length, so the last position, range - page,
    // puts its end on the track's end.
    t.start = RoundHalfUp(static_cast<double>(trackLength - static_cast<std::int64_t>(t.length)) * position /
                          (static_cast<double>(range) - page));
  }
  return t;
}

int ClampScrollPosition(std::int64_t wanted, int range, int page) {
  const std::int64_t last = static_cast<std::int64_t>(range) - page;
  // The upper bound goes first because it is negative when the page exceeds the range: range 100
  // and page 300 turn a wanted 50 into -200, and the next line into 0. std::clamp would not do, as
  // its bounds would be reversed.
  std::int64_t p = std::min(wanted, last);
  p = std::max<std::int64_t>(p, 0);
  return static_cast<int>(std::min<std::int64_t>(p, INT_MAX));
}

// With range 1000 and page 200, a step of 16 is refused at position 800 but let through at 790,
// where ScrollBy's clamping shortens it to 800.
bool ScrollStepRefused(int position, int page, int range, int delta) {
  if (position <= 0 && delta < 0) return true;
  if (static_cast<std::int64_t>(page) + position >= range && delta > 0) return true;
  return false;
}

int DragScrollPosition(int range, int page, int trackLength, int mouse, int startMouse, int startThumb) {
  // Computed in double so that extreme mouse coordinates cannot overflow an int.
  const double thumbAt = static_cast<double>(mouse) - startMouse + startThumb;
  const int wanted = RoundHalfUp(static_cast<double>(range) * thumbAt / trackLength);
  return ClampScrollPosition(wanted, range, page);
}

// Every orientation other than 0 is stored as 1, so the rest of the class need only compare with
// 0.
TVekScrollBar::TVekScrollBar(int orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation == 0 ? 0 : 1) {
  initLumbraResources();
  // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  repeatTimer_.setInterval(kRepeatInterval);
  connect(&repeatTimer_, &QTimer::timeout, this, &TVekScrollBar::RepeatTick);
  if (orientation_ == 0) {
    setFixedHeight(kThickness);
  } else {
    setFixedWidth(kThickness);
  }
  UpdateThumb();
}

QSize TVekScrollBar::sizeHint() const {
  return orientation_ == 0 ? QSize(100, kThickness) : QSize(kThickness, 100);
}

void TVekScrollBar::SetRange(int range) {
  range_ = range;
  UpdateThumb();
}

void TVekScrollBar::SetPosition(int position) {
  position_ = position;
  UpdateThumb();
}

void TVekScrollBar::UpdateThumb() {
  const int track = TrackLength();
  // An empty range forces the position to 0. In the other cases the position is kept as it was
  // set, even beyond the end; ScrollBy and MoveThumb do the clamping.
  if (range_ == 0) position_ = 0;
  thumb_ = ComputeThumb(track, Page(), range_, position_);
  // A hidden bar is skipped; its stored thumb is up to date for the next paint.
  if (isVisible()) repaint();
}

void TVekScrollBar::ScrollBy(int delta) {
  const int page = Page();
  if (ScrollStepRefused(position_, page, range_, delta)) return;
  const int old = position_;
  // The sum is formed in 64 bits to avoid overflow. A position set beyond the end is pulled back
  // here too: 900 with range 1000 and page 200, stepped by -16, lands on 800.
  const int now = ClampScrollPosition(static_cast<std::int64_t>(old) + delta, range_, page);
  position_ = now;
  UpdateThumb();
  // The sign is that of the picture's movement: scrolling forward by 16 reports -16. The call
  // comes last, so an owner that reads Position() from it gets the new value.
  if (now != old) notifyOwner(static_cast<std::int64_t>(old) - now);
}

void TVekScrollBar::notifyOwner(std::int64_t delta) {
  // The difference of two ints, or a drag's sum, can exceed an int, so it is saturated.
  const int d = static_cast<int>(std::clamp<std::int64_t>(delta, INT_MIN, INT_MAX));
  if (!OnNotify) return;
  if (orientation_ == 0) {
    OnNotify(d, 0);
  } else {
    OnNotify(0, d);
  }
}

// The caller has already made the first step; the tick count restarts so that the delay applies to
// every new press.
void TVekScrollBar::startRepeat(int step) {
  repeatStep_ = step;
  repeatTicks_ = 0;
  repeatTimer_.start();
}

void TVekScrollBar::stopRepeat() {
  repeatStep_ = 0;
  repeatTimer_.stop();
}

void TVekScrollBar::PressFirstButton() {
  ScrollBy(-kLineStep);
  startRepeat(-kLineStep);
}

void TVekScrollBar::PressSecondButton() {
  ScrollBy(kLineStep);
  startRepeat(kLineStep);
}

void TVekScrollBar::ReleaseButton() { stopRepeat(); }

void TVekScrollBar::PressTrack(int along) {
  // A press beside the thumb moves half a page, so a page of 200 steps by 100 and part of the old
  // view stays visible.
  const int half = Page() / 2;
  int step = 0;
  if (along < thumb_.start) {
    step = -half;
  } else if (static_cast<std::int64_t>(along) >= static_cast<std::int64_t>(thumb_.start) + thumb_.length) {
    step = half;
  } else {
    return;  // on the thumb: its own handler takes such presses
  }
  ScrollBy(step);
  startRepeat(step);
}

void TVekScrollBar::ReleaseTrack() { stopRepeat(); }

void TVekScrollBar::PressThumb(int along) {
  // With an empty range dragging_ stays false, which makes the following MoveThumb calls return at
  // once.
  if (range_ == 0) return;
  dragging_ = true;
  dragStartMouse_ = along;
  // Mouse and thumb origins are kept from the press, so every move is computed from them and
  // rounding errors do not add up.
  dragStartThumb_ = thumb_.start;
  dragDelta_ = 0;
}

void TVekScrollBar::MoveThumb(int along) {
  if (!dragging_) return;
  const int track = TrackLength();
  if (track <= 0) return;  // no track to drag along
  const int now = DragScrollPosition(range_, Page(), track, along, dragStartMouse_, dragStartThumb_);
  if (now == position_) return;
  // The sum comes to start minus end: 400 to 458 to 430 adds -58 and 28, giving -30. The owner
  // hears of it in ReleaseThumb.
  dragDelta_ += static_cast<std::int64_t>(position_) - now;
  position_ = now;
  UpdateThumb();
}

void TVekScrollBar::ReleaseThumb() {
  if (dragging_) {
    // A drag that ends where it began sums to 0 and is not reported. During the call Dragging() is
    // still true.
    if (dragDelta_ != 0) notifyOwner(dragDelta_);
    dragDelta_ = 0;
    dragging_ = false;
  }
  stopRepeat();
}

void TVekScrollBar::RepeatTick() {
  // The count stops at INT_MAX so that a very long hold cannot overflow it.
  if (repeatTicks_ < INT_MAX) ++repeatTicks_;
  // With ticks of 20 ms and a delay of 10 ticks, repeating starts about 200 ms after the press and
  // then steps on every tick.
  if (repeatTicks_ >= kRepeatDelayTicks) ScrollBy(repeatStep_);
}

TVekScrollBar::Mode TVekScrollBar::CurrentMode() const {
  if (dragging_) return Mode::Dragging;
  if (repeatTimer_.isActive()) return Mode::Repeating;
  return Mode::Idle;
}

int TVekScrollBar::TrackLength() const {
  const int length = orientation_ == 0 ? width() : height();
  return std::max(0, length - 2 * kThickness);
}

QRect TVekScrollBar::FirstButtonRect() const { return QRect(0, 0, kThickness, kThickness); }

QRect TVekScrollBar::SecondButtonRect() const {
  const int length = orientation_ == 0 ? width() : height();
  // On a bar shorter than two buttons the rectangles overlap; PartAt and paintEvent both favour
  // the first button there.
  const int at = std::max(0, length - kThickness);
  return orientation_ == 0 ? QRect(at, 0, kThickness, kThickness) : QRect(0, at, kThickness, kThickness);
}

QRect TVekScrollBar::TrackRect() const {
  const int track = TrackLength();
  return orientation_ == 0 ? QRect(kThickness, 0, track, kThickness)
                           : QRect(0, kThickness, kThickness, track);
}

QRect TVekScrollBar::ThumbRect() const {
  const QRect thumb = orientation_ == 0 ? QRect(kThickness + thumb_.start, 0, thumb_.length, kThickness)
                                        : QRect(0, kThickness + thumb_.start, kThickness, thumb_.length);
  // The minimum length or a position beyond the end can push the thumb past the track, so it is
  // cut off there and does not cover a button.
  return thumb.intersected(TrackRect());
}

int TVekScrollBar::along(const QPoint& point) const { return orientation_ == 0 ? point.x() : point.y(); }

int TVekScrollBar::AlongTrack(const QPoint& point) const { return along(point) - kThickness; }

TVekScrollBar::Part TVekScrollBar::PartAt(const QPoint& point) const {
  if (!rect().contains(point)) return Part::None;
  if (FirstButtonRect().contains(point)) return Part::FirstButton;
  if (SecondButtonRect().contains(point)) return Part::SecondButton;
  // The thumb lies within the track, so it has to be tested first.
  if (ThumbRect().contains(point)) return Part::Thumb;
  if (TrackRect().contains(point)) return Part::Track;
  return Part::None;
}

void TVekScrollBar::mousePressEvent(QMouseEvent* event) {
  event->accept();
  // A further press is ignored while a part is held, so one press is paired with one release.
  if (event->button() != Qt::LeftButton || pressed_ != Part::None) return;
  const QPoint at = event->position().toPoint();
  pressed_ = PartAt(at);
  switch (pressed_) {
    case Part::FirstButton: PressFirstButton(); break;
    case Part::SecondButton: PressSecondButton(); break;
    case Part::Track: PressTrack(AlongTrack(at)); break;
    case Part::Thumb: PressThumb(AlongTrack(at)); break;
    case Part::None: break;
  }
  update();
}

void TVekScrollBar::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (pressed_ == Part::Thumb) MoveThumb(AlongTrack(event->position().toPoint()));
}

// The part that took the press also takes the release, wherever the mouse is by then.
void TVekScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  finishPress();
}

void TVekScrollBar::finishPress() {
  const Part part = pressed_;
  // Cleared before the handlers run, because ReleaseThumb calls the owner: if that hides the bar,
  // the nested finishPress finds None and returns.
  pressed_ = Part::None;
  switch (part) {
    case Part::FirstButton:
    case Part::SecondButton: ReleaseButton(); break;
    case Part::Track: ReleaseTrack(); break;
    case Part::Thumb: ReleaseThumb(); break;
    case Part::None: return;
  }
  update();
}

// A bar that is hidden or disabled while the mouse is held never sees the release: end the press
// there, so that the auto-repeat cannot run on by itself.
void TVekScrollBar::hideEvent(QHideEvent* event) {
  finishPress();
  QWidget::hideEvent(event);
}

void TVekScrollBar::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled()) finishPress();
  QWidget::changeEvent(event);
}

QImage TVekScrollBar::TrackPattern(const QColor& scrollBarColor) {
  QImage pattern(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      pattern.setPixelColor(x, y, (x + y) % 2 == 1 ? QColor(Qt::white) : scrollBarColor);
    }
  }
  return pattern;
}

void TVekScrollBar::paintButton(QPainter& painter, const QRect& rect, bool first, bool sunken) {
  const QPalette& pal = palette();
  painter.fillRect(rect, pal.button());
  const QColor light = pal.color(QPalette::Light);
  const QColor dark = pal.color(QPalette::Dark);
  const QColor shadow = pal.color(QPalette::Shadow);
  // drawRect reaches one pixel beyond the rectangle's size at the right and bottom; the shrunken
  // copy keeps the sunken frame inside the button.
  const QRect r = rect.adjusted(0, 0, -1, -1);
  if (sunken) {
    painter.setPen(dark);
    painter.drawRect(r);
  } else {
    painter.setPen(light);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(shadow);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    painter.setPen(dark);
    painter.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() + QPoint(-1, -1));
    painter.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() + QPoint(-1, -1));
  }
  const char* name = orientation_ == 0 ? (first ? ":/bitmaps/LEFT" : ":/bitmaps/RIGHT")
                                       : (first ? ":/bitmaps/UP" : ":/bitmaps/DOWN");
  const QPixmap glyph(QString::fromLatin1(name));
  // Without its picture the button keeps its face and border.
  if (glyph.isNull()) return;
  QPoint at =
      rect.topLeft() + QPoint((rect.width() - glyph.width()) / 2, (rect.height() - glyph.height()) / 2);
  if (sunken) at += QPoint(1, 1);
  painter.drawPixmap(at, glyph);
}

void TVekScrollBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().button());

  const QRect track = TrackRect();
  if (!track.isEmpty()) {
    // Brush patterns start at the painter's origin by default; this ties the pattern to the
    // track's corner.
    painter.setBrushOrigin(track.topLeft());
    painter.fillRect(track, QBrush(TrackPattern(palette().color(QPalette::Button))));
    painter.setBrushOrigin(0, 0);
  }

  const QRect thumb = ThumbRect();
  if (!thumb.isEmpty()) {
    painter.fillRect(thumb, palette().button());
    const QRect r = thumb.adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }

  // The first button is painted last so that it lies on top where the two overlap, matching the
  // order of tests in PartAt.
  paintButton(painter, SecondButtonRect(), false, pressed_ == Part::SecondButton);
  paintButton(painter, FirstButtonRect(), true, pressed_ == Part::FirstButton);
}

}  // namespace lumbra
