// The trace kernels against their literal model (literal_trace_kernels.h) on random pictures:
// random sample lists (laid out by MapSamplesToRows or made up), traces, gains, clips, fills, widths
// and canvases, several kernels drawn over each other, both orientations, every pixel compared.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/trace_rows.h"
#include "graphics/literal_trace_kernels.h"
#include "support/canvas_difference.h"
#include "support/kernel_levels.h"

namespace lumbra {
namespace {

using test::firstDifference;

// idx and pos run in parallel: entry k puts sample idx[k] on row pos[k]. Their length n() is
// separate from the number of samples, since a sample may be listed several times or not at all;
// the indices have to stay below samples.size().
struct RandomTrace {
  std::vector<int32_t> idx, pos;
  std::vector<float> samples;
  int32_t n() const { return static_cast<int32_t>(idx.size()); }
};

// Makes every random choice from one seeded generator, so a seed named in a failure message brings
// the same picture back. Each draw moves the generator on: adding, removing or reordering draws
// changes all the choices after them.
class Picker {
 public:
  explicit Picker(uint32_t seed) : rng_(seed) {}
  // Both ends can be drawn, and lo must not be above hi.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  bool Chance(double p) { return Real(0, 1) < p; }

  // Amplitudes: smooth or noisy, now and then exact halves of a pixel, huge values, infinities
  // and NaN.
  float Sample(double scale, double gain) {
    // Of twenty kinds one is NaN, one infinite, one huge, three are halves, one is zero and the
    // rest are spread evenly over the scale.
    const int kind = Int(0, 19);
    if (kind == 0) return std::numeric_limits<float>::quiet_NaN();
    if (kind == 1)
      return Chance(0.5) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    // Finite but close to the largest float, about 3.4e38, so a product with the gain fits a
    // double but can overflow a float.
    if (kind == 2) return Chance(0.5) ? 3e38f : -3e38f;
    // Dividing by the gain puts the product on a half, where rounding rules differ: 3.5 / 0.5 = 7
    // is drawn at 3.5. A zero gain would divide by zero, so those kinds fall through to the plain
    // amplitudes.
    if (kind <= 5 && gain != 0) return static_cast<float>((Int(-400, 400) + 0.5) / gain);
    if (kind == 6) return 0.0f;
    return static_cast<float>(Real(-scale, scale));
  }

  // Zero gain flattens the trace and a negative one mirrors it. 119.5 / scale brings an amplitude
  // of scale just to the edge of the 119 density steps on either side of zero.
  double Gain(double scale) {
    switch (Int(0, 6)) {
      case 0: return 0.0;
      case 1: return 1.0;
      case 2: return 0.5;
      case 3: return -Real(0.1, 4);
      case 4: return 119.5 / scale;
      case 5: return Real(0.001, 0.05);
      default: return Real(0.1, 30);
    }
  }

  RandomTrace Trace(int alongExtent, double gain) {
    RandomTrace t;
    // The amplitude scale is picked independently of the gain, so products run from small
    // fractions of a pixel to thousands of pixels off the canvas.
    const double scale = std::vector<double>{0.4, 3, 40, 800}[static_cast<size_t>(Int(0, 3))];
    int samples;
    if (Chance(0.75)) {
      // A layout: compressed, stretched or one to one, either direction, starting and ending
      // inside or outside the canvas.
      samples = std::vector<int>{1, 2, 5, 40, 300, 2500}[static_cast<size_t>(Int(0, 5))];
      const int r0 = Int(-60, alongExtent + 60);
      // One layout in five puts each sample on a row of its own. With a single sample the start
      // and end samples coincide although the rows may differ.
      const int r1 = Chance(0.2) ? r0 + samples - 1 : Int(-60, alongExtent + 60);
      MapSamplesToRows(0, r0, samples - 1, r1, t.idx, t.pos);
      if (Chance(0.3)) MapSamplesToRows(samples - 1, r0, 0, r1, t.idx, t.pos);  // read backwards
    } else {
      // Made-up lists: rows that wander up and down, jump, repeat; samples in any order.
      samples = Int(1, 50);
      // n can be 0: the kernels then get empty lists, whose data() may be null.
      const int n = Int(0, 40);
      int r = Int(-20, alongExtent + 20);
      for (int k = 0; k < n; ++k) {
        t.idx.push_back(Int(0, samples - 1));
        t.pos.push_back(r);
        // Mostly steps of -3 ... 3, where 0 repeats a row, and now and then a jump of up to 70
        // that leaves a long line to draw between two samples.
        r += Chance(0.15) ? Int(-70, 70) : Int(-3, 3);
      }
    }
    for (int i = 0; i < samples; ++i) {
      // Half the samples move on from the one before by at most a tenth of the scale. A NaN or an
      // infinity is carried along by the addition, so runs of them occur too. The test on i keeps
      // back() away from the empty list.
      if (Chance(0.5) && i > 0)
        t.samples.push_back(t.samples.back() + static_cast<float>(Real(-scale, scale) * 0.1));
      else
        t.samples.push_back(Sample(scale, gain));
    }
    return t;
  }

 private:
  std::mt19937 rng_;
};

class TraceKernelsAtLevel : public test::AtEveryKernelLevel {};

// Draws the same one to four operations into two canvases, with the kernels into got and the model
// into want. Operations add up on the canvas, so the later ones also have to treat pixels already
// drawn as the model does.
TEST_P(TraceKernelsAtLevel, RandomPicturesMatchTheLiteralKernels) {
  int compared = 0, drawn = 0;
  for (uint32_t seed = 1; seed <= 1500; ++seed) {
    Picker pick(seed);
    const bool lr = (seed & 1) != 0;
    // Canvas in the orientation's terms: "along" the time axis, "across" the traces.
    const int along = pick.Int(1, 90), across = pick.Int(1, 90);
    // The traces' rows are chosen around 0 ... along while the canvas starts at its origin, so a
    // shifted origin cuts them at either end.
    const int alongOrigin = pick.Int(-40, 40), acrossOrigin = pick.Int(-40, 40);
    Gfx got, want;
    for (Gfx* g : {&got, &want}) {
      if (lr)
        g->SetViewPort(alongOrigin, acrossOrigin, along, across);
      else
        g->SetViewPort(acrossOrigin, alongOrigin, across, along);
    }
    literal::Kernels model(want);
    std::ostringstream log;
    const int ops = pick.Int(1, 4);
    for (int op = 0; op < ops; ++op) {
      const int kind = pick.Int(0, 2);
      const double gain = pick.Gain(40);
      const RandomTrace a = pick.Trace(along, gain);
      // A baseline may lie up to 70 pixels outside the canvas, from where only its swings can
      // reach in.
      const int base = acrossOrigin + pick.Int(-70, across + 70);
      if (kind == 0) {
        // The clip includes zero and negative values, and fill takes all three of -1, 0 and 1.
        const int fill = pick.Int(-1, 1), clip = pick.Int(-2, 60);
        const int fillIndex = pick.Int(0, 255), lineIndex = pick.Int(0, 255);
        // Half the pictures draw their wiggles through a layout prepared for the trace's lists.
        const bool viaLayout = seed % 4 >= 2;
        log << " wiggle(base " << base << ", n " << a.n() << ", fill " << fill << ", gain " << gain
            << ", clip " << clip << (viaLayout ? ", layout" : "") << ")";
        // Odd seeds draw LR and even ones TB, so with seed % 4 remainders 2 and 3 use a layout and
        // 0 and 1 do not: both orientations are drawn both ways.
        if (viaLayout) {
          Gfx::RowLayout layout;
          if (lr) {
            got.PrepareRowLayoutLR(a.idx.data(), a.pos.data(), a.n(), layout);
            got.DrawWiggleTraceLR(base, layout, a.samples.data(), fill, gain, clip, fillIndex, lineIndex);
          } else {
            got.PrepareRowLayoutTB(a.idx.data(), a.pos.data(), a.n(), layout);
            got.DrawWiggleTraceTB(base, layout, a.samples.data(), fill, gain, clip, fillIndex, lineIndex);
          }
        } else if (lr) {
          got.DrawWiggleTraceLR(base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), fill, gain, clip,
                                fillIndex, lineIndex);
        } else {
          got.DrawWiggleTraceTB(base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), fill, gain, clip,
                                fillIndex, lineIndex);
        }
        // The model always takes the plain lists, so drawing through a layout and drawing without
        // one are held to the same picture.
        model.Wiggle(lr, base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), fill, gain, clip,
                     fillIndex, lineIndex);
      } else if (kind == 1) {
        const int half = pick.Int(0, 12);
        log << " density(base " << base << ", n " << a.n() << ", half " << half << ", gain " << gain << ")";
        if (lr)
          got.DrawDensityTraceLR(base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), half, gain);
        else
          got.DrawDensityTraceTB(base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), half, gain);
        model.Density(lr, base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), half, gain);
      } else {
        // The second trace shares the first one's lists most of the time, as in a section.
        RandomTrace b = pick.Trace(along, gain);
        // The shared lists index a's samples, so b needs as many samples as a. All of them are
        // then drawn afresh, which leaves none of the zeros from resize.
        if (pick.Chance(0.7)) {
          b.idx = a.idx;
          b.pos = a.pos;
          b.samples.resize(a.samples.size(), 0.0f);
          for (float& s : b.samples) s = pick.Sample(40, gain);
        }
        // Mostly within 25 pixels of the first baseline and on either side of it, so the band may
        // be narrow, of no width or reversed; otherwise anywhere.
        const int baseB =
            pick.Chance(0.6) ? base + pick.Int(-25, 25) : acrossOrigin + pick.Int(-70, across + 70);
        log << " band(" << base << " n " << a.n() << ", " << baseB << " n " << b.n() << ", gain " << gain
            << ")";
        if (lr)
          got.Draw2ColorTraceLR(base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), baseB,
                                b.idx.data(), b.pos.data(), b.n(), b.samples.data(), gain);
        else
          got.Draw2ColorTraceTB(base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), baseB,
                                b.idx.data(), b.pos.data(), b.n(), b.samples.data(), gain);
        model.TwoColor(lr, base, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), baseB, b.idx.data(),
                       b.pos.data(), b.n(), b.samples.data(), gain);
      }
      // Comparing after every operation makes the last entry in the log the one that went wrong.
      const std::string diff = firstDifference(got, want, true);
      ASSERT_EQ(diff, "") << "seed " << seed << (lr ? " LR" : " TB") << " canvas " << along << "x" << across
                          << " at " << alongOrigin << "," << acrossOrigin << ":" << log.str();
      ++compared;
    }
    // Counts the pixels left non-zero in the finished picture. Two blank canvases would also
    // compare equal, so the total is checked at the end.
    for (int32_t y = 0; y < got.Height(); ++y)
      for (int32_t x = 0; x < got.Width(); ++x) drawn += got.Row(y)[x] != 0;
  }
  // One to four operations over 1500 seeds come to about 3750 comparisons on average; 3000 leaves
  // room for chance but not for a loop that ends early.
  EXPECT_GT(compared, 3000);
  EXPECT_GT(drawn, 100000);  // the pictures are not empty
}

// Full-size layouts like a screen's: thousands of samples on about a thousand rows and the
// reverse, where the kernels take their shortcuts for pairs on one row and one row apart.
TEST_P(TraceKernelsAtLevel, ScreenLayoutsMatchTheLiteralKernels) {
  struct Layout {
    int samples, r0, r1;
  };
  // On a canvas of rows 0 ... 1079 these are: about two samples a row downwards and upwards,
  // exactly one a row, 700 samples stretched over 1131 rows, 2000 squeezed onto 701, and 5000 on
  // 2001 rows that begin and end outside.
  const Layout layouts[] = {{2000, 0, 1079},  {2000, 1079, 0},  {1080, 0, 1079},
                            {700, -30, 1100}, {2000, 200, 900}, {5000, -500, 1500}};
  Picker pick(77);
  for (const Layout& lay : layouts) {
    for (bool lr : {false, true}) {
      RandomTrace t[3];
      for (RandomTrace& tr : t) {
        MapSamplesToRows(0, lay.r0, lay.samples - 1, lay.r1, tr.idx, tr.pos);
        float v = 0;
        for (int i = 0; i < lay.samples; ++i) {
          // Keeping nine tenths of the last value makes neighbouring samples hang together instead
          // of jumping like noise. The values stay below 300 / (1 - 0.9) = 3000 and are typically
          // around 400.
          v = 0.9f * v + static_cast<float>(pick.Real(-300, 300));
          tr.samples.push_back(v);
        }
      }
      Gfx got, want;
      for (Gfx* g : {&got, &want}) {
        if (lr)
          g->SetViewPort(0, -3, 1080, 61);
        else
          g->SetViewPort(-3, 0, 61, 1080);
      }
      literal::Kernels model(want);
      // An amplitude of 400 lands on 119.5, the edge of the density range, so many samples lie
      // inside it and many beyond.
      const double gain = 119.5 / 400;
      if (lr) {
        got.Draw2ColorTraceLR(2, t[0].idx.data(), t[0].pos.data(), t[0].n(), t[0].samples.data(), 9,
                              t[1].idx.data(), t[1].pos.data(), t[1].n(), t[1].samples.data(), gain);
        got.DrawDensityTraceLR(20, t[2].idx.data(), t[2].pos.data(), t[2].n(), t[2].samples.data(), 3, gain);
      } else {
        got.Draw2ColorTraceTB(2, t[0].idx.data(), t[0].pos.data(), t[0].n(), t[0].samples.data(), 9,
                              t[1].idx.data(), t[1].pos.data(), t[1].n(), t[1].samples.data(), gain);
        got.DrawDensityTraceTB(20, t[2].idx.data(), t[2].pos.data(), t[2].n(), t[2].samples.data(), 3, gain);
      }
      // The model has to draw in the same order as the kernels, band, density, then wiggles,
      // because the later ones cover the earlier where they overlap.
      model.TwoColor(lr, 2, t[0].idx.data(), t[0].pos.data(), t[0].n(), t[0].samples.data(), 9,
                     t[1].idx.data(), t[1].pos.data(), t[1].n(), t[1].samples.data(), gain);
      model.Density(lr, 20, t[2].idx.data(), t[2].pos.data(), t[2].n(), t[2].samples.data(), 3, gain);
      for (int k = 0; k < 3; ++k)
        for (int fill : {-1, 1}) {
          // Baselines 15 and 10 for the first trace, then 15 further for each next one. With a
          // clip of 12 neighbouring wiggles run into each other.
          const int base = 10 + 15 * k + (fill > 0 ? 0 : 5);
          // Gains of 0.01, 0.02 and 0.03 turn an amplitude of 400 into 4, 8 and 12 pixels, from
          // well within the clip up to its edge.
          const double wg = 0.01 * (k + 1);
          if (lr)
            got.DrawWiggleTraceLR(base, t[k].idx.data(), t[k].pos.data(), t[k].n(), t[k].samples.data(), fill,
                                  wg, 12, 7, 16);
          else
            got.DrawWiggleTraceTB(base, t[k].idx.data(), t[k].pos.data(), t[k].n(), t[k].samples.data(), fill,
                                  wg, 12, 7, 16);
          model.Wiggle(lr, base, t[k].idx.data(), t[k].pos.data(), t[k].n(), t[k].samples.data(), fill, wg,
                       12, 7, 16);
        }
      ASSERT_EQ(firstDifference(got, want, true), "")
          << lay.samples << " samples on rows " << lay.r0 << " ... " << lay.r1 << (lr ? " LR" : " TB");
    }
  }
}

// Products of sample and gain on and next to the halves of a pixel (or of a density step), for
// gains of every size: the kernels work the products out in single precision where that gives
// the same whole number and must fall back wherever it might not. Wiggles and density columns
// from layouts of one and two samples a row, and density bands from prepared traces, against the
// literal model's double-precision rounding.
TEST_P(TraceKernelsAtLevel, ProductsNearHalvesRoundAsInDoublePrecision) {
  Picker pick(31);
  // The remainder by 5 selects the kind of gain, so each of the five, the extreme 1e-30 and 1e30
  // included, gets 12 rounds.
  for (int round = 0; round < 60; ++round) {
    const double gain = (pick.Chance(0.2) ? -1 : 1) *
                        std::vector<double>{pick.Real(0.0005, 0.01), pick.Real(0.01, 1), pick.Real(1, 40),
                                            1e-30, 1e30}[static_cast<size_t>(round % 5)];
    // Each half k + 1/2 within the clip: its float, the floats either side, and one farther off.
    std::vector<float> samples;
    // These are the halves -69.5 ... 69.5. Even at gains of 1e30 and 1e-30 the samples lie between
    // about 5e-31 and 7e31 in size, within the normal range of a float.
    for (int k = -70; k <= 69; ++k) {
      // The cast to float can move the product slightly off the half, so the floats next to it are
      // added to have values on both sides.
      const float at = static_cast<float>((k + 0.5) / gain);
      samples.push_back(at);
      samples.push_back(std::nextafter(at, std::numeric_limits<float>::infinity()));
      samples.push_back(std::nextafter(at, -std::numeric_limits<float>::infinity()));
      samples.push_back(std::nextafter(std::nextafter(at, 0.0f), 0.0f));
    }
    samples.push_back(std::numeric_limits<float>::quiet_NaN());
    samples.push_back(std::numeric_limits<float>::infinity());
    samples.push_back(-std::numeric_limits<float>::max());
    const auto count = static_cast<int32_t>(samples.size());
    // Same samples moved on by one, the first going to the end, so both traces have equal length
    // and fit the same layout while their values differ from row to row.
    std::vector<float> shifted(samples.begin() + 1, samples.end());  // the band's other trace
    shifted.push_back(samples.front());
    // 140 halves with four samples each and three special values make 563 samples. 563 / 2 + 1 =
    // 282 rows, so 562 sample steps fall on 281 row steps, exactly two to one.
    for (const int32_t rows : {count, count / 2 + 1}) {  // one sample a row, and two
      std::vector<int32_t> idx, pos;
      MapSamplesToRows(0, 0, count - 1, rows - 1, idx, pos);
      const auto n = static_cast<int32_t>(idx.size());
      Gfx got, want;
      // Wide enough for everything drawn below: with a clip of 80 the wiggles at 150 and 300 stay
      // within 70 ... 380, clear of the density column and the band on the left.
      for (Gfx* g : {&got, &want}) g->SetViewPort(0, 0, 400, rows);
      Gfx::RowLayout layout;
      got.PrepareRowLayoutTB(idx.data(), pos.data(), n, layout);
      literal::Kernels model(want);
      // Density indices step at halves of 1 / gain too: 119 steps either side of zero.
      got.DrawDensityTraceTB(20, layout, samples.data(), 4, gain);
      model.Density(false, 20, idx.data(), pos.data(), n, samples.data(), 4, gain);
      Gfx::ColorTrace a, b;
      // Samples and gain go in here, so the band is drawn from the two prepared traces alone. Both
      // use one layout, which depends on the lists and not on the samples.
      got.PrepareColorTraceTB(layout, samples.data(), gain, a);
      got.PrepareColorTraceTB(layout, shifted.data(), gain, b);
      got.Draw2ColorTraceTB(30, a, 40, b);
      model.TwoColor(false, 30, idx.data(), pos.data(), n, samples.data(), 40, idx.data(), pos.data(), n,
                     shifted.data(), gain);
      for (const int fill : {-1, 1}) {
        const int base = fill < 0 ? 150 : 300;
        got.DrawWiggleTraceTB(base, layout, samples.data(), fill, gain, 80, 15, 15);
        model.Wiggle(false, base, idx.data(), pos.data(), n, samples.data(), fill, gain, 80, 15, 15);
      }
      ASSERT_EQ(firstDifference(got, want, true), "") << "gain " << gain << ", rows " << rows;
    }
  }
}

// The sample-to-index rules and the per-row lists of one trace, on random values and ranges.
TEST(TraceKernelsDifferential, RoundingAndPreparedListsMatchTheLiteralRules) {
  Picker pick(5);
  // Values where rounding easily goes astray. Adding 0.5 to 0.49999999999999994 already gives 1.0
  // in a double, so cutting the sum would round up wrongly. Around 2147483647 the result reaches
  // the end of int32_t; beyond it, and for infinities and NaN, a plain cast is undefined, so the
  // functions need a rule of their own. 4503599627370495.5 is 2^52 - 0.5, the largest double that
  // still has a half.
  const double special[] = {0.5,
                            -0.5,
                            1.5,
                            -1.5,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            2147483646.5,
                            -2147483646.5,
                            2147483647.0,
                            -2147483647.0,
                            2147483647.5,
                            4e9,
                            -4e9,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            0.0,
                            -0.0,
                            118.5,
                            -118.5,
                            119.49999999999999,
                            -119.5,
                            4503599627370495.5};
  for (double x : special) {
    EXPECT_EQ(RoundToInt32(x), literal::roundToInt32(x)) << x;
    // With a gain of 1 the special value itself reaches the rounding of the density index.
    EXPECT_EQ(DensityIndex(x, 1.0), literal::densityIndex(x, 1.0)) << x;
  }
  for (int i = 0; i < 200000; ++i) {
    // Half the values are arbitrary, the others whole numbers and halves times 1, 0.25, 0.001 or
    // 10000. The largest, about 1e9, still fits an int32_t.
    const double x = pick.Chance(0.5) ? pick.Real(-300, 300)
                                      : (pick.Int(-100000, 100000) + 0.5 * pick.Int(-1, 1)) *
                                            std::vector<double>{1, 0.25, 1e-3, 1e4}[size_t(i % 4)];
    ASSERT_EQ(RoundToInt32(x), literal::roundToInt32(x)) << x;
    const double gain = pick.Gain(100);
    ASSERT_EQ(DensityIndex(x, gain), literal::densityIndex(x, gain)) << x << " " << gain;
  }
  for (int i = 0; i < 3000; ++i) {
    const double gain = pick.Gain(40);
    const RandomTrace t = pick.Trace(pick.Int(1, 200), gain);
    // hi may fall up to 3 below lo, so row ranges that hold nothing are tried as well.
    const int lo = pick.Int(-80, 250), hi = lo + pick.Int(-3, 150);
    std::vector<int32_t> rows, indices, wantRows, wantIndices;
    const int32_t n =
        PrepareColorTrace(t.idx.data(), t.pos.data(), t.n(), t.samples.data(), gain, lo, hi, rows, indices);
    const int32_t want = literal::prepareColorTrace(t.idx.data(), t.pos.data(), t.n(), t.samples.data(), gain,
                                                    lo, hi, wantRows, wantIndices);
    ASSERT_EQ(n, want) << i;
    // The lists are compared whole, so their lengths have to agree with the model's as well as the
    // returned count.
    ASSERT_EQ(rows, wantRows) << i;
    ASSERT_EQ(indices, wantIndices) << i;
  }
}

// TEST_P only defines a pattern that needs parameters to run with; the name given here has to be
// the suite of the three TEST_P tests above. The rounding test before this line is a plain TEST
// and runs once.
LUMBRA_AT_EVERY_KERNEL_LEVEL(TraceKernelsAtLevel);

}  // namespace
}  // namespace lumbra
