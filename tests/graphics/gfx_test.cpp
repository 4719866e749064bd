/*
 * Checks a drawing canvas of palette indices by reading its cells back with PixelAt, from palette
 * and storage through device copies, runs and lines to text. Small cases are held against cells
 * worked out by hand; slanted lines are also compared with RefCanvas, a slow grid that walks every
 * step and clips pixel by pixel. snapshot lists the canvas in the same row order as RefCanvas::px,
 * so that whole pictures compare in one step. Drawing needs SetViewPort first, which sets size and
 * origin, clears the cells to 0 and lets a new palette show.
 */
#include "graphics/gfx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/rgb_image_device.h"
#include "util/error.h"

namespace lumbra {
namespace {

// The canvas as a plain grid of indices, for comparisons.
std::vector<int> snapshot(const Gfx& g) {
  std::vector<int> v;
  // The outer loop runs over rows, so cell (x, y) lands at y * width + x, the index RefCanvas::put
  // uses.
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) v.push_back(g.PixelAt(x, y));
  return v;
}

// A straightforward grid that follows the stepping rules step by step, as the oracle.
struct RefCanvas {
  // ox and oy are the view coordinates of cell (0, 0): with origin (3, -2), the point (5, 0) falls
  // in cell (2, 2).
  int w, h, ox, oy;
  std::vector<int> px;
  RefCanvas(int ox_, int oy_, int w_, int h_) : w(w_), h(h_), ox(ox_), oy(oy_), px(size_t(w_) * h_, 0) {}
  void put(long long x, long long y, int c) {
    if (x >= 0 && x < w && y >= 0 && y < h) px[size_t(y) * w + size_t(x)] = c;
  }
  void line(long long x1, long long y1, long long x2, long long y2, int c) {
    x1 -= ox, x2 -= ox, y1 -= oy, y2 -= oy;
    // Both ends lie past the same side, so no pixel could land inside. The limit is > w, not >=;
    // ends exactly at w are walked and put drops their pixels.
    if ((x1 < 0 && x2 < 0) || (x1 > w && x2 > w) || (y1 < 0 && y2 < 0) || (y1 > h && y2 > h)) return;
    put(x1, y1, c);
    const long long sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const long long ax = 2 * std::llabs(x2 - x1), ay = 2 * std::llabs(y2 - y1);
    long long x = x1, y = y1;
    if (ay < ax) {
      // For (0, 0) to (6, 2), ax = 12 and ay = 4, so e starts at 4 - 6 = -2. It is tested before
      // it is updated: -2, 2, -6, -2, 2, -6, and y moves at the two steps where it is 2, x = 2 and
      // x = 5.
      long long e = ay - (ax >> 1);
      while (x != x2) {
        x += sx;
        if (e >= 0) {
          y += sy;
          e += ay - ax;
        } else {
          e += ay;
        }
        put(x, y, c);
      }
    } else {
      long long e = ax - (ay >> 1);
      while (y != y2) {
        y += sy;
        if (e >= 0) {
          x += sx;
          e += ax - ay;
        } else {
          e += ax;
        }
        put(x, y, c);
      }
    }
  }
  void wideLine(long long x1, long long y1, long long x2, long long y2, int width, int c) {
    if (width < 2) return line(x1, y1, x2, y2, c);
    // Copies are shifted across the longer direction. An exact diagonal is not steep, so its
    // copies are shifted in y.
    const bool steep = std::llabs(x2 - x1) < std::llabs(y2 - y1);
    // width / 2 drops the remainder and is taken on both sides, so widths 2 and 3 both give three
    // lines, 4 and 5 give five.
    for (int i = -(width / 2); i <= width / 2; ++i) {
      if (steep)
        line(x1 + i, y1, x2 + i, y2, c);
      else
        line(x1, y1 + i, x2, y2 + i, c);
    }
  }
};

int countIndex(const Gfx& g, int index) {
  const auto v = snapshot(g);
  return static_cast<int>(std::count(v.begin(), v.end(), index));
}

TEST(GfxPalette, MasterPaletteHoldsFixedColoursBlackAndGreyRamp) {
  Gfx g;
  const auto& m = g.MasterPalette();
  struct Case {
    int index;
    uint32_t colour;
  };
  // From index 17 on, entry i holds the grey (i - 17) * 255 / 239 rounded to nearest. The last is
  // 238 * 255 / 239 = 253.93, so 254: the ramp stops short of white.
  const Case cases[] = {{0, MakeColour(255, 255, 255)},
                        {1, MakeColour(255, 0, 0)},
                        {2, MakeColour(0, 255, 0)},
                        {3, MakeColour(0, 0, 255)},
                        {4, MakeColour(0, 255, 255)},
                        {5, MakeColour(255, 0, 255)},
                        {6, MakeColour(255, 255, 0)},
                        {7, MakeColour(64, 64, 64)},
                        {8, MakeColour(128, 128, 128)},
                        {9, MakeColour(128, 0, 0)},
                        {10, MakeColour(0, 128, 0)},
                        {11, MakeColour(0, 0, 128)},
                        {12, MakeColour(0, 128, 128)},
                        {13, MakeColour(128, 0, 128)},
                        {14, MakeColour(128, 128, 0)},
                        {15, 0},
                        {16, 0},
                        {17, 0},
                        {18, MakeColour(1, 1, 1)},         // 255/239 = 1.07
                        {136, MakeColour(127, 127, 127)},  // 119 * 255 / 239 = 126.97
                        {137, MakeColour(128, 128, 128)},  // 120 * 255 / 239 = 128.03
                        {255, MakeColour(254, 254, 254)}};
  for (const auto& c : cases) {
    EXPECT_EQ(m[size_t(c.index)].ToColour(), c.colour) << "index " << c.index;
    EXPECT_EQ(m[size_t(c.index)].reserved, 0);
  }
}

TEST(GfxViewPort, StrideSizeAndRecreation) {
  Gfx g;
  EXPECT_FALSE(g.HasPixels());
  // A new canvas counts its palette as changed until the first SetViewPort takes it over.
  EXPECT_TRUE(g.PaletteChanged());

  struct Case {
    int width, stride;
  };
  // Rows are padded to a multiple of 32 bytes: 33 needs 64, while 32 fits exactly.
  for (const Case c : {Case{33, 64}, Case{32, 32}, Case{1, 32}, Case{64, 64}, Case{65, 96}}) {
    g.SetViewPort(0, 0, c.width, 3);
    EXPECT_EQ(g.Stride(), c.stride) << c.width;
    ASSERT_TRUE(g.HasPixels());
    EXPECT_EQ(g.Row(2) - g.Row(0), 2 * c.stride);
    EXPECT_FALSE(g.PaletteChanged());
  }

  // Same size, no palette change: same storage, cleared to white.
  g.SetViewPort(0, 0, 40, 10);
  const uint8_t* storage = g.Pixels();
  g.DrawHLine(3, 0, 39, 1, 5);
  EXPECT_EQ(countIndex(g, 5), 40);
  // Only the origin moves, which must keep the storage; the picture is still wiped, so all 40 * 10
  // cells read 0.
  g.SetViewPort(7, 9, 40, 10);
  EXPECT_EQ(g.Pixels(), storage);
  EXPECT_EQ(countIndex(g, 0), 400);
  EXPECT_EQ(g.OriginX(), 7);
  EXPECT_EQ(g.OriginY(), 9);

  // Height 0: no storage, nothing drawn, nothing copied.
  g.SetViewPort(0, 0, 40, 0);
  EXPECT_FALSE(g.HasPixels());
  EXPECT_EQ(g.Width(), 40);
  g.DrawHLine(0, 0, 39, 5, 3);
  g.DrawLine(0, 0, 30, 30, 3);
  RgbImageDevice dev(4, 4);
  dev.Fill(MakeColour(1, 2, 3));
  g.SetTargetDevice(&dev);
  g.Copy2Dc();
  g.Print2Dc(0, 0);
  EXPECT_EQ(dev.Pixel(0, 0), MakeColour(1, 2, 3));

  // A picture too large for memory is refused, leaving a canvas that draws nothing.
  EXPECT_THROW(g.SetViewPort(0, 0, INT32_MAX, INT32_MAX), Error);
  // One byte per pixel makes this 20,000,000,000 bytes, too many although each side alone is
  // modest.
  EXPECT_THROW(g.SetViewPort(0, 0, 200000, 100000), Error);
  EXPECT_FALSE(g.HasPixels());
  g.DrawLine(0, 0, 100, 100, 3);
  g.Copy2Dc();
  EXPECT_EQ(dev.Pixel(0, 0), MakeColour(1, 2, 3));
}

TEST(GfxViewPort, PaletteShowsFromTheNextViewPortOn) {
  Gfx g;
  g.SetViewPort(0, 0, 8, 8);
  // 239 entries fill indices 17 to 255, so the fixed colours and index 16 below them keep their
  // values.
  std::vector<PalEntry> red(239, PalEntry::FromColour(MakeColour(255, 0, 0)));
  red[0].reserved = 77;
  g.SetPalette(red.data());
  EXPECT_TRUE(g.PaletteChanged());
  // The current picture keeps the old colours.
  EXPECT_EQ(g.ColourTable()[17].ToColour(), 0u);
  EXPECT_EQ(g.MasterPalette()[17].ToColour(), MakeColour(255, 0, 0));
  EXPECT_EQ(g.MasterPalette()[17].reserved, 0);
  g.SetViewPort(0, 0, 8, 8);
  EXPECT_FALSE(g.PaletteChanged());
  EXPECT_EQ(g.ColourTable()[17].ToColour(), MakeColour(255, 0, 0));
  EXPECT_EQ(g.ColourTable()[255].ToColour(), MakeColour(255, 0, 0));
  EXPECT_EQ(g.ColourTable()[16].ToColour(), 0u);
  EXPECT_EQ(g.ColourTable()[1].ToColour(), MakeColour(255, 0, 0));
}

TEST(GfxDevice, CopyAndPrintHandTheVisiblePixelsWithTheirColours) {
  Gfx g;
  // The device is larger than the canvas and filled with a marker colour, so a cell copied beyond
  // the 33 by 4 picture would show.
  RgbImageDevice dev(80, 6);
  const uint32_t marker = MakeColour(9, 8, 7);
  dev.Fill(marker);
  g.SetTargetDevice(&dev);
  g.Copy2Dc();  // no pixels yet: nothing
  EXPECT_EQ(dev.Pixel(0, 0), marker);

  g.SetViewPort(100, 200, 33, 4);
  g.DrawVLine(100 + 32, 200, 203, 1, 3);  // last column blue
  g.DrawHLine(201, 100, 100, 1, 1);       // (0, 1) red
  g.Copy2Dc();
  EXPECT_EQ(dev.Pixel(32, 0), MakeColour(0, 0, 255));
  EXPECT_EQ(dev.Pixel(0, 1), MakeColour(255, 0, 0));
  EXPECT_EQ(dev.Pixel(1, 1), MakeColour(255, 255, 255));
  // Only 33 columns and 4 rows are copied, though rows are 64 bytes long.
  EXPECT_EQ(dev.Pixel(33, 0), marker);
  EXPECT_EQ(dev.Pixel(0, 4), marker);

  dev.Fill(marker);
  g.Print2Dc(40, 2);
  EXPECT_EQ(dev.Pixel(40 + 32, 2), MakeColour(0, 0, 255));
  EXPECT_EQ(dev.Pixel(40, 3), MakeColour(255, 0, 0));
  EXPECT_EQ(dev.Pixel(39, 3), marker);
  EXPECT_EQ(dev.Pixel(40 + 33, 2), marker);
  EXPECT_EQ(dev.Pixel(40, 1), marker);

  // A device stretches when the destination is larger.
  RgbImageDevice big(66, 8);
  // 33 by 4 stretched to 66 by 8 doubles each cell: target columns 64 and 65 come from column 32,
  // target rows 2 and 3 from row 1.
  big.StretchPixels(g.Block(), 0, 0, 66, 8);
  EXPECT_EQ(big.Pixel(64, 0), MakeColour(0, 0, 255));
  EXPECT_EQ(big.Pixel(65, 7), MakeColour(0, 0, 255));
  EXPECT_EQ(big.Pixel(1, 2), MakeColour(255, 0, 0));
  EXPECT_EQ(big.Pixel(1, 3), MakeColour(255, 0, 0));
  EXPECT_EQ(big.Pixel(2, 2), MakeColour(255, 255, 255));
}

TEST(GfxPrimitives, HorizontalAndVerticalRunsClipAndReject) {
  // Canvas 10 x 6 at origin (100, 50). Each case: the run and the canvas cells it must set.
  struct Case {
    const char* name;
    bool vertical;
    // at is the row of a horizontal run or the column of a vertical one, and a to b its span, in
    // view coordinates; the expected rectangle is in cells.
    int at, a, b, thickness;
    int c0, c1, r0, r1;  // expected rectangle in canvas cells; c0 > c1 means nothing
  };
  // A run's own row or column must lie between 0 and the canvas size, that size included, before
  // thickness spreads it by thickness / 2 on both sides. Row 56 is cell row 6, one past the end,
  // and thickness 5 reaches rows 4 to 8, of which 4 and 5 exist. Row 57 would reach row 5 but is
  // rejected.
  const Case cases[] = {
      {"inside", false, 52, 102, 105, 1, 2, 5, 2, 2},
      {"reversed ends", false, 52, 105, 102, 1, 2, 5, 2, 2},
      {"clipped both sides", false, 51, 90, 200, 1, 0, 9, 1, 1},
      {"thickness 3", false, 52, 101, 101, 3, 1, 1, 1, 3},
      {"thickness 2 is 3 rows", false, 52, 101, 101, 2, 1, 1, 1, 3},
      {"thickness 0 is one row", false, 52, 101, 101, 0, 1, 1, 2, 2},
      {"row below the last one", false, 56, 100, 109, 5, 0, 9, 4, 5},
      {"row two below the last", false, 57, 100, 109, 5, 1, 0, 0, 0},
      {"negative row rejected despite thickness", false, 49, 100, 109, 5, 1, 0, 0, 0},
      {"both ends left", false, 52, 90, 99, 1, 1, 0, 0, 0},
      {"both ends right of width", false, 52, 111, 120, 1, 1, 0, 0, 0},
      {"end at width", false, 52, 110, 120, 1, 1, 0, 0, 0},
      {"vertical inside", true, 103, 51, 54, 1, 3, 3, 1, 4},
      {"vertical thick clipped", true, 100, 40, 60, 3, 0, 1, 0, 5},
      {"vertical column at width writes its left neighbour", true, 110, 50, 51, 3, 9, 9, 0, 1},
      {"vertical negative column rejected", true, 99, 50, 55, 3, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Gfx g;
    g.SetViewPort(100, 50, 10, 6);
    if (c.vertical)
      g.DrawVLine(c.at, c.a, c.b, c.thickness, 9);
    else
      g.DrawHLine(c.at, c.a, c.b, c.thickness, 9);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool in = c.c0 <= c.c1 && x >= c.c0 && x <= c.c1 && y >= c.r0 && y <= c.r1;
        ASSERT_EQ(g.PixelAt(x, y), in ? 9 : 0) << c.name << " at " << x << "," << y;
      }
  }
}

TEST(GfxPrimitives, LinesFollowTheIntegerSteppingRules) {
  {
    Gfx g;
    g.SetViewPort(0, 0, 10, 10);
    g.DrawLine(5, 5, 5, 5, 4);
    EXPECT_EQ(countIndex(g, 4), 1);
    EXPECT_EQ(g.PixelAt(5, 5), 4);
  }
  {
    Gfx g;
    g.SetViewPort(0, 0, 10, 10);
    g.DrawLine(0, 0, 4, 4, 4);
    EXPECT_EQ(countIndex(g, 4), 5);
    for (int i = 0; i <= 4; ++i) EXPECT_EQ(g.PixelAt(i, i), 4);
  }
  {
    // x-major from (0,0) to (6,2): y moves where the error term allows it.
    Gfx g;
    g.SetViewPort(0, 0, 8, 4);
    g.DrawLine(0, 0, 6, 2, 4);
    const int expectRow[7] = {0, 0, 1, 1, 1, 2, 2};
    for (int x = 0; x <= 6; ++x) EXPECT_EQ(g.PixelAt(x, expectRow[x]), 4) << x;
    EXPECT_EQ(countIndex(g, 4), 7);
  }
  {
    // Width 2: three parallel lines, stacked vertically for a flat line.
    Gfx g;
    g.SetViewPort(0, 0, 12, 12);
    g.DrawLine(1, 5, 9, 6, 2, 4);
    for (int x = 1; x <= 9; ++x) {
      int n = 0;
      for (int y = 0; y < 12; ++y) n += g.PixelAt(x, y) == 4;
      EXPECT_EQ(n, 3) << x;
    }
  }

  // Against the step-by-step oracle: lines inside, partly outside and far outside the canvas,
  // with a viewport origin, one-pixel and wide, including ones long enough that the walk starts
  // far from the start point.
  struct Seg {
    int x1, y1, x2, y2, width;
  };
  std::vector<Seg> segs = {
      {-20, -3, 40, 25, 1},        {39, 2, -9, 17, 1},          {-100000, 3, 100000, 20, 1},
      {5, -100000, 20, 100000, 1}, {100000, 29, -100000, 0, 1}, {10, 50, 60, -40, 3},
      {-5, 10, 45, 10, 4},         {12, -8, 12, 40, 2},         {0, 0, 40, 30, 1},
      {40, 30, 0, 0, 1},           {35, 29, 36, 60, 5},         {-70000, -50000, 70000, 50000, 3}};
  // The fixed seed gives the same segments on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  // The canvas shows x from 3 to 42 and y from -2 to 27, so this range can yield lines inside,
  // crossing and wholly outside it.
  std::uniform_int_distribution<int> coord(-60, 100);
  std::uniform_int_distribution<int> wide(0, 5);
  for (int i = 0; i < 300; ++i) segs.push_back({coord(rng), coord(rng), coord(rng), coord(rng), wide(rng)});
  for (const auto& s : segs) {
    Gfx g;
    g.SetViewPort(3, -2, 40, 30);
    RefCanvas ref(3, -2, 40, 30);
    g.DrawLine(s.x1, s.y1, s.x2, s.y2, s.width, 6);
    ref.wideLine(s.x1, s.y1, s.x2, s.y2, s.width, 6);
    ASSERT_EQ(snapshot(g), ref.px) << s.x1 << "," << s.y1 << " -> " << s.x2 << "," << s.y2 << " width "
                                   << s.width;
  }
}

TEST(GfxPrimitives, HugeCoordinatesNeitherHangNorOverflow) {
  {
    // An exact diagonal across the whole coordinate range passes through the canvas diagonal.
    Gfx g;
    g.SetViewPort(-5, -5, 20, 20);
    // The span of 4,294,967,295 does not fit in 32 bits, and a walk from the start point would
    // take about two billion steps to reach the canvas.
    g.DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 3);
    EXPECT_EQ(countIndex(g, 3), 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(g.PixelAt(i, i), 3) << i;
  }
  {
    // A nearly flat line of width 1000 covers every row.
    Gfx g;
    g.SetViewPort(-5, -5, 20, 20);
    // Half of 1000 is 500 lines to each side, far more than 20 rows, so all 20 * 20 cells are set.
    g.DrawLine(INT32_MIN, 0, INT32_MAX, 1, 1000, 3);
    EXPECT_EQ(countIndex(g, 3), 400);
  }
  {
    Gfx g;
    g.SetViewPort(-5, -5, 20, 20);
    g.DrawHLine(INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, 2);  // row far below: rejected
    EXPECT_EQ(countIndex(g, 2), 0);
    g.DrawVLine(0, INT32_MIN, INT32_MAX, INT32_MAX, 2);  // thickness reaches every column
    EXPECT_EQ(countIndex(g, 2), 400);
  }
}

// --- text -----------------------------------------------------------------------------------

std::unique_ptr<GfxFont> font(const std::string& face, int height, int rotation = 0) {
  FontDesc d;
  d.face = face;
  d.height = height;
  d.rotation = rotation;
  return std::make_unique<GfxFont>(d);
}

TEST(GfxText, FontsResolveToInstalledFacesAndMeasurePlausibly) {
  // A negative height is the em size in pixels and a positive one the cell height, as the 30 below
  // shows; 400 and 700 are the regular and bold weights.
  const GfxFont arial(FontDesc{"Arial", -20, 400, false, 0});
  const GfxFont courier(FontDesc{"Courier New", -20, 400, false, 0});
  ASSERT_TRUE(arial.Valid());
  ASSERT_TRUE(courier.Valid());
  // Needs the Liberation fonts on the test machine: Arial and Courier New are expected to resolve
  // to their files.
  EXPECT_NE(arial.FilePath().find("LiberationSans"), std::string::npos) << arial.FilePath();
  EXPECT_NE(courier.FilePath().find("LiberationMono"), std::string::npos) << courier.FilePath();

  // A 20-pixel em gives a cell a little higher than the em.
  EXPECT_GE(arial.CellHeight(), 20);
  EXPECT_LE(arial.CellHeight(), 26);
  // Digits share one advance; the fixed-pitch face gives every character the same advance.
  EXPECT_EQ(arial.TextWidth("123456789"), 9 * arial.TextWidth("0"));
  EXPECT_GT(arial.TextWidth("W"), arial.TextWidth("i"));
  EXPECT_EQ(courier.TextWidth("iiii"), courier.TextWidth("WWWW"));
  EXPECT_EQ(arial.TextWidth(""), 0);

  // A positive height asks for the cell.
  const GfxFont cell(FontDesc{"Arial", 30, 400, false, 0});
  EXPECT_EQ(cell.CellHeight(), 30);

  // A bold face is wider than the regular one.
  const GfxFont bold(FontDesc{"Arial", -20, 700, false, 0});
  EXPECT_NE(bold.FilePath(), arial.FilePath());
  EXPECT_GT(bold.TextWidth("mmmm"), arial.TextWidth("mmmm"));
}

TEST(GfxText, CanvasKeepsTheSelectedFontUntilItIsRecreated) {
  Gfx g;
  const int defaultHeight = g.GetTextHeight("x");
  EXPECT_GT(defaultHeight, 0);
  // Without pixel storage the font is not taken.
  g.SetFont(font("Arial", -40));
  EXPECT_EQ(g.GetTextHeight("x"), defaultHeight);

  g.SetViewPort(0, 0, 50, 50);
  g.SetFont(font("Arial", -40));
  const int big = g.GetTextHeight("x");
  EXPECT_GT(big, defaultHeight);
  g.SetViewPort(5, 5, 50, 50);  // same size: the font stays
  EXPECT_EQ(g.GetTextHeight("x"), big);
  // Widths 50 and 51 share a stride of 64, so the canvas must go by the width itself when it
  // decides on new storage, and the chosen font goes with the old one.
  g.SetViewPort(5, 5, 51, 50);  // new storage: back to the default font
  EXPECT_EQ(g.GetTextHeight("x"), defaultHeight);
}

TEST(GfxText, TextIsBlackOnAnOpaqueWhiteCellAndRotatesAsTheTransposedShape) {
  const std::string text = "Lumbra 1250 ms";
  Gfx up;
  up.SetViewPort(-10, -20, 200, 60);
  // Row 10 is cell row 30, and 61 / 2 = 30 on both sides covers rows 0 to 60, more than the whole
  // height of 60.
  up.DrawHLine(10, -10, 189, 61, 5);  // a coloured background the cell must cover
  up.SetFont(font("Arial", -16));
  const int w = up.GetTextWidth(text), h = up.GetTextHeight(text);
  ASSERT_GT(w, 40);
  ASSERT_LT(w, 200);
  ASSERT_GT(h, 12);
  up.DrawText(0, 10, text);  // canvas cell (10, 30) ... (10 + w - 1, 30 + h - 1)
  int black = 0;
  for (int y = 0; y < up.Height(); ++y)
    for (int x = 0; x < up.Width(); ++x) {
      const bool inCell = x >= 10 && x < 10 + w && y >= 30 && y < 30 + h;
      const int p = up.PixelAt(x, y);
      if (inCell) {
        ASSERT_TRUE(p == Gfx::kWhite || p == Gfx::kTextBlack) << x << "," << y << " " << p;
        black += p == Gfx::kTextBlack;
      } else {
        ASSERT_EQ(p, 5) << x << "," << y;
      }
    }
  EXPECT_GT(black, 2 * w);  // real glyphs, not a blank cell
  EXPECT_LT(black, w * h / 2);

  // The same text rotated: rotated (x + v, y - 1 - u) equals upright (u, v).
  Gfx rot;
  rot.SetViewPort(0, 0, 60, 200);
  rot.DrawHLine(0, 0, 59, 500, 5);
  rot.SetFont(font("Arial", -16, 900));
  EXPECT_EQ(rot.GetTextWidth(text), w);
  EXPECT_EQ(rot.GetTextHeight(text), h);
  rot.DrawText(20, 190, text);
  for (int y = 0; y < rot.Height(); ++y)
    for (int x = 0; x < rot.Width(); ++x) {
      // Inverts the rotation, from x = 20 + v and y = 190 - 1 - u. The first text column, u = 0,
      // is canvas row 189, and the text runs upward from there.
      const int u = 190 - 1 - y, v = x - 20;
      const bool inCell = u >= 0 && u < w && v >= 0 && v < h;
      // The upright cell starts at (10, 30), so each rotated cell is compared with its exact
      // upright counterpart, with background 5 around it.
      ASSERT_EQ(rot.PixelAt(x, y), inCell ? up.PixelAt(10 + u, 30 + v) : 5) << x << "," << y;
    }
}

TEST(GfxText, TextPartlyOutsideTheCanvasIsClipped) {
  Gfx g;
  g.SetViewPort(0, 0, 30, 10);
  g.SetFont(font("Courier New", -14));
  // Starts above and left of the canvas, cutting glyphs at both edges; the next text runs off the
  // right and bottom.
  g.DrawText(-7, -5, "0123456789");
  g.DrawText(25, 8, "\xff\xfe broken \xe2\x82");  // bytes that are not UTF-8 still draw
  const auto v = snapshot(g);
  EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](int p) { return p == 0 || p == 15; }));
  EXPECT_GT(std::count(v.begin(), v.end(), 15), 0);
}

}  // namespace
}  // namespace lumbra
