/*
 * Holds a picture as packed red, green and blue bytes and lets canvases draw into it. Both copy
 * methods end in StretchRows, which clips and resamples the block and hands back rows of indices
 * to be coloured through the block's table. Resize sets the dimensions that this clipping and
 * Pixel rely on.
 */
#include "graphics/rgb_image_device.h"

#include <algorithm>

#include "util/error.h"

namespace lumbra {

RgbImageDevice::RgbImageDevice(int32_t width, int32_t height) { Resize(width, height); }

void RgbImageDevice::Resize(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  // Even the largest two sizes times 3 fit in 64 unsigned bits, so the limit test sees the true
  // size. 50000 x 50000 needs 7.5 billion bytes and passes; 60000 x 60000 throws.
  const uint64_t bytes = uint64_t(width_) * uint64_t(height_) * 3;
  if (bytes > (uint64_t{1} << 33)) throw Error("Not enough memory for the picture");
  rgb_.assign(static_cast<size_t>(bytes), 255);
}

void RgbImageDevice::Fill(uint32_t colour) {
  for (size_t i = 0; i + 2 < rgb_.size(); i += 3) {
    rgb_[i] = static_cast<uint8_t>(colour);
    rgb_[i + 1] = static_cast<uint8_t>(colour >> 8);
    rgb_[i + 2] = static_cast<uint8_t>(colour >> 16);
  }
}

void RgbImageDevice::CopyPixels(const PixelBlock& block) {
  StretchPixels(block, 0, 0, block.width, block.height);
}

void RgbImageDevice::StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  if (!block.colours) return;
  StretchRows(block, x, y, width, height, 0, 0, width_, height_,
              [&](int64_t dy, int64_t dx, const uint8_t* indices, int64_t count) {
                // StretchRows was given the picture's own bounds, so the row and column lie inside
                // it and the whole run fits.
                uint8_t* out = rgb_.data() + (dy * width_ + dx) * 3;
                for (int64_t i = 0; i < count; ++i) {
                  const PalEntry& e = block.colours[indices[i]];
                  out[0] = e.red;
                  out[1] = e.green;
                  out[2] = e.blue;
                  out += 3;
                }
              });
}

uint32_t RgbImageDevice::Pixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  // The offset is computed in 64 bits because a permitted picture can exceed 2 GB.
  const uint8_t* p = rgb_.data() + (int64_t{y} * width_ + x) * 3;
  return MakeColour(p[0], p[1], p[2]);
}

}  // namespace lumbra
