#pragma once

#include "graphics/target_device.h"

class QPainter;

namespace lumbra {

// Puts canvas pieces on a printer page (or a PDF page): each block is turned into a true-colour
// image through its colour table and drawn into its rectangle in the painter's device pixels,
// without smoothing, so that band edges meet exactly. Without a painter nothing is drawn.
class PrinterTargetDevice : public TargetDevice {
 public:
  void SetPainter(QPainter* painter) { painter_ = painter; }

  void CopyPixels(const PixelBlock& block) override;
  void StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width, int32_t height) override;

 private:
  QPainter* painter_ = nullptr;
};

}  // namespace lumbra
