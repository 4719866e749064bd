#pragma once

#include <cstdint>
#include <functional>

#include "graphics/pal_entry.h"

namespace lumbra {

// A block of 8-bit indexed pixels, rows top to bottom, with the colour table the indices refer to.
struct PixelBlock {
  const uint8_t* pixels = nullptr;    // row r starts at pixels + r * stride
  int32_t stride = 0;                 // bytes per row
  int32_t width = 0;                  // pixels used per row
  int32_t height = 0;                 // rows
  const PalEntry* colours = nullptr;  // 256 entries
};

// Where a canvas hands its finished picture: a window, a printer page, an image in memory or an
// image file. Implementations convert the indices through the colour table themselves.
class TargetDevice {
 public:
  virtual ~TargetDevice() = default;

  // Plain copy of width x height pixels to the device at (0, 0).
  virtual void CopyPixels(const PixelBlock& block) = 0;

  // Copies the whole block into the destination rectangle (x, y, width, height), resampling when
  // the sizes differ. A rectangle with a width or height of 0 or less receives nothing.
  virtual void StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width,
                             int32_t height) = 0;
};

// Nearest-neighbour resampling shared by the devices: for every destination row of the rectangle
// (x, y, width, height) that lies inside [left, right) x [top, bottom), calls
// row(destY, destX, indices, count) with the count source indices for columns destX ... destX + count - 1.
// The indices buffer is only valid during the call.
void StretchRows(
    const PixelBlock& block, int32_t x, int32_t y, int32_t width, int32_t height, int64_t left, int64_t top,
    int64_t right, int64_t bottom,
    const std::function<void(int64_t destY, int64_t destX, const uint8_t* indices, int64_t count)>& row);

}  // namespace lumbra
