/*
 * Builds toolbar icons from two sources. Glyphs that stand for a pointer tool reuse that tool's
 * cursor image, scaled down; the others are drawn with a painter on a transparent pixmap. Icon
 * tries the cursor first and falls through to the drawing switch, which leaves the pixmap blank
 * for glyphs it has no drawing for.
 */
#include "view/tool_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include "view/view_cursors.h"

namespace lumbra {

namespace {

constexpr int kSize = 16;

QPixmap blank() {
  QPixmap p(kSize, kSize);
  // A new pixmap's contents are undefined until it is filled.
  p.fill(Qt::transparent);
  return p;
}

// The four-way arrow of the move mode.
void drawMove(QPainter& g) {
  g.setPen(QPen(Qt::black, 1));
  g.drawLine(8, 2, 8, 13);
  g.drawLine(2, 8, 13, 8);
  g.setBrush(Qt::black);
  g.drawPolygon(QPolygon({QPoint(8, 0), QPoint(5, 3), QPoint(11, 3)}));
  g.drawPolygon(QPolygon({QPoint(8, 15), QPoint(5, 12), QPoint(11, 12)}));
  g.drawPolygon(QPolygon({QPoint(0, 8), QPoint(3, 5), QPoint(3, 11)}));
  g.drawPolygon(QPolygon({QPoint(15, 8), QPoint(12, 5), QPoint(12, 11)}));
}

void drawDelete(QPainter& g) {
  g.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(3, 3, 12, 12);
  g.drawLine(3, 12, 12, 3);
}

// A pick line with a tick: the current set takes the name, colour and width shown.
void drawUpdate(QPainter& g) {
  g.setPen(QPen(Qt::black, 1));
  g.drawPolyline(QPolygon({QPoint(1, 12), QPoint(5, 7), QPoint(9, 11), QPoint(14, 4)}));
  g.setPen(QPen(QColor(0, 140, 0), 2, Qt::SolidLine, Qt::RoundCap));
  g.drawLine(2, 3, 4, 6);
  g.drawLine(4, 6, 8, 1);
}

void drawSave(QPainter& g) {
  g.setPen(Qt::black);
  g.setBrush(QColor(40, 70, 160));
  g.drawRect(1, 1, 13, 13);
  g.setBrush(Qt::white);
  g.drawRect(4, 1, 7, 5);
  g.setBrush(QColor(200, 200, 200));
  g.drawRect(3, 9, 9, 5);
}

void drawLoad(QPainter& g) {
  g.setPen(Qt::black);
  g.setBrush(QColor(230, 190, 60));
  g.drawPolygon(
      QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
  g.setBrush(QColor(250, 220, 110));
  // The front is drawn after the back so that it covers the back's lower part.
  g.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
}

}  // namespace

QIcon ToolGlyphs::Icon(Glyph glyph) {
  // The pen and the three selection modes show their cursor's picture.
  int cursor = 0;
  // 0 can mean "no cursor" because the ids in ViewCursors start at 4.
  switch (glyph) {
    case kPick: cursor = ViewCursors::kPen; break;
    case kSelectSets: cursor = ViewCursors::kSelectSets; break;
    case kSelectLines: cursor = ViewCursors::kSelectLines; break;
    case kSelectPoints: cursor = ViewCursors::kSelectPoints; break;
    default: break;
  }
  if (cursor != 0) {
    const QPixmap image = ViewCursors::Image(cursor);
    // If the image cannot be loaded, control goes on to the drawing below, which has no case for
    // these glyphs, so the icon is fully transparent.
    if (!image.isNull())
      return QIcon(image.scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  QPixmap p = blank();
  {
    // The inner scope ends the painter before the pixmap is copied into the icon.
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing, true);
    switch (glyph) {
      case kMove: drawMove(g); break;
      case kDelete: drawDelete(g); break;
      case kUpdate: drawUpdate(g); break;
      case kSave: drawSave(g); break;
      case kLoad: drawLoad(g); break;
      default: break;
    }
  }
  return QIcon(p);
}

}  // namespace lumbra
