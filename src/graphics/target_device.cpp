/*
 * Clips the destination rectangle to the bounds, then walks its visible rows from top to bottom,
 * picking a source row for each. Equal widths pass a pointer straight into the block; otherwise
 * the columns are gathered into one line buffer that the next row overwrites.
 */
#include "graphics/target_device.h"

#include <algorithm>
#include <vector>

namespace lumbra {

void StretchRows(const PixelBlock& block, int32_t x, int32_t y, int32_t width, int32_t height, int64_t left,
                 int64_t top, int64_t right, int64_t bottom,
                 const std::function<void(int64_t, int64_t, const uint8_t*, int64_t)>& row) {
  if (!block.pixels || block.width <= 0 || block.height <= 0 || width <= 0 || height <= 0) return;
  const int64_t x0 = std::max<int64_t>(x, left);
  // Widened before adding, since x + width may exceed 32 bits.
  const int64_t x1 = std::min<int64_t>(int64_t{x} + width, right);
  const int64_t y0 = std::max<int64_t>(y, top);
  const int64_t y1 = std::min<int64_t>(int64_t{y} + height, bottom);
  if (x0 >= x1 || y0 >= y1) return;

  const bool sameWidth = width == block.width;
  std::vector<int64_t> columnMap;
  std::vector<uint8_t> line;
  if (!sameWidth) {
    columnMap.resize(static_cast<size_t>(x1 - x0));
    line.resize(columnMap.size());
    // Measured from x and not from the clipped edge, so clipping does not shift the picture.
    // Stretching 4 columns to 8 reads 0, 0, 1, 1, 2, 2, 3, 3.
    for (int64_t dx = x0; dx < x1; ++dx)
      columnMap[static_cast<size_t>(dx - x0)] = (dx - x) * block.width / width;
  }
  for (int64_t dy = y0; dy < y1; ++dy) {
    const int64_t sy = (dy - y) * block.height / height;
    const uint8_t* src = block.pixels + sy * int64_t{block.stride};
    if (sameWidth) {
      row(dy, x0, src + (x0 - x), x1 - x0);
    } else {
      for (size_t i = 0; i < columnMap.size(); ++i) line[i] = src[columnMap[i]];
      row(dy, x0, line.data(), x1 - x0);
    }
  }
}

}  // namespace lumbra
