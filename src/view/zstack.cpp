/*
 * Takes back remembered views, last in first out, and works out canvas sizes and scroll positions
 * that stay within int.
 */
#include "view/zstack.h"

#include <cmath>
#include <limits>

namespace lumbra {

bool ZSTACK::Pop(ZITEM& item) {
  if (items_.empty()) return false;
  item = items_.back();
  items_.pop_back();
  return true;
}

int ViewCanvasExtent(double count, double pixelsPerUnit) {
  const double v = count * pixelsPerUnit + 0.5;
  if (!(v > 0)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  return static_cast<int>(v);
}

int ClampScrollPosition(int position, int extent, int page) {
  // The 64-bit sum cannot overflow. Extent 500 with page 800 gives -300, then 0.
  int64_t p = position;
  if (static_cast<int64_t>(extent) < static_cast<int64_t>(page) + p) {
    p = static_cast<int64_t>(extent) - page;
  }
  if (p < 0) p = 0;
  return static_cast<int>(p);
}

}  // namespace lumbra
