/*
 * Turns a block of 8-bit colour indices into a 32-bit image through a lookup table and lets the
 * painter scale it into the target rectangle; CopyPixels is the same path at the origin in the
 * block's own size.
 */
#include "hardcopy/printer_target_device.h"

#include <QImage>
#include <QPainter>

namespace lumbra {

void PrinterTargetDevice::CopyPixels(const PixelBlock& block) {
  StretchPixels(block, 0, 0, block.width, block.height);
}

void PrinterTargetDevice::StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width,
                                        int32_t height) {
  if (!painter_ || !block.pixels || !block.colours || block.width <= 0 || block.height <= 0 || width <= 0 ||
      height <= 0)
    return;
  QImage image(block.width, block.height, QImage::Format_RGB32);
  // A source byte can be any value from 0 to 255, so block.colours must provide 256 entries.
  QRgb lut[256];
  for (int i = 0; i < 256; ++i)
    lut[i] = qRgb(block.colours[i].red, block.colours[i].green, block.colours[i].blue);
  for (int32_t r = 0; r < block.height; ++r) {
    const uint8_t* src = block.pixels + static_cast<int64_t>(r) * block.stride;
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(r));
    for (int32_t c = 0; c < block.width; ++c) dst[c] = lut[src[c]];
  }
  painter_->save();
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter_->drawImage(QRect(x, y, width, height), image);
  painter_->restore();
}

}  // namespace lumbra
