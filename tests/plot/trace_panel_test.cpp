// The trace panel and the single-trace object: which traces are read for a viewport, how steps
// thin close traces, and the pixels of tiny panels in wiggle, fill and density modes. Expected
// pictures are worked out from the drawing rules: display index k lies at R((k + 1) x pixels per
// trace), a wiggle deflects R(sample x spacing / amplitude) pixels, a density pixel is
// R(sample x 119.5 / amplitude) + 136 limited to 17 ... 255, and each pair of neighbouring samples
// paints the rows from the first sample's row up to, not including, the next one's.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "plot/gfx_seis_obj.h"
#include "plot/gfx_trace.h"
#include "plot/gfx_trace_file.h"
#include "plot_test_file.h"

namespace lumbra {
namespace {

using test::CountingFile;
using Image = std::vector<std::vector<int>>;

// One millimetre per pixel, so that millimetres per trace are pixels per trace. Five samples of
// 4 ms at 200 mm per second put sample i on row i.
void layout(GfxSeisObj& o, SeisFile* file, double pixelsPerTrace, int32_t flags, double mmPerTime = 200) {
  o.SetFile(file);
  o.SetGeometry(0, mmPerTime, 0, pixelsPerTrace, 1, 1);
  o.SetFlags(flags);
}

Image blank(int width, int height) {
  return Image(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width), 0));
}

// (along the trace, across it) to (x, y) of the picture: normal x = across, y = along.
void put(Image& im, bool transposed, int across, int along, int index) {
  const int x = transposed ? along : across, y = transposed ? across : along;
  if (y >= 0 && y < static_cast<int>(im.size()) && x >= 0 && x < static_cast<int>(im[0].size()))
    im[static_cast<size_t>(y)][static_cast<size_t>(x)] = index;
}

TEST(TracePanel, WigglesAndFills) {
  struct Case {
    std::string name;
    int32_t flags, fill;
    double wiggleAmp, wiggleClip, a0, a1;    // amplitudes of the even and the odd traces
    std::vector<std::pair<int, int>> drawn;  // centre and deflection of each trace drawn, in order
    double pixelsPerTrace = 10;
    int64_t traces = 2;
  };
  const Case cases[] = {
      {"positive fill", 0, 1, 1.0, 10, 0.4, -0.4, {{10, 4}, {20, -4}}},
      {"negative fill", 0, -1, 1.0, 10, 0.4, -0.4, {{10, 4}, {20, -4}}},
      {"no fill", 0, 0, 1.0, 10, 0.4, -0.4, {{10, 4}, {20, -4}}},
      {"amplitude 2 halves the deflection", 0, 1, 2.0, 10, 0.8, -0.8, {{10, 4}, {20, -4}}},
      {"clip at 0.3 spacings", 0, 1, 1.0, 0.3, 0.8, -0.8, {{10, 3}, {20, -3}}},
      {"transposed", GfxSeisObj::kTransposed, 1, 1.0, 10, 0.4, -0.4, {{10, 4}, {20, -4}}},
      {"transposed negative fill", GfxSeisObj::kTransposed, -1, 1.0, 10, 0.4, -0.4, {{10, 4}, {20, -4}}},
      // A quarter pixel per trace: every 4th trace (0 at R(0.25) = 0, 4 at R(1.25) = 1), spacing
      // 1, and the deflection grows with the step: 0.5 x 1 x 4 = 2 pixels.
      {"every 4th trace", 0, 1, 1.0, 10, 0.5, 0.5, {{0, 2}, {1, 2}}, 0.25, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    CountingFile file;
    const double a0 = c.a0, a1 = c.a1;
    test::openFixture(file, dir, c.traces, 5, 4000, [&](int64_t k, int) { return k % 2 == 0 ? a0 : a1; });
    GfxTraceFile panel;
    layout(panel, &file, c.pixelsPerTrace, c.flags);
    panel.SetSteps(panel.PixelsPerTrace());
    panel.SetMode(GfxSeisObj::kModeWiggle);
    panel.SetFill(c.fill);
    panel.SetColors(1, 3);
    panel.SetWiggleAmp(c.wiggleAmp);
    panel.SetWiggleClip(c.wiggleClip);

    const bool tr = (c.flags & GfxSeisObj::kTransposed) != 0;
    Gfx canvas;
    canvas.SetViewPort(0, 0, tr ? 5 : 30, tr ? 30 : 5);
    panel.Draw(canvas);

    Image want = blank(tr ? 5 : 30, tr ? 30 : 5);
    for (const auto& [base, d] : c.drawn) {
      const bool filled = (c.fill > 0 && d > 0) || (c.fill < 0 && d < 0);
      for (int r = 0; r < 4 && filled; ++r)  // the last row is never filled
        for (int x = std::min(base, base + d); x <= std::max(base, base + d); ++x) put(want, tr, x, r, 3);
      for (int r = 0; r < 5; ++r) put(want, tr, base + d, r, 1);  // the curve on top
    }
    EXPECT_EQ(test::canvasRows(canvas), want);
  }
}

TEST(TracePanel, DensityColumnsAndInterpolation) {
  struct Case {
    std::string name;
    int32_t flags, mode;
    double pixelsPerTrace;
    int64_t traces;
    std::function<double(int64_t k, int i)> value;
    std::function<int(int across, int row)> expected;  // rows 0 ... 3; row 4 stays white
  };
  const int32_t kCol = GfxSeisObj::kModeDensity, kInt = GfxSeisObj::kModeInterpolated;
  const Case cases[] = {
      // Spacing 10: half width 6, columns 13 wide; the later trace overwrites the 3-pixel
      // overlap. 500 and -500 fall off the ramp and are drawn with its ends.
      {"columns", 0, kCol, 10, 4,
       [](int64_t k, int) {
         return std::vector<double>{0, 20, 500, -500}[k];
       },
       [](int x, int) {
         return x < 4 ? 0 : x <= 13 ? 136 : x <= 23 ? 156 : x <= 33 ? 255 : x <= 46 ? 17 : 0;
       }},
      // Reversed order: display index 0 shows the last trace at coordinate 1.
      {"columns, traces reversed", GfxSeisObj::kTraceReversed, kCol, 10, 3,
       [](int64_t k, int) { return 20.0 * k; },
       [](int x, int) {
         return x < 4 ? 0 : x <= 13 ? 176 : x <= 23 ? 156 : x <= 36 ? 136 : 0;
       }},
      // Time reversed: sample s lies on row 4 - s, and row r takes the colour of sample 4 - r.
      {"columns, time reversed", GfxSeisObj::kTimeReversed, kCol, 10, 1,
       [](int64_t, int i) { return 10.0 * i; },
       [](int x, int r) { return x >= 4 && x <= 16 ? 136 + 10 * (4 - r) : 0; }},
      {"columns, transposed", GfxSeisObj::kTransposed, kCol, 10, 2, [](int64_t k, int) { return 20.0 * k; },
       [](int x, int) {
         return x < 4 ? 0 : x <= 13 ? 136 : x <= 26 ? 156 : 0;
       }},
      // Interpolated: a ramp from one trace centre to the next, 2 indices per pixel here; nothing
      // before the first centre or after the last.
      {"interpolated", 0, kInt, 10, 3, [](int64_t k, int) { return 20.0 * k; },
       [](int x, int) { return x >= 10 && x <= 30 ? 136 + 2 * (x - 10) : 0; }},
      // Traces one pixel apart: each trace as a column of half width 1 at the previous position.
      {"interpolated, 1 pixel apart", 0, kInt, 1, 3, [](int64_t k, int) { return 20.0 * k; },
       [](int x, int) { return x == 0   ? 156
                               : x <= 3 ? 176
                                        : 0; }},
      {"interpolated, one trace", 0, kInt, 10, 1, [](int64_t, int) { return 20.0; },
       [](int x, int) { return x >= 4 && x <= 16 ? 156 : 0; }},
      {"interpolated wins over columns", 0, kInt | kCol, 10, 3, [](int64_t k, int) { return 20.0 * k; },
       [](int x, int) { return x >= 10 && x <= 30 ? 136 + 2 * (x - 10) : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    CountingFile file;
    test::openFixture(file, dir, c.traces, 5, 4000, c.value);
    GfxTraceFile panel;
    layout(panel, &file, c.pixelsPerTrace, c.flags);
    panel.SetMode(c.mode);
    panel.SetDensityAmp(119.5);  // a gain of 1: amplitude a gives index 136 + a
    const bool tr = (c.flags & GfxSeisObj::kTransposed) != 0;
    Gfx canvas;
    canvas.SetViewPort(0, 0, tr ? 5 : 50, tr ? 50 : 5);
    panel.Draw(canvas);

    Image want = blank(tr ? 5 : 50, tr ? 50 : 5);
    for (int r = 0; r < 4; ++r)
      for (int x = 0; x < 50; ++x) put(want, tr, x, r, c.expected(x, r));
    EXPECT_EQ(test::canvasRows(canvas), want);
    if (c.flags & GfxSeisObj::kTraceReversed) {
      for (const auto& read : file.reads) EXPECT_TRUE(read.second);
    }
  }
}

// Bands and columns that only partly reach the viewport are drawn: a ramp between two trace
// centres that both lie outside it, and a one-trace column whose centre lies outside it.
TEST(TracePanel, InterpolatedDensityReachingIntoTheViewport) {
  struct Case {
    std::string name;
    int64_t traces;
    double pixelsPerTrace;
    int32_t originX;
    std::function<int(int x)> expected;  // by owner column
  };
  const Case cases[] = {
      // centres 100 and 200, indices 136 and 236: one index per column; the viewport 130 ... 169
      {"band wider than the viewport", 2, 100, 130, [](int x) { return 136 + (x - 100); }},
      // one trace at 10 with half width 6 (columns 4 ... 16); the viewport starts at 12
      {"one trace, centre outside", 1, 10, 12, [](int x) { return x <= 16 ? 236 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    CountingFile file;
    test::openFixture(file, dir, c.traces, 5, 4000,
                      [&](int64_t k, int) { return c.traces == 1 ? 100.0 : 100.0 * k; });
    GfxTraceFile panel;
    layout(panel, &file, c.pixelsPerTrace, 0);
    panel.SetMode(GfxSeisObj::kModeInterpolated);
    panel.SetDensityAmp(119.5);
    Gfx canvas;
    canvas.SetViewPort(c.originX, 0, 40, 5);
    panel.Draw(canvas);
    Image want = blank(40, 5);
    for (int r = 0; r < 4; ++r)
      for (int x = 0; x < 40; ++x) put(want, false, x, r, c.expected(x + c.originX));
    EXPECT_EQ(test::canvasRows(canvas), want);
  }
}

TEST(TracePanel, StepsFromPixelsPerTrace) {
  const std::pair<double, int32_t> cases[] = {{0.25, 4}, {0.3, 3}, {0.4, 3}, {1, 1}, {2.5, 1}};
  for (const auto& [p, step] : cases) {
    GfxTraceFile panel;
    panel.SetSteps(p);
    EXPECT_EQ(panel.DensityStep(), step) << p;
    EXPECT_EQ(panel.WiggleStep(), step) << p;
  }
  GfxTraceFile panel;
  panel.SetSteps(0.25);
  panel.SetSteps(0);  // no change
  EXPECT_EQ(panel.WiggleStep(), 4);
}

// 1000 traces of 10 samples; the viewport covers pixels 100 ... 199 across the traces. A trace is
// read only when its band can reach the viewport: its centre x lies within the reach (wiggle clip
// c = spacing x wiggle clip x step, or density half width h) of the visible range.
TEST(TracePanel, ReadsOnlyTracesThatCanTouchTheViewport) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 1000, 10, 4000, [](int64_t k, int i) { return (k + i) % 3 - 1.0; });
  auto range = [](int64_t from, int64_t to, int64_t step) {
    std::set<int64_t> s;
    for (int64_t k = from; k <= to; k += step) s.insert(k);
    return s;
  };
  struct Case {
    std::string name;
    int32_t flags, mode;
    double pixelsPerTrace;
    std::set<int64_t> expected;
  };
  const int32_t kW = GfxSeisObj::kModeWiggle;
  const Case cases[] = {
      // spacing 10, clip 10 pixels: centres 90 ... 209 are 10 (k + 1)
      {"wiggles", 0, kW, 10, range(8, 19, 1)},
      {"wiggles, transposed", GfxSeisObj::kTransposed, kW, 10, range(8, 19, 1)},
      // half width 6: centres 94 ... 205
      {"columns", 0, GfxSeisObj::kModeDensity, 10, range(9, 19, 1)},
      // the band from centre 90 to 100 is the first one that reaches the viewport, the band from
      // 190 to 200 the last
      {"interpolated", 0, GfxSeisObj::kModeInterpolated, 10, range(8, 19, 1)},
      // 0.25 pixels per trace: every 4th trace, spacing 1, clip 4: centres R((k+1)/4) in 96 ... 203
      {"wiggles at a quarter pixel per trace", 0, kW, 0.25, range(384, 812, 4)},
      {"columns at a quarter pixel per trace", 0, GfxSeisObj::kModeDensity, 0.25,
       range(388, 808, 4)},  // half width 4/2 + 1 = 3: centres 97 ... 202
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GfxTraceFile panel;
    layout(panel, &file, c.pixelsPerTrace, c.flags, 225);
    panel.SetSteps(panel.PixelsPerTrace());
    panel.SetMode(c.mode);
    panel.SetWiggleClip(1.0);
    const bool tr = (c.flags & GfxSeisObj::kTransposed) != 0;
    Gfx canvas;
    if (tr)
      canvas.SetViewPort(0, 100, 10, 100);
    else
      canvas.SetViewPort(100, 0, 100, 10);
    file.reads.clear();
    panel.Draw(canvas);
    EXPECT_EQ(file.distinctReads(), c.expected);
    // Nothing is read more than twice (the interpolated band reads each trace as both ends).
    EXPECT_LE(file.reads.size(), 2 * c.expected.size());
  }
}

TEST(TracePanel, CloseTracesAreThinnedToOnePerPixel) {
  // 0.3 pixels per trace: every 3rd trace, centres 0.9 pixels apart; a centre that does not
  // advance is skipped, so every column of the reach (clip 3: 97 ... 202) gets exactly one trace.
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 1000, 10, 4000, [](int64_t, int) { return 0.5; });
  GfxTraceFile panel;
  layout(panel, &file, 0.3, 0, 225);
  panel.SetSteps(panel.PixelsPerTrace());
  ASSERT_EQ(panel.WiggleStep(), 3);
  panel.SetMode(GfxSeisObj::kModeWiggle);
  panel.SetWiggleClip(1.0);
  Gfx canvas;
  canvas.SetViewPort(100, 0, 100, 10);
  panel.Draw(canvas);
  auto centre = [](int64_t k) { return static_cast<int>((k + 1) * 0.3 + 0.5); };
  std::vector<int> columns;
  for (const auto& read : file.reads) {
    EXPECT_EQ(read.first % 3, 0);
    EXPECT_LT(centre(read.first - 3), centre(read.first));  // the first trace at its column
    columns.push_back(centre(read.first));
  }
  std::vector<int> want;
  for (int x = 97; x <= 202; ++x) want.push_back(x);
  EXPECT_EQ(columns, want);
}

TEST(TracePanel, UnreadableTracesAreSkipped) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 3, 5, 4000, [](int64_t, int) { return 0.4; });
  file.refused = {1};
  GfxTraceFile panel;
  layout(panel, &file, 10, 0);
  panel.SetMode(GfxSeisObj::kModeWiggle);
  panel.SetFill(0);
  Gfx canvas;
  canvas.SetViewPort(0, 0, 40, 5);
  panel.Draw(canvas);
  // Lines at 10 + 4 and 30 + 4; nothing for the refused trace at 20.
  for (int x = 0; x < 40; ++x) EXPECT_EQ(canvas.PixelAt(x, 2), x == 14 || x == 34 ? 15 : 0) << x;

  // No file, or a file without traces, draws nothing and reads nothing.
  GfxTraceFile none;
  layout(none, nullptr, 10, 0);
  none.SetMode(GfxSeisObj::kModeWiggle);
  canvas.SetViewPort(0, 0, 40, 5);
  none.Draw(canvas);
  EXPECT_EQ(test::canvasRows(canvas), blank(40, 5));
  EXPECT_EQ(none.TraceExtent(), 1 * 10);  // (0 + 1) x 10

  // A file with fewer samples given without a new layout: the old sample-to-row lists would run
  // past its traces, so nothing is drawn until the next Recalc.
  CountingFile shorter;
  test::openFixture(
      shorter, dir, 3, 2, 4000, [](int64_t, int) { return 0.4; }, "short.sgy");
  panel.SetFile(&shorter);
  canvas.SetViewPort(0, 0, 40, 5);
  panel.Draw(canvas);
  EXPECT_EQ(test::canvasRows(canvas), blank(40, 5));
  panel.Recalc();
  panel.Draw(canvas);
  EXPECT_EQ(canvas.PixelAt(14, 0), 15);
}

TEST(TracePanel, ExtentsAndWindowRectangle) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 100, 250, 4000, [](int64_t, int) { return 0.0; });
  GfxTraceFile panel;
  // 100 dots per inch, 2 mm per trace, 20 mm per second (2 cm/s).
  panel.SetFile(&file);
  panel.SetGeometry(0, 20, 0, 2, 3.937007874015748, 3.937007874015748);
  EXPECT_DOUBLE_EQ(panel.EndTime(), 1.0);
  EXPECT_EQ(panel.TimeExtent(), 79);    // ceil(78.74)
  EXPECT_EQ(panel.TraceExtent(), 796);  // ceil(101 x 7.874)
  // Traces 1 ... 10, times 0.25 ... 0.5 s: corners at pixels (7, 19) and (78, 39).
  EXPECT_EQ(panel.WindowRect(0.25, 0.5, 1, 10), (PixelRect{7, 19, 72, 21}));
  // Trace order reversed: the first corner is taken back to the drawing's own pixels.
  panel.SetFlags(GfxSeisObj::kTraceReversed);
  const PixelRect r = panel.WindowRect(0.25, 0.5, 1, 10);
  EXPECT_EQ(r.width, 72);
  EXPECT_NEAR(r.x, 7, 1);
  EXPECT_EQ(r.y, 19);
}

TEST(SingleTrace, DrawsOneTraceAtItsPosition) {
  struct Case {
    std::string name;
    int32_t mode;
    int32_t originX;
    std::function<int(int x, int row)> expected;
  };
  const Case cases[] = {
      // trace 1 (amplitude 20) at coordinate 2: pixel 20; amplitude 50 gives 10/50 pixels per
      // unit, so a deflection of 4; positive fill in index 3, curve in 1
      {"wiggle", GfxSeisObj::kModeWiggle, 0,
       [](int x, int r) { return x == 24                        ? 1
                                 : (r < 4 && x >= 20 && x < 24) ? 3
                                                                : 0; }},
      // half width 10/2 + 1 = 6, index 136 + 20
      {"density", GfxSeisObj::kModeDensity, 0,
       [](int x, int r) { return r < 4 && x >= 14 && x <= 26 ? 156 : 0; }},
      {"density and wiggle", GfxSeisObj::kModeInterpolated | GfxSeisObj::kModeWiggle, 0,
       [](int x, int r) {
         return x == 24 ? 1 : (r < 4 && x >= 20 && x < 24) ? 3 : (r < 4 && x >= 14 && x <= 26) ? 156 : 0;
       }},
      // the position lies left of the canvas: nothing, although the deflection would show
      {"outside", GfxSeisObj::kModeWiggle, 21, [](int, int) { return 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    CountingFile file;
    test::openFixture(file, dir, 3, 5, 4000, [](int64_t k, int) { return 20.0 * k; });
    GfxTrace one;
    one.SetTrace(2.0, 0, 1.0, &file, 1);
    layout(one, &file, 10, 0);
    one.SetMode(c.mode);
    one.SetColors(1, 3);
    one.SetWiggleAmp(50);
    one.SetDensityAmp(119.5);
    EXPECT_EQ(one.PixelPosition(), 20);
    EXPECT_EQ(one.TraceExtent(), 10);
    Gfx canvas;
    canvas.SetViewPort(c.originX, 0, 30, 5);
    one.Draw(canvas);
    Image want = blank(30, 5);
    for (int r = 0; r < 5; ++r)
      for (int x = 0; x < 30; ++x) put(want, false, x, r, c.expected(x + c.originX, r));
    EXPECT_EQ(test::canvasRows(canvas), want);
  }
}

}  // namespace
}  // namespace lumbra
