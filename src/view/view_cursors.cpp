#include "view/view_cursors.h"

#include <mutex>

// The cursor images live in the program's resource file, which sits in a static library: make sure
// its registration is linked in and has run before the first image is loaded.
static void initViewCursorResources() {
  static std::once_flag once;
  std::call_once(once, [] { Q_INIT_RESOURCE(lumbra); });
}

namespace lumbra {

namespace {

struct DrawnCursor {
  int id;
  const char* name;
  int hotX;
  int hotY;
};

// The hot spots sit where each picture points: the pencil's tip, the lens centre, the arrow's tip
// and the palm.
constexpr DrawnCursor kDrawn[] = {
    {ViewCursors::kPen, "PEN1", 0, 31},          {ViewCursors::kZoomWindow, "ZOOMW", 12, 12},
    {ViewCursors::kSelectSets, "PKSEL", 0, 0},   {ViewCursors::kSelectLines, "LNSEL", 0, 0},
    {ViewCursors::kSelectPoints, "PTSEL", 0, 0}, {ViewCursors::kHand, "HAND1", 15, 15},
};

const DrawnCursor* find(int id) {
  for (const DrawnCursor& c : kDrawn)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

QString ViewCursors::ResourceName(int id) {
  const DrawnCursor* c = find(id);
  return c ? QStringLiteral(":/cursors/") + QLatin1String(c->name) : QString();
}

QPixmap ViewCursors::Image(int id) {
  const QString name = ResourceName(id);
  if (name.isEmpty()) return {};
  initViewCursorResources();
  return QPixmap(name);
}

QPoint ViewCursors::HotSpot(int id) {
  const DrawnCursor* c = find(id);
  return c ? QPoint(c->hotX, c->hotY) : QPoint();
}

QCursor ViewCursors::Cursor(int id) {
  if (id == kMove) return QCursor(Qt::SizeAllCursor);
  const QPixmap image = Image(id);
  if (image.isNull()) return QCursor(Qt::ArrowCursor);
  const QPoint hot = HotSpot(id);
  return QCursor(image, hot.x(), hot.y());
}

QCursor ViewCursors::SelectionCursor(int mode) {
  switch (mode) {
    case 1: return Cursor(kSelectSets);
    case 2: return Cursor(kSelectLines);
    case 3: return Cursor(kSelectPoints);
    case 4: return Cursor(kMove);
    default: return QCursor(Qt::ArrowCursor);
  }
}

}  // namespace lumbra
