#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "survey/survey_grid.h"
#include "survey_win/survey_view_rules.h"

class QPainter;

namespace lumbra {

// A drawing area of the survey windows: its owner paints it and hears the pointer (a move, a
// left click, leaving).
class SurveyPictureArea : public QWidget {
 public:
  SurveyPictureArea(const char* name, const QString& accessibleName, QSize minimum, QWidget* parent);

  std::function<void(QPainter& painter)> paint;
  std::function<void(double x, double y)> moved;
  std::function<void(double x, double y)> clicked;
  std::function<void()> left;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// The margins of a grid picture in its area: the inline labels left, the crossline labels below.
inline constexpr int kGridLeft = 64;
inline constexpr int kGridTop = 12;
inline constexpr int kGridBottom = 52;
// The colours of holes and of the line the section shows.
inline constexpr QRgb kHoleColour = 0xffd8d8d8;
inline constexpr QRgb kShownLineColour = 0xffff00ff;

// Where the cells of grid lie in an area of width x height pixels that keeps `right` pixels free
// on the right.
MapLayout gridPictureLayout(const SurveyGrid* grid, int width, int height, int right);

// The grid's picture (one pixel per cell) drawn into layout and framed, the line the section shows
// across it (line None: no line), the inline labels left and the crossline labels below, with the
// axes' titles.
void paintGridPicture(QPainter& p, const SurveyGrid& grid, const MapLayout& layout, const QImage& picture,
                      MapLine line, int64_t lineIndex);

}  // namespace lumbra
