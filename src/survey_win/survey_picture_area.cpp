/*
 * Draws a survey grid as a framed, labelled picture and passes a widget's paint and pointer events
 * on to callbacks that its owner sets. gridPictureLayout fits the cells between fixed margins, and
 * paintGridPicture draws by the layout it is given. Picking with cellAt agrees with the picture
 * only if it uses that same layout. Pointer positions reach the owner in widget pixels, not in
 * cells.
 */
#include "survey_win/survey_picture_area.h"

#include <QMouseEvent>
#include <QPainter>

namespace lumbra {

SurveyPictureArea::SurveyPictureArea(const char* name, const QString& accessibleName, QSize minimum,
                                     QWidget* parent)
    : QWidget(parent) {
  setObjectName(QString::fromLatin1(name));
  setAccessibleName(accessibleName);
  setMinimumSize(minimum);
  // Without tracking, Qt sends move events only while a button is held, so moved would stay silent
  // on a plain hover.
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
}

void SurveyPictureArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  p.setPen(palette().color(QPalette::Text));
  // The callbacks may be unset, and calling an empty std::function throws, hence the test here and
  // in the pointer handlers.
  if (paint) paint(p);
}

void SurveyPictureArea::mouseMoveEvent(QMouseEvent* event) {
  if (moved) moved(event->position().x(), event->position().y());
}

void SurveyPictureArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && clicked) clicked(event->position().x(), event->position().y());
}

void SurveyPictureArea::leaveEvent(QEvent*) {
  if (left) left();
}

// A null or invalid grid gives the default layout with zero rows and columns, in which cellAt
// finds nothing. Otherwise the margins come off first: width 800 with right 20 leaves 800 - 64 -
// 20 = 716 pixels for the crosslines.
MapLayout gridPictureLayout(const SurveyGrid* grid, int width, int height, int right) {
  if (!grid || !grid->valid()) return {};
  return fitMapLayout(grid->inlineAxis().count, grid->crosslineAxis().count, kGridLeft, kGridTop,
                      width - kGridLeft - right, height - kGridTop - kGridBottom, false);
}

void paintGridPicture(QPainter& p, const SurveyGrid& grid, const MapLayout& l, const QImage& picture,
                      MapLine line, int64_t lineIndex) {
  // The caller's pen draws frame, ticks and text; it is put back after the coloured line below.
  const QPen ink = p.pen();
  const QRectF cells(l.left, l.top, l.cellWidth * static_cast<double>(l.crosslines),
                     l.cellHeight * static_cast<double>(l.inlines));
  if (!picture.isNull()) p.drawImage(cells, picture);
  p.drawRect(cells);
  if (lineIndex >= 0 && line != MapLine::None) {
    p.setPen(QPen(QColor::fromRgb(kShownLineColour), 2));
    // lineIndex is a cell index, not an axis value, and the half puts the line through the middle
    // of its cells: index 3 at a cell height of 10 lies 35 pixels below the top.
    const double n = static_cast<double>(lineIndex) + 0.5;
    if (line == MapLine::Inline)
      p.drawLine(QPointF(cells.left(), l.top + n * l.cellHeight),
                 QPointF(cells.right(), l.top + n * l.cellHeight));
    else
      p.drawLine(QPointF(l.left + n * l.cellWidth, cells.top()),
                 QPointF(l.left + n * l.cellWidth, cells.bottom()));
    p.setPen(ink);
  }
  const QFontMetrics fm(p.font());
  const SurveyAxis& il = grid.inlineAxis();
  const SurveyAxis& xl = grid.crosslineAxis();
  // Six digits' width is the least distance between labels, so neighbouring numbers of up to six
  // digits do not run together.
  for (const int64_t v : axisLabelValues(xl, cells.width(), fm.horizontalAdvance(QStringLiteral("000000")))) {
    const double x = l.left + (static_cast<double>(xl.indexOf(v)) + 0.5) * l.cellWidth;
    p.drawLine(QPointF(x, cells.bottom()), QPointF(x, cells.bottom() + 4));
    const QString t = QString::number(v);
    p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2.0, cells.bottom() + 4 + fm.ascent()), t);
  }
  for (const int64_t v : axisLabelValues(il, cells.height(), fm.height() * 1.5)) {
    const double y = l.top + (static_cast<double>(il.indexOf(v)) + 0.5) * l.cellHeight;
    p.drawLine(QPointF(cells.left() - 4, y), QPointF(cells.left(), y));
    const QString t = QString::number(v);
    p.drawText(QPointF(cells.left() - 6 - fm.horizontalAdvance(t), y + fm.ascent() / 2.0 - 1), t);
  }
  const QString xTitle = QStringLiteral("Crossline");
  p.drawText(
      QPointF(cells.center().x() - fm.horizontalAdvance(xTitle) / 2.0, cells.bottom() + 6 + 2 * fm.height()),
      xTitle);
  // After the turn by -90 degrees the text runs upwards, so the x offset centres it along the
  // axis. The saved state keeps the turn from reaching what the owner paints next.
  p.save();
  p.translate(12, cells.center().y());
  p.rotate(-90);
  const QString yTitle = QStringLiteral("Inline");
  p.drawText(QPointF(-fm.horizontalAdvance(yTitle) / 2.0, fm.ascent() / 2.0), yTitle);
  p.restore();
}

}  // namespace lumbra
