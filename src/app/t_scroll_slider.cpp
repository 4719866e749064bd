/*
 * Turns Qt's slider signals into scroll codes for one callback; they all leave through Report,
 * which SetPosition silences with setting_ while the owner moves the knob.
 */
#include "app/t_scroll_slider.h"

namespace lumbra {

TScrollSlider::TScrollSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(-100, 100);
  setValue(0);
  setSingleStep(1);
  setPageStep(10);
  setTracking(true);
  connect(this, &QAbstractSlider::sliderMoved, this, [this](int) { Report(kTrack); });
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { Report(kEndScroll); });
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { ActionTriggered(action); });
}

// Either call can emit sliderMoved while the knob is held, which would report the owner's own move
// back to it.
void TScrollSlider::SetPosition(int position) {
  setting_ = true;
  setValue(position);
  setSliderPosition(position);
  setting_ = false;
}

void TScrollSlider::Report(int code) {
  if (setting_ || !OnScroll) return;
  OnScroll(code);
}

// Qt emits this signal before value() follows the knob, so a handler gets the new place from
// Position().
void TScrollSlider::ActionTriggered(int action) {
  switch (action) {
    case SliderSingleStepAdd: Report(kLineDown); break;
    case SliderSingleStepSub: Report(kLineUp); break;
    case SliderPageStepAdd: Report(kPageDown); break;
    case SliderPageStepSub: Report(kPageUp); break;
    case SliderToMinimum: Report(kTop); break;
    case SliderToMaximum: Report(kBottom); break;
    case SliderMove:
      // A drag reports through sliderMoved; a move without the knob held (the wheel) is a jump.
      if (!isSliderDown()) Report(kPosition);
      break;
    default: break;
  }
}

}  // namespace lumbra
