// The hardcopy section: page size from the scales and the sizes of its parts, the placement of the
// parts in both orientations, the trace window handed to the parts, and rendering in bands.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/rgb_image_device.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "plot/gfx_seis_section.h"
#include "plot/plot_test_file.h"
#include "plot/t_pick_set.h"
#include "util/bit_array.h"

namespace lumbra {
namespace {

constexpr double kTenPerMm = 254;  // dots per inch giving 10 pixels per millimetre

class SectionTest : public ::testing::Test {
 protected:
  void SetUp() override { open(100, 501); }

  void open(int64_t traces, int samples) {
    file_ = std::make_unique<test::CountingFile>();
    test::openFixture(
        *file_, dir_, traces, samples, 2000,
        [](int64_t k, int i) { return std::sin(0.2 * i + 0.3 * static_cast<double>(k)) * 0.8; },
        "section" + std::to_string(traces) + ".sgy");
    // 2 mm per trace (5 traces per cm) and 50 mm per second (5 cm per second).
    section_.SetFile(file_.get());
    section_.SetGeometry(0, 50, 0, 2);
    section_.SetResolution(kTenPerMm, kTenPerMm);
    section_.SetWindow(0, 1.0, 0, static_cast<double>(traces) + 1);
  }

  // Page position (mm) and object of plot item i.
  const GfxSeisPlot::Item& item(GfxSeisObj* object) {
    const int i = section_.Plot().FindItem(object);
    EXPECT_GE(i, 0);
    return section_.Plot().GetItem(i < 0 ? 0 : i);
  }
  double widthMm(const GfxSeisObj& o, double t0 = 0, double t1 = 0, double k0 = 0, double k1 = 0) {
    return o.WindowRect(t0, t1, k0, k1).width / section_.ResolutionX();
  }
  double heightMm(const GfxSeisObj& o, double t0 = 0, double t1 = 0, double k0 = 0, double k1 = 0) {
    return o.WindowRect(t0, t1, k0, k1).height / section_.ResolutionY();
  }

  test::TempDir dir_;
  std::unique_ptr<test::CountingFile> file_;
  GfxSeisSection section_;
};

TEST_F(SectionTest, PageSizeFollowsFromTheScales) {
  // 101 trace spacings of 2 mm and 1 s at 50 mm/s, one pixel more each way; time axes of 12 mm,
  // an empty 4 mm title line (4.8 mm high), 2 mm margins.
  const double w = section_.PageWidthMm(), h = section_.PageHeightMm();
  EXPECT_NEAR(w, 202 + 26, 0.15);
  EXPECT_NEAR(h, 50 + 6.8, 0.15);
  EXPECT_NEAR(widthMm(section_.RightTimeAxis()), 12, 0.1);
  EXPECT_FALSE(section_.LayoutNeeded());
  EXPECT_EQ(section_.PageWidthPx(), static_cast<int64_t>(std::ceil(w * section_.ResolutionX())));

  // Half the traces per centimetre doubles the traces' width; the page grows by that much.
  section_.SetGeometry(0, 50, 0, 4);
  EXPECT_TRUE(section_.LayoutNeeded());
  EXPECT_NEAR(section_.PageWidthMm(), 404 + 26, 0.15);
  EXPECT_NEAR(section_.PageHeightMm(), h, 1e-9);

  // The same page at 300 dots per inch has the same size in millimetres and more pixels.
  section_.SetResolution(300, 300);
  EXPECT_NEAR(section_.PageWidthMm(), 404 + 26, 0.2);
  EXPECT_EQ(section_.PageWidthPx(),
            static_cast<int64_t>(std::ceil(section_.PageWidthMm() * 300 * 0.03937007874015748)));
  EXPECT_NEAR(static_cast<double>(section_.PageWidthPx()), 430 / 25.4 * 300, 3);
}

TEST_F(SectionTest, PartsArePlacedAroundTheTracesInDrawingOrder) {
  section_.SetTitle("Line 7");
  const double w = section_.PageWidthMm();
  const GfxSeisPlot& plot = section_.Plot();
  const std::vector<GfxSeisObj*> order = {
      &section_.HeaderAxis(), &section_.LeftTimeAxis(), &section_.RightTimeAxis(), &section_.Title(),
      &section_.TraceGroup(), &section_.LeftNames(),    &section_.RightNames()};
  ASSERT_EQ(plot.ItemCount(), static_cast<int>(order.size()));
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(plot.GetItem(static_cast<int>(i)).object, order[i]);

  const double TW = widthMm(section_.TracePanel(), 0, 1, 0, 101);
  const double AW = widthMm(section_.RightTimeAxis());
  const double LH = heightMm(section_.Title());
  const auto& traces = item(&section_.TraceGroup());
  EXPECT_NEAR(traces.xMm, 2 + AW, 1e-9);
  EXPECT_NEAR(traces.yMm, 2 + LH, 1e-9);  // no header rows
  EXPECT_EQ(item(&section_.Title()).xMm, traces.xMm);
  EXPECT_EQ(item(&section_.Title()).yMm, 2);
  EXPECT_EQ(item(&section_.LeftTimeAxis()).xMm, 2);
  EXPECT_EQ(item(&section_.LeftTimeAxis()).yMm, traces.yMm);
  EXPECT_NEAR(item(&section_.RightTimeAxis()).xMm, traces.xMm + TW, 1e-9);
  EXPECT_NEAR(w, item(&section_.RightTimeAxis()).xMm + AW, 1e-9);  // the right axis ends the page
  // The axes and the traces carry the window; the labels none.
  EXPECT_EQ(traces.t1, 1.0);
  EXPECT_EQ(traces.k1, 101);
  EXPECT_EQ(item(&section_.LeftTimeAxis()).t1, 1.0);
  EXPECT_EQ(item(&section_.Title()).t1, 0);
  EXPECT_EQ(item(&section_.LeftNames()).k1, 0);
}

TEST_F(SectionTest, HeaderRowsAndTheirNames) {
  SeisHdrDescr& catalogue = file_->hdrDescr();
  catalogue.addField(4, 21, "the CDP again", "A rather long header name", "");
  const int ids[] = {catalogue.findByName("CDP"), catalogue.findByName("A rather long header name")};
  bitArray marks[2] = {bitArray(100), bitArray(100)};
  marks[0].Fill(1);
  marks[1].Fill(1);
  section_.SetHeaders(2, ids, marks);
  EXPECT_TRUE(section_.LayoutNeeded());
  ASSERT_EQ(section_.LeftNames().LineCount(), 2);
  EXPECT_EQ(section_.LeftNames().Line(0), "CDP");
  EXPECT_EQ(section_.RightNames().Line(1), "A rather long header name");
  EXPECT_EQ(section_.LeftNames().Alignment(), GfxLabel::kAlignRight);
  EXPECT_EQ(section_.RightNames().Alignment(), GfxLabel::kAlignLeft);

  section_.PageWidthMm();
  // The names label is wider than the time axis: the traces move right so that the label, placed
  // at the margin, ends exactly where the traces begin.
  const double NW = widthMm(section_.LeftNames());
  const double AW = widthMm(section_.RightTimeAxis());
  ASSERT_GT(NW, AW);
  const auto& names = item(&section_.LeftNames());
  const auto& traces = item(&section_.TraceGroup());
  EXPECT_EQ(names.xMm, 2);
  EXPECT_NEAR(names.xMm + NW, traces.xMm, 1e-9);
  EXPECT_NEAR(item(&section_.LeftTimeAxis()).xMm + AW, traces.xMm, 1e-9);
  // Two header rows of (3 + 1) mm lie between the title and the traces.
  const double HH = heightMm(section_.HeaderAxis(), 0, 1, 0, 101);
  EXPECT_NEAR(HH, 8, 0.1);
  EXPECT_NEAR(item(&section_.HeaderAxis()).yMm + HH, traces.yMm, 1e-9);
  EXPECT_NEAR(section_.PageWidthMm(), 2 * NW + widthMm(section_.TracePanel(), 0, 1, 0, 101) + 2, 1e-9);
}

TEST_F(SectionTest, AWideTitleWidensThePage) {
  open(5, 501);  // 6 trace spacings: 12 mm of traces
  section_.SetTitle("A title far wider than the traces and one axis together");
  const double page = section_.PageWidthMm();  // lays out at the section's resolution
  const double LW = widthMm(section_.Title());
  const double TW = widthMm(section_.TracePanel(), 0, 1, 0, 6);
  ASSERT_GT(LW, TW + 14);
  EXPECT_NEAR(page, LW + 12 + 2, 0.1);
  // A short title leaves the page at TW + 26 mm.
  section_.SetTitle("Short");
  EXPECT_NEAR(section_.PageWidthMm(), TW + 26, 0.1);
}

TEST_F(SectionTest, TraceWindowOfThePartsFollowsTheOrientation) {
  const struct {
    int32_t orientation;
    int32_t flags;
    double first, last;
  } cases[] = {
      {0, 0, 1, 10},
      {GfxSeisSection::kReversedTraces, GfxSeisObj::kTraceReversed, 91, 100},
      // Vertical pages put the first trace at the bottom unless the order is reversed.
      {GfxSeisSection::kVertical, GfxSeisObj::kTransposed | GfxSeisObj::kTraceReversed, 91, 100},
      {GfxSeisSection::kVertical | GfxSeisSection::kReversedTraces, GfxSeisObj::kTransposed, 1, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    section_.SetWindow(0.1, 0.9, 1.7, 10.2);  // truncated to 1 ... 10
    section_.SetFlags(c.orientation);
    section_.Layout();
    EXPECT_EQ(section_.PartsTraceFirst(), c.first);
    EXPECT_EQ(section_.PartsTraceLast(), c.last);
    EXPECT_EQ(section_.TracePanel().Flags(), c.flags);
    EXPECT_EQ(section_.Title().Flags(), c.flags);
    EXPECT_EQ(section_.TimeLines().TraceWindowFirst(), c.first);
    EXPECT_EQ(section_.HeaderAxis().TraceWindowLast(), c.last);
    EXPECT_EQ(section_.LeftTimeAxis().TimeWindowFirst(), 0.1);
    const auto& traces = item(&section_.TraceGroup());
    EXPECT_EQ(traces.k0, c.first);
    EXPECT_EQ(traces.k1, c.last);
  }
}

TEST_F(SectionTest, VerticalPagePutsTimeAcrossAndTracesDown) {
  section_.SetFlags(GfxSeisSection::kVertical);
  section_.SetTitle("Vertical");
  const double w = section_.PageWidthMm(), h = section_.PageHeightMm();
  const double TW = widthMm(section_.TracePanel(), 0, 1, 0, 101);   // time across
  const double TH = heightMm(section_.TracePanel(), 0, 1, 0, 101);  // traces down
  EXPECT_NEAR(TW, 50, 0.15);
  EXPECT_NEAR(TH, 202, 0.15);
  const double AH = heightMm(section_.RightTimeAxis(), 0, 1, 0, 101);
  const double LW = widthMm(section_.Title()), LH = heightMm(section_.Title());
  EXPECT_NEAR(AH, 12, 0.1);
  EXPECT_NEAR(w, 2 + LW + TW, 1e-9);  // no header rows
  EXPECT_NEAR(h, 2 * AH + TH + 2, 1e-9);

  const auto& traces = item(&section_.TraceGroup());
  const double top = h - (2 * AH + 2 + TH);
  EXPECT_NEAR(item(&section_.RightTimeAxis()).yMm, top, 1e-9);
  EXPECT_NEAR(traces.yMm, top + AH, 1e-9);
  EXPECT_NEAR(traces.xMm, 2 + LW, 1e-9);
  EXPECT_NEAR(item(&section_.LeftTimeAxis()).yMm, top + AH + TH, 1e-9);
  EXPECT_NEAR(item(&section_.Title()).yMm, top + AH + TH - LH, 1e-9);
  EXPECT_EQ(item(&section_.Title()).xMm, 2);
  const std::vector<GfxSeisObj*> order = {
      &section_.RightTimeAxis(), &section_.LeftTimeAxis(), &section_.Title(),     &section_.HeaderAxis(),
      &section_.TraceGroup(),    &section_.LeftNames(),    &section_.RightNames()};
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(section_.Plot().GetItem(static_cast<int>(i)).object, order[i]);
}

TEST_F(SectionTest, SettersReachTheParts) {
  const struct {
    int choice;
    int32_t fill;
  } fills[] = {{2, -1}, {7, -1}, {0, 0}, {-1, 0}, {1, 1}};
  for (const auto& c : fills) {
    section_.SetFill(c.choice);
    EXPECT_EQ(section_.TracePanel().Fill(), c.fill) << c.choice;
  }
  section_.SetMode(5);
  EXPECT_EQ(section_.TracePanel().Mode(), 5);
  section_.SetColors(3, 9);
  EXPECT_EQ(section_.TracePanel().LineIndex(), 3);
  EXPECT_EQ(section_.TracePanel().FillIndex(), 9);
  section_.SetTimeStep(0.25);
  EXPECT_EQ(section_.TimeLines().TickStep(), 0.25);
  EXPECT_EQ(section_.LeftTimeAxis().TickStep(), 0.25);
  EXPECT_EQ(section_.RightTimeAxis().TickStep(), 0.25);
  section_.SetTimeLines(false);
  EXPECT_FALSE(section_.TimeLines().LinesOn());
  EXPECT_TRUE(section_.TimeLines().FrameOn());
  section_.SetWiggleAmp(0.5);
  section_.SetDensityAmp(0.25);
  section_.Layout();
  EXPECT_EQ(section_.TracePanel().WiggleAmp(), 0.5);
  EXPECT_EQ(section_.TracePanel().DensityAmp(), 0.25);
  // 2 mm per trace at 10 pixels per mm: no thinning.
  EXPECT_EQ(section_.TracePanel().WiggleStep(), 1);
  // At 0.1 mm per trace and 2.5 pixels per mm, a quarter pixel per trace: every fourth trace.
  section_.SetGeometry(0, 50, 0, 0.1);
  section_.SetResolution(63.5, 63.5);
  section_.Layout();
  EXPECT_EQ(section_.TracePanel().WiggleStep(), 4);
  EXPECT_EQ(section_.TracePanel().DensityStep(), 4);
}

// The palette entries of the trace group's item after a layout.
TEST_F(SectionTest, DensityPaletteGoesToTheTraceItem) {
  GfxSeisPlot::Palette p;
  for (int i = 0; i < Gfx::kRampSize; ++i)
    p[static_cast<size_t>(i)] = PalEntry{0, static_cast<uint8_t>(i), 200, 0};
  section_.SetPalette(p.data());
  section_.Layout();
  EXPECT_EQ(item(&section_.TraceGroup()).palette, p);
  EXPECT_EQ(item(&section_.LeftTimeAxis()).palette, GfxSeisPlot::GreyPalette());
}

TEST_F(SectionTest, RenderingInTilesGivesTheWholePage) {
  open(40, 301);
  section_.SetResolution(100, 100);
  section_.SetWindow(0, 0.6, 0, 41);
  section_.SetTitle("Tiles");
  section_.SetMode(GfxSeisObj::kModeWiggle | GfxSeisObj::kModeInterpolated);
  const int32_t w = static_cast<int32_t>(section_.PageWidthPx());
  const int32_t h = static_cast<int32_t>(section_.PageHeightPx());
  ASSERT_GT(w, 100);
  ASSERT_GT(h, 100);

  RgbImageDevice whole(w, h), tiled(w, h);
  section_.SetDevice(&whole);
  section_.Render(0, 0, w, h, 0, 0);
  section_.SetDevice(&tiled);
  for (int32_t y = 0; y < h; y += 37)
    for (int32_t x = 0; x < w; x += 53) {
      section_.SetResolution(100, 100);  // each band from a fresh layout
      section_.Render(x, y, std::min(53, w - x) - 1, std::min(37, h - y) - 1, 0, 0);
    }
  int differences = 0, drawn = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      differences += whole.Pixel(x, y) != tiled.Pixel(x, y);
      drawn += whole.Pixel(x, y) != 0xFFFFFF;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(drawn, w * h / 10);  // traces, density, axes and text were drawn

  // A clip rectangle that misses the page leaves the device alone.
  RgbImageDevice untouched(w, h);
  section_.SetDevice(&untouched);
  section_.Render(w + 10, h + 10, 50, 50, 0, 0);
  for (int32_t y = 0; y < h; y += 7)
    for (int32_t x = 0; x < w; x += 7) ASSERT_EQ(untouched.Pixel(x, y), 0xFFFFFFu);
}

TEST_F(SectionTest, OnlyTracesNearTheClipRectangleAreRead) {
  const int32_t w = static_cast<int32_t>(section_.PageWidthPx());
  const int32_t h = static_cast<int32_t>(section_.PageHeightPx());
  RgbImageDevice image(w, h);
  section_.SetDevice(&image);
  file_->reads.clear();
  // Trace coordinates 40 ... 45 lie 80 ... 90 mm into the traces, at 10 pixels per mm.
  const int32_t x = static_cast<int32_t>(item(&section_.TraceGroup()).xMm * section_.ResolutionX());
  section_.Render(x + 800, 0, 100, h, 0, 0);
  const auto read = file_->distinctReads();
  ASSERT_FALSE(read.empty());
  // Wiggles may swing up to ten trace spacings, so traces that far away can touch the rectangle;
  // nothing farther is read.
  EXPECT_GE(*read.begin(), 39 - 11);
  EXPECT_LE(*read.rbegin(), 44 + 11);
  EXPECT_LT(read.size(), 40u);
}

TEST_F(SectionTest, PicksAreDrawnOverTheTraces) {
  TPickSet picks;
  auto set = std::make_unique<TPicks>();
  set->SetColour(1);
  set->SetWidth(0.3);
  set->AddPoint(0.5, 50);
  picks.AddSet(std::move(set));
  section_.SetPicks(&picks);
  EXPECT_EQ(section_.TraceGroup().Count(), 3);
  const int32_t w = static_cast<int32_t>(section_.PageWidthPx());
  const int32_t h = static_cast<int32_t>(section_.PageHeightPx());
  RgbImageDevice image(w, h);
  section_.SetDevice(&image);
  section_.Render(0, 0, w, h, 0, 0);
  // The traces begin 14 mm from the left and 6.8 mm from the top; trace coordinate 50 lies 100 mm
  // and 0.5 s 25 mm into them, at 10 pixels per mm.
  const auto& traces = item(&section_.TraceGroup());
  const int32_t x = static_cast<int32_t>(traces.xMm * section_.ResolutionX()) + 1000;
  const int32_t y = static_cast<int32_t>(traces.yMm * section_.ResolutionY()) + 250;
  const uint32_t red = Gfx::FixedColours()[1].ToColour();
  EXPECT_EQ(image.Pixel(x, y), red);
  EXPECT_EQ(image.Pixel(x + 3, y + 3), red);  // the X
  EXPECT_EQ(image.Pixel(x - 3, y + 3), red);

  section_.SetPicks(nullptr);
  EXPECT_EQ(section_.TraceGroup().Count(), 2);
  image.Fill(0xFFFFFF);
  section_.Render(0, 0, w, h, 0, 0);
  EXPECT_NE(image.Pixel(x + 3, y + 3), red);
}

}  // namespace
}  // namespace lumbra
