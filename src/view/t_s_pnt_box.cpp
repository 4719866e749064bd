#include "view/t_s_pnt_box.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace lumbra {

TSPntBox::TSPntBox(QWidget* parent) : QWidget(parent) {
  // The background is erased here, not by the window system, so that BgErase can drop it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Moves are reported with and without a pressed button (the cursor read-out needs them).
  setMouseTracking(true);
}

void TSPntBox::paintEvent(QPaintEvent* event) {
  updateRect_ = event->rect();
  QPainter painter(this);
  if (BgErase) painter.fillRect(updateRect_, palette().brush(backgroundRole()));
  canvas_ = &painter;
  struct Reset {
    QPainter*& p;
    ~Reset() { p = nullptr; }
  } reset{canvas_};
  if (OnPaint) OnPaint(this);
}

void TSPntBox::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TSPntBox::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (OnMouseLeave) OnMouseLeave(this);
}

// Pointer events stay with the paint box (they never travel on to the parent).
void TSPntBox::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseDown) OnMouseDown(this, event);
}

void TSPntBox::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseUp) OnMouseUp(this, event);
}

void TSPntBox::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (OnMouseMove) OnMouseMove(this, event);
}

// A double click is reported as such and then as a press, the way the second press of a double
// click arrives.
void TSPntBox::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (OnDblClick) OnDblClick(this);
  if (OnMouseDown) OnMouseDown(this, event);
}

void TSPntBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (OnResize) OnResize(this);
}

}  // namespace lumbra
