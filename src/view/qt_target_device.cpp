/*
 * Draws a block of indexed pixels through a QPainter, at its own size or stretched into a
 * rectangle.
 */
#include "view/qt_target_device.h"

#include <QPainter>
#include <QRect>

namespace lumbra {

QImage QtTargetDevice::WrapBlock(const PixelBlock& block) {
  // Pixels take one byte each, so a stride below the width cannot hold a row. Such a block gives a
  // null image, and both callers then draw nothing.
  if (!block.pixels || block.width <= 0 || block.height <= 0 || block.stride < block.width) {
    return QImage();
  }
  QImage image(block.pixels, block.width, block.height, block.stride, QImage::Format_Indexed8);
  // Without a colour table every index shows black.
  QList<QRgb> table(256, qRgb(0, 0, 0));
  if (block.colours) {
    for (int i = 0; i < 256; ++i) {
      const PalEntry& e = block.colours[i];
      table[i] = qRgb(e.red, e.green, e.blue);
    }
  }
  image.setColorTable(table);
  return image;
}

void QtTargetDevice::CopyPixels(const PixelBlock& block) {
  if (!painter_) return;
  const QImage image = WrapBlock(block);
  if (image.isNull()) return;
  painter_->drawImage(0, 0, image);
}

void QtTargetDevice::StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  if (!painter_ || width <= 0 || height <= 0) return;
  const QImage image = WrapBlock(block);
  if (image.isNull()) return;
  painter_->drawImage(QRect(x, y, width, height), image);
}

}  // namespace lumbra
