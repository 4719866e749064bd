#pragma once

#include <QRect>
#include <QWidget>
#include <functional>

class QPainter;

namespace lumbra {

// A plain custom-drawn child control: whoever owns it paints it through OnPaint, drawing on
// Canvas(). Used for the visible part of the seismic section, the header-label strip and the
// current-header pointer.
class TSPntBox : public QWidget {
  Q_OBJECT

 public:
  using NotifyEvent = std::function<void(QObject* sender)>;
  using MouseEvent = std::function<void(QObject* sender, QMouseEvent* event)>;

  explicit TSPntBox(QWidget* parent = nullptr);

  // When false the background is not erased before OnPaint (the owner paints every pixel).
  bool BgErase = true;

  // Raised by the paint routine, with the paint box as sender.
  NotifyEvent OnPaint;
  NotifyEvent OnMouseEnter;
  NotifyEvent OnMouseLeave;
  NotifyEvent OnDblClick;
  NotifyEvent OnResize;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseEvent OnMouseMove;

  // The region the current paint request covers (kept after painting until the next request).
  QRect UpdateRect() const { return updateRect_; }

  // The painter of the paint request being served; null outside OnPaint.
  QPainter* Canvas() const { return canvas_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect updateRect_;
  QPainter* canvas_ = nullptr;
};

}  // namespace lumbra
