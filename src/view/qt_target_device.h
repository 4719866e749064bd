#pragma once

#include <QImage>

#include "graphics/target_device.h"

class QPainter;

namespace lumbra {

// Shows a canvas in a window: the indexed pixels are wrapped in an 8-bit indexed image with the
// canvas's colour table and drawn with the painter of the paint request being served. Without a
// painter nothing is drawn.
class QtTargetDevice : public TargetDevice {
 public:
  QtTargetDevice() = default;
  explicit QtTargetDevice(QPainter* painter) : painter_(painter) {}

  void SetPainter(QPainter* painter) { painter_ = painter; }
  QPainter* Painter() const { return painter_; }

  void CopyPixels(const PixelBlock& block) override;
  void StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width, int32_t height) override;

  // The block as an indexed image that shares the block's pixels (valid while they are); a null
  // image for an empty block.
  static QImage WrapBlock(const PixelBlock& block);

 private:
  QPainter* painter_ = nullptr;
};

}  // namespace lumbra
