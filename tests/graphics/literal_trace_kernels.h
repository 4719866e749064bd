/*
 * Turns sampled traces into pixels: amplitudes become deflections or palette indices,
 * Interpolation spreads them over the rows between two samples, and Kernels draws the result as
 * curves, bars or colour ramps. The flag lr swaps the axes: when true, positions run along x and
 * deflections along y. Canvas coordinates are absolute positions minus the canvas origin, held in
 * 64 bits so that differences cannot overflow. Clipping to the canvas finally happens in put, so
 * the earlier range tests only save work.
 */
#pragma once

// The trace kernels as first written, kept for the tests as the model the canvas must match pixel
// for pixel: every pair of listed samples is interpolated over its rows, every row is filled with
// a bounds-checked run, every curve segment is stepped by the general one-pixel line, every
// rounding goes through std::round and every ramp divides on its own. They draw on a Gfx through
// its row table and never call the kernels of the canvas.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/gfx.h"

namespace lumbra::literal {

// NaN becomes 0 and large values saturate at +-2147483647, so the cast stays in range and the
// result can be negated. Halves round away from zero: -2.5 gives -3.
inline int32_t roundToInt32(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483647.0) return -2147483647;
  return static_cast<int32_t>(std::round(x));
}

// Amplitude 0 lands on 136, the middle of the ramp 17 ... 255, with 119 steps to either side. A
// product of 50 gives 186 and one of 300 is held at 255. The sum is 64-bit because the rounded
// value may already be at the 32-bit limit.
inline int32_t densityIndex(double amplitude, double gain) {
  const int64_t i = int64_t{roundToInt32(amplitude * gain)} + 136;
  return static_cast<int32_t>(i < 17 ? 17 : (i > 255 ? 255 : i));
}

struct Interpolation {
  int64_t first = 0, last = 0, acc = 0, step = 0;
  Interpolation(int32_t ra, int32_t rb, int32_t va, int32_t vb) {
    // Rows always ascend from first to last; the values are swapped along with them, so each end
    // keeps its own value.
    if (ra > rb) {
      std::swap(ra, rb);
      std::swap(va, vb);
    }
    first = ra;
    last = rb;
    acc = int64_t{va} * 65536;
    // For a pair on a single row the step stays 0, which avoids a division by zero and makes
    // Value(0) the first sample's value.
    if (rb != ra && va != vb) step = (int64_t{vb} * 65536 - int64_t{va} * 65536) / (int64_t{rb} - ra);
  }
  int64_t Count() const { return last - first + 1; }
  // The step is cut to 1/65536 and the shift rounds down, so the far end can fall one short: from
  // 0 to 10 over 3 rows the step is 218453 and Value(3) is 655359 >> 16 = 9. A faster kernel must
  // reproduce this.
  int32_t Value(int64_t j) const { return static_cast<int32_t>((acc + j * step) >> 16); }
};

// Lists the rows within lo ... hi with their palette indices. A pair yields its rows without the
// last one, which belongs to the neighbouring pair: positions 10, 14, 20 give rows 10 ... 13 and
// 14 ... 19, and row 20 is not listed. Both output lists are emptied even when the input is
// rejected.
inline int32_t prepareColorTrace(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                                 double gain, int32_t lo, int32_t hi, std::vector<int32_t>& rows,
                                 std::vector<int32_t>& indices) {
  rows.clear();
  indices.clear();
  if (n <= 0 || !idx || !pos || !samples || lo > hi) return 0;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const int32_t first = std::min(pos[k], pos[k + 1]);
    const int32_t last = std::max(pos[k], pos[k + 1]);
    if (first == last || int64_t{last} - 1 < lo || first > hi) continue;
    const Interpolation ip(pos[k], pos[k + 1], densityIndex(samples[idx[k]], gain),
                           densityIndex(samples[idx[k + 1]], gain));
    // Clips by offset, so values do not depend on the window. For rows 10 ... 14 and a window of
    // 12 ... 13, j runs from 2 to 3.
    const int64_t j0 = std::max<int64_t>(0, int64_t{lo} - ip.first);
    const int64_t j1 = std::min<int64_t>(ip.Count() - 2, int64_t{hi} - ip.first);
    for (int64_t j = j0; j <= j1; ++j) {
      rows.push_back(static_cast<int32_t>(ip.first + j));
      indices.push_back(ip.Value(j));
    }
  }
  return static_cast<int32_t>(rows.size());
}

// The kernels on one canvas.
class Kernels {
 public:
  // The size is read once here, whereas the origin is read again in each call; the canvas must
  // outlive this object and keep its size.
  explicit Kernels(Gfx& g) : g_(g), width_(g.Width()), height_(g.Height()) {}

  void Wiggle(bool lr, int32_t base, const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
              int32_t fill, double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex) {
    if (n <= 0 || !idx || !pos || !samples) return;
    if (clip <= 0) clip = 1;
    const int64_t acrossOrigin = lr ? g_.OriginY() : g_.OriginX();
    const int64_t acrossExtent = lr ? height_ : width_;
    const int64_t alongOrigin = lr ? g_.OriginX() : g_.OriginY();
    const int64_t alongExtent = lr ? width_ : height_;
    const int64_t b = int64_t{base} - acrossOrigin;
    // Skips the trace when its whole deflection range lies beyond one side.
    if ((b - clip < 0 && b + clip < 0) || (b - clip > acrossExtent && b + clip > acrossExtent)) return;
    const auto fc = static_cast<uint8_t>(fillIndex);
    const auto lc = static_cast<uint8_t>(lineIndex);
    auto across = [&](int64_t at, int64_t q1, int64_t q2, uint8_t c) {
      if (q1 > q2) std::swap(q1, q2);
      if (lr)
        vRun(at, q1, q2, c);
      else
        hRun(at, q1, q2, c);
    };
    auto segment = [&](int64_t pa, int64_t qa, int64_t pb, int64_t qb, uint8_t c) {
      if (lr)
        line(pa, qa, pb, qb, c);
      else
        line(qa, pa, qb, pb, c);
    };
    // Limits the swing to clip on either side: with gain 10 and clip 5, a sample of -0.8 gives -8
    // and is drawn at -5.
    auto deflection = [&](float s) { return std::clamp(roundToInt32(double(s) * gain), -clip, clip); };
    for (int32_t k = 0; k + 1 < n; ++k) {
      if (!visible(int64_t{pos[k]} - alongOrigin, int64_t{pos[k + 1]} - alongOrigin, alongExtent)) continue;
      const int32_t da = deflection(samples[idx[k]]);
      const int32_t db = deflection(samples[idx[k + 1]]);
      const Interpolation ip(pos[k], pos[k + 1], da, db);
      // Two samples on the same row have no rows between them and are joined by a run across in
      // the line colour.
      if (ip.Count() < 2) {
        across(ip.first - alongOrigin, b + da, b + db, lc);
        continue;
      }
      for (int64_t j = 0; j + 1 < ip.Count(); ++j) {
        const int32_t d = ip.Value(j);
        const int64_t p = ip.first - alongOrigin + j;
        // The sign of fill picks the side to fill, and 0 fills neither. Filling comes before the
        // segment so that the line colour wins on this row; swapping the two would change pixels.
        if ((fill < 0 && d < 0) || (fill > 0 && d > 0)) across(p, b, b + d, fc);
        segment(p, b + d, p + 1, b + ip.Value(j + 1), lc);
      }
    }
  }

  void Density(bool lr, int32_t base, const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
               int32_t halfWidth, double gain) {
    if (n <= 0 || !idx || !pos || !samples || height_ <= 0) return;
    const int64_t acrossOrigin = lr ? g_.OriginY() : g_.OriginX();
    const int64_t acrossExtent = lr ? height_ : width_;
    const int64_t alongOrigin = lr ? g_.OriginX() : g_.OriginY();
    const int64_t alongExtent = lr ? width_ : height_;
    const int64_t b = int64_t{base} - acrossOrigin;
    const int64_t h = halfWidth;
    if ((b - h < 0 && b + h < 0) || (b - h > acrossExtent && b + h > acrossExtent)) return;
    for (int32_t k = 0; k + 1 < n; ++k) {
      if (pos[k] == pos[k + 1] ||
          !visible(int64_t{pos[k]} - alongOrigin, int64_t{pos[k + 1]} - alongOrigin, alongExtent))
        continue;
      const Interpolation ip(pos[k], pos[k + 1], densityIndex(samples[idx[k]], gain),
                             densityIndex(samples[idx[k + 1]], gain));
      for (int64_t j = 0; j + 1 < ip.Count(); ++j) {
        const auto c = static_cast<uint8_t>(ip.Value(j));
        const int64_t p = ip.first - alongOrigin + j;
        // The bar includes both edges, so a halfWidth of 3 paints 7 pixels.
        for (int64_t q = b - h; q <= b + h; ++q) {
          if (lr)
            put(p, q, c);
          else
            put(q, p, c);
        }
      }
    }
  }

  void TwoColor(bool lr, int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                const float* samplesA, int32_t baseB, const int32_t* idxB, const int32_t* posB, int32_t nB,
                const float* samplesB, double gain) {
    if (nA <= 0 || nB <= 0 || !idxA || !posA || !samplesA || !idxB || !posB || !samplesB) return;
    const int64_t alongOrigin = lr ? g_.OriginX() : g_.OriginY();
    const int64_t alongExtent = lr ? width_ : height_;
    // The common range comes from the first and last position of each trace: 0 ... 100 and 20 ...
    // 80 give 20 ... 80.
    int64_t lo = std::max(std::min(posA[0], posA[nA - 1]), std::min(posB[0], posB[nB - 1]));
    int64_t hi = std::min(std::max(posA[0], posA[nA - 1]), std::max(posB[0], posB[nB - 1]));
    if (lo > hi) return;
    lo = std::max(lo, alongOrigin);
    hi = std::min(hi, alongOrigin + alongExtent);
    if (lo > hi) return;
    std::vector<int32_t> rowsA, indexA, rowsB, indexB;
    prepareColorTrace(idxA, posA, nA, samplesA, gain, int32_t(lo), int32_t(hi), rowsA, indexA);
    prepareColorTrace(idxB, posB, nB, samplesB, gain, int32_t(lo), int32_t(hi), rowsB, indexB);
    const int64_t count =
        std::min<int64_t>({hi - lo, static_cast<int64_t>(rowsA.size()), static_cast<int64_t>(rowsB.size())});
    // Entries are paired by their place in the lists. With ascending positions both lists begin at
    // row lo, so equal places mean equal rows.
    for (int64_t i = 0; i < count; ++i) {
      const auto s = static_cast<size_t>(i);
      Ramp(lr, rowsA[s], baseA, baseB, indexA[s], indexB[s]);
    }
  }

  void Ramp(bool lr, int32_t at, int32_t a, int32_t b, int32_t ia, int32_t ib) {
    const int64_t lineOrigin = lr ? g_.OriginX() : g_.OriginY();
    const int64_t lineExtent = lr ? width_ : height_;
    const int64_t runOrigin = lr ? g_.OriginY() : g_.OriginX();
    const int64_t runExtent = lr ? height_ : width_;
    const int64_t l = int64_t{at} - lineOrigin;
    int64_t qa = int64_t{a} - runOrigin, qb = int64_t{b} - runOrigin;
    if ((qa < 0 && qb < 0) || (qa > runExtent && qb > runExtent) || l < 0 || l > lineExtent) return;
    int64_t is = ia, ie = ib;
    if (qa > qb) {
      std::swap(qa, qb);
      std::swap(is, ie);
    }
    // Colours are stepped from the true start of the run, even if that is off the canvas. From 100
    // to 110 over pixels 0 ... 4 they are 100, 102, 105, 107, 110; a run of one pixel takes ia.
    const int64_t step = qb == qa ? 0 : (ie * 65536 - is * 65536) / (qb - qa);
    for (int64_t q = qa; q <= qb; ++q) {
      const auto c = static_cast<uint8_t>((is * 65536 + (q - qa) * step) >> 16);
      if (lr)
        put(l, q, c);
      else
        put(q, l, c);
    }
  }

 private:
  // False only if both ends lie beyond the same side; a position equal to extent still passes and
  // is dropped by put.
  static bool visible(int64_t a, int64_t b, int64_t extent) {
    return (a >= 0 || b >= 0) && (a <= extent || b <= extent);
  }
  void put(int64_t x, int64_t y, uint8_t c) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) g_.Row(static_cast<int32_t>(y))[x] = c;
  }
  void hRun(int64_t y, int64_t x1, int64_t x2, uint8_t c) {
    // The bounds are cut to one pixel outside the canvas, which keeps far-reaching runs short
    // without losing a visible pixel. Callers pass x1 <= x2, otherwise nothing is drawn.
    for (int64_t x = std::max<int64_t>(x1, -1); x <= std::min<int64_t>(x2, width_); ++x) put(x, y, c);
  }
  void vRun(int64_t x, int64_t y1, int64_t y2, uint8_t c) {
    for (int64_t y = std::max<int64_t>(y1, -1); y <= std::min<int64_t>(y2, height_); ++y) put(x, y, c);
  }
  // The integer line walked from its first end point to its last one, every point written.
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c) {
    // The direction matters, so end points must not be reordered: (0,0) to (4,2) passes (1,1),
    // (2,1), (3,2), while the way back passes (3,1), (2,1), (1,0). Equal end points write a single
    // pixel.
    const int64_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const int64_t ax = 2 * (x2 - x1) * sx, ay = 2 * (y2 - y1) * sy;
    int64_t x = x1, y = y1;
    put(x, y, c);
    if (ay < ax) {
      int64_t e = ay - (ax >> 1);
      while (x != x2) {
        if (e >= 0) y += sy, e -= ax;
        x += sx;
        e += ay;
        put(x, y, c);
      }
    } else {
      int64_t e = ax - (ay >> 1);
      while (y != y2) {
        if (e >= 0) x += sx, e -= ay;
        y += sy;
        e += ax;
        put(x, y, c);
      }
    }
  }

  Gfx& g_;
  int64_t width_, height_;
};

}  // namespace lumbra::literal
