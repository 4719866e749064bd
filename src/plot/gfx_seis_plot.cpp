/*
 * Keeps objects at millimetre positions and draws those that meet a clip rectangle through one
 * shared canvas, in list order. Millimetres become pixels only in Render, while the objects
 * receive the resolution from AddItem and SetPixelsPerMm. Each item brings its own data window and
 * palette.
 */
#include "plot/gfx_seis_plot.h"

#include <algorithm>

#include "graphics/trace_rows.h"

namespace lumbra {

GfxSeisPlot::GfxSeisPlot() = default;
GfxSeisPlot::~GfxSeisPlot() = default;

GfxSeisPlot::Palette GfxSeisPlot::GreyPalette() {
  Palette p;
  for (int i = 0; i < Gfx::kRampSize; ++i) {
    // The last index is 238, and 238 x 255 / 239 = 253.9 rounds to 254, so the ramp ends just
    // short of 255.
    const auto v = static_cast<uint8_t>(RoundToInt32(i * 255.0 / 239.0));
    p[static_cast<size_t>(i)] = PalEntry{v, v, v, 0};
  }
  return p;
}

void GfxSeisPlot::Clear() { items_.clear(); }

void GfxSeisPlot::AddItem(double xMm, double yMm, double t0, double t1, double k0, double k1,
                          GfxSeisObj* object) {
  if (!object) return;
  object->SetPixelsPerMm(ppmX_, ppmY_);
  // Items grow by 10 at a time.
  if (items_.size() == items_.capacity()) items_.reserve(items_.size() + 10);
  Item item;
  item.xMm = xMm;
  item.yMm = yMm;
  item.t0 = t0;
  item.t1 = t1;
  item.k0 = k0;
  item.k1 = k1;
  item.object = object;
  item.palette = GreyPalette();
  items_.push_back(item);
}

void GfxSeisPlot::AddItem(double xMm, double yMm, GfxSeisObj* object) {
  AddItem(xMm, yMm, 0, 0, 0, 0, object);
}

int GfxSeisPlot::FindItem(const GfxSeisObj* object) const {
  // An object placed twice is found at its first item only, so SetItemPalette recolours just that
  // one.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].object == object) return static_cast<int>(i);
  return -1;
}

void GfxSeisPlot::SetItemPalette(const GfxSeisObj* object, const PalEntry* entries) {
  const int i = FindItem(object);
  if (i < 0 || !entries) return;
  Palette& p = items_[static_cast<size_t>(i)].palette;
  // The caller must supply at least kRampSize entries; the length cannot be checked here.
  std::copy(entries, entries + Gfx::kRampSize, p.begin());
}

void GfxSeisPlot::SetPixelsPerMm(double x, double y) {
  ppmX_ = x;
  ppmY_ = y;
  for (Item& item : items_) item.object->SetPixelsPerMm(x, y);
}

void GfxSeisPlot::SetDevice(TargetDevice* device) { canvas_.SetTargetDevice(device); }

void GfxSeisPlot::Render(int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight, int32_t originX,
                         int32_t originY) {
  // Corners are included on both rectangles; 64 bits keep the sums exact.
  const int64_t cx0 = std::min<int64_t>(clipX, int64_t{clipX} + clipWidth);
  // Taking the minimum and maximum lets a negative width or height extend left or up. Both ends
  // count: x 0 with width 100 covers 101 pixels, 0 to 100.
  const int64_t cx1 = std::max<int64_t>(clipX, int64_t{clipX} + clipWidth);
  const int64_t cy0 = std::min<int64_t>(clipY, int64_t{clipY} + clipHeight);
  const int64_t cy1 = std::max<int64_t>(clipY, int64_t{clipY} + clipHeight);
  for (Item& item : items_) {
    const int64_t px = TruncToInt32(item.xMm * ppmX_);
    const int64_t py = TruncToInt32(item.yMm * ppmY_);
    const PixelRect r = item.object->WindowRect(item.t0, item.t1, item.k0, item.k1);
    const int64_t ix0 = std::min<int64_t>(px, px + r.width);
    const int64_t ix1 = std::max<int64_t>(px, px + r.width);
    const int64_t iy0 = std::min<int64_t>(py, py + r.height);
    const int64_t iy1 = std::max<int64_t>(py, py + r.height);
    const int64_t left = std::max(ix0, cx0), right = std::min(ix1, cx1);
    const int64_t top = std::max(iy0, cy0), bottom = std::min(iy1, cy1);
    if (right < left || bottom < top) continue;  // the canvas is not touched
    // The canvas is shared, so without this an item would be drawn with the palette of the one
    // before it.
    canvas_.SetPalette(item.palette.data());
    const auto clamp32 = [](int64_t v) {
      return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The view port is in the object's own pixels, hence the shift by r.x - px. With px 50, r.x 0
    // and a clip starting at 80, drawing starts at the object's pixel 30.
    canvas_.SetViewPort(clamp32(left + r.x - px), clamp32(top + r.y - py), clamp32(right - left + 1),
                        clamp32(bottom - top + 1));
    item.object->Draw(canvas_);
    canvas_.Print2Dc(clamp32(left - originX), clamp32(top - originY));
  }
}

}  // namespace lumbra
