// The coordinate model shared by all plot objects, groups sharing one geometry, and pages that
// place objects at millimetre positions and render them through one canvas onto a device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/rgb_image_device.h"
#include "plot/gfx_seis_obj.h"
#include "plot/gfx_seis_obj_group.h"
#include "plot/gfx_seis_plot.h"

namespace lumbra {
namespace {

// An object of fixed size that fills its window rectangle with one index and records what it saw.
class BoxObj : public GfxSeisObj {
 public:
  double timeExtent = 0;
  double traceExtent = 0;
  PixelRect rect{};
  int32_t index = 2;
  int rebuilds = 0;
  std::string name;
  std::vector<std::string>* log = nullptr;
  std::vector<PixelRect> viewports;  // origin and size of the canvas at each Draw

  double TimeExtent() const override { return timeExtent; }
  double TraceExtent() const override { return traceExtent; }
  PixelRect WindowRect(double, double, double, double) const override { return rect; }
  void SetFile(SeisFile* file) override { file_ = file; }
  void Rebuild() override { ++rebuilds; }
  void Draw(Gfx& canvas) override {
    if (log) log->push_back(name);
    viewports.push_back({canvas.OriginX(), canvas.OriginY(), canvas.Width(), canvas.Height()});
    for (int y = rect.y; y < rect.y + rect.height; ++y)
      canvas.DrawHLine(y, rect.x, rect.x + rect.width - 1, 1, index);
  }
};

TEST(PlotGeometry, ResolutionAndTruncation) {
  BoxObj o;
  EXPECT_DOUBLE_EQ(o.PixelsPerMmX(), 3.937007874015748);
  o.SetResolution(300, 300);
  EXPECT_DOUBLE_EQ(o.PixelsPerMmX(), 11.811023622047244);
  EXPECT_DOUBLE_EQ(o.PixelsPerMmY(), 11.811023622047244);

  // 2 mm per trace at 100 dots per inch: trace 10 lies at 78.74 pixels, truncated.
  o.SetResolution(100, 100);
  o.SetGeometry(0, 10, 0, 2);
  EXPECT_EQ(o.DataToPixel(0, 10).x, 78);
  EXPECT_DOUBLE_EQ(o.PixelsPerTrace(), 2 * 3.937007874015748);

  // Reversed trace order puts trace value 0 on the right edge of the object.
  o.traceExtent = 120;
  o.SetFlags(GfxSeisObj::kTraceReversed);
  EXPECT_EQ(o.DataToPixel(0, 0).x, 120);

  // SetGeometry keeps a resolution given as 0 and takes any other.
  o.SetGeometry(0, 10, 0, 2, 0, 7.5);
  EXPECT_DOUBLE_EQ(o.PixelsPerMmX(), 3.937007874015748);
  EXPECT_DOUBLE_EQ(o.PixelsPerMmY(), 7.5);
}

// Resolution 2 px/mm across, 4 px/mm down; 3 mm per trace, 10 mm per second; trace offset 1 mm,
// time offset 2 mm. The object is 120 pixels across the time direction and 200 along it. The point
// is time 1.5 s, trace 2, worked out by hand for every combination of the three flags.
TEST(PlotGeometry, DataToPixelAndBackInEveryOrientation) {
  struct Case {
    int32_t flags;
    int32_t px, py;
    double traceOrigin, pixPerTrace, timeOrigin, pixPerTime;
  };
  const Case cases[] = {
      // normal: x = 2*3 + 1 = 7 mm, y = 1.5*10 + 2 = 17 mm; across 60 mm, down 50 mm
      {0, 14, 68, 2, 6, 8, 40},
      {2, 14, 132, 2, 6, 8, 40},  // time reversed: y = 50 - 17
      {4, 106, 68, 2, 6, 8, 40},  // traces reversed: x = 60 - 7
      {6, 106, 132, 2, 6, 8, 40},
      // transposed: x = 17 mm (time), y = 7 mm (trace); across 100 mm, down 30 mm
      {1, 34, 28, 4, 12, 4, 20},
      {3, 166, 28, 4, 12, 4, 20},  // time reversed: x = 100 - 17
      {5, 34, 92, 4, 12, 4, 20},   // traces reversed: y = 30 - 7
      {7, 166, 92, 4, 12, 4, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    BoxObj o;
    o.traceExtent = 120;
    o.timeExtent = 200;
    o.SetGeometry(2, 10, 1, 3, 2, 4);
    const int before = o.rebuilds;
    o.SetFlags(c.flags);
    EXPECT_EQ(o.rebuilds, before + 1);  // Recalc always ends in Rebuild
    EXPECT_DOUBLE_EQ(o.TraceOrigin(), c.traceOrigin);
    EXPECT_DOUBLE_EQ(o.PixPerTrace(), c.pixPerTrace);
    EXPECT_DOUBLE_EQ(o.TimeOrigin(), c.timeOrigin);
    EXPECT_DOUBLE_EQ(o.PixPerTime(), c.pixPerTime);
    EXPECT_DOUBLE_EQ(o.PixelsPerTrace(), c.pixPerTrace);
    EXPECT_DOUBLE_EQ(o.PixelsPerTime(), c.pixPerTime);

    const PixelPoint p = o.DataToPixel(1.5, 2);
    EXPECT_EQ(p.x, c.px);
    EXPECT_EQ(p.y, c.py);
    const DataPoint d = o.PixelToData(c.px, c.py);
    EXPECT_NEAR(d.time, 1.5, 1e-12);
    EXPECT_NEAR(d.trace, 2, 1e-12);
  }
}

TEST(PlotGeometry, FitWindowScalesOnlyNonEmptyAxes) {
  struct Case {
    int32_t flags;
    double t0, t1, k0, k1, x0, x1, y0, y1;
    double mmPerTime, timeOffset, mmPerTrace, traceOffset;
  };
  // Resolution 2 px/mm across and 4 down; the starting scales are 7 mm/s and 5 mm per trace.
  const Case cases[] = {
      // traces 0..10 over x 20..820 (400 mm): 40 mm per trace from 10 mm; time 0..2 s over y
      // 0..400 (100 mm): 50 mm/s
      {0, 0, 2, 0, 10, 20, 820, 0, 400, 50, 0, 40, 10},
      // transposed: traces over y 0..400 (100 mm), time over x 20..820 (400 mm)
      {1, 0, 2, 0, 10, 20, 820, 0, 400, 200, 10, 10, 0},
      // an empty trace window keeps the trace scale and offset
      {0, 0, 2, 3, 3, 20, 820, 0, 400, 50, 0, 5, 0},
      // an empty time window keeps the time scale
      {0, 1, 1, 0, 10, 20, 820, 0, 400, 7, 0, 40, 10},
  };
  for (const Case& c : cases) {
    BoxObj o;
    o.SetFlags(c.flags);
    o.SetGeometry(0, 7, 0, 5, 2, 4);
    o.FitWindow(c.t0, c.t1, c.k0, c.k1, c.x0, c.x1, c.y0, c.y1);
    const SeisGeometry g = o.GetGeometry();
    EXPECT_DOUBLE_EQ(g.mmPerTime, c.mmPerTime);
    EXPECT_DOUBLE_EQ(g.timeOffset, c.timeOffset);
    EXPECT_DOUBLE_EQ(g.mmPerTrace, c.mmPerTrace);
    EXPECT_DOUBLE_EQ(g.traceOffset, c.traceOffset);
  }
}

TEST(PlotGeometry, MakeFontTakesTheResolutionOfTheTextHeight) {
  BoxObj o;
  o.SetPixelsPerMm(11.811023622047244, 4);
  o.SetFontSize(3.0);
  auto upright = o.MakeFont(0);
  EXPECT_EQ(upright->Desc().height, -12);  // 3 mm x 4 px/mm
  EXPECT_EQ(upright->Desc().rotation, 0);
  EXPECT_EQ(upright->Desc().face, "Arial");
  auto rotated = o.MakeFont(900);
  EXPECT_EQ(rotated->Desc().height, -35);  // 3 mm x 11.81 px/mm, truncated
  EXPECT_TRUE(rotated->Rotated());
}

TEST(PlotGroup, SharesGeometryAndSettingsWithItsMembers) {
  std::vector<std::string> log;
  BoxObj a, b, outsider;
  a.name = "a", b.name = "b";
  a.log = b.log = &log;
  a.timeExtent = 10.7, a.traceExtent = 3;
  b.timeExtent = 30.9, b.traceExtent = 2.5;
  a.rect = {1, 2, 3, 4};
  b.rect = {9, 9, 9, 9};

  GfxSeisObjGroup empty;
  EXPECT_EQ(empty.TimeExtent(), 0);
  EXPECT_EQ(empty.TraceExtent(), 0);
  EXPECT_EQ(empty.WindowRect(0, 1, 0, 1), (PixelRect{0, 0, 0, 0}));

  GfxSeisObjGroup inner, outer;
  inner.Add(&a);
  inner.Add(&b);
  outer.Add(&inner);
  EXPECT_EQ(outer.TimeExtent(), 30);  // the largest, truncated
  EXPECT_EQ(outer.TraceExtent(), 3);
  EXPECT_EQ(outer.WindowRect(0, 1, 0, 1), (PixelRect{1, 2, 3, 4}));

  // Geometry, resolution and flags reach members of nested groups, which are rebuilt.
  const int aBefore = a.rebuilds, bBefore = b.rebuilds;
  outer.SetResolution(300, 150);
  outer.SetGeometry(0, 25, 0, 1.5);
  outer.SetFlags(GfxSeisObj::kTransposed | GfxSeisObj::kTraceReversed);
  for (const BoxObj* m : {&a, &b}) {
    EXPECT_EQ(m->Flags(), 5);
    EXPECT_DOUBLE_EQ(m->PixelsPerMmX(), 300 * 0.03937007874015748);
    EXPECT_DOUBLE_EQ(m->PixelsPerMmY(), 150 * 0.03937007874015748);
    EXPECT_DOUBLE_EQ(m->GetGeometry().mmPerTime, 25);
    EXPECT_DOUBLE_EQ(m->GetGeometry().mmPerTrace, 1.5);
    EXPECT_DOUBLE_EQ(m->PixPerTrace(), 1.5 * 150 * 0.03937007874015748);  // traces run down
  }
  EXPECT_EQ(a.rebuilds - aBefore, 3);
  EXPECT_EQ(b.rebuilds - bBefore, 3);

  // Amplitudes of 0 become 1.0 so the gains stay finite; other settings pass unchanged.
  outer.SetWiggleAmp(0);
  outer.SetDensityAmp(0.25);
  outer.SetMode(GfxSeisObj::kModeWiggle | GfxSeisObj::kModeInterpolated);
  outer.SetFill(-1);
  outer.SetColors(3, 9);
  for (const BoxObj* m : {&a, &b}) {
    EXPECT_EQ(m->WiggleAmp(), 1.0);
    EXPECT_EQ(m->DensityAmp(), 0.25);
    EXPECT_EQ(m->Mode(), 5);
    EXPECT_EQ(m->Fill(), -1);
    EXPECT_EQ(m->LineIndex(), 3);
    EXPECT_EQ(m->FillIndex(), 9);
  }

  // Only members are rebuilt by RebuildMember; drawing follows the member order.
  const int outsiderBefore = outsider.rebuilds;
  inner.RebuildMember(&outsider);
  EXPECT_EQ(outsider.rebuilds, outsiderBefore);
  inner.RebuildMember(&b);
  EXPECT_EQ(b.rebuilds - bBefore, 4);
  Gfx canvas;
  canvas.SetViewPort(0, 0, 4, 4);
  outer.Draw(canvas);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  // The member list grows by ten.
  GfxSeisObjGroup many;
  std::vector<BoxObj> objs(11);
  for (BoxObj& o : objs) many.Add(&o);
  EXPECT_EQ(many.Count(), 11);
  EXPECT_EQ(many.Capacity(), 20);
  many.Clear();
  EXPECT_EQ(many.Count(), 0);
}

// Colour of palette index i of the grey ramp a plot item starts with.
uint32_t greyRamp(int i) {
  const int v = static_cast<int>(i * 255.0 / 239.0 + 0.5);
  return MakeColour(v, v, v);
}

TEST(PlotPage, PlacesItemsAtMillimetrePositionsThroughTheClipRectangle) {
  // 254 dots per inch: 10 pixels per millimetre. The box lives at pixels 100..119 x 50..59 of its
  // own space and is placed 3 mm across, 2 mm down: device pixels 30..49 x 20..29.
  BoxObj box;
  box.rect = {100, 50, 20, 10};
  box.index = Gfx::kRampFirst + 100;
  struct Case {
    int32_t clipX, clipY, clipW, clipH, originX, originY;
    int32_t left, top, right, bottom;  // the box's pixels on the device (inclusive), or none
    PixelRect viewport;                // what the box saw
  };
  const Case cases[] = {
      {0, 0, 99, 99, 0, 0, 30, 20, 49, 29, {100, 50, 21, 11}},
      // the clip rectangle starts inside the box: only its right part is drawn
      {40, 0, 59, 99, 0, 0, 40, 20, 49, 29, {110, 50, 11, 11}},
      // device origin shifts the picture
      {0, 0, 99, 99, 10, 5, 20, 15, 39, 24, {100, 50, 21, 11}},
  };
  for (const Case& c : cases) {
    GfxSeisPlot plot;
    RgbImageDevice device(100, 100);
    plot.SetDevice(&device);
    plot.SetPixelsPerMm(10, 10);
    box.viewports.clear();
    plot.AddItem(3, 2, &box);
    EXPECT_DOUBLE_EQ(box.PixelsPerMmX(), 10);
    plot.Render(c.clipX, c.clipY, c.clipW, c.clipH, c.originX, c.originY);
    ASSERT_EQ(box.viewports.size(), 1u);
    EXPECT_EQ(box.viewports[0], c.viewport);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(device.Pixel(x, y), in ? greyRamp(100) : MakeColour(255, 255, 255))
            << "at " << x << "," << y;
      }
  }
}

TEST(PlotPage, ItemPalettesAndSkippedItems) {
  GfxSeisPlot plot;
  RgbImageDevice device(60, 60);
  plot.SetDevice(&device);
  plot.SetPixelsPerMm(10, 10);
  BoxObj a, b, far;
  a.rect = b.rect = far.rect = {0, 0, 5, 5};
  a.index = b.index = Gfx::kRampFirst + 7;
  plot.AddItem(0, 0, &a);
  plot.AddItem(1, 0, 0, 1, 0, 1, &b);
  plot.AddItem(50, 50, &far);
  EXPECT_EQ(plot.FindItem(&b), 1);
  BoxObj none;
  EXPECT_EQ(plot.FindItem(&none), -1);
  EXPECT_EQ(plot.GetItem(1).t1, 1);

  // The fresh palette is the grey ramp, black to near-white.
  const GfxSeisPlot::Palette grey = GfxSeisPlot::GreyPalette();
  EXPECT_EQ(grey[0], (PalEntry{0, 0, 0, 0}));
  EXPECT_EQ(grey[119], (PalEntry{127, 127, 127, 0}));
  EXPECT_EQ(grey[238], (PalEntry{254, 254, 254, 0}));

  std::vector<PalEntry> red(Gfx::kRampSize, PalEntry::FromColour(MakeColour(200, 0, 0)));
  plot.SetItemPalette(&b, red.data());
  plot.SetItemPalette(&none, red.data());  // no item: nothing
  plot.Render(0, 0, 40, 40, 0, 0);
  EXPECT_EQ(device.Pixel(2, 2), greyRamp(7));
  EXPECT_EQ(device.Pixel(12, 2), MakeColour(200, 0, 0));
  EXPECT_TRUE(far.viewports.empty());

  // An item outside the clip rectangle leaves the canvas untouched.
  GfxSeisPlot fresh;
  fresh.AddItem(50, 50, &far);
  fresh.Render(0, 0, 40, 40, 0, 0);
  EXPECT_FALSE(fresh.Canvas().HasPixels());
  EXPECT_TRUE(far.viewports.empty());

  // Items grow by ten; a new resolution reaches every item's object.
  GfxSeisPlot many;
  std::vector<BoxObj> objs(11);
  for (BoxObj& o : objs) many.AddItem(0, 0, &o);
  EXPECT_EQ(many.ItemCapacity(), 20);
  many.SetPixelsPerMm(2, 3);
  EXPECT_DOUBLE_EQ(objs[10].PixelsPerMmY(), 3);
  many.Clear();
  EXPECT_EQ(many.ItemCount(), 0);
}

}  // namespace
}  // namespace lumbra
