#include "dialogs/dialog_progress.h"

#include <QCoreApplication>

namespace lumbra {

Progress DialogProgress::progress() {
  last_ = -1;
  sinceEvents_.start();
  QCoreApplication::processEvents();
  return Progress{[this](int percent) { return step(percent); }};
}

bool DialogProgress::step(int percent) {
  // The bar paints itself at once when its value changes: it is given the value only when the
  // window's events run, and only when the whole per cent changed.
  if (sinceEvents_.elapsed() >= kEventInterval) {
    if (percent != last_) {
      last_ = percent;
      if (bar_) bar_->setValue(percent);
    }
    QCoreApplication::processEvents();
    sinceEvents_.restart();
  }
  return !abort_;
}

void DialogProgress::Clear() {
  last_ = -1;
  if (bar_) bar_->setValue(0);
}

}  // namespace lumbra
