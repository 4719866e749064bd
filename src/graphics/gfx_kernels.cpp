// The trace kernels of the canvas: wiggle with variable-area fill, density columns and density
// bands interpolated between two traces, each for time down the page (TB) and time to the right
// (LR). All interpolation is 16.16 fixed point; pixels are written through the row table.

#include <algorithm>
#include <cstring>

#include "graphics/gfx.h"
#include "graphics/trace_rows.h"

namespace lumbra {

namespace {

// A pair of listed samples is drawn only when one of its positions lies at or after the first
// visible one and one at or before the end of the visible range.
inline bool pairVisible(int64_t a, int64_t b, int64_t extent) {
  return (a >= 0 || b >= 0) && (a <= extent || b <= extent);
}

inline int32_t deflection(float sample, double gain, int32_t clip) {
  return std::clamp(RoundToInt32(static_cast<double>(sample) * gain), -clip, clip);
}

}  // namespace

template <bool kLR>
void Gfx::wiggle(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                 const float* samples, int32_t fill, double gain, int32_t clip, int32_t fillIndex,
                 int32_t lineIndex) {
  if (n <= 0 || !idx || !pos || !samples) return;
  if (clip <= 0) clip = 1;
  // "across" is the deflection axis (x for TB), "along" the time axis.
  const int64_t acrossOrigin = kLR ? originY_ : originX_;
  const int64_t acrossExtent = kLR ? height_ : width_;
  const int64_t alongOrigin = kLR ? originX_ : originY_;
  const int64_t alongExtent = kLR ? width_ : height_;
  const int64_t b = int64_t{base} - acrossOrigin;
  if ((b - clip < 0 && b + clip < 0) || (b - clip > acrossExtent && b + clip > acrossExtent)) return;
  const auto fc = static_cast<uint8_t>(fillIndex);
  const auto lc = static_cast<uint8_t>(lineIndex);

  // Run across the trace at one time position, and a curve segment, in canvas coordinates.
  auto across = [&](int64_t at, int64_t q1, int64_t q2, uint8_t c) {
    if (q1 > q2) std::swap(q1, q2);
    if (kLR)
      vRun(at, q1, q2, 1, c);
    else
      hRun(at, q1, q2, 1, c);
  };
  auto segment = [&](int64_t pa, int64_t qa, int64_t pb, int64_t qb, uint8_t c) {
    if (kLR)
      line(pa, qa, pb, qb, c);
    else
      line(qa, pa, qb, pb, c);
  };

  int32_t carried = -1;  // the pair before left its second deflection for this one
  int32_t carriedValue = 0;
  for (int32_t k = 0; k + 1 < n; ++k) {
    if (!pairVisible(int64_t{pos[k]} - alongOrigin, int64_t{pos[k + 1]} - alongOrigin, alongExtent))
      continue;
    const int32_t da = carried == k ? carriedValue : deflection(samples[idx[k]], gain, clip);
    const int32_t db = deflection(samples[idx[k + 1]], gain, clip);
    carried = k + 1;
    carriedValue = db;
    const RowInterpolation ip(pos[k], pos[k + 1], da, db);
    if (ip.Count() < 2) {
      across(ip.first - alongOrigin, b + da, b + db, lc);
      continue;
    }
    // Point j fills its row and joins it to row j + 1, so only points on the rows -1 ... extent - 1
    // (canvas) can change a pixel.
    const int64_t p0 = ip.first - alongOrigin;
    const int64_t j0 = std::max<int64_t>(0, -1 - p0);
    const int64_t j1 = std::min<int64_t>(ip.Count() - 2, alongExtent - 1 - p0);
    for (int64_t j = j0; j <= j1; ++j) {
      const int32_t d = ip.Value(j);
      const int64_t p = p0 + j;
      if ((fill < 0 && d < 0) || (fill > 0 && d > 0)) across(p, b, b + d, fc);
      segment(p, b + d, p + 1, b + ip.Value(j + 1), lc);
    }
  }
}

template <bool kLR>
void Gfx::density(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                  const float* samples, int32_t halfWidth, double gain) {
  if (n <= 0 || !idx || !pos || !samples || rows_.empty()) return;
  const int64_t acrossOrigin = kLR ? originY_ : originX_;
  const int64_t acrossExtent = kLR ? height_ : width_;
  const int64_t alongOrigin = kLR ? originX_ : originY_;
  const int64_t alongExtent = kLR ? width_ : height_;
  const int64_t b = int64_t{base} - acrossOrigin;
  const int64_t h = halfWidth;
  if ((b - h < 0 && b + h < 0) || (b - h > acrossExtent && b + h > acrossExtent)) return;
  const int64_t q0 = std::max<int64_t>(b - h, 0);
  const int64_t q1 = std::min<int64_t>(b + h, acrossExtent - 1);
  if (q0 > q1) return;

  for (int32_t k = 0; k + 1 < n; ++k) {
    // A pair on one row paints nothing.
    if (pos[k] == pos[k + 1] ||
        !pairVisible(int64_t{pos[k]} - alongOrigin, int64_t{pos[k + 1]} - alongOrigin, alongExtent))
      continue;
    const RowInterpolation ip(pos[k], pos[k + 1], DensityIndex(samples[idx[k]], gain),
                              DensityIndex(samples[idx[k + 1]], gain));
    const int64_t p0 = ip.first - alongOrigin;
    const int64_t j0 = std::max<int64_t>(0, -p0);
    const int64_t j1 = std::min<int64_t>(ip.Count() - 2, alongExtent - 1 - p0);
    for (int64_t j = j0; j <= j1; ++j) {
      const auto c = static_cast<uint8_t>(ip.Value(j));
      const int64_t p = p0 + j;
      if (kLR) {
        for (int64_t q = q0; q <= q1; ++q) rows_[static_cast<size_t>(q)][p] = c;
      } else {
        std::memset(rows_[static_cast<size_t>(p)] + q0, c, static_cast<size_t>(q1 - q0 + 1));
      }
    }
  }
}

template <bool kLR>
void Gfx::ramp(int32_t at, int32_t a, int32_t b, int32_t ia, int32_t ib) {
  const int64_t acrossOrigin = kLR ? originX_ : originY_;  // of the line the run lies on
  const int64_t acrossExtent = kLR ? width_ : height_;
  const int64_t alongOrigin = kLR ? originY_ : originX_;
  const int64_t alongExtent = kLR ? height_ : width_;
  const int64_t line = int64_t{at} - acrossOrigin;
  int64_t qa = int64_t{a} - alongOrigin;
  int64_t qb = int64_t{b} - alongOrigin;
  if ((qa < 0 && qb < 0) || (qa > alongExtent && qb > alongExtent) || line < 0 ||
      line > acrossExtent)
    return;
  if (line >= acrossExtent || rows_.empty()) return;
  int64_t is = ia, ie = ib;
  if (qa > qb) {
    std::swap(qa, qb);
    std::swap(is, ie);
  }
  const int64_t step = qb == qa ? 0 : (ie * 65536 - is * 65536) / (qb - qa);
  const int64_t acc = is * 65536;
  const int64_t q0 = std::max<int64_t>(qa, 0);
  const int64_t q1 = std::min<int64_t>(qb, alongExtent - 1);
  for (int64_t q = q0; q <= q1; ++q) {
    const auto c = static_cast<uint8_t>((acc + (q - qa) * step) >> 16);
    if (kLR)
      rows_[static_cast<size_t>(q)][line] = c;
    else
      rows_[static_cast<size_t>(line)][q] = c;
  }
}

template <bool kLR>
void Gfx::twoColor(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                   const float* samplesA, int32_t baseB, const int32_t* idxB, const int32_t* posB,
                   int32_t nB, const float* samplesB, double gain) {
  if (nA <= 0 || nB <= 0 || !idxA || !posA || !samplesA || !idxB || !posB || !samplesB) return;
  const int64_t alongOrigin = kLR ? originX_ : originY_;
  const int64_t alongExtent = kLR ? width_ : height_;
  int64_t lo = std::max(std::min(posA[0], posA[nA - 1]), std::min(posB[0], posB[nB - 1]));
  int64_t hi = std::min(std::max(posA[0], posA[nA - 1]), std::max(posB[0], posB[nB - 1]));
  if (lo > hi) return;
  lo = std::max(lo, alongOrigin);
  hi = std::min(hi, alongOrigin + alongExtent);
  if (lo > hi) return;
  const int32_t l = static_cast<int32_t>(lo), h = static_cast<int32_t>(hi);
  PrepareColorTrace(idxA, posA, nA, samplesA, gain, l, h, scratchRowsA_, scratchIdxA_);
  PrepareColorTrace(idxB, posB, nB, samplesB, gain, l, h, scratchRowsB_, scratchIdxB_);
  const int64_t count = std::min<int64_t>(
      {hi - lo, static_cast<int64_t>(scratchRowsA_.size()), static_cast<int64_t>(scratchRowsB_.size())});
  for (int64_t i = 0; i < count; ++i) {
    const auto s = static_cast<size_t>(i);
    ramp<kLR>(scratchRowsA_[s], baseA, baseB, scratchIdxA_[s], scratchIdxB_[s]);
  }
}

void Gfx::DrawWiggleTraceTB(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                            const float* samples, int32_t fill, double gain, int32_t clip,
                            int32_t fillIndex, int32_t lineIndex) {
  wiggle<false>(base, idx, pos, n, samples, fill, gain, clip, fillIndex, lineIndex);
}

void Gfx::DrawWiggleTraceLR(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                            const float* samples, int32_t fill, double gain, int32_t clip,
                            int32_t fillIndex, int32_t lineIndex) {
  wiggle<true>(base, idx, pos, n, samples, fill, gain, clip, fillIndex, lineIndex);
}

void Gfx::DrawDensityTraceTB(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                             const float* samples, int32_t halfWidth, double gain) {
  density<false>(base, idx, pos, n, samples, halfWidth, gain);
}

void Gfx::DrawDensityTraceLR(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                             const float* samples, int32_t halfWidth, double gain) {
  density<true>(base, idx, pos, n, samples, halfWidth, gain);
}

void Gfx::Draw2ColorTraceTB(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                            const float* samplesA, int32_t baseB, const int32_t* idxB,
                            const int32_t* posB, int32_t nB, const float* samplesB, double gain) {
  twoColor<false>(baseA, idxA, posA, nA, samplesA, baseB, idxB, posB, nB, samplesB, gain);
}

void Gfx::Draw2ColorTraceLR(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                            const float* samplesA, int32_t baseB, const int32_t* idxB,
                            const int32_t* posB, int32_t nB, const float* samplesB, double gain) {
  twoColor<true>(baseA, idxA, posA, nA, samplesA, baseB, idxB, posB, nB, samplesB, gain);
}

void Gfx::DrawHRamp(int32_t y, int32_t xa, int32_t xb, int32_t ia, int32_t ib) {
  ramp<false>(y, xa, xb, ia, ib);
}

void Gfx::DrawVRamp(int32_t x, int32_t ya, int32_t yb, int32_t ia, int32_t ib) {
  ramp<true>(x, ya, yb, ia, ib);
}

}  // namespace lumbra
