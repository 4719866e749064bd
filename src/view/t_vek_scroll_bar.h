#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace lumbra {

// Place and length of a scroll bar's thumb along its track, in track pixels.
struct ThumbGeometry {
  int start = 0;
  int length = 0;

  friend bool operator==(const ThumbGeometry&, const ThumbGeometry&) = default;
};

// Adds 0.5 and truncates towards zero, saturating at the int limits (non-finite values give 0).
int RoundHalfUp(double value);

// The thumb for a track of trackLength pixels showing page pixels of a canvas of range pixels from
// position on. A range of 0 gives a thumb over the whole track.
ThumbGeometry ComputeThumb(int trackLength, int page, int range, int position);

// A wanted position brought into the scrollable span: lowered to range - page, then raised to 0
// (so a canvas smaller than the page always scrolls to 0).
int ClampScrollPosition(std::int64_t wanted, int range, int page);

// Whether a step of delta is refused outright: backwards at or before the start, forwards when the
// page already reaches the end of the canvas.
bool ScrollStepRefused(int position, int page, int range, int delta);

// The position while the thumb is dragged: the thumb's start as the mouse has moved it (mouse -
// startMouse + startThumb, track pixels) scaled by range / trackLength, rounded and clamped.
// trackLength must be positive.
int DragScrollPosition(int range, int page, int trackLength, int mouse, int startMouse, int startThumb);

// A scroll bar of the program's own make: an arrow button at each end, the track between them and a
// thumb showing the position and the visible share. It moves nothing itself; every change of
// position made by the user is handed to its owner through OnNotify.
class TVekScrollBar : public QWidget {
  Q_OBJECT

 public:
  enum class Part { None, FirstButton, SecondButton, Track, Thumb };
  enum class Mode { Idle, Repeating, Dragging };

  static constexpr int kThickness = 16;         // bar thickness, button size and thumb thickness
  static constexpr int kLineStep = 16;          // step of the arrow buttons
  static constexpr int kRepeatInterval = 20;    // ms between auto-repeat ticks
  static constexpr int kRepeatDelayTicks = 10;  // the first repeated step comes on this tick

  // orientation 0 is horizontal, 1 vertical; it is fixed for the bar's life.
  explicit TVekScrollBar(int orientation, QWidget* parent = nullptr);

  int Orientation() const { return orientation_; }
  int Range() const { return range_; }
  int Position() const { return position_; }

  // Both only store the value and re-lay the thumb.
  void SetRange(int range);
  void SetPosition(int position);

  // Moves the position by delta within the canvas and tells the owner when it changed.
  void ScrollBy(int delta);

  // Places the thumb for the current range, page and position and repaints at once.
  void UpdateThumb();

  // The visible size along the bar's axis, given by the owner (0 without one).
  int Page() const { return pageSource_ ? pageSource_() : 0; }
  void SetPageSource(std::function<int()> source) { pageSource_ = std::move(source); }

  // Called with (old - new, 0) for a horizontal bar or (0, old - new) for a vertical one.
  std::function<void(int sx, int sy)> OnNotify;

  // The user's actions, as the mouse handlers run them; coordinates are along the bar's axis in
  // track pixels.
  void PressFirstButton();
  void PressSecondButton();
  void ReleaseButton();
  void PressTrack(int along);
  void ReleaseTrack();
  void PressThumb(int along);
  void MoveThumb(int along);
  void ReleaseThumb();
  // One tick of the auto-repeat timer.
  void RepeatTick();

  // State, for the owner and for checks.
  Mode CurrentMode() const;
  bool Dragging() const { return dragging_; }
  int RepeatStep() const { return repeatStep_; }
  int RepeatTicks() const { return repeatTicks_; }
  std::int64_t DragDelta() const { return dragDelta_; }
  const QTimer& RepeatTimer() const { return repeatTimer_; }
  ThumbGeometry Thumb() const { return thumb_; }

  // Layout, in bar coordinates.
  int TrackLength() const;
  QRect FirstButtonRect() const;
  QRect SecondButtonRect() const;
  QRect TrackRect() const;
  QRect ThumbRect() const;  // clipped to the track
  Part PartAt(const QPoint& point) const;
  // Bar coordinate -> coordinate along the axis in track pixels.
  int AlongTrack(const QPoint& point) const;

  // The 8 x 8 pattern the track is filled with: white where x + y is odd, the scroll-bar colour
  // elsewhere.
  static QImage TrackPattern(const QColor& scrollBarColor);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void finishPress();
  int along(const QPoint& point) const;
  void startRepeat(int step);
  void stopRepeat();
  void notifyOwner(std::int64_t delta);
  void paintButton(QPainter& painter, const QRect& rect, bool first, bool sunken);

  const int orientation_;
  int range_ = 1000;
  int position_ = 0;
  bool dragging_ = false;
  int dragStartMouse_ = 0;
  int dragStartThumb_ = 0;
  std::int64_t dragDelta_ = 0;
  int repeatStep_ = 0;
  int repeatTicks_ = 0;
  QTimer repeatTimer_;
  ThumbGeometry thumb_;
  Part pressed_ = Part::None;
  std::function<int()> pageSource_;
};

}  // namespace lumbra
