#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/pal_entry.h"
#include "plot/gfx_seis_obj.h"

namespace lumbra {

class TargetDevice;

// A page of plot objects placed at millimetre positions, rendered through one canvas onto a target
// device. Render draws any rectangle of the page, item by item and within each item only the part
// that meets the rectangle, so the canvas never holds more than one item's visible part and a page
// of any size can be produced in bands. Items do not own their objects.
class GfxSeisPlot {
 public:
  using Palette = std::array<PalEntry, Gfx::kRampSize>;

  struct Item {
    double xMm = 0;  // top-left corner of the object on the page
    double yMm = 0;
    double t0 = 0, t1 = 0;  // data window: first and last time
    double k0 = 0, k1 = 0;  // first and last trace
    GfxSeisObj* object = nullptr;
    Palette palette{};  // density colours loaded into the canvas for this item
  };

  GfxSeisPlot();
  GfxSeisPlot(const GfxSeisPlot&) = delete;
  GfxSeisPlot& operator=(const GfxSeisPlot&) = delete;
  ~GfxSeisPlot();

  // The grey ramp every new item starts with: entry i is i x 255 / 239, rounded.
  static Palette GreyPalette();

  void Clear();
  // Gives the object the plot's pixels per mm, then appends it with the grey palette.
  void AddItem(double xMm, double yMm, double t0, double t1, double k0, double k1, GfxSeisObj* object);
  void AddItem(double xMm, double yMm, GfxSeisObj* object);
  int FindItem(const GfxSeisObj* object) const;
  // Copies 239 entries into the object's item; nothing when the object has no item.
  void SetItemPalette(const GfxSeisObj* object, const PalEntry* entries);
  // Stores the resolution and hands it to every item's object.
  void SetPixelsPerMm(double x, double y);
  // Draws the part of the page inside the clip rectangle (device pixels) and hands each item's
  // piece to the device at its position minus (originX, originY).
  void Render(int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight, int32_t originX,
              int32_t originY);
  void SetDevice(TargetDevice* device);

  int ItemCount() const { return static_cast<int>(items_.size()); }
  int ItemCapacity() const { return static_cast<int>(items_.capacity()); }
  const Item& GetItem(int i) const { return items_.at(static_cast<size_t>(i)); }
  double PixelsPerMmX() const { return ppmX_; }
  double PixelsPerMmY() const { return ppmY_; }
  Gfx& Canvas() { return canvas_; }
  TargetDevice* Device() const { return canvas_.Device(); }

 private:
  std::vector<Item> items_;
  Gfx canvas_;
  double ppmX_ = GfxSeisObj::kDefaultPixelsPerMm;
  double ppmY_ = GfxSeisObj::kDefaultPixelsPerMm;
};

}  // namespace lumbra
