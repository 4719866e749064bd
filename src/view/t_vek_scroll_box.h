#pragma once

#include <QWidget>
#include <functional>

#include "view/t_s_pnt_box.h"
#include "view/t_vek_scroll_bar.h"

namespace lumbra {

// A frame around a virtual canvas of any size: a horizontal bar along the bottom, a vertical bar on
// the right and a paint box in the rest. The box moves no pixels itself; it keeps the two positions
// and ranges and reports every position change made by the user through OnScroll, and the owner
// repaints the visible part from its own image.
class TVekScrollBox : public QWidget {
  Q_OBJECT

 public:
  using NotifyEvent = std::function<void(QObject* sender)>;
  using MouseEvent = std::function<void(QObject* sender, QMouseEvent* event)>;

  explicit TVekScrollBox(QWidget* parent = nullptr);

  int HorzPosition() const { return horz_->Position(); }
  int VertPosition() const { return vert_->Position(); }
  // Store the position as given (the owner clamps) and re-lay the thumb; no OnScroll.
  void SetHorzPosition(int position) { horz_->SetPosition(position); }
  void SetVertPosition(int position) { vert_->SetPosition(position); }
  // Store the range and re-lay the thumb; the position is kept.
  void SetHorzRange(int range) { horz_->SetRange(range); }
  void SetVertRange(int range) { vert_->SetRange(range); }

  TSPntBox* PaintBox() const { return paintBox_; }
  TVekScrollBar* HorzBar() const { return horz_; }
  TVekScrollBar* VertBar() const { return vert_; }

  // Raised when the paint box must be painted, with the scroll box as sender; draw on
  // PaintBox()->Canvas().
  NotifyEvent OnPaint;
  // Raised after the user moved a position: old minus new position on each axis.
  std::function<void(int sx, int sy)> OnScroll;
  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseEvent OnMouseMove;

  // What the bars call when the user moved a position; nothing happens when both are 0.
  void NotifyScroll(int sx, int sy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void layoutChildren();

  TVekScrollBar* horz_ = nullptr;
  TVekScrollBar* vert_ = nullptr;
  TSPntBox* paintBox_ = nullptr;
};

}  // namespace lumbra
