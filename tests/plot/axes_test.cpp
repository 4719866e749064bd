// Time axes, time lines, header-value axes and text labels. Pictures are compared with reference
// canvases drawn from the layout rules with the canvas primitives: ticks and lines in palette
// index 7, text with its top-left corner at the stated point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/gfx_font.h"
#include "headers/segy_hdr_descr.h"
#include "plot/gfx_file_hdrs_axis.h"
#include "plot/gfx_file_time_axis.h"
#include "plot/gfx_file_time_lines.h"
#include "plot/gfx_label.h"
#include "plot_test_file.h"
#include "util/bit_array.h"
#include "util/error.h"

namespace lumbra {
namespace {

using test::CountingFile;
using Image = std::vector<std::vector<int>>;

constexpr double kPpm = 3.937007874015748;  // 100 dots per inch

std::unique_ptr<GfxFont> arial(int32_t height, int32_t rotation = 0) {
  FontDesc d;
  d.height = height;
  d.rotation = rotation;
  return std::make_unique<GfxFont>(d);
}

// Time axis at 100 dpi and 2 cm per second over a 1 s file, 0.1 s ticks: ticks are 7.87 pixels
// apart, closer than the minimum label distance (5/6 of the text height) but more than half of it,
// so every second tick is labelled and drawn. 3 mm text is 11 pixels high; the band is
// 3 x 4 mm = 47.24 pixels and ticks are 1 mm long at its edge facing the traces.
TEST(TimeAxis, TicksThinOutAndLabelsReadMilliseconds) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 10, 250, 4000, [](int64_t, int) { return 0.0; });
  struct Case {
    std::string name;
    int32_t flags;
    std::vector<int> tickRows;
    // row, text; a row of -1 is the first label, moved inside the axis to its start (the top, or
    // the bottom when time is reversed)
    std::vector<std::pair<int, std::string>> labels;
  };
  // "0" is moved inside the axis and 200 gives way to it; "1000" would crowd "800" and is left out.
  const Case cases[] = {
      {"normal", 0, {0, 16, 31, 47, 63, 79}, {{-1, "0"}, {31, "400"}, {47, "600"}, {63, "800"}}},
      // time reversed: start time at the bottom, end time at the top
      {"time reversed",
       GfxSeisObj::kTimeReversed,
       {79, 63, 48, 32, 16, 0},
       {{-1, "0"}, {48, "400"}, {32, "600"}, {16, "800"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GfxFileTimeAxis axis;
    axis.SetFile(&file);
    axis.SetGeometry(0, 20, 0, 2, kPpm, kPpm);
    axis.SetFlags(c.flags);
    axis.SetTickStep(0.1);
    EXPECT_EQ(axis.TimeExtent(), 79);
    EXPECT_DOUBLE_EQ(axis.TraceExtent(), 12 * kPpm);
    EXPECT_EQ(axis.WindowRect(0, 1, 0, 0), (PixelRect{0, 0, 47, 80}));
    Gfx canvas;
    canvas.SetViewPort(0, 0, 48, 80);
    axis.Draw(canvas);
    const int h = canvas.GetTextHeight("123456789");
    ASSERT_GE(h, 10);  // the thinning above holds for minimum label distances of 8 ... 14
    ASSERT_LE(h, 17);

    Gfx want;
    want.SetViewPort(0, 0, 48, 80);
    want.SetFont(arial(-11));
    ASSERT_EQ(want.GetTextHeight("123456789"), h);
    for (int r : c.tickRows) want.DrawHLine(r, 43, 47, 1, 7);  // 47.24 - 3.94 ... 47.24
    for (const auto& [r, text] : c.labels) {
      const double x = 12 * kPpm - want.GetTextWidth(text) - 1.5 * kPpm;
      const bool reversed = (c.flags & GfxSeisObj::kTimeReversed) != 0;
      const int top = r >= 0 ? r - h / 2 : reversed ? 79 - h / 2 - h / 2 : 0;
      want.DrawText(static_cast<int>(x), top, text);
    }
    EXPECT_EQ(test::canvasRows(canvas), test::canvasRows(want));
  }
}

// Ticks far apart: the labels of the first and last ticks, which would stick out of the axis, are
// moved inside it, so that the axis reads "0" at its top and the file's end at its bottom.
TEST(TimeAxis, LabelsAtTheEndsAreMovedInside) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 10, 250, 4000, [](int64_t, int) { return 0.0; });
  GfxFileTimeAxis axis;
  axis.SetFile(&file);
  axis.SetGeometry(0, 200, 0, 2, kPpm, kPpm);  // 78.7 pixels per 0.1 s tick
  axis.SetTickStep(0.1);
  const int extent = static_cast<int>(axis.TimeExtent());
  ASSERT_GT(extent, 780);
  Gfx canvas;
  canvas.SetViewPort(0, 0, 48, extent + 1);
  axis.Draw(canvas);
  const int h = canvas.GetTextHeight("123456789");
  const auto rows = test::canvasRows(canvas);
  // Text pixels (left of the 1 mm ticks) in a band of rows.
  auto textIn = [&](int from, int to) {
    int n = 0;
    for (int r = std::max(0, from); r <= std::min(extent, to); ++r)
      for (int x = 0; x < 42; ++x) n += rows[static_cast<size_t>(r)][static_cast<size_t>(x)] != 0;
    return n;
  };
  EXPECT_GT(textIn(0, h / 2 - 1), 0) << "no 0 at the top";
  EXPECT_GT(textIn(extent - h / 2 + 1, extent), 0) << "no 1000 at the bottom";
  // The labels in between stay centred on their ticks.
  EXPECT_GT(textIn(79 - h / 2, 79 + h / 2), 0);
  EXPECT_EQ(textIn(h + 1, 79 - h / 2 - 1), 0);
}

// Transposed: time runs across, the axis lies below the traces (side 0) with its ticks along the
// top edge; labels are whole milliseconds, rotated. 0.5 ms ticks at 78740 pixels per second.
TEST(TimeAxis, TransposedLabelsAreRoundedMilliseconds) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 10, 10, 250, [](int64_t, int) { return 0.0; });  // 2.5 ms
  GfxFileTimeAxis axis;
  axis.SetFile(&file);
  axis.SetGeometry(0, 20000, 0, 2, kPpm, kPpm);
  axis.SetFlags(GfxSeisObj::kTransposed);
  axis.SetTickStep(0.0005);
  EXPECT_EQ(axis.WindowRect(0, 0.0025, 0, 0), (PixelRect{0, 0, 198, 47}));
  Gfx canvas;
  canvas.SetViewPort(0, 0, 200, 48);
  axis.Draw(canvas);
  const int h = canvas.GetTextHeight("123456789");

  Gfx want;
  want.SetViewPort(0, 0, 200, 48);
  want.SetFont(arial(-11, 900));
  // Tick times are sums of the step; each label is R(t x 1000). Ticks at 0 and at the end have
  // no room for their label; the tick at 3 ms lies beyond the panel.
  double t = 0;
  std::vector<std::string> texts;
  for (int i = 0; i <= 5; ++i, t += 0.0005) {
    const int r = static_cast<int>(std::lround(t * (20000 * kPpm)));
    want.DrawVLine(r, 0, 3, 1, 7);
    if (i == 0 || i == 5) continue;
    const std::string text = std::to_string(std::lround(t * 1000));
    texts.push_back(text);
    want.DrawText(r - h / 2, static_cast<int>(want.GetTextWidth(text) + 1.5 * kPpm), text);
  }
  EXPECT_EQ(texts.front(), "1");  // 0.5 ms, rounded half away from zero
  EXPECT_EQ(test::canvasRows(canvas), test::canvasRows(want));
}

TEST(TimeLines, LinesAtTicksAndFrameAroundTheWindow) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, 10, 250, 4000, [](int64_t, int) { return 0.0; });
  struct Case {
    std::string name;
    int32_t flags;
    bool lines, frame, window;
  };
  const Case cases[] = {
      {"lines", 0, true, false, false},
      {"frame around the window", 0, false, true, true},
      {"lines and whole frame, transposed", GfxSeisObj::kTransposed, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 1 pixel per mm: 100 pixels per second, 5 per trace; lines 0.2 mm thick round to 1 pixel.
    GfxFileTimeLines lines;
    lines.SetFile(&file);
    lines.SetGeometry(0, 100, 0, 5, 1, 1);
    lines.SetFlags(c.flags);
    lines.SetTickStep(0.2);
    lines.SetLinesOn(c.lines);
    lines.SetFrameOn(c.frame);
    if (c.window) {
      lines.SetTimeWindow(0.1, 0.5);
      lines.SetTraceWindow(2, 6);
    }
    EXPECT_EQ(lines.TraceExtent(), 55);
    const bool tr = c.flags & GfxSeisObj::kTransposed;
    Gfx canvas;
    canvas.SetViewPort(0, 0, tr ? 105 : 60, tr ? 60 : 105);
    lines.Draw(canvas);

    Image want(tr ? 60 : 105, std::vector<int>(tr ? 105 : 60, 0));
    auto set = [&](int timePos, int tracePos) {
      (tr ? want[tracePos][timePos] : want[timePos][tracePos]) = 7;
    };
    if (c.lines)  // every tick inside the panel (0 ... 1.0 s), across traces 0 ... 11
      for (int r = 0; r <= 100; r += 20)
        for (int x = 0; x <= 55; ++x) set(r, x);
    if (c.frame) {
      const int r0 = c.window ? 10 : 0, r1 = c.window ? 50 : 100;
      const int x0 = c.window ? 10 : 0, x1 = c.window ? 30 : 55;
      for (int x = x0; x <= x1; ++x) set(r0, x), set(r1, x);
      for (int r = r0; r <= r1; ++r) set(r, x0), set(r, x1);
    }
    EXPECT_EQ(test::canvasRows(canvas), want);
  }

  // A tick step of 0 gives no ticks (and no endless walk); the frame is still drawn.
  GfxFileTimeLines lines;
  lines.SetFile(&file);
  lines.SetGeometry(0, 100, 0, 5, 1, 1);
  lines.SetTickStep(0);
  lines.SetFrameOn(true);
  Gfx canvas;
  canvas.SetViewPort(0, 0, 60, 105);
  lines.Draw(canvas);
  EXPECT_EQ(canvas.PixelAt(20, 0), 7);   // frame
  EXPECT_EQ(canvas.PixelAt(20, 20), 0);  // no line
}

class HdrsAxisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeisHdrDescr& cat = *catalogue;
    cat.addField(4, 21, "twice the CDP", "DBL", "H(21,4)*2");
    cat.addField(4, 1, "number, CDP and count", "NHL", "N*1000+H(21,4)+L*100000");
    cdp = cat.findByName("CDP");
    trcidx = cat.findByName("TRCIDX");
    dbl = cat.findByName("DBL");
    nhl = cat.findByName("NHL");
  }
  // The catalogue of the fixture's file, with two expression fields.
  std::shared_ptr<SeisHdrDescr> catalogue = std::make_shared<SegyHdrDescr>();

  static bitArray allMarked() {
    bitArray b;
    b.Reset(0);
    b.Fill(1);
    return b;
  }

  test::TempDir dir;
  int cdp = -1, trcidx = -1, dbl = -1, nhl = -1;
};

// The fixture's trace k holds CDP 100 + k.
TEST_F(HdrsAxisTest, HeaderValuesOfStoredComputedAndExpressionFields) {
  CountingFile file;
  file.setHdrDescr(catalogue);
  test::openFixture(file, dir, 30, 5, 4000, [](int64_t, int) { return 0.0; });
  GfxFileHdrsAxis axis;
  axis.SetFile(&file);
  const int ids[] = {cdp, trcidx, dbl, nhl};
  const bitArray marks[] = {allMarked(), allMarked(), allMarked(), allMarked()};
  axis.SetHeaders(4, ids, marks);
  ASSERT_EQ(axis.RowCount(), 4);
  EXPECT_TRUE(axis.Row(2).hasExpression);
  EXPECT_FALSE(axis.Row(0).hasExpression);

  struct Case {
    int row;
    int64_t j;
    double value;
  };
  const Case plain[] = {
      {0, 0, 100},     {0, 7, 107},  // stored field
      {1, 0, 1},       {1, 4, 5},    // trace number in the file
      {2, 3, 206},                   // expression over the header
      {3, 2, 3003102},               // N = 3, H = 102, L = 30
  };
  for (const Case& c : plain) EXPECT_EQ(axis.HeaderValue(c.j, c.row), c.value) << c.row << "/" << c.j;

  // With a selection, display index 1 shows file trace 9.
  file.setSelection(intArray(std::vector<int>{5, 9}.data(), 2));
  axis.SetFile(&file);
  const Case selected[] = {{0, 1, 109}, {1, 1, 10}, {3, 1, 3010109}};
  for (const Case& c : selected) EXPECT_EQ(axis.HeaderValue(c.j, c.row), c.value) << c.row;
  file.setSelection(intArray());

  // A header that cannot be read labels the trace with its display number.
  file.refusedHeaders = {3};
  EXPECT_EQ(axis.HeaderValue(3, 0), 4);
  EXPECT_EQ(axis.HeaderValue(3, 2), 4);

  // An id the catalogue does not hold is refused and the rows stay as they were.
  const int bad[] = {cdp, 9999};
  EXPECT_THROW(axis.SetHeaders(2, bad, marks), Error);
  EXPECT_EQ(axis.RowCount(), 4);
  EXPECT_DOUBLE_EQ(axis.TimeExtent(), 4 * 4 * kPpm);
  axis.Clear();
  EXPECT_EQ(axis.RowCount(), 0);
  EXPECT_EQ(axis.TimeExtent(), 0);
}

// Label positions are chosen greedily along the traces: the first marked trace whose label fits
// inside the axis (half a label width d/2 from either end), then each next marked trace more than
// d beyond the last labelled one; d is the width of an 8-digit label.
TEST_F(HdrsAxisTest, LabelPositionsKeepALabelWidthApart) {
  CountingFile file;
  file.setHdrDescr(catalogue);
  test::openFixture(file, dir, 1000, 5, 4000, [](int64_t, int) { return 0.0; });
  bitArray tenth(1000);
  tenth.Fill(0);
  for (int k = 0; k < 1000; k += 10) tenth.Set(1, k);
  struct Case {
    std::string name;
    double mmPerTrace;
    int32_t flags;
    bitArray marks;
  };
  const Case cases[] = {
      {"every trace, 1 pixel per trace", 0.254, 0, allMarked()},
      {"every tenth trace", 0.254, 0, tenth},
      {"every trace, 20 pixels per trace", 5.08, 0, allMarked()},
      {"transposed and reversed", 0.254, GfxSeisObj::kTransposed | GfxSeisObj::kTraceReversed, allMarked()},
  };
  const double d = 3.0 * GfxSeisObj::TextAspect("12345678");
  ASSERT_GT(d, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GfxFileHdrsAxis axis;
    axis.SetFile(&file);
    axis.SetGeometry(0, 20, 0, c.mmPerTrace, kPpm, kPpm);
    axis.SetFlags(c.flags);
    axis.SetHeaders(1, &cdp, &c.marks);
    const double length = axis.TraceExtent() / kPpm;
    auto p = [&](int64_t j) { return (j + 1) * c.mmPerTrace; };
    auto fits = [&](int64_t j) { return p(j) - d / 2 > 0 && p(j) + d / 2 < length; };
    const intArray& list = axis.Row(0).positions;
    ASSERT_GT(list.Count(), 3);
    int next = 0;
    bool any = false;
    double last = 0;
    // Walking all traces, each marked trace is labelled exactly when it fits and is the first or
    // lies more than d beyond the last labelled one.
    for (int j = 0; j < 1000; ++j) {
      const bool labelled = next < list.Count() && list[next] == j;
      const bool due = c.marks[j] && fits(j) && (!any || p(j) - last > d);
      ASSERT_EQ(labelled, due) << "trace " << j;
      if (labelled) ++next, any = true, last = p(j);
    }
    EXPECT_EQ(next, list.Count());
  }
}

// One row of CDP values above the traces (side 0), 10 mm per trace at 100 dpi: each label is
// centred on its trace, with a tick from the band edge facing the traces down to its cell.
TEST_F(HdrsAxisTest, DrawsTheValuesOfVisibleLabelledTraces) {
  CountingFile file;
  file.setHdrDescr(catalogue);
  test::openFixture(file, dir, 20, 5, 4000, [](int64_t, int) { return 0.0; });
  for (int32_t flags : {0, static_cast<int32_t>(GfxSeisObj::kTransposed)}) {
    SCOPED_TRACE(flags);
    const bool tr = flags != 0;
    GfxFileHdrsAxis axis;
    axis.SetFile(&file);
    axis.SetGeometry(0, 20, 0, 10, kPpm, kPpm);
    axis.SetFlags(flags);
    const bitArray all = allMarked();
    axis.SetHeaders(1, &cdp, &all);
    EXPECT_DOUBLE_EQ(axis.TimeExtent(), 4 * kPpm);  // (3 mm + 1 mm) per row
    Gfx canvas;
    if (tr)
      canvas.SetViewPort(0, 200, 16, 300);
    else
      canvas.SetViewPort(200, 0, 300, 16);
    axis.Draw(canvas);

    // Visible display indices: trunc(200 / 39.37) = 5 ... trunc(499 / 39.37) = 12. Band 15.75,
    // pitch 15: the cell starts at 15.75 - 15 - 0.5 mm = -1.2, the tick runs from 15 to 14.
    Gfx want;
    if (tr)
      want.SetViewPort(0, 200, 16, 300);
    else
      want.SetViewPort(200, 0, 300, 16);
    want.SetFont(arial(-11, tr ? 900 : 0));
    int drawn = 0;
    const intArray& list = axis.Row(0).positions;
    for (int n = 0; n < list.Count(); ++n) {
      const int j = list[n];
      if (j < 5 || j > 12) continue;
      ++drawn;
      const int at = static_cast<int>((j + 1) * 10 * kPpm);
      const std::string text = std::to_string(100 + j);
      const int w = want.GetTextWidth(text);
      if (!tr) {
        want.DrawVLine(at, 15, 14, 1, 7);
        want.DrawText(at - w / 2, -1, text);
      } else {
        want.DrawHLine(at, 15, 14, 1, 7);
        want.DrawText(-1, at + w / 2, text);
      }
    }
    EXPECT_GE(drawn, 3);
    EXPECT_EQ(test::canvasRows(canvas), test::canvasRows(want));
  }
}

TEST(Label, SizesAndAlignment) {
  const std::vector<std::string> lines = {"W", "ABCDEF"};
  const double widest =
      std::max(GfxSeisObj::TextAspect("W"), GfxSeisObj::TextAspect("ABCDEF")) * 3 * kPpm * 1.2;
  for (int32_t align : {GfxLabel::kAlignLeft, GfxLabel::kAlignRight}) {
    SCOPED_TRACE(align);
    GfxLabel label;
    label.SetLines(lines, 3.0, align);
    EXPECT_DOUBLE_EQ(label.TimeExtent(), 3 * kPpm * 1.2 * 2);
    EXPECT_DOUBLE_EQ(label.TraceExtent(), widest);
    EXPECT_EQ(label.WindowRect(0, 0, 0, 0),
              (PixelRect{0, 0, static_cast<int>(widest), static_cast<int>(3 * kPpm * 1.2 * 2)}));

    Gfx canvas;
    canvas.SetViewPort(0, 0, 80, 30);
    label.Draw(canvas);
    // Line i occupies the rows from R(14.17 i) on; find where its black pixels start and end.
    const double pitch = 3 * kPpm * 1.2;
    for (int i = 0; i < 2; ++i) {
      const int top = static_cast<int>(std::lround(pitch * i));
      int first = 1000, last = -1;
      for (int y = top; y < top + 11; ++y)
        for (int x = 0; x < 80; ++x)
          if (canvas.PixelAt(x, y) == Gfx::kTextBlack) first = std::min(first, x), last = std::max(last, x);
      ASSERT_GE(last, 0) << "line " << i;
      if (align == GfxLabel::kAlignLeft) {
        EXPECT_LE(first, 2) << "line " << i;
      } else {
        // The line ends near the right edge: its start is the edge minus the estimated width,
        // which is proportional to the line's own text.
        const double estimate = GfxSeisObj::TextAspect(lines[i]) * pitch;
        EXPECT_LE(last, widest) << "line " << i;
        EXPECT_GE(last, widest - 0.35 * estimate) << "line " << i;
      }
    }
  }

  // Transposed: width and height exchange; an empty label draws nothing.
  GfxLabel label;
  label.SetLines(lines, 3.0, GfxLabel::kAlignLeft);
  label.SetFlags(GfxSeisObj::kTransposed);
  const PixelRect r = label.WindowRect(0, 0, 0, 0);
  EXPECT_EQ(r.width, static_cast<int>(3 * kPpm * 1.2 * 2));
  EXPECT_EQ(r.height, static_cast<int>(widest));
  GfxLabel empty;
  Gfx canvas;
  canvas.SetViewPort(0, 0, 10, 10);
  empty.Draw(canvas);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(canvas.PixelAt(x, y), 0);
}

}  // namespace
}  // namespace lumbra
