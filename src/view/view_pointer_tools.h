#pragma once

#include <QRect>

class QMouseEvent;
class QPainter;
class QPoint;
class QWheelEvent;
class QWidget;

namespace lumbra {

class TSeisWinTmp;
class TViewPickTools;

// The pointer tools of the seismic view: trace selection by click, panning, the window-zoom rubber
// band, the wheel zoom, the cursor read-out and the floating header-value panel that follows the
// pointer. The view owns it and hands it the pointer events of its paint boxes; presses that belong
// to picking go on to the pick tools.
class TViewPointerTools {
 public:
  // Which paint box an event came from.
  enum class Source { Section, Strip, Panel };

  TViewPointerTools(TSeisWinTmp& view, TViewPickTools& picks);
  TViewPointerTools(const TViewPointerTools&) = delete;
  TViewPointerTools& operator=(const TViewPointerTools&) = delete;

  // Events of the section, the header-label strip and the header-value panel (paint-box pixels).
  void SectionMouseDown(QMouseEvent* event);
  void SectionMouseUp(QMouseEvent* event);
  void PointerMove(Source source, int x, int y);
  void PointerLeave();
  void Wheel(QWheelEvent* event);
  void WheelZoom(int delta, const QPoint& globalPos, bool traces, bool time);
  void CheckPointerPanel();
  void PaintPointerMarks();

  // The window zoom: armed by the zoom command, ended by ZoomToRect.
  void ArmWindowZoom();
  void EndWindowZoom();
  int WindowZoomState() const { return zoomState_; }
  // Draws the rubber band of the window zoom over the section while it is dragged.
  void PaintRubberBand(QPainter& painter) const;
  QRect RubberBand() const;

  bool Panning() const { return panning_; }
  int PointerShift() const { return pointerShift_; }
  // Gives the screen cursor back if a pan still holds it.
  void ReleaseScreenCursor() { SetScreenCursor(false); }

 private:
  void ReadOut(Source source, int x, int y);
  void StartPan(int x, int y);
  void EndPan(const QPoint& globalPos);
  bool PointerOver(const QWidget* w) const;
  void SetScreenCursor(bool hand);

  TSeisWinTmp& view_;
  TViewPickTools& picks_;

  int zoomState_ = 0;                          // 0 idle, 1 armed, 2 dragging
  int rx1_ = 0, rx2_ = 0, ry1_ = 0, ry2_ = 0;  // rubber band; x1/y1 also the last pan point
  bool panning_ = false;
  bool panMoved_ = false;
  bool screenCursorSet_ = false;
  int pointerShift_ = 0;
};

}  // namespace lumbra
