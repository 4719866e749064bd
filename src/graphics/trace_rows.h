#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace lumbra {

// x to the nearest integer, halves away from zero, limited to -2147483647 ... 2147483647;
// NaN gives 0.
// x to the nearest integer, halves away from zero, limited to -limit ... +limit (0 <= limit <=
// 2147483647); NaN gives 0. Equal to RoundToInt32(x) limited to that range, without calling the
// maths library: inside the range |x| < 2^31, so the truncation is exact and so is the fraction.
inline int32_t RoundLimited(double x, int32_t limit) {
  if (!(x == x)) return 0;
  const double l = limit;
  if (x >= l) return limit;
  if (x <= -l) return -limit;
  const auto i = static_cast<int64_t>(x);
  const double f = x - static_cast<double>(i);
  return static_cast<int32_t>(i + (f >= 0.5) - (f <= -0.5));
}

inline int32_t RoundToInt32(double x) { return RoundLimited(x, 2147483647); }

// Palette index of an amplitude on the density ramp: R(a x gain) + 136 limited to 17 ... 255.
// Rounding is monotonic, so limiting the product to +-119 first gives the same index.
inline int32_t DensityIndex(double amplitude, double gain) {
  return RoundLimited(amplitude * gain, 119) + 136;
}

// Steps a line through the (sample, row) plane from (s0, r0) to (s1, r1) and lists the samples to
// visit with their rows: every sample once when there are more samples than rows (neighbours may
// share a row), otherwise each sample at the first row it reaches, the last one on row r1.
// Fills idx and pos (resized to the count) and returns the count. Raises Error for more than
// 2147483647 samples.
int32_t MapSamplesToRows(int32_t s0, int32_t r0, int32_t s1, int32_t r1, std::vector<int32_t>& idx,
                         std::vector<int32_t>& pos);

// The rows from ra to rb in increasing order with a value interpolated in 16.16 fixed point from
// the value of the upper row to that of the lower one (truncating step, flooring shift). Fills rows
// and values (resized) and returns the count, |rb - ra| + 1. Raises Error for more than
// 2147483647 rows.
int32_t InterpolateRows(int32_t ra, int32_t rb, int32_t va, int32_t vb, std::vector<int32_t>& rows,
                        std::vector<int32_t>& values);

// Density indices of one trace per row, for the rows lo ... hi: for each pair of listed samples,
// their indices interpolated over the pair's rows without its last one. Fills rows and indices
// (resized) and returns the count.
int32_t PrepareColorTrace(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                          double gain, int32_t lo, int32_t hi, std::vector<int32_t>& rows,
                          std::vector<int32_t>& indices);

// Interpolation of one pair: value at row ra + j (after ordering ra <= rb) without listing every
// row, so that kernels can look at the visible rows of a long pair only.
struct RowInterpolation {
  int64_t first = 0;  // the smaller row
  int64_t last = 0;   // the larger row
  int64_t acc = 0;    // value of the first row << 16
  int64_t step = 0;   // per row, 16.16

  RowInterpolation(int32_t ra, int32_t rb, int32_t va, int32_t vb) {
    if (ra > rb) {
      const int32_t r = ra, v = va;
      ra = rb, va = vb;
      rb = r, vb = v;
    }
    first = ra;
    last = rb;
    acc = int64_t{va} * 65536;
    if (rb != ra && va != vb) step = (int64_t{vb} * 65536 - int64_t{va} * 65536) / (int64_t{rb} - ra);
  }
  int64_t Count() const { return last - first + 1; }
  // Value at point j (0 <= j < Count()).
  int32_t Value(int64_t j) const { return static_cast<int32_t>((acc + j * step) >> 16); }
};

}  // namespace lumbra
