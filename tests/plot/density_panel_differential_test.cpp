// The density modes of the trace panel against a plain model of what they draw: every trace of the
// step lattice, in order, goes through the literal kernels (which clip pixel by pixel), with no
// shortcut for the viewport and every band preparing both of its traces. The panel prepares each
// trace once, looks at the row lists once per picture and starts at the viewport, so the pictures
// must agree byte for byte over trace spacings, flags and viewports that cut the section.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/literal_trace_kernels.h"
#include "graphics/trace_rows.h"
#include "plot/gfx_seis_obj.h"
#include "plot/gfx_trace_file.h"
#include "plot_test_file.h"
#include "support/canvas_difference.h"

namespace lumbra {
namespace {

using test::firstDifference;

using test::CountingFile;

constexpr int64_t kTraces = 60;
constexpr int kSamples = 37;

double sampleValue(int64_t k, int i) {
  // Smooth enough to give long ramps, with a few values beyond the ends of the ramp.
  const double v = 150.0 * std::sin(0.37 * static_cast<double>(k) + 0.21 * i) +
                   40.0 * std::cos(0.05 * static_cast<double>(k * i));
  return (k * 7 + i) % 23 == 0 ? v * 5 : v;
}

struct Picture {
  int32_t x0, y0, width, height;
};

// The model of the panel for one picture: the display position of trace k is R((k + 1) x pixels
// per trace); the lattice, the half width and the gain follow the panel's settings.
void drawModel(Gfx& g, SeisFile& file, const GfxTraceFile& panel, int mode, int32_t flags,
               double pixelsPerTrace, double amp) {
  literal::Kernels lit(g);
  const bool lr = (flags & GfxSeisObj::kTransposed) != 0;
  const bool reversed = (flags & GfxSeisObj::kTraceReversed) != 0;
  const std::vector<int32_t>& idx = panel.IndexList();
  const std::vector<int32_t>& pos = panel.RowList();
  const auto n = static_cast<int32_t>(idx.size());
  const int64_t step = pixelsPerTrace >= 1 ? 1 : RoundToInt32(1.0 / pixelsPerTrace);
  const int64_t spacing = std::max<int32_t>(1, RoundToInt32(pixelsPerTrace));
  const auto h = static_cast<int32_t>(spacing * step / 2 + 1);
  const double gain = 119.5 / amp;
  auto at = [&](int64_t k) { return RoundToInt32((static_cast<double>(k) + 1) * pixelsPerTrace); };
  auto samples = [&](int64_t k) {
    const float* s = file.traceSamples(k, reversed);
    return std::vector<float>(s, s + kSamples);
  };
  bool open = false;
  int32_t m = 0;
  int64_t p = 0;
  for (int64_t k = 0; k < kTraces; k += step) {
    const int32_t t = at(k);
    if (open && t <= m) continue;
    if (mode == GfxSeisObj::kModeDensity) {
      const std::vector<float> s = samples(k);
      lit.Density(lr, t, idx.data(), pos.data(), n, s.data(), h, gain);
    } else if (open) {
      const std::vector<float> b = samples(k);
      if (int64_t{t} - m >= 2) {
        const std::vector<float> a = samples(p);
        lit.TwoColor(lr, m, idx.data(), pos.data(), n, a.data(), t, idx.data(), pos.data(), n, b.data(),
                     gain);
      } else {
        lit.Density(lr, m, idx.data(), pos.data(), n, b.data(), 1, gain);
      }
    }
    m = t;
    p = k;
    open = true;
  }
}

TEST(DensityPanelDifferential, PicturesMatchThePlainModel) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, kTraces, kSamples, 4000, sampleValue);
  ASSERT_TRUE(file.isOpen());

  const double spacings[] = {0.3, 0.5, 1, 2, 7, 20};
  // Millimetres per second: 20 rows for the 37 samples (rows step by 0 or 1), then 89 rows (rows
  // step by 2 or 3, the general path of the kernels).
  const double timeScales[] = {135, 600};
  const int32_t flagSets[] = {
      0, GfxSeisObj::kTraceReversed, GfxSeisObj::kTimeReversed, GfxSeisObj::kTransposed,
      GfxSeisObj::kTransposed | GfxSeisObj::kTimeReversed | GfxSeisObj::kTraceReversed};
  const int modes[] = {GfxSeisObj::kModeInterpolated, GfxSeisObj::kModeDensity};
  int compared = 0;
  for (const int mode : modes) {
    for (const double ppt : spacings) {
      const auto span = static_cast<int32_t>(std::lround(ppt * (kTraces + 1)));
      // Viewports across the traces (whole section, cut at the start, cut in the middle, past the
      // end) and along the time axis (starting above the first row, cutting both ends).
      const Picture pictures[] = {{-3, -2, span + 6, 100},
                                  {span / 3, 4, std::max(5, span / 4), 11},
                                  {-1, 7, std::max(4, span / 2), 60},
                                  {span - 5, 0, 40, 25}};
      for (const double timeScale : timeScales) {
        for (const int32_t flags : flagSets) {
          GfxTraceFile panel;
          panel.SetFile(&file);
          panel.SetGeometry(0, timeScale, 0, ppt, 1, 1);
          panel.SetFlags(flags);
          panel.SetSteps(panel.PixelsPerTrace());
          panel.SetMode(mode);
          panel.SetDensityAmp(150);
          const bool lr = (flags & GfxSeisObj::kTransposed) != 0;
          for (const Picture& pic : pictures) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(ppt) + " px/trace, " +
                         std::to_string(timeScale) + " mm/s, flags " + std::to_string(flags) +
                         ", viewport at " + std::to_string(pic.x0) + ", " + std::to_string(pic.y0));
            // (across, along) of the picture to the canvas's x and y.
            const int32_t x = lr ? pic.y0 : pic.x0, y = lr ? pic.x0 : pic.y0;
            const int32_t w = lr ? pic.height : pic.width, hgt = lr ? pic.width : pic.height;
            Gfx got, want;
            got.SetViewPort(x, y, w, hgt);
            want.SetViewPort(x, y, w, hgt);
            panel.Draw(got);
            // Twice in a row on the same canvas must give the same picture.
            got.SetViewPort(x, y, w, hgt);
            panel.Draw(got);
            drawModel(want, file, panel, mode, flags, ppt, 150);
            ASSERT_EQ(firstDifference(got, want), "");
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 2 * 6 * 4 * 2 * 5);
}

// A panel drawn on canvases of different viewports in turn keeps no list of an earlier viewport.
TEST(DensityPanelDifferential, ViewportChangesBetweenPictures) {
  test::TempDir dir;
  CountingFile file;
  test::openFixture(file, dir, kTraces, kSamples, 4000, sampleValue);
  ASSERT_TRUE(file.isOpen());
  GfxTraceFile panel;
  panel.SetFile(&file);
  panel.SetGeometry(0, 135, 0, 2, 1, 1);
  panel.SetSteps(panel.PixelsPerTrace());
  panel.SetMode(GfxSeisObj::kModeInterpolated);
  panel.SetDensityAmp(150);
  Gfx got;
  const Picture pictures[] = {{0, 0, 50, 30}, {20, 5, 70, 10}, {-4, -3, 130, 12}};
  for (const Picture& pic : pictures) {
    SCOPED_TRACE(std::to_string(pic.x0) + ", " + std::to_string(pic.y0));
    got.SetViewPort(pic.x0, pic.y0, pic.width, pic.height);
    panel.Draw(got);
    Gfx want;
    want.SetViewPort(pic.x0, pic.y0, pic.width, pic.height);
    drawModel(want, file, panel, GfxSeisObj::kModeInterpolated, 0, 2, 150);
    EXPECT_EQ(firstDifference(got, want), "");
  }
}

}  // namespace
}  // namespace lumbra
