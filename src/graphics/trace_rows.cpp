#include "graphics/trace_rows.h"

#include <algorithm>
#include <cstdlib>

#include "util/error.h"

namespace lumbra {

namespace {

using i128 = __int128;

// Smallest integer not below n / d for d > 0.
i128 ceilDiv(i128 n, i128 d) {
  i128 q = n / d;
  if (n % d != 0 && n > 0) ++q;
  return q;
}

i128 floorDiv(i128 n, i128 d) {
  i128 q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

}  // namespace

int32_t MapSamplesToRows(int32_t s0, int32_t r0, int32_t s1, int32_t r1, std::vector<int32_t>& idx,
                         std::vector<int32_t>& pos) {
  const int64_t ds = int64_t{s1} - s0;
  const int64_t dr = int64_t{r1} - r0;
  const int64_t ss = ds >= 0 ? 1 : -1;
  const int64_t sr = dr >= 0 ? 1 : -1;
  const int64_t as = 2 * (ds < 0 ? -ds : ds);
  const int64_t ar = 2 * (dr < 0 ? -dr : dr);
  const int64_t samples = as / 2 + 1;
  if (samples > INT32_MAX) throw Error("MapSamplesToRows: too many samples");
  idx.resize(static_cast<size_t>(samples));
  pos.resize(static_cast<size_t>(samples));
  idx[0] = s0;
  pos[0] = r0;
  size_t count = 1;

  if (as > ar) {
    // More samples than rows: every sample is visited once.
    int64_t s = s0, r = r0, e = ar - (as >> 1);
    while (s != s1) {
      if (e >= 0) {
        r += sr;
        e -= as;
      }
      s += ss;
      e += ar;
      idx[count] = static_cast<int32_t>(s);
      pos[count] = static_cast<int32_t>(r);
      ++count;
    }
  } else {
    // More rows than samples: the loop over rows would be as long as the rows, so each sample's
    // first row is computed directly. With e0 = as - ar/2, the sample has moved
    // c(i) = max(0, floor((e0 + (i - 1) as) / ar) + 1) times after i row steps.
    const int64_t steps = ar / 2;
    const i128 e0 = as - (ar >> 1);
    i128 moved = 0;
    if (steps > 0) moved = std::max<i128>(0, floorDiv(e0 + i128(steps - 1) * as, ar) + 1);
    moved = std::min<i128>(moved, samples - 1);
    for (i128 k = 1; k <= moved; ++k) {
      const i128 i = std::max<i128>(1, 1 + ceilDiv(i128(k - 1) * ar - e0, as));
      idx[count] = static_cast<int32_t>(s0 + ss * static_cast<int64_t>(k));
      pos[count] = static_cast<int32_t>(r0 + sr * static_cast<int64_t>(i));
      ++count;
    }
    // The last point moves to the end row.
    idx[count - 1] = static_cast<int32_t>(s0 + ss * static_cast<int64_t>(moved));
    pos[count - 1] = r1;
  }
  idx.resize(count);
  pos.resize(count);
  return static_cast<int32_t>(count);
}

int32_t InterpolateRows(int32_t ra, int32_t rb, int32_t va, int32_t vb, std::vector<int32_t>& rows,
                        std::vector<int32_t>& values) {
  const RowInterpolation ip(ra, rb, va, vb);
  const int64_t m = ip.Count();
  if (m > INT32_MAX) throw Error("InterpolateRows: too many rows");
  rows.resize(static_cast<size_t>(m));
  values.resize(static_cast<size_t>(m));
  int64_t acc = ip.acc;
  for (int64_t j = 0; j < m; ++j) {
    rows[static_cast<size_t>(j)] = static_cast<int32_t>(ip.first + j);
    values[static_cast<size_t>(j)] = static_cast<int32_t>(acc >> 16);
    acc += ip.step;
  }
  return static_cast<int32_t>(m);
}

int32_t PrepareColorTrace(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                          double gain, int32_t lo, int32_t hi, std::vector<int32_t>& rows,
                          std::vector<int32_t>& indices) {
  rows.clear();
  indices.clear();
  if (n <= 0 || !idx || !pos || !samples || lo > hi) return 0;
  // The pairs join the first row to the last one, so they cover every row in between; the output
  // holds about that many points.
  const int64_t span = std::abs(int64_t{pos[n - 1]} - pos[0]) + 1;
  const auto expected = static_cast<size_t>(std::min<int64_t>(span, int64_t{hi} - lo + 1));
  rows.reserve(expected);
  indices.reserve(expected);
  // Index of the last sample looked at, which the next pair usually needs again.
  int32_t cachedK = -1;
  int32_t cachedIndex = 0;
  auto indexOf = [&](int32_t k) {
    if (k != cachedK) {
      cachedK = k;
      cachedIndex = DensityIndex(samples[idx[k]], gain);
    }
    return cachedIndex;
  };
  for (int32_t k = 0; k + 1 < n; ++k) {
    // The pair contributes the rows min ... max - 1; skip it before reading samples when none of
    // them lies in lo ... hi.
    const int32_t a = pos[k], b = pos[k + 1];
    if (a == b) continue;
    const int32_t first = std::min(a, b);
    const int32_t last = std::max(a, b);
    if (int64_t{last} - 1 < lo || first > hi) continue;
    if (int64_t{last} - first == 1) {
      // One row, which takes the index of the sample on it.
      rows.push_back(first);
      indices.push_back(indexOf(a < b ? k : k + 1));
      continue;
    }
    const RowInterpolation ip(a, b, indexOf(k), indexOf(k + 1));
    // Points j = 0 ... m - 2 whose rows lie in lo ... hi.
    const int64_t j0 = std::max<int64_t>(0, int64_t{lo} - ip.first);
    const int64_t j1 = std::min<int64_t>(ip.Count() - 2, int64_t{hi} - ip.first);
    int64_t acc = ip.acc + j0 * ip.step;
    for (int64_t j = j0; j <= j1; ++j, acc += ip.step) {
      rows.push_back(static_cast<int32_t>(ip.first + j));
      indices.push_back(static_cast<int32_t>(acc >> 16));
    }
  }
  return static_cast<int32_t>(rows.size());
}

}  // namespace lumbra
