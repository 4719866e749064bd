#include "view/t_vek_scroll_box.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

namespace lumbra {

TVekScrollBox::TVekScrollBox(QWidget* parent) : QWidget(parent) {
  // The box never erases its background and draws nothing: its children cover it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);

  horz_ = new TVekScrollBar(0, this);
  vert_ = new TVekScrollBar(1, this);
  paintBox_ = new TSPntBox(this);

  horz_->SetPageSource([this] { return paintBox_->width(); });
  vert_->SetPageSource([this] { return paintBox_->height(); });
  horz_->OnNotify = [this](int sx, int sy) { NotifyScroll(sx, sy); };
  vert_->OnNotify = [this](int sx, int sy) { NotifyScroll(sx, sy); };
  paintBox_->OnPaint = [this](QObject*) {
    if (OnPaint) OnPaint(this);
  };

  layoutChildren();
  horz_->SetRange(0);
  vert_->SetRange(0);
}

void TVekScrollBox::NotifyScroll(int sx, int sy) {
  if (sx == 0 && sy == 0) return;
  if (OnScroll) OnScroll(sx, sy);
}

// The horizontal bar spans the whole width at the bottom, the vertical bar the height above it on
// the right, the paint box the rest.
void TVekScrollBox::layoutChildren() {
  const int t = TVekScrollBar::kThickness;
  const int w = width();
  const int h = height();
  const int inner_w = std::max(0, w - t);
  const int inner_h = std::max(0, h - t);
  horz_->setGeometry(0, inner_h, w, t);
  vert_->setGeometry(inner_w, 0, t, inner_h);
  paintBox_->setGeometry(0, 0, inner_w, inner_h);
}

void TVekScrollBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutChildren();
  // The pages changed with the paint box; ranges and positions stay.
  horz_->UpdateThumb();
  vert_->UpdateThumb();
}

void TVekScrollBox::paintEvent(QPaintEvent*) {}

void TVekScrollBox::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseDown) OnMouseDown(this, event);
}

void TVekScrollBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseUp) OnMouseUp(this, event);
}

void TVekScrollBox::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseMove) OnMouseMove(this, event);
}

}  // namespace lumbra
