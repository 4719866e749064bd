/*
 * Checks the trace drawing kernels and their row helpers against slow, literal models of the same
 * rules. Sample lists come first: MapSamplesToRows picks (sample, row) points, InterpolateRows
 * fills in the rows between two points, and RoundToInt32 and DensityIndex turn amplitudes into
 * deflections or colour indices. The ref functions then chain those helpers with the plain line
 * and ramp primitives on a second canvas, and the tests compare the two pictures pixel by pixel.
 * Since the models use the helpers themselves, the helper tests with fixed numbers carry the rest.
 * The LR kernels are also held to the transposed TB picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/trace_rows.h"
#include "util/error.h"

namespace lumbra {
namespace {

// Reads the canvas row by row from pixel (0, 0), whatever origin the viewport has, so two canvases
// of the same size compare with one vector comparison.
std::vector<int> snapshot(const Gfx& g) {
  std::vector<int> v;
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) v.push_back(g.PixelAt(x, y));
  return v;
}

// Reads column by column, which is the order snapshot() gives for the mirrored canvas:
// snapshot(tb) == transposed(lr) holds exactly when pixel (x, y) of one equals pixel (y, x) of the
// other.
std::vector<int> transposed(const Gfx& g) {
  std::vector<int> v;
  for (int x = 0; x < g.Width(); ++x)
    for (int y = 0; y < g.Height(); ++y) v.push_back(g.PixelAt(x, y));
  return v;
}

// --- sample lists ----------------------------------------------------------------------------

// The sample/row stepping walked literally, row by row or sample by sample.
void naiveMap(int s0, int r0, int s1, int r1, std::vector<int32_t>& idx, std::vector<int32_t>& pos) {
  idx.assign(1, s0);
  pos.assign(1, r0);
  // The differences are taken in 64 bits because they can exceed int, and they are doubled so that
  // half a spacing is a whole number in the error term.
  long long ds = (long long)s1 - s0, dr = (long long)r1 - r0;
  long long ss = ds >= 0 ? 1 : -1, sr = dr >= 0 ? 1 : -1, as = 2 * std::llabs(ds), ar = 2 * std::llabs(dr);
  long long s = s0, r = r0;
  // More samples than row steps: walk the samples, so that each one gets an entry and several may
  // share a row. Equal counts take the other branch, where the sample then moves on at every row.
  if (as > ar) {
    long long e = ar - (as >> 1);
    while (s != s1) {
      if (e >= 0) r += sr, e -= as;
      s += ss;
      e += ar;
      idx.push_back(int(s));
      pos.push_back(int(r));
    }
  } else {
    // Starting half a spacing in debt puts the first sample change halfway. For samples 0 ... 9 on
    // rows 0 ... 900, e starts at 18 - 900 = -882 and gains 18 a row, so it is 0 after 49 rows and
    // sample 1 is entered on row 50.
    long long e = as - (ar >> 1);
    while (r != r1) {
      if (e >= 0) s += ss, e -= ar;
      r += sr;
      e += as;
      // Only a change of sample makes a new point; rows on which the sample stays the same are
      // left to the interpolation between points.
      if (s != idx.back()) idx.push_back(int(s)), pos.push_back(int(r));
    }
    // The last sample is entered where it is first reached and then moved to the end row. With 10
    // samples on rows 0 ... 900 it is entered at row 850 and ends at 900; a single sample, which
    // never changes, moves from the first row to the last.
    idx.back() = int(s);
    pos.back() = int(r);
  }
}

TEST(TraceRows, MapSamplesToRowsListsSamplesWithTheirRows) {
  std::vector<int32_t> idx, pos;
  // 1000 samples on 100 rows: every sample listed, about ten per row, the last on row 99.
  ASSERT_EQ(MapSamplesToRows(0, 0, 999, 99, idx, pos), 1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(idx[size_t(i)], i);
  EXPECT_EQ(pos.front(), 0);
  EXPECT_EQ(pos.back(), 99);
  // The first and last rows hold half a spacing each.
  for (int r = 0; r < 100; ++r) {
    // 999 sample steps over 99 row steps give about 10.09 samples a row, hence 10 or 11 on inner
    // rows and 5 or 6 on the two end rows.
    const auto n = std::count(pos.begin(), pos.end(), r);
    EXPECT_GE(n, (r == 0 || r == 99) ? 5 : 10) << r;
    EXPECT_LE(n, (r == 0 || r == 99) ? 6 : 11) << r;
  }
  // 10 samples on rows 0 ... 900: ten points, the last on row 900.
  ASSERT_EQ(MapSamplesToRows(0, 0, 9, 900, idx, pos), 10);
  EXPECT_EQ(pos.back(), 900);
  EXPECT_EQ(idx.back(), 9);
  EXPECT_EQ(pos[1], 50);  // the first step of the sample lies half a spacing down
  // One sample spread over many rows ends on the last row.
  ASSERT_EQ(MapSamplesToRows(4, 10, 4, 30, idx, pos), 1);
  EXPECT_EQ(idx[0], 4);
  EXPECT_EQ(pos[0], 30);

  struct Case {
    int s0, r0, s1, r1;
  };
  // The table covers both branches, their border at equal counts, both directions on either axis,
  // negative rows, a single point and a run that stays on one row.
  const Case cases[] = {{0, 0, 999, 99}, {0, 0, 9, 900},     {0, 0, 100, 100},   {0, 0, 1, 1},
                        {0, 0, 0, 0},    {5, -40, 60, 2000}, {60, 2000, 5, -40}, {0, 500, 99, 0},
                        {99, 0, 0, 500}, {0, 0, 3, 1000000}, {0, -7, 1000, 993}, {10, 10, 11, 9},
                        {0, 0, 7, 8},    {0, 0, 8, 7},       {3, 1, 3000, -2},   {0, 5, 250, 5}};
  for (const auto& c : cases) {
    std::vector<int32_t> ri, rp;
    naiveMap(c.s0, c.r0, c.s1, c.r1, ri, rp);
    const int n = MapSamplesToRows(c.s0, c.r0, c.s1, c.r1, idx, pos);
    ASSERT_EQ(n, static_cast<int>(ri.size())) << c.s0 << " " << c.r0 << " " << c.s1 << " " << c.r1;
    // No sample may be dropped in either branch: when there are fewer samples than rows, the
    // sample moves by at most one per row and so is still entered each time.
    EXPECT_EQ(n, std::abs(c.s1 - c.s0) + 1);
    EXPECT_EQ(idx, ri) << c.s0 << " " << c.r0 << " " << c.s1 << " " << c.r1;
    EXPECT_EQ(pos, rp) << c.s0 << " " << c.r0 << " " << c.s1 << " " << c.r1;
  }
  // Far more rows than any loop should walk.
  ASSERT_EQ(MapSamplesToRows(0, 0, 4, INT32_MAX, idx, pos), 5);
  // The final point must land exactly on the largest int32, so stepping there may not overflow or
  // stop short.
  EXPECT_EQ(pos.back(), INT32_MAX);
  EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()));
  // More samples than a list can hold are refused.
  EXPECT_THROW(MapSamplesToRows(INT32_MIN, 0, INT32_MAX, 10, idx, pos), Error);
}

TEST(TraceRows, InterpolateRowsSteps16Dot16) {
  struct Case {
    int ra, rb, va, vb;
    std::vector<int32_t> rows, values;
  };
  // Values step in 1/65536 units with a truncated step and are floored on output. In the last case
  // the ends are first swapped to run from row 7 to row 10; (17 - 255) / 3 is about -79.33 a row,
  // so 255, 175.67, 96.33 and 17 become 255, 175, 96 and 17. When both ends share a row, the
  // single entry takes the first value.
  const Case cases[] = {
      {5, 5, 7, 9, {5}, {7}},
      {3, 4, 10, -10, {3, 4}, {10, -10}},
      {4, 3, 10, -10, {3, 4}, {-10, 10}},  // ordered by row, values follow
      {0, 3, 6, 6, {0, 1, 2, 3}, {6, 6, 6, 6}},
      {0, 4, 0, 8, {0, 1, 2, 3, 4}, {0, 2, 4, 6, 8}},
      {0, 3, 0, 1, {0, 1, 2, 3}, {0, 0, 0, 0}},      // truncated step never reaches 1
      {0, 3, 0, -1, {0, 1, 2, 3}, {0, -1, -1, -1}},  // the shift floors
      {10, 7, 17, 255, {7, 8, 9, 10}, {255, 175, 96, 17}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> rows, values;
    const int m = InterpolateRows(c.ra, c.rb, c.va, c.vb, rows, values);
    EXPECT_EQ(m, static_cast<int>(c.rows.size()));
    EXPECT_EQ(rows, c.rows) << c.ra << " " << c.rb;
    EXPECT_EQ(values, c.values) << c.ra << " " << c.rb << " " << c.va << " " << c.vb;
  }
}

TEST(TraceRows, RoundingAndDensityIndices) {
  struct Case {
    double a, gain;
    int32_t r, index;
  };
  // Halves round away from zero, out-of-range products saturate at plus or minus 2147483647, and
  // NaN counts as 0. The index is 136 plus the rounded value, held to 17 ... 255: 119.5 rounds to
  // 120, giving 256 and so 255, while -119.5 gives 16 and so 17.
  const Case cases[] = {{0.0, 1.0, 0, 136},
                        {0.5, 1.0, 1, 137},
                        {-0.5, 1.0, -1, 135},
                        {2.4, 1.0, 2, 138},
                        {-2.6, 1.0, -3, 133},
                        {119.0, 1.0, 119, 255},
                        {120.0, 1.0, 120, 255},
                        {-119.0, 1.0, -119, 17},
                        {-500.0, 1.0, -500, 17},
                        {1e30, 1.0, 2147483647, 255},
                        {-1e30, 1.0, -2147483647, 17},
                        {1.0, 119.5, 120, 255},
                        {-1.0, 119.5, -120, 17},  // amplitude at the clip lands on the ramp ends
                        {std::numeric_limits<double>::quiet_NaN(), 1.0, 0, 136}};
  for (const auto& c : cases) {
    EXPECT_EQ(RoundToInt32(c.a * c.gain), c.r) << c.a;
    EXPECT_EQ(DensityIndex(c.a, c.gain), c.index) << c.a;
  }
}

// --- kernels against the drawing rules composed from the canvas primitives ---------------------

struct Trace {
  std::vector<int32_t> idx, pos;
  std::vector<float> samples;
  int n() const { return static_cast<int>(idx.size()); }
};

// The fixed seed makes a failure repeatable. The same trace feeds both the kernel and the model,
// so the exact random values do not matter to the comparison.
Trace makeTrace(int samples, int r0, int r1, unsigned seed, float scale) {
  Trace t;
  MapSamplesToRows(0, r0, samples - 1, r1, t.idx, t.pos);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-scale, scale);
  for (int i = 0; i < samples; ++i) t.samples.push_back(d(rng));
  return t;
}

// Literal wiggle: "along" is the direction in which rows advance and "across" the direction of
// deflection, and lr merely swaps the axes. Positions stay in viewport coordinates for the
// primitives; the origin is subtracted only for the tests that skip work.
void refWiggle(Gfx& g, bool lr, int base, const Trace& t, int fill, double gain, int clip, int fi, int li) {
  if (t.n() <= 0) return;
  // A clip of zero or less still lets the curve move one pixel to either side.
  if (clip <= 0) clip = 1;
  const long long acrossO = lr ? g.OriginY() : g.OriginX(), acrossE = lr ? g.Height() : g.Width();
  const long long alongO = lr ? g.OriginX() : g.OriginY(), alongE = lr ? g.Width() : g.Height();
  const long long b = (long long)base - acrossO;
  // Skips the trace when the whole band from b - clip to b + clip is beyond one side. The
  // comparison is strict, so a band that starts exactly at the extent still goes on to the
  // primitives.
  if ((b - clip < 0 && b + clip < 0) || (b - clip > acrossE && b + clip > acrossE)) return;
  auto across = [&](int at, int q1, int q2, int c) {
    if (lr)
      g.DrawVLine(at, q1, q2, 1, c);
    else
      g.DrawHLine(at, q1, q2, 1, c);
  };
  auto seg = [&](int pa, int qa, int pb, int qb, int c) {
    if (lr)
      g.DrawLine(pa, qa, pb, qb, c);
    else
      g.DrawLine(qa, pa, qb, pb, c);
  };
  std::vector<int32_t> rows, vals;
  for (int k = 0; k + 1 < t.n(); ++k) {
    // Rounding comes before clamping, and the rounding saturates, so even a huge amplitude ends at
    // the clip.
    const int da = std::clamp(RoundToInt32(t.samples[size_t(t.idx[size_t(k)])] * gain), -clip, clip);
    const int db = std::clamp(RoundToInt32(t.samples[size_t(t.idx[size_t(k + 1)])] * gain), -clip, clip);
    const long long ra = t.pos[size_t(k)] - alongO, rb = t.pos[size_t(k + 1)] - alongO;
    // A pair is left out only if both ends lie before the canvas or both lie past its extent; a
    // pair that spans the canvas with both ends outside must be drawn.
    if (!((ra >= 0 || rb >= 0) && (ra <= alongE || rb <= alongE))) continue;
    const int m = InterpolateRows(t.pos[size_t(k)], t.pos[size_t(k + 1)], da, db, rows, vals);
    // Both points share a row, so there is nothing to interpolate: one run in the line colour
    // joins the two deflections, and no fill is drawn.
    if (m < 2) {
      across(rows[0], base + da, base + db, li);
      continue;
    }
    // The pair's highest row gets the end of the line but no fill. If the trace goes on downwards,
    // the next pair starts on that row and fills it; on the trace's last row nothing does.
    for (int j = 0; j + 1 < m; ++j) {
      const int d = vals[size_t(j)];
      // Fill goes from the baseline to the curve on the chosen side, and a deflection of 0 gets
      // none. It is drawn before this row's segment so that the curve's pixel stays on top.
      if ((fill < 0 && d < 0) || (fill > 0 && d > 0)) across(rows[size_t(j)], base, base + d, fi);
      seg(rows[size_t(j)], base + d, rows[size_t(j + 1)], base + vals[size_t(j + 1)], li);
    }
  }
}

// Literal density: each painted row is a band of 2 * h + 1 pixels around base in one colour index.
// A pair paints its rows except the highest, so neighbouring pairs do not both paint the row they
// share, and a pair within one row paints nothing.
void refDensity(Gfx& g, bool lr, int base, const Trace& t, int h, double gain) {
  if (t.n() <= 0) return;
  const long long acrossO = lr ? g.OriginY() : g.OriginX(), acrossE = lr ? g.Height() : g.Width();
  const long long alongO = lr ? g.OriginX() : g.OriginY(), alongE = lr ? g.Width() : g.Height();
  const long long b = (long long)base - acrossO;
  if ((b - h < 0 && b + h < 0) || (b - h > acrossE && b + h > acrossE)) return;
  std::vector<int32_t> rows, vals;
  for (int k = 0; k + 1 < t.n(); ++k) {
    const long long ra = t.pos[size_t(k)] - alongO, rb = t.pos[size_t(k + 1)] - alongO;
    if (!((ra >= 0 || rb >= 0) && (ra <= alongE || rb <= alongE))) continue;
    const int m = InterpolateRows(t.pos[size_t(k)], t.pos[size_t(k + 1)],
                                  DensityIndex(t.samples[size_t(t.idx[size_t(k)])], gain),
                                  DensityIndex(t.samples[size_t(t.idx[size_t(k + 1)])], gain), rows, vals);
    for (int j = 0; j + 1 < m; ++j)
      for (int q = base - h; q <= base + h; ++q) {
        // one pixel under the pixel rule
        if (lr)
          g.DrawVLine(rows[size_t(j)], q, q, 1, vals[size_t(j)]);
        else
          g.DrawHLine(rows[size_t(j)], q, q, 1, vals[size_t(j)]);
      }
  }
}

// Walks the pairs as refDensity does, but collects rows within lo ... hi, both included, with
// their indices. Each pair omits its highest row, so no row is listed twice and the trace's
// highest row is not listed at all. Rows ascend within a pair; for a reversed trace the pairs
// themselves come in descending order.
void literalPrepare(const Trace& t, double gain, int lo, int hi, std::vector<int32_t>& rowsOut,
                    std::vector<int32_t>& idxOut) {
  rowsOut.clear();
  idxOut.clear();
  std::vector<int32_t> rows, vals;
  for (int k = 0; k + 1 < t.n(); ++k) {
    const int m = InterpolateRows(t.pos[size_t(k)], t.pos[size_t(k + 1)],
                                  DensityIndex(t.samples[size_t(t.idx[size_t(k)])], gain),
                                  DensityIndex(t.samples[size_t(t.idx[size_t(k + 1)])], gain), rows, vals);
    for (int j = 0; j + 1 < m; ++j)
      if (rows[size_t(j)] >= lo && rows[size_t(j)] <= hi)
        rowsOut.push_back(rows[size_t(j)]), idxOut.push_back(vals[size_t(j)]);
  }
}

// Literal two-colour band: a ramp between the two baselines on the rows both traces cover. The row
// is taken from trace a and the index of b is looked up at the same list position, so both traces
// must list the same rows in the same order; the test gives them the same layout.
void refTwoColor(Gfx& g, bool lr, int baseA, const Trace& a, int baseB, const Trace& b, double gain) {
  if (a.n() <= 0 || b.n() <= 0) return;
  const long long alongO = lr ? g.OriginX() : g.OriginY(), alongE = lr ? g.Width() : g.Height();
  long long lo = std::max(std::min(a.pos.front(), a.pos.back()), std::min(b.pos.front(), b.pos.back()));
  long long hi = std::min(std::max(a.pos.front(), a.pos.back()), std::max(b.pos.front(), b.pos.back()));
  if (lo > hi) return;
  lo = std::max(lo, alongO);
  hi = std::min(hi, alongO + alongE);
  if (lo > hi) return;
  std::vector<int32_t> ra, ia, rb, ib;
  literalPrepare(a, gain, int(lo), int(hi), ra, ia);
  literalPrepare(b, gain, int(lo), int(hi), rb, ib);
  // At most one row of lo ... hi, the trace's highest, can be absent from a list, so each list
  // holds at least hi - lo entries and the lookups stay in bounds.
  for (long long i = 0; i < hi - lo; ++i) {
    if (lr)
      g.DrawVRamp(ra[size_t(i)], baseA, baseB, ia[size_t(i)], ib[size_t(i)]);
    else
      g.DrawHRamp(ra[size_t(i)], baseA, baseB, ia[size_t(i)], ib[size_t(i)]);
  }
}

struct Layout {
  const char* name;
  int samples, r0, r1;
};
const Layout kLayouts[] = {
    {"compressed", 400, -10, 60},  // many samples per row, starting above the canvas
    {"stretched", 12, -30, 140},   // long pairs, partly outside at both ends
    {"reversed", 50, 90, 5},       // rows running upwards
    {"one to one", 80, 0, 79},    {"single sample", 1, 3, 30},
};

TEST(TraceKernels, WiggleMatchesTheRulesInBothOrientations) {
  int cases = 0;
  for (const auto& lay : kLayouts) {
    const Trace t = makeTrace(lay.samples, lay.r0, lay.r1, 11u + unsigned(lay.samples), 3.0f);
    // Samples within 3 at gain 6 deflect by up to 18 pixels, so a clip of 4 cuts the curve, 40
    // does not, and 0 counts as 1. The TB canvas covers columns -5 ... 34: with clip 4 the bases
    // -30 and 47 lie wholly outside and take the early return, while with clip 40 they pass it.
    for (int fill : {-1, 0, 1})
      for (int clip : {0, 4, 40})
        for (int base : {-30, 2, 15, 47}) {
          for (bool lr : {false, true}) {
            // TB on a 40 x 70 canvas at (-5, 3); LR on the transposed canvas.
            Gfx g, ref;
            if (lr) {
              g.SetViewPort(3, -5, 70, 40);
              ref.SetViewPort(3, -5, 70, 40);
              g.DrawWiggleTraceLR(base, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), fill, 6.0, clip,
                                  2, 3);
            } else {
              g.SetViewPort(-5, 3, 40, 70);
              ref.SetViewPort(-5, 3, 40, 70);
              g.DrawWiggleTraceTB(base, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), fill, 6.0, clip,
                                  2, 3);
            }
            refWiggle(ref, lr, base, t, fill, 6.0, clip, 2, 3);
            ASSERT_EQ(snapshot(g), snapshot(ref))
                << lay.name << " fill " << fill << " clip " << clip << " base " << base << " lr " << lr;
            ++cases;
          }
          // The transposed section is the transposed picture.
          Gfx tb, lr;
          tb.SetViewPort(-5, 3, 40, 70);
          lr.SetViewPort(3, -5, 70, 40);
          tb.DrawWiggleTraceTB(base, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), fill, 6.0, clip, 2,
                               3);
          lr.DrawWiggleTraceLR(base, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), fill, 6.0, clip, 2,
                               3);
          ASSERT_EQ(snapshot(tb), transposed(lr)) << lay.name;
        }
  }
  // Confirms that all 360 combinations were compared and that no loop ran short.
  EXPECT_EQ(cases, 5 * 3 * 3 * 4 * 2);
}

TEST(TraceKernels, WiggleFillCurveAndClip) {
  // 1000 samples of +5 on rows 0 ... 99: fill on rows 0 ... 98 up to the curve, not on row 99.
  Trace t;
  MapSamplesToRows(0, 0, 999, 99, t.idx, t.pos);
  t.samples.assign(1000, 5.0f);
  Gfx g;
  g.SetViewPort(0, 0, 20, 100);
  g.DrawWiggleTraceTB(5, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), 1, 1.0, 40, 2, 3);
  for (int y = 0; y < 100; ++y) {
    // Fill covers columns 5 ... 9 and the curve replaces its end at column 10, since both run to
    // base + 5.
    for (int x = 5; x < 10; ++x) ASSERT_EQ(g.PixelAt(x, y), y < 99 ? 2 : 0) << x << "," << y;
    ASSERT_EQ(g.PixelAt(10, y), 3) << y;
    ASSERT_EQ(g.PixelAt(4, y), 0);
    ASSERT_EQ(g.PixelAt(11, y), 0);
  }

  // Negative fill of the same positive trace: only the curve.
  g.SetViewPort(0, 0, 20, 100);
  g.DrawWiggleTraceTB(5, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), -1, 1.0, 40, 2, 3);
  auto v = snapshot(g);
  EXPECT_EQ(std::count(v.begin(), v.end(), 2), 0);
  EXPECT_EQ(std::count(v.begin(), v.end(), 3), 100);

  // Deflections are limited by the clip; a clip of 0 allows one pixel.
  struct Case {
    float sample;
    int clip, column;
  };
  // The column is 50 plus the clipped deflection. The clips 0 and -3 both act as 1, giving columns
  // 51 and 49, and a sample of 3 is within its clip and lands on 53.
  for (const Case c : {Case{5000.f, 40, 50 + 40}, Case{-5000.f, 40, 50 - 40}, Case{5000.f, 0, 51},
                       Case{-5000.f, -3, 49}, Case{3.f, 40, 53}}) {
    Trace s;
    MapSamplesToRows(0, 0, 9, 9, s.idx, s.pos);
    s.samples.assign(10, c.sample);
    Gfx w;
    w.SetViewPort(0, 0, 120, 10);
    w.DrawWiggleTraceTB(50, s.idx.data(), s.pos.data(), s.n(), s.samples.data(), 0, 1.0, c.clip, 2, 3);
    for (int y = 0; y < 10; ++y) {
      ASSERT_EQ(w.PixelAt(c.column, y), 3) << c.sample << " clip " << c.clip;
      // A constant trace with fill 0 leaves exactly one pixel per row, so a stray fill or a
      // widened line fails here.
      int n = 0;
      for (int x = 0; x < 120; ++x) n += w.PixelAt(x, y) != 0;
      ASSERT_EQ(n, 1);
    }
  }

  // Missing data and empty traces draw nothing.
  Gfx e;
  e.SetViewPort(0, 0, 10, 10);
  // A count of zero, null samples and a negative count must each return without drawing; the lists
  // passed along are otherwise valid.
  e.DrawWiggleTraceTB(5, t.idx.data(), t.pos.data(), 0, t.samples.data(), 1, 1.0, 4, 2, 3);
  e.DrawWiggleTraceTB(5, t.idx.data(), t.pos.data(), t.n(), nullptr, 1, 1.0, 4, 2, 3);
  e.DrawDensityTraceTB(5, t.idx.data(), t.pos.data(), -3, t.samples.data(), 2, 1.0);
  v = snapshot(e);
  EXPECT_EQ(std::count(v.begin(), v.end(), 0), 100);
}

TEST(TraceKernels, DensityColumnsMatchTheRulesInBothOrientations) {
  for (const auto& lay : kLayouts) {
    // Samples within 200 at gain 0.8 reach 160, past the 119 at which the index stops, so both
    // ends of the colour range are exercised.
    const Trace t = makeTrace(lay.samples, lay.r0, lay.r1, 5u + unsigned(lay.samples), 200.0f);
    for (int h : {0, 1, 3})
      for (int base : {-3, 0, 20, 41}) {
        Gfx tb, lr, ref;
        // Columns -2 ... 37 are visible. Base -3 with h 1 just touches the first one, while base
        // 41 with h 3 starts at column 38, one past the last: it passes the band test, and the
        // pixels must still be clipped.
        tb.SetViewPort(-2, 4, 40, 70);
        ref.SetViewPort(-2, 4, 40, 70);
        tb.DrawDensityTraceTB(base, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), h, 0.8);
        refDensity(ref, false, base, t, h, 0.8);
        ASSERT_EQ(snapshot(tb), snapshot(ref)) << lay.name << " h " << h << " base " << base;
        lr.SetViewPort(4, -2, 70, 40);
        lr.DrawDensityTraceLR(base, t.idx.data(), t.pos.data(), t.n(), t.samples.data(), h, 0.8);
        ASSERT_EQ(snapshot(tb), transposed(lr)) << lay.name << " h " << h << " base " << base;
      }
  }

  // Hand-checked column: samples 0, 40, -1000 on rows 0, 4, 8; half width 1 at column 2.
  Trace t;
  t.idx = {0, 1, 2};
  t.pos = {0, 4, 8};
  t.samples = {0.f, 40.f, -1000.f};
  Gfx g;
  g.SetViewPort(0, 0, 5, 10);
  g.DrawDensityTraceTB(2, t.idx.data(), t.pos.data(), 3, t.samples.data(), 1, 1.0);
  // 136 -> 176 over rows 0..4 (step 10), 176 -> 17 over rows 4..8; row 8 is the last: unpainted.
  const int expect[10] = {136, 146, 156, 166, 176, 136, 96, 56, 0, 0};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x)
      ASSERT_EQ(g.PixelAt(x, y), (x >= 1 && x <= 3) ? expect[y] : 0) << x << "," << y;

  // Samples sharing a row: the row takes its colour from the pair that leaves it.
  t.idx = {0, 1, 2};
  t.pos = {3, 3, 6};
  t.samples = {100.f, -100.f, -100.f};
  // The first pair lies within row 3 and paints nothing, so its 100 never shows. The second pair
  // paints rows 3 ... 5 with 136 - 100 = 36.
  g.SetViewPort(0, 0, 5, 10);
  g.DrawDensityTraceTB(2, t.idx.data(), t.pos.data(), 3, t.samples.data(), 0, 1.0);
  EXPECT_EQ(g.PixelAt(2, 3), 36);
  EXPECT_EQ(g.PixelAt(2, 5), 36);
  EXPECT_EQ(g.PixelAt(2, 6), 0);
}

TEST(TraceKernels, PrepareColorTraceKeepsTheRowsInRange) {
  for (const auto& lay : kLayouts) {
    const Trace t = makeTrace(lay.samples, lay.r0, lay.r1, 3u, 150.0f);
    // The ranges are one wider than any layout, a partial one, a single row, and one with lo above
    // hi that must give empty lists.
    for (auto [lo, hi] : {std::pair{-100, 200}, std::pair{0, 39}, std::pair{10, 10}, std::pair{70, 60}}) {
      std::vector<int32_t> rows, idx, lrows, lidx;
      const int n =
          PrepareColorTrace(t.idx.data(), t.pos.data(), t.n(), t.samples.data(), 1.0, lo, hi, rows, idx);
      literalPrepare(t, 1.0, lo, hi, lrows, lidx);
      EXPECT_EQ(rows, lrows) << lay.name;
      EXPECT_EQ(idx, lidx) << lay.name;
      EXPECT_EQ(n, static_cast<int>(rows.size()));
      // Holds because no row is listed twice; for the reversed range 70 ... 60 the bound is 0.
      EXPECT_LE(n, std::max(0, hi - lo + 1));
    }
  }
}

TEST(TraceKernels, TwoColorBandsMatchTheRulesInBothOrientations) {
  const struct {
    const char* name;
    int samples, r0, r1;
  } pairs[] = {{"compressed", 300, -20, 50}, {"stretched", 9, -15, 120}, {"reversed", 40, 80, 2}};
  for (const auto& lay : pairs) {
    const Trace a = makeTrace(lay.samples, lay.r0, lay.r1, 21u, 150.0f);
    const Trace b = makeTrace(lay.samples, lay.r0, lay.r1, 22u, 150.0f);
    // The canvas shows columns -4 ... 35, so these bands cross the left side, lie inside, run from
    // right to left, and start just past the right side, where nothing may appear.
    for (auto [xa, xb] : {std::pair{-10, 12}, std::pair{3, 5}, std::pair{30, 8}, std::pair{36, 70}}) {
      Gfx tb, lr, ref;
      tb.SetViewPort(-4, 2, 40, 64);
      ref.SetViewPort(-4, 2, 40, 64);
      tb.Draw2ColorTraceTB(xa, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), xb, b.idx.data(),
                           b.pos.data(), b.n(), b.samples.data(), 1.0);
      refTwoColor(ref, false, xa, a, xb, b, 1.0);
      ASSERT_EQ(snapshot(tb), snapshot(ref)) << lay.name << " " << xa << " " << xb;
      lr.SetViewPort(2, -4, 64, 40);
      lr.Draw2ColorTraceLR(xa, a.idx.data(), a.pos.data(), a.n(), a.samples.data(), xb, b.idx.data(),
                           b.pos.data(), b.n(), b.samples.data(), 1.0);
      ASSERT_EQ(snapshot(tb), transposed(lr)) << lay.name << " " << xa << " " << xb;
    }
  }

  // Traces two pixels apart: three pixels per row, both ends included.
  Trace a, b;
  a.idx = b.idx = {0, 1};
  a.pos = b.pos = {0, 4};
  a.samples = {-119.f, -119.f};  // index 17
  b.samples = {119.f, 119.f};    // index 255
  Gfx g;
  g.SetViewPort(0, 0, 10, 6);
  g.Draw2ColorTraceTB(3, a.idx.data(), a.pos.data(), 2, a.samples.data(), 5, b.idx.data(), b.pos.data(), 2,
                      b.samples.data(), 1.0);
  for (int y = 0; y < 6; ++y) {
    const bool drawn = y < 4;  // the band ends one row before the last sample's row
    EXPECT_EQ(g.PixelAt(2, y), 0);
    EXPECT_EQ(g.PixelAt(3, y), drawn ? 17 : 0) << y;
    // From 17 to 255 in two columns is a step of 119, which puts the middle column at 136.
    EXPECT_EQ(g.PixelAt(4, y), drawn ? 136 : 0) << y;
    EXPECT_EQ(g.PixelAt(5, y), drawn ? 255 : 0) << y;
    EXPECT_EQ(g.PixelAt(6, y), 0);
  }
}

TEST(TraceKernels, RampsStepFromTheirLeftEnd) {
  // 17 at x = 10 to 255 at x = 248: one index per column.
  Gfx g;
  g.SetViewPort(0, 0, 260, 3);
  g.DrawHRamp(1, 10, 248, 17, 255);
  // 238 index steps over 238 columns make the step exactly 1, so no rounding can hide an error in
  // the start position.
  for (int x = 0; x < 260; ++x) ASSERT_EQ(g.PixelAt(x, 1), (x >= 10 && x <= 248) ? 17 + x - 10 : 0) << x;
  // Given right to left, the run still starts from the left end with that end's index.
  g.SetViewPort(0, 0, 260, 3);
  g.DrawHRamp(1, 248, 10, 255, 17);
  for (int x = 10; x <= 248; ++x) ASSERT_EQ(g.PixelAt(x, 1), 17 + x - 10) << x;

  struct Case {
    int xa, xb, ia, ib;
    std::vector<int> expect;
  };  // on a 6-column canvas at x 0
  // Clipping must not restart the ramp: from -2 to 3 the index rises by 2 a column, so the first
  // visible column already has 20 + 2 * 2 = 24. In the second case 101 less a third is floored to
  // 100 at once and stays there.
  const Case cases[] = {
      {0, 3, 100, 101, {100, 100, 100, 100, 0, 0}},  // truncated step 21845
      {0, 3, 101, 100, {101, 100, 100, 100, 0, 0}},  // the shift floors
      {-2, 3, 20, 30, {24, 26, 28, 30, 0, 0}},       // clipped on the left, stepping kept
      {2, 2, 50, 90, {0, 0, 50, 0, 0, 0}},           // a single column takes its own index
      {4, 9, 40, 45, {0, 0, 0, 0, 40, 41}},         {-9, -1, 40, 45, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Gfx r;
    r.SetViewPort(0, 0, 6, 1);
    r.DrawHRamp(0, c.xa, c.xb, c.ia, c.ib);
    std::vector<int> got;
    for (int x = 0; x < 6; ++x) got.push_back(r.PixelAt(x, 0));
    EXPECT_EQ(got, c.expect) << c.xa << " " << c.xb << " " << c.ia << " " << c.ib;
    // The vertical ramp with the same numbers must give the same six values down a canvas one
    // column wide.
    Gfx v;
    v.SetViewPort(0, 0, 1, 6);
    v.DrawVRamp(0, c.xa, c.xb, c.ia, c.ib);
    EXPECT_EQ(transposed(v), got);
  }
  // Rows outside are rejected; one row below the last is not an error.
  Gfx o;
  o.SetViewPort(0, 0, 6, 2);
  o.DrawHRamp(2, 0, 5, 30, 40);
  o.DrawHRamp(-1, 0, 5, 30, 40);
  const auto v = snapshot(o);
  // Both rows, 2 and -1, lie outside the two-row canvas, so its 12 pixels stay 0.
  EXPECT_EQ(std::count(v.begin(), v.end(), 0), 12);
}

}  // namespace
}  // namespace lumbra
