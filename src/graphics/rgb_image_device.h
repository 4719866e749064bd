#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/target_device.h"

namespace lumbra {

// A picture in memory, 3 bytes (red, green, blue) per pixel, rows top to bottom. It starts white.
// Canvases copy into it through the TargetDevice interface; pixels outside it are dropped.
class RgbImageDevice : public TargetDevice {
 public:
  RgbImageDevice() = default;
  RgbImageDevice(int32_t width, int32_t height);

  // New size, every pixel white. Sizes below 0 count as 0.
  void Resize(int32_t width, int32_t height);
  void Fill(uint32_t colour);

  void CopyPixels(const PixelBlock& block) override;
  void StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width, int32_t height) override;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Colour value (red in the low byte) at (x, y); 0 outside the picture.
  uint32_t Pixel(int32_t x, int32_t y) const;
  const std::vector<uint8_t>& Rgb() const { return rgb_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> rgb_;
};

}  // namespace lumbra
