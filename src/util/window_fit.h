#pragma once

namespace lumbra {

struct WindowBox {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const WindowBox&, const WindowBox&) = default;
};

// The first-run window: the wanted box, grown to the size its controls need so that none is
// clipped, then kept on the screen (available area screen): never wider or taller than it, moved
// left or up as far as needed to fit, never above or left of it.
WindowBox FitFirstRunWindow(const WindowBox& wanted, int neededWidth, int neededHeight,
                            const WindowBox& screen);

}  // namespace lumbra
