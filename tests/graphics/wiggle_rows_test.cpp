// The wiggle kernel draws common screen layouts (samples rising by at most one row at a time, one
// index for line and fill, every deflection inside the canvas) a row at a time, and everything else
// pair by pair. Both must give the pixels of the literal model: a table of layouts, fills, colours,
// gains and trace positions (inside, at the sides, partly outside) draws many overlapping traces,
// and every pixel is compared after each trace.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/literal_trace_kernels.h"
#include "graphics/trace_rows.h"
#include "support/canvas_difference.h"
#include "support/kernel_levels.h"

namespace lumbra {
namespace {

using test::firstDifference;

class WiggleRows : public test::AtEveryKernelLevel {};

TEST_P(WiggleRows, LayoutsColoursAndPositionsMatchTheLiteralKernel) {
  struct Layout {
    int samples, r0, r1;
  };
  // Compressed (the row-at-a-time layouts, forward and clipped at either end; one or two samples
  // a row as on a screen, and more), one to one, spread over up to twice the rows as on paper
  // (a row at a time with the points between samples), reversed and stretched (pair by pair).
  const Layout layouts[] = {{2000, 0, 299}, {2000, -40, 340}, {901, 5, 290},   {560, -20, 320},
                            {590, 0, 299},  {450, 10, 290},   {300, 0, 299},   {200, -20, 290},
                            {160, 3, 298},  {2000, 299, 0},   {120, -10, 310}, {7, 100, 104},
                            {2, 50, 50}};
  struct Colours {
    int fill, fillIndex, lineIndex;
  };
  const Colours colours[] = {{1, 15, 15}, {-1, 15, 15}, {0, 3, 9}, {1, 7, 16}, {-1, 200, 4}};
  struct Scale {
    double gain;
    int clip;
  };
  // Small deflections, deflections beyond the clip, deflections wider than the canvas side, and
  // large steps from sample to sample under a clip that reaches beyond a side the trace stays
  // inside of.
  const Scale scales[] = {{0.001, 20}, {0.01, 6}, {0.05, 40}, {0.004, 0}, {0.02, 60}};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(-300, 300);
  int drawnPixels = 0;
  for (const Layout& lay : layouts) {
    std::vector<int32_t> idx, pos;
    MapSamplesToRows(0, lay.r0, lay.samples - 1, lay.r1, idx, pos);
    const auto n = static_cast<int32_t>(idx.size());
    for (const Colours& c : colours) {
      for (const Scale& sc : scales) {
        // The same traces drawn from the lists, from a layout prepared once, and by the model.
        Gfx got, gotLayout, want;
        // 296 rows: the last eight rows of the canvas are drawn together.
        for (Gfx* g : {&got, &gotLayout, &want}) g->SetViewPort(-7, 0, 150, 296);
        Gfx::RowLayout layout;
        gotLayout.PrepareRowLayoutTB(idx.data(), pos.data(), n, layout);
        literal::Kernels model(want);
        // Traces one pixel apart and wider, from beyond the left side to beyond the right one.
        for (int base = -40; base < 190; base += (base < 20 || base > 120) ? 1 : 7) {
          std::vector<float> samples(static_cast<size_t>(lay.samples));
          float v = 0;
          for (float& s : samples) {
            v = 0.95f * v + static_cast<float>(noise(rng));
            s = v;
          }
          if (base % 5 == 0) samples[samples.size() / 2] = std::numeric_limits<float>::quiet_NaN();
          if (base % 7 == 0) samples[samples.size() / 3] = std::numeric_limits<float>::infinity();
          got.DrawWiggleTraceTB(base, idx.data(), pos.data(), n, samples.data(), c.fill, sc.gain, sc.clip,
                                c.fillIndex, c.lineIndex);
          gotLayout.DrawWiggleTraceTB(base, layout, samples.data(), c.fill, sc.gain, sc.clip, c.fillIndex,
                                      c.lineIndex);
          model.Wiggle(false, base, idx.data(), pos.data(), n, samples.data(), c.fill, sc.gain, sc.clip,
                       c.fillIndex, c.lineIndex);
          std::string diff = firstDifference(got, want, true);
          if (diff.empty() && !(diff = firstDifference(gotLayout, want, true)).empty())
            diff = "with the layout: " + diff;
          ASSERT_EQ(diff, "") << lay.samples << " samples on rows " << lay.r0 << " ... " << lay.r1
                              << ", fill " << c.fill << " (" << c.fillIndex << ", " << c.lineIndex
                              << "), gain " << sc.gain << ", clip " << sc.clip << ", trace at " << base;
        }
        for (int32_t y = 0; y < got.Height(); ++y)
          for (int32_t x = 0; x < got.Width(); ++x) drawnPixels += got.Row(y)[x] != 0;
      }
    }
  }
  EXPECT_GT(drawnPixels, 500000);  // the pictures are not empty
}

// Deflections on and next to halves of a pixel, for gains that put products exactly on a half or
// one double below it: every rounding path of the kernel must round as the literal model does
// (halves away from zero, anything below a half towards it).
TEST_P(WiggleRows, DeflectionsAtHalvesRoundAsTheLiteralKernel) {
  const double gains[] = {0.5,
                          -0.5,
                          0.49999999999999994,
                          -0.49999999999999994,
                          2.4999999999999996,
                          1.4999999999999998,
                          0.5000000000000001,
                          1.5,
                          7.5};
  std::vector<float> values;
  for (int v = -9; v <= 9; ++v) {
    values.push_back(static_cast<float>(v));
    values.push_back(std::nextafter(static_cast<float>(v), 100.0f));
    values.push_back(std::nextafter(static_cast<float>(v), -100.0f));
  }
  // One sample a row, and two: both layouts the screen uses.
  for (const int samplesPerTwoRows : {2, 3}) {
    for (const double gain : gains) {
      const int rows = 2 * static_cast<int>(values.size()) / samplesPerTwoRows + 2;
      std::vector<int32_t> idx, pos;
      MapSamplesToRows(0, 0, static_cast<int32_t>(values.size()) - 1, rows - 1, idx, pos);
      const auto n = static_cast<int32_t>(idx.size());
      Gfx got, gotLayout, want;
      for (Gfx* g : {&got, &gotLayout, &want}) g->SetViewPort(0, 0, 300, rows);
      Gfx::RowLayout layout;
      gotLayout.PrepareRowLayoutTB(idx.data(), pos.data(), n, layout);
      literal::Kernels model(want);
      for (const int fill : {-1, 1}) {
        const int base = fill < 0 ? 100 : 200;
        got.DrawWiggleTraceTB(base, idx.data(), pos.data(), n, values.data(), fill, gain, 90, 15, 15);
        gotLayout.DrawWiggleTraceTB(base, layout, values.data(), fill, gain, 90, 15, 15);
        model.Wiggle(false, base, idx.data(), pos.data(), n, values.data(), fill, gain, 90, 15, 15);
      }
      EXPECT_EQ(firstDifference(got, want, true), "") << "gain " << gain;
      EXPECT_EQ(firstDifference(gotLayout, want, true), "") << "gain " << gain << ", layout";
    }
  }
}

LUMBRA_AT_EVERY_KERNEL_LEVEL(WiggleRows);

}  // namespace
}  // namespace lumbra
