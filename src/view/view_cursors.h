#pragma once

#include <QCursor>
#include <QPixmap>
#include <QPoint>
#include <QString>

namespace lumbra {

// The mouse cursors of the section view's pointer tools. The drawn ones come from the program's
// resource file under their names ("PEN1", "ZOOMW", "PKSEL", "LNSEL", "PTSEL", "HAND1"); the move
// mode uses the platform's four-way arrow.
class ViewCursors {
 public:
  enum Id {
    kPen = 4,           // "PEN1", while picking
    kZoomWindow = 5,    // "ZOOMW", while the window zoom is armed
    kSelectSets = 6,    // "PKSEL", selection mode 1
    kSelectLines = 7,   // "LNSEL", selection mode 2
    kSelectPoints = 8,  // "PTSEL", selection mode 3
    kMove = 9,          // the four-way arrow, selection mode 4
    kHand = 10,         // "HAND1", while panning
  };

  // The cursor of id; the arrow for an unknown id or an image that cannot be loaded.
  static QCursor Cursor(int id);
  // The cursor of a selection mode 1 ... 4 (the arrow otherwise).
  static QCursor SelectionCursor(int mode);
  // The resource name of a drawn cursor (":/cursors/PEN1"); empty for the others.
  static QString ResourceName(int id);
  // The image of a drawn cursor (null for the others) and its hot spot.
  static QPixmap Image(int id);
  static QPoint HotSpot(int id);
};

}  // namespace lumbra
