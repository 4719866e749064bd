/*
 * Fits a window to its controls and then to the screen, settling the size before the position that
 * depends on it.
 */
#include "util/window_fit.h"

#include <algorithm>

namespace lumbra {

WindowBox FitFirstRunWindow(const WindowBox& wanted, int neededWidth, int neededHeight,
                            const WindowBox& screen) {
  WindowBox b = wanted;
  b.width = std::max(b.width, neededWidth);
  b.height = std::max(b.height, neededHeight);
  // Applied after the needed size, so the screen wins when both cannot hold.
  if (screen.width > 0) b.width = std::min(b.width, screen.width);
  if (screen.height > 0) b.height = std::min(b.height, screen.height);
  if (screen.width > 0) {
    // On a 1000-pixel screen starting at 0, a box 400 wide at 800 moves to 600.
    b.left = std::min(b.left, screen.left + screen.width - b.width);
    b.left = std::max(b.left, screen.left);
  }
  if (screen.height > 0) {
    b.top = std::min(b.top, screen.top + screen.height - b.height);
    b.top = std::max(b.top, screen.top);
  }
  return b;
}

}  // namespace lumbra
