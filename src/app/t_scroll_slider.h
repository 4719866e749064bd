#pragma once

#include <QSlider>
#include <functional>

namespace lumbra {

// A spring-loaded slider of the display controls: positions -100 ... +100, reporting every move of
// the knob while it is dragged with the tracking code and the end of the drag (and any other
// change: arrow keys, page clicks) with another code. The owner puts the knob back to 0 when a drag
// ends; values change only while dragging.
class TScrollSlider : public QSlider {
  Q_OBJECT

 public:
  // Scroll codes passed to OnScroll, in the order of the platform's scroll-bar codes.
  enum ScrollCode {
    kLineUp = 0,
    kLineDown = 1,
    kPageUp = 2,
    kPageDown = 3,
    kPosition = 4,
    kTrack = 5,  // the knob is being dragged
    kTop = 6,
    kBottom = 7,
    kEndScroll = 8,  // the drag ended
  };

  explicit TScrollSlider(QWidget* parent = nullptr);

  // The knob position; during a drag it follows the knob before the value is committed.
  int Position() const { return sliderPosition(); }
  // Moves the knob without reporting it.
  void SetPosition(int position);
  int Min() const { return minimum(); }
  void SetMin(int min) { setMinimum(min); }

  // Called with a scroll code for every move and for the end of a drag.
  std::function<void(int code)> OnScroll;

 private:
  void Report(int code);
  void ActionTriggered(int action);

  bool setting_ = false;
};

}  // namespace lumbra
