// The trace kernels of the canvas: wiggle with variable-area fill, density columns and density
// bands interpolated between two traces, each for time down the page (TB) and time to the right
// (LR). All interpolation is 16.16 fixed point; pixels are written through the row table.

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMBRA_GFX_AVX2 1
#endif

#include "codec/cpu_features.h"
#include "graphics/gfx.h"
#include "graphics/gfx_kernel_level.h"
#include "graphics/trace_rows.h"

namespace lumbra {

namespace {

std::atomic<int> kernelLimit{static_cast<int>(GfxKernelLevel::Avx512)};

GfxKernelLevel processorLevel() {
  static const GfxKernelLevel level = cpuHasAvx512BwVl() ? GfxKernelLevel::Avx512
                                      : cpuHasAvx2()     ? GfxKernelLevel::Avx2
                                                         : GfxKernelLevel::Portable;
  return level;
}

}  // namespace

GfxKernelLevel GfxKernelLevelInUse() {
  return static_cast<GfxKernelLevel>(
      std::min(static_cast<int>(processorLevel()), kernelLimit.load(std::memory_order_relaxed)));
}

GfxKernelLevel LimitGfxKernelLevel(GfxKernelLevel level) {
  return static_cast<GfxKernelLevel>(kernelLimit.exchange(static_cast<int>(level)));
}

namespace {

// A pair of listed samples is drawn only when one of its positions lies at or after the first
// visible one and one at or before the end of the visible range.
inline bool pairVisible(int64_t a, int64_t b, int64_t extent) {
  return (a >= 0 || b >= 0) && (a <= extent || b <= extent);
}

// len >= 1 bytes of c at p. The runs of the kernels are mostly short, so they are written with a
// few word stores (overlapping where the length is not a multiple) instead of a library call.
inline void fillBytes(uint8_t* p, int64_t len, uint8_t c) {
  const uint64_t v = 0x0101010101010101ull * c;
  if (len >= 8) {
    if (len > 64) {
      std::memset(p, c, static_cast<size_t>(len));
      return;
    }
    uint8_t* last = p + len - 8;
    for (uint8_t* q = p; q < last; q += 8) std::memcpy(q, &v, 8);
    std::memcpy(last, &v, 8);
  } else if (len >= 4) {
    const auto w = static_cast<uint32_t>(v);
    std::memcpy(p, &w, 4);
    std::memcpy(p + len - 4, &w, 4);
  } else if (len >= 2) {
    const auto w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
    std::memcpy(p + len - 2, &w, 2);
  } else {
    *p = c;
  }
}

// The pixels of the canvas seen from a trace: "along" is the time axis (rows for TB, columns for
// LR), "across" the axis the traces are spread on.
template <bool kLR>
struct TracePlane {
  uint8_t* const* rows;
  int64_t width, height;

  int64_t AlongExtent() const { return kLR ? width : height; }
  int64_t AcrossExtent() const { return kLR ? height : width; }
  // Pixels (p, q1 ... q2) with q1 <= q2 already inside the canvas.
  void Fill(int64_t p, int64_t q1, int64_t q2, uint8_t c) const {
    if (kLR) {
      for (int64_t q = q1; q <= q2; ++q) rows[q][p] = c;
    } else {
      fillBytes(rows[p] + q1, q2 - q1 + 1, c);
    }
  }
  // Pixels (p, q) for q between q1 and q2 (both included, either order), those outside skipped.
  void Run(int64_t p, int64_t q1, int64_t q2, uint8_t c) const {
    if (p < 0 || p >= AlongExtent()) return;
    if (q1 > q2) std::swap(q1, q2);
    q1 = std::max<int64_t>(q1, 0);
    q2 = std::min<int64_t>(q2, AcrossExtent() - 1);
    if (q1 <= q2) Fill(p, q1, q2, c);
  }
  // The one-pixel line from (p, q1) to (p + 1, q2). Stepping along q, it stays on p for the first
  // ceil(|q2 - q1| / 2) steps (at least the start pixel) and moves to p + 1 for the others, both
  // end points included; a line of at most one step across just joins its two end points.
  void Step(int64_t p, int64_t q1, int64_t q2, uint8_t c) const {
    const int64_t d = q2 >= q1 ? q2 - q1 : q1 - q2;
    const int64_t s = q2 >= q1 ? 1 : -1;
    const int64_t stay = (d + 1) / 2;
    Run(p, q1, q1 + s * std::max<int64_t>(stay - 1, 0), c);
    Run(p + 1, q1 + s * stay, q2, c);
  }
};

// Exact truncating division of n by a fixed d > 0 for |n| < 2^52, without a division per call:
// the quotient through the reciprocal is off by at most one and the remainder corrects it.
class FixedDivisor {
 public:
  explicit FixedDivisor(int64_t d) : d_(d), inverse_(1.0 / static_cast<double>(d)) {}
  int64_t Divide(int64_t n) const {
    auto q = static_cast<int64_t>(static_cast<double>(n) * inverse_);
    const int64_t r = n - q * d_;
    if (n >= 0) {
      if (r < 0)
        --q;
      else if (r >= d_)
        ++q;
    } else {
      if (r > 0)
        ++q;
      else if (r <= -d_)
        --q;
    }
    return q;
  }

 private:
  int64_t d_;
  double inverse_;
};

#if defined(LUMBRA_GFX_AVX2)
bool avx2Available() { return GfxKernelLevelInUse() >= GfxKernelLevel::Avx2; }
bool avx512Available() { return GfxKernelLevelInUse() >= GfxKernelLevel::Avx512; }

// RoundLimited(s[k] x gain, limit) for four samples at s, with the constants of RoundingAvx2.
struct RoundingAvx2 {
  __m256d gain, hiLimit, loLimit, sign, belowHalf;
  __attribute__((target("avx2"))) RoundingAvx2(double g, int32_t limit)
      : gain(_mm256_set1_pd(g)),
        hiLimit(_mm256_set1_pd(static_cast<double>(limit))),
        loLimit(_mm256_set1_pd(-static_cast<double>(limit))),
        sign(_mm256_set1_pd(-0.0)),
        belowHalf(_mm256_set1_pd(0.49999999999999994)) {}
  __attribute__((target("avx2"), always_inline)) inline __m128i Four(const float* s) const {
    __m256d x = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(s)), gain);
    x = _mm256_and_pd(x, _mm256_cmp_pd(x, x, _CMP_ORD_Q));  // NaN gives 0
    x = _mm256_max_pd(_mm256_min_pd(x, hiLimit), loLimit);
    // Halves away from zero: |x| plus the double just below a half, truncated. With |x| < 2^31 a
    // fraction under a half stays more than half an ulp short of the next whole number, so the
    // sum never rounds up to it; a fraction of exactly a half lands 2^-54 below it and rounds to
    // it; a larger one is past it already.
    const __m256d nudge = _mm256_or_pd(_mm256_and_pd(x, sign), belowHalf);
    return _mm256_cvttpd_epi32(_mm256_add_pd(x, nudge));
  }
};

// RoundLimited(s[k] x gain, limit) for eight samples, worked out in single precision where that
// gives the same result and in double precision (RoundingAvx2) where it might not.
//
// Why single precision is exact away from the halves: with g = gain rounded to a float, the float
// product y = s x g differs from the double product x by at most |x| 2^-22.9 (two roundings of
// 2^-24, and x's own of 2^-53), and y has the sign of x unless both round to 0. Rounding halves
// away from zero gives |x| and |y| the same whole number unless a half h lies between them, and
// then ||y| - h| <= |y| 2^-22.9. So where the fraction f of |y| has |f - 1/2| > |y| 2^-21, the
// results agree; the eight are redone in double precision when one of them is that near a half
// (about 2^-20 of the samples for deflections of ten pixels). |y| is first limited to limit + 1,
// which still rounds to a value the limit cuts back (x >= limit there, as limit < 2^13). NaN
// gives 0 and the infinities the limit, as in RoundLimited. The gain must lie between 2^-100 and
// 2^100 in size, so that its float is a normal number.
struct Rounding8Avx2 {
  RoundingAvx2 exact;
  bool single;
  __m256 gain, cap, half, magnitude, nearScale;
  __m256i limit;
  static bool SingleFits(double g, int32_t limit) {
    const double a = g < 0 ? -g : g;
    return a >= 0x1p-100 && a <= 0x1p100 && limit >= 0 && limit <= 4096;
  }
  __attribute__((target("avx2"))) Rounding8Avx2(double g, int32_t l)
      : exact(g, l),
        single(SingleFits(g, l)),
        gain(_mm256_set1_ps(static_cast<float>(g))),
        cap(_mm256_set1_ps(static_cast<float>(l + 1))),
        half(_mm256_set1_ps(0.5f)),
        magnitude(_mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff))),
        nearScale(_mm256_set1_ps(0x1p-21f)),
        limit(_mm256_set1_epi32(l)) {}
  // The eight values s, which are also stored at p.
  __attribute__((target("avx2"), always_inline)) inline __m256i Eight(__m256 s, const float* p) const {
    if (single) {
      __m256 y = _mm256_mul_ps(s, gain);
      y = _mm256_and_ps(y, _mm256_cmp_ps(y, y, _CMP_ORD_Q));  // NaN gives 0
      const __m256 ay = _mm256_min_ps(_mm256_and_ps(y, magnitude), cap);
      const __m256i i = _mm256_cvttps_epi32(ay);
      const __m256 f = _mm256_sub_ps(ay, _mm256_cvtepi32_ps(i));  // exact
      const __m256 near = _mm256_cmp_ps(_mm256_and_ps(_mm256_sub_ps(f, half), magnitude),
                                        _mm256_mul_ps(ay, nearScale), _CMP_LE_OQ);
      if (_mm256_testz_ps(near, near)) {
        const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(f, half, _CMP_GE_OQ));
        const __m256i r = _mm256_min_epi32(_mm256_sub_epi32(i, up), limit);
        return _mm256_sign_epi32(r, _mm256_castps_si256(y));
      }
    }
    return _mm256_set_m128i(exact.Four(p + 4), exact.Four(p));
  }
  __attribute__((target("avx2"), always_inline)) inline __m256i Eight(const float* s) const {
    return Eight(_mm256_loadu_ps(s), s);
  }
  // samples[idx[0]] ... samples[idx[7]].
  __attribute__((target("avx2"), always_inline)) inline __m256i Gathered(const float* samples,
                                                                         const int32_t* idx) const {
    // Loaded one by one: a gather instruction is slower here when the trace is not in the caches.
    alignas(32) float p[8];
    for (int i = 0; i < 8; ++i) p[i] = samples[idx[i]];
    return Eight(_mm256_load_ps(p), p);
  }
};

// Samples read ahead of their use: a trace read from the trace cache mostly comes from memory, and
// the processor's own prefetching starts too late and keeps too few lines in flight for it.
constexpr int64_t kPrefetchAhead = 512;  // floats, 2 KiB
inline void prefetchSamples(const float* s, int64_t n) {
  for (int64_t k = 0; k < std::min<int64_t>(n, kPrefetchAhead); k += 16)
    _mm_prefetch(reinterpret_cast<const char*>(s + k), _MM_HINT_T0);
}

// RoundLimited(s[k] x gain, limit) for k = 0 ... 8 floor(n / 8) - 1 into out, eight at a time;
// returns how many were done.
__attribute__((target("avx2"))) int32_t roundedRunAvx2(const float* s, int32_t n, double gain, int32_t limit,
                                                       int32_t* out) {
  const Rounding8Avx2 rounding(gain, limit);
  int32_t k = 0;
  prefetchSamples(s, n);
  for (; k + 8 <= n; k += 8) {
    if ((k & 15) == 0) _mm_prefetch(reinterpret_cast<const char*>(s + k + kPrefetchAhead), _MM_HINT_T0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), rounding.Eight(s + k));
  }
  return k;
}

// The same for samples[idx[k]].
__attribute__((target("avx2"))) int32_t roundedGatheredAvx2(const int32_t* idx, int32_t n,
                                                            const float* samples, double gain, int32_t limit,
                                                            int32_t* out) {
  const Rounding8Avx2 rounding(gain, limit);
  // Listed samples are mostly in order, a few apart: read ahead by the list.
  constexpr int32_t kListedAhead = 256;
  for (int32_t k = 0; k < std::min(n, kListedAhead); k += 16)
    _mm_prefetch(reinterpret_cast<const char*>(samples + idx[k]), _MM_HINT_T0);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    if ((k & 15) == 0)
      _mm_prefetch(reinterpret_cast<const char*>(samples + idx[std::min(k + kListedAhead, n - 1)]),
                   _MM_HINT_T0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), rounding.Gathered(samples, idx + k));
  }
  return k;
}
#endif

// Whether idx[k] = idx[0] + k for k = 0 ... n - 1 (every sample listed once, in order).
bool consecutiveSamples(const int32_t* idx, int32_t n) {
  if (n <= 0) return false;
  const auto first = static_cast<uint32_t>(idx[0]);
  uint32_t off = 0;
  for (int32_t j = 0; j < n; ++j) off |= (static_cast<uint32_t>(idx[j]) - first) ^ static_cast<uint32_t>(j);
  return off == 0;
}

// RoundLimited(samples[idx[k]] x gain, limit) for k = 0 ... n - 1 into out, several at a time where
// the processor allows; the same operations as RoundLimited, so the same results. consecutive
// says whether the sample numbers are consecutive (1), are not (0) or are to be looked at (-1).
void roundedProducts(const int32_t* idx, int32_t n, const float* samples, double gain, int32_t limit,
                     int32_t* out, int consecutive = -1) {
  int32_t k = 0;
#if defined(LUMBRA_GFX_AVX2)
  // Consecutive sample numbers (every sample listed once) are read straight from the trace.
  if (n >= 8 && avx2Available()) {
    if (consecutive < 0) consecutive = consecutiveSamples(idx, n) ? 1 : 0;
    k = consecutive == 1 ? roundedRunAvx2(samples + idx[0], n, gain, limit, out)
                         : roundedGatheredAvx2(idx, n, samples, gain, limit, out);
  }
#else
  (void)consecutive;
#endif
#if defined(__SSE2__)
  const __m128d g = _mm_set1_pd(gain);
  const __m128d hiLimit = _mm_set1_pd(static_cast<double>(limit));
  const __m128d loLimit = _mm_set1_pd(-static_cast<double>(limit));
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d minusHalf = _mm_set1_pd(-0.5);
  for (; k + 2 <= n; k += 2) {
    __m128d x = _mm_mul_pd(
        _mm_set_pd(static_cast<double>(samples[idx[k + 1]]), static_cast<double>(samples[idx[k]])), g);
    x = _mm_and_pd(x, _mm_cmpord_pd(x, x));  // NaN gives 0
    x = _mm_max_pd(_mm_min_pd(x, hiLimit), loLimit);
    const __m128i i = _mm_cvttpd_epi32(x);  // exact: |x| <= 2147483647
    const __m128d f = _mm_sub_pd(x, _mm_cvtepi32_pd(i));
    // All ones where true; the low words of the two 64-bit lanes moved next to each other.
    const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpge_pd(f, half)), 0x08);
    const __m128i down = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmple_pd(f, minusHalf)), 0x08);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_add_epi32(_mm_sub_epi32(i, up), down));
  }
#endif
  for (; k < n; ++k) out[k] = RoundLimited(static_cast<double>(samples[idx[k]]) * gain, limit);
}

// For listed positions that all rise by 0 or 1 from one sample to the next (or all fall so): the
// pairs of samples one row apart whose upper row lies in lo ... hi, in list order, as that row and
// the number of the sample on it. rows and starts need room for n - 1 entries. Returns the count,
// or -1 when the positions move otherwise. The loop has no branch that depends on the data.
int32_t rowStarts(const int32_t* idx, const int32_t* pos, int32_t n, int64_t lo, int64_t hi, int32_t* rows,
                  int32_t* starts) {
  if (n < 2) return 0;
  int32_t c = 0;
  uint32_t wide = 0;
  if (int64_t{pos[n - 1]} >= pos[0]) {
    // Rising: a pair starts on the row of its first sample. Every step is 0 or 1 modulo 2^32 and
    // the whole rise is not negative, so none wrapped around.
    for (int32_t k = 0; k + 1 < n; ++k) {
      const int32_t r = pos[k];
      const uint32_t d = static_cast<uint32_t>(pos[k + 1]) - static_cast<uint32_t>(r);
      wide |= static_cast<uint32_t>(d > 1u);
      rows[c] = r;
      starts[c] = idx[k];
      c += static_cast<int32_t>((d != 0) & (r >= lo) & (r <= hi));
    }
  } else {
    // Falling: a pair starts on the row of its second sample.
    for (int32_t k = 0; k + 1 < n; ++k) {
      const int32_t r = pos[k + 1];
      const uint32_t d = static_cast<uint32_t>(pos[k]) - static_cast<uint32_t>(r);
      wide |= static_cast<uint32_t>(d > 1u);
      rows[c] = r;
      starts[c] = idx[k + 1];
      c += static_cast<int32_t>((d != 0) & (r >= lo) & (r <= hi));
    }
  }
  return wide ? -1 : c;
}

// The runs of a wiggle trace, in drawing order, on a plane (TracePlane or WindowPlane); deflection(k)
// is the rounded, limited deflection of listed sample k.
template <typename Plane, typename Deflection>
void wiggleRuns(Plane& plane, int64_t b, const int32_t* pos, int32_t n, int64_t alongOrigin,
                int64_t alongExtent, int32_t fill, uint8_t fc, uint8_t lc, Deflection deflection) {
  // Point (p, d) fills its row when its side is filled, then joins (p + 1, dNext).
  auto point = [&](int64_t p, int32_t d, int32_t dNext) {
    if ((fill < 0 && d < 0) || (fill > 0 && d > 0)) plane.Run(p, b, b + d, fc);
    plane.Step(p, b + d, b + dNext, lc);
  };

  // Pairs on one row draw the stroke between their deflections; consecutive ones on the same row
  // join end to end, so they are drawn together as one run from the smallest to the largest.
  bool stroke = false;
  int64_t strokeAt = 0;
  int32_t strokeLo = 0, strokeHi = 0;
  auto flush = [&] {
    if (stroke) plane.Run(strokeAt, b + strokeLo, b + strokeHi, lc);
    stroke = false;
  };

  bool known = false;  // the deflection of sample k is already in dk
  int32_t dk = 0;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const int64_t pa = int64_t{pos[k]} - alongOrigin;
    const int64_t pb = int64_t{pos[k + 1]} - alongOrigin;
    if (!pairVisible(pa, pb, alongExtent)) {
      flush();
      known = false;
      continue;
    }
    const int32_t da = known ? dk : deflection(k);
    const int32_t db = deflection(k + 1);
    dk = db;
    known = true;
    if (pa == pb) {
      if (stroke && strokeAt == pa) {
        strokeLo = std::min(strokeLo, db);
        strokeHi = std::max(strokeHi, db);
      } else {
        flush();
        stroke = true;
        strokeAt = pa;
        strokeLo = std::min(da, db);
        strokeHi = std::max(da, db);
      }
      continue;
    }
    flush();
    // Point j fills its row and joins it to row j + 1, so only points on the rows -1 ... extent - 1
    // (canvas) can change a pixel.
    if (pb - pa == 1) {
      if (pa < alongExtent) point(pa, da, db);
      continue;
    }
    if (pa - pb == 1) {
      if (pb < alongExtent) point(pb, db, da);
      continue;
    }
    const RowInterpolation ip(pos[k], pos[k + 1], da, db);
    const int64_t p0 = ip.first - alongOrigin;
    const int64_t j0 = std::max<int64_t>(0, -1 - p0);
    const int64_t j1 = std::min<int64_t>(ip.Count() - 2, alongExtent - 1 - p0);
    int64_t acc = ip.acc + j0 * ip.step;
    for (int64_t j = j0; j <= j1; ++j) {
      const auto d = static_cast<int32_t>(acc >> 16);
      acc += ip.step;
      point(p0 + j, d, static_cast<int32_t>(acc >> 16));
    }
  }
  flush();
}

// Pixels q ... q + len - 1 (len >= 1) of a row set to c, where q + 16 <= the end of the row's
// storage allows a masked 16-byte write for short runs: the bytes beyond the run are written back
// unchanged, and the run's length decides nothing but the mask.
#if defined(__SSE2__)
inline void shortRun(uint8_t* q, int64_t len, bool roomFor16, uint8_t c, __m128i colour, __m128i lanes) {
  if (len <= 16 && roomFor16) {
    const __m128i mask = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(len)), lanes);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q),
                     _mm_or_si128(_mm_andnot_si128(mask, old), _mm_and_si128(mask, colour)));
  } else {
    fillBytes(q, len, c);
  }
}
#endif

// The wiggle of wiggleRuns for the common screen layout, a row at a time, from a prepared layout
// with rising rows: one index for every pixel (no fill, or fill and line alike) and every
// deflection inside the canvas. Then the runs a row receives (the join from the row above, the
// stroke of the samples on the row, the fill and the join to the row below) all touch the
// deflection of one of the row's samples, so they form one run, and with one index their order
// does not matter: each row is written once with that run, worked out without branching on the
// data, so that rows of one or two samples, the usual screen zooms, take a few instructions
// each. The join from the row above and the one to
// the row below are both there except on the first and last listed rows, where the neighbouring
// deflection is taken as the row's own, which makes each join a point already in the run; the
// fill is not there on the last listed row either. d[k - k0] is the deflection of listed sample k
// for every k the rows use (one before the first row's samples to one after the last row's).
void wiggleRowsLayout(uint8_t* const* rows, int64_t stride, int64_t extent, int64_t b,
                      const Gfx::RowLayout& L, const int32_t* d, int32_t k0, int32_t fill, uint8_t c) {
  const int32_t n = L.n;
  const int32_t* lastOnRow = L.lastOnRow.data();
  const auto count = static_cast<int64_t>(L.lastOnRow.size());
  const bool fillNegative = fill<0, fillPositive = fill> 0;
#if defined(__SSE2__)
  const __m128i colour = _mm_set1_epi8(static_cast<char>(c));
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#endif
  int32_t f = L.firstOnFirstRow;
  for (int64_t j = 0; j < count; ++j) {
    const int32_t l = lastOnRow[j];
    const int32_t a = d[f - k0], z = d[l - k0];
    int32_t lo = std::min(a, z), hi = std::max(a, z);
    for (int32_t k = f + 1; k < l; ++k) {
      lo = std::min(lo, d[k - k0]);
      hi = std::max(hi, d[k - k0]);
    }
    // Signs and choices as masks (0 or -1): x ^ m - m is x for m = 0 and -x for m = -1.
    const int32_t u = d[f - static_cast<int32_t>(f > 0) - k0];
    const int32_t down = -static_cast<int32_t>(a < u);
    const int32_t rise = ((((a - u) ^ down) - down) + 1) >> 1;
    const int32_t start = u + ((rise ^ down) - down);
    const bool more = l < n - 1;
    const int32_t v = d[l + static_cast<int32_t>(more) - k0];
    const int32_t up = -static_cast<int32_t>(v < z);
    const int32_t half = ((((v - z) ^ up) - up) + 1) >> 1;
    const int32_t stay = half - static_cast<int32_t>(half > 0);
    const int32_t end = z + ((stay ^ up) - up);
    const bool filled = more & ((fillNegative & (z < 0)) | (fillPositive & (z > 0)));
    const int32_t axis = z & (static_cast<int32_t>(filled) - 1);
    // The run cut to the canvas: the part inside of the runs drawn one by one.
    const int64_t from = std::max<int64_t>(b + std::min({lo, start, end, axis}), 0);
    const int64_t to = std::min<int64_t>(b + std::max({hi, start, end, axis}), extent - 1);
    f = l + 1;
    if (from > to) continue;
    uint8_t* q = rows[L.firstRow + j] + from;
    const int64_t len = to - from + 1;
#if defined(__SSE2__)
    shortRun(q, len, from + 16 <= stride, c, colour, lanes);
#else
    fillBytes(q, len, c);
#endif
  }
}

#if defined(LUMBRA_GFX_AVX2)
// For each of the 256 sets of eight lanes, the lanes of the set moved to the front, in order.
struct LanePicks {
  alignas(32) int32_t lanes[256][8];
  LanePicks() {
    for (int m = 0; m < 256; ++m) {
      int c = 0;
      for (int i = 0; i < 8; ++i)
        if (m & (1 << i)) lanes[m][c++] = i;
      while (c < 8) lanes[m][c++] = 0;
    }
  }
};
const LanePicks kLanePicks;

// The lanes of v picked by lastBits to toLast and by firstBits to toFirst, each moved on by the
// number it received.
__attribute__((target("avx2"), always_inline)) inline void pickEight(__m256i v, uint8_t lastBits,
                                                                     uint8_t firstBits, int32_t*& toLast,
                                                                     int32_t*& toFirst) {
  const __m256i lastOrder = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLanePicks.lanes[lastBits]));
  const __m256i firstOrder = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLanePicks.lanes[firstBits]));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(toLast), _mm256_permutevar8x32_epi32(v, lastOrder));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(toFirst), _mm256_permutevar8x32_epi32(v, firstOrder));
  toLast += __builtin_popcount(lastBits);
  toFirst += __builtin_popcount(firstBits);
}

// The deflections d[i] whose bit is set in lastBits[i / 8] (firstBits[i / 8]), in order, to last
// (first), for the whole eights of d that the bits cover; both need room for eight more than
// they receive.
__attribute__((target("avx2"))) void pickDeflections(const int32_t* d, const uint8_t* lastBits,
                                                     const uint8_t* firstBits, int64_t blocks, int32_t* last,
                                                     int32_t* first) {
  for (int64_t i = 0; i < blocks; ++i)
    pickEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 8 * i)), lastBits[i], firstBits[i],
              last, first);
}

// pickDeflections straight from the samples: the deflections RoundLimited(s[i] x gain, limit) for
// i = 0 ... m - 1 whose bit is set in lastBits (firstBits) to last (first), eight at a time
// without keeping the others.
__attribute__((target("avx2"))) void pickRoundedAvx2(const float* s, int32_t m, double gain, int32_t limit,
                                                     const uint8_t* lastBits, const uint8_t* firstBits,
                                                     int32_t* last, int32_t* first) {
  const Rounding8Avx2 rounding(gain, limit);
  int32_t* toLast = last;
  int32_t* toFirst = first;
  int64_t i = 0;
  prefetchSamples(s, m);
  for (; 8 * i + 8 <= m; ++i) {
    if ((i & 1) == 0) _mm_prefetch(reinterpret_cast<const char*>(s + 8 * i + kPrefetchAhead), _MM_HINT_T0);
    pickEight(rounding.Eight(s + 8 * i), lastBits[i], firstBits[i], toLast, toFirst);
  }
  if (8 * i < m) {
    alignas(32) int32_t tail[8] = {};
    for (int64_t k = 8 * i; k < m; ++k)
      tail[k - 8 * i] = RoundLimited(static_cast<double>(s[k]) * gain, limit);
    pickEight(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)), lastBits[i], firstBits[i], toLast,
              toFirst);
  }
}

// wiggleRowsLayout for layouts with at most two samples on a row, eight rows at a time. A row's
// first sample follows the last one of the row above, so with the deflections at every row's
// last sample (z) and first sample (a) picked out in row order, the row above's last one (u) and
// the row below's first one (v) are the neighbouring entries. last[j + 1] and first[j] hold z and
// a of row j, last[0] the u of the first row and first[count] the v of the last row; both have
// room for 16 more. The rows lie stride bytes apart and are extent pixels wide: each row's run is
// cut to them (the runs a row receives form one run, and the part of it inside the canvas is the
// union of their parts inside, which is what drawing them one by one leaves).
struct RowRunsAvx2 {
  __m256i one, zero, fillNegative, fillPositive, filledBefore, rowStep, lowest, highest;
  const int32_t* last;
  const int32_t* first;
  __attribute__((target("avx2")))
  RowRunsAvx2(const Gfx::RowLayout& L, int64_t b, int64_t extent, const int32_t* lastDeflections,
              const int32_t* firstDeflections, int32_t fill)
      : one(_mm256_set1_epi32(1)),
        zero(_mm256_setzero_si256()),
        fillNegative(_mm256_set1_epi32(fill < 0 ? -1 : 0)),
        fillPositive(_mm256_set1_epi32(fill > 0 ? -1 : 0)),
        // Rows before this one fill; the last listed row does not.
        filledBefore(_mm256_set1_epi32(static_cast<int32_t>(
            L.lastOnRow.back() == L.n - 1 ? L.lastOnRow.size() - 1 : L.lastOnRow.size()))),
        rowStep(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
        // The run of a row in pixels from the trace, b + lo ... b + hi, limited to the canvas; the
        // trace lies within a clip (< 2^31) of it.
        lowest(_mm256_set1_epi32(static_cast<int32_t>(-b))),
        highest(_mm256_set1_epi32(static_cast<int32_t>(extent - 1 - b))),
        last(lastDeflections),
        first(firstDeflections) {}
  // The runs of rows j ... j + 7: their first pixel from the trace and their length (0 for a run
  // outside the canvas).
  __attribute__((target("avx2"), always_inline)) inline void Eight(int64_t j, __m256i& low,
                                                                   __m256i& length) const {
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + j));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + j + 1));
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + j));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + j + 1));
    // The join from the row above ends ceil(|a - u| / 2) from u towards a.
    const __m256i rise =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(a, u)), one), 1);
    const __m256i start =
        _mm256_blendv_epi8(_mm256_add_epi32(u, rise), _mm256_sub_epi32(u, rise), _mm256_cmpgt_epi32(u, a));
    // The join to the row below leaves z and stays on this row ceil(|v - z| / 2) - 1 further.
    const __m256i half =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_abs_epi32(_mm256_sub_epi32(v, z)), one), 1);
    const __m256i stay = _mm256_max_epi32(_mm256_sub_epi32(half, one), zero);
    const __m256i end =
        _mm256_blendv_epi8(_mm256_add_epi32(z, stay), _mm256_sub_epi32(z, stay), _mm256_cmpgt_epi32(z, v));
    // The fill from z to the axis.
    const __m256i more = _mm256_cmpgt_epi32(
        filledBefore, _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(j)), rowStep));
    const __m256i filled =
        _mm256_and_si256(more, _mm256_or_si256(_mm256_and_si256(fillNegative, _mm256_cmpgt_epi32(zero, z)),
                                               _mm256_and_si256(fillPositive, _mm256_cmpgt_epi32(z, zero))));
    const __m256i axis = _mm256_andnot_si256(filled, z);
    __m256i lo = _mm256_min_epi32(_mm256_min_epi32(a, z), _mm256_min_epi32(start, end));
    __m256i hi = _mm256_max_epi32(_mm256_max_epi32(a, z), _mm256_max_epi32(start, end));
    // Cut to the canvas: b + low lies in 0 ... extent, the run is empty where it lies outside.
    lo = _mm256_min_epi32(_mm256_max_epi32(_mm256_min_epi32(lo, axis), lowest),
                          _mm256_add_epi32(highest, one));
    hi = _mm256_min_epi32(_mm256_max_epi32(hi, axis), highest);
    low = lo;
    length = _mm256_max_epi32(_mm256_add_epi32(_mm256_sub_epi32(hi, lo), one), zero);
  }
};

__attribute__((target("avx2"))) void wiggleRowsLayoutAvx2(uint8_t* const* rows, int64_t stride,
                                                          int64_t extent, int64_t b, const Gfx::RowLayout& L,
                                                          const int32_t* last, const int32_t* first,
                                                          int32_t fill, uint8_t c) {
  const auto count = static_cast<int64_t>(L.lastOnRow.size());
  const RowRunsAvx2 runs(L, b, extent, last, first, fill);
  const __m128i colour = _mm_set1_epi8(static_cast<char>(c));
  const __m256i sixteen = _mm256_set1_epi32(16);
  const __m256i room = _mm256_set1_epi32(static_cast<int32_t>(std::min<int64_t>(stride - b, 1 << 30)));
  // 16 bytes from ones + 16 - len select the first len bytes (0 <= len <= 16).
  alignas(16) static const uint8_t ones[32] = {255, 255, 255, 255, 255, 255, 255, 255,
                                               255, 255, 255, 255, 255, 255, 255, 255};
  const __m256i rowsLow = _mm256_setr_epi64x(0, stride, 2 * stride, 3 * stride);
  const __m256i rowsHigh = _mm256_setr_epi64x(4 * stride, 5 * stride, 6 * stride, 7 * stride);
  const __m256i base = _mm256_set1_epi64x(b);
  alignas(32) int32_t lo[8], len[8];
  for (int64_t j = 0; j < count; j += 8) {
    __m256i low, length;
    runs.Eight(j, low, length);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lo), low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(len), length);
    // Runs of at most 16 pixels whose 16 bytes stay inside the row's storage are written masked.
    const __m256i tooLong = _mm256_or_si256(_mm256_cmpgt_epi32(length, sixteen),
                                            _mm256_cmpgt_epi32(_mm256_add_epi32(low, sixteen), room));
    const int64_t here = std::min<int64_t>(8, count - j);
    uint8_t* row = rows[L.firstRow + j];
    if (here == 8 && _mm256_testz_si256(tooLong, tooLong)) {
      // Where each run starts from the first row of the eight, and where its mask starts in ones.
      alignas(32) int64_t at[8], maskAt[8];
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(at),
          _mm256_add_epi64(_mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(low)), rowsLow),
                           base));
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(at + 4),
          _mm256_add_epi64(
              _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_extracti128_si256(low, 1)), rowsHigh), base));
      const __m256i maskStart = _mm256_sub_epi32(sixteen, length);
      _mm256_store_si256(reinterpret_cast<__m256i*>(maskAt),
                         _mm256_cvtepi32_epi64(_mm256_castsi256_si128(maskStart)));
      _mm256_store_si256(reinterpret_cast<__m256i*>(maskAt + 4),
                         _mm256_cvtepi32_epi64(_mm256_extracti128_si256(maskStart, 1)));
      for (int r = 0; r < 8; ++r) {
        uint8_t* q = row + at[r];
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + maskAt[r]));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_blendv_epi8(old, colour, mask));
      }
      continue;
    }
    for (int64_t r = 0; r < here; ++r, row += stride) {
      if (len[r] <= 0) continue;
      uint8_t* q = row + (b + lo[r]);
      if (len[r] <= 16 && b + lo[r] + 16 <= stride) {
        const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ones + 16 - len[r]));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_blendv_epi8(old, colour, mask));
      } else {
        fillBytes(q, len[r], c);
      }
    }
  }
}

// wiggleRowsLayoutAvx2 with masked stores, which write nothing outside a run and cannot fault
// beyond it: every run of up to 64 pixels is one store.
__attribute__((target("avx2,avx512f,avx512bw,avx512vl,bmi2"))) void wiggleRowsLayoutAvx512(
    uint8_t* const* rows, int64_t stride, int64_t extent, int64_t b, const Gfx::RowLayout& L,
    const int32_t* last, const int32_t* first, int32_t fill, uint8_t c) {
  const auto count = static_cast<int64_t>(L.lastOnRow.size());
  const RowRunsAvx2 runs(L, b, extent, last, first, fill);
  const __m512i colour = _mm512_set1_epi8(static_cast<char>(c));
  const __m256i base = _mm256_set1_epi32(static_cast<int32_t>(b));
  alignas(32) int32_t at[8], len[8];
  for (int64_t j = 0; j < count; j += 8) {
    __m256i low, length;
    runs.Eight(j, low, length);
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi32(low, base));
    _mm256_store_si256(reinterpret_cast<__m256i*>(len), length);
    const int64_t here = std::min<int64_t>(8, count - j);
    uint8_t* row = rows[L.firstRow + j];
    for (int64_t r = 0; r < here; ++r, row += stride) {
      if (len[r] <= 64)
        _mm512_mask_storeu_epi8(row + at[r], _bzhi_u64(~0ull, static_cast<unsigned>(len[r])), colour);
      else
        fillBytes(row + at[r], len[r], c);
    }
  }
}

// The rows of a layout from the deflections at their ends (as wiggleRowsLayoutAvx2 takes them),
// with the widest writes the processor has.
void wiggleRowsFromEnds(uint8_t* const* rows, int64_t stride, int64_t extent, int64_t b,
                        const Gfx::RowLayout& L, const int32_t* last, const int32_t* first, int32_t fill,
                        uint8_t c) {
  if (avx512Available())
    wiggleRowsLayoutAvx512(rows, stride, extent, b, L, last, first, fill, c);
  else
    wiggleRowsLayoutAvx2(rows, stride, extent, b, L, last, first, fill, c);
}
#endif

}  // namespace

void Gfx::rowEndScratch(size_t rows, int32_t*& last, int32_t*& first) {
  // Room for the picks of a whole eight beyond the rows and for reading eight rows at a time.
  if (scratchLast_.size() < rows + 17) {
    scratchLast_.resize(rows + 17);
    scratchFirst_.resize(rows + 17);
  }
  last = scratchLast_.data();
  first = scratchFirst_.data();
}

template <bool kLR>
void Gfx::wiggle(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                 int32_t fill, double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex,
                 const RowLayout* layout) {
  if (n <= 0 || !idx || !pos || !samples) return;
  if (clip <= 0) clip = 1;
  // "across" is the deflection axis (x for TB), "along" the time axis.
  const int64_t acrossOrigin = kLR ? originY_ : originX_;
  const int64_t acrossExtent = kLR ? height_ : width_;
  const int64_t alongOrigin = kLR ? originX_ : originY_;
  const int64_t alongExtent = kLR ? width_ : height_;
  const int64_t b = int64_t{base} - acrossOrigin;
  if ((b - clip < 0 && b + clip < 0) || (b - clip > acrossExtent && b + clip > acrossExtent)) return;
  if (rows_.empty()) return;
  const auto fc = static_cast<uint8_t>(fillIndex);
  const auto lc = static_cast<uint8_t>(lineIndex);

  // The deflections of listed samples k0 ... k0 + m - 1, with room for `extra` more.
  auto deflections = [&](int32_t k0, int32_t m, size_t extra, int consecutive) {
    if (scratchDeflections_.size() < static_cast<size_t>(m) + extra)
      scratchDeflections_.resize(static_cast<size_t>(m) + extra);
    int32_t* d = scratchDeflections_.data();
    roundedProducts(idx + k0, m, samples, gain, clip, d, consecutive);
    return d;
  };

  // Time down the page in one index: lists without a prepared layout get one for this trace.
  if (!kLR && !layout && n >= 2 && (fill == 0 || fc == lc)) {
    prepareLayout<kLR>(idx, pos, n, scratchLayout_);
    layout = &scratchLayout_;
  }
  // A prepared layout with rising rows gives the rows the canvas shows and the samples on each:
  // only their deflections are worked out, and the rows are drawn straight from the layout, each
  // cut to the canvas (a trace within 2^30 pixels of it).
  if (!kLR && layout && (fill == 0 || fc == lc) && layoutFits<kLR>(*layout) && layout->rising &&
      b > -(int64_t{1} << 30) && b < (int64_t{1} << 30)) {
    if (layout->lastOnRow.empty()) return;  // no listed sample on the canvas rows
    const int32_t k0 = layout->neededFrom;
    const int32_t m = layout->neededTo - k0 + 1;
#if defined(LUMBRA_GFX_AVX2)
    // With at most two samples on a row, only the deflections at the first and last sample of
    // each row are kept; with every sample listed once, straight from the trace.
    if (layout->mostOnRow <= 2 && avx2Available()) {
      const size_t rows = layout->lastOnRow.size();
      int32_t* last = nullptr;
      int32_t* first = nullptr;
      rowEndScratch(rows, last, first);
      if (layout->consecutive) {
        const float* s = samples + idx[k0];
        pickRoundedAvx2(s, m, gain, clip, layout->lastBits.data(), layout->firstBits.data(), last + 1, first);
        last[0] = RoundLimited(static_cast<double>(s[0]) * gain, clip);
        first[rows] = RoundLimited(static_cast<double>(s[m - 1]) * gain, clip);
      } else {
        // Whole eights, for picking the deflections of the rows out eight at a time.
        const int32_t* d = deflections(k0, m, 8, 0);
        const auto blocks = static_cast<int64_t>(layout->lastBits.size());
        pickDeflections(d, layout->lastBits.data(), layout->firstBits.data(), blocks, last + 1, first);
        last[0] = d[0];
        first[rows] = d[m - 1];
      }
      wiggleRowsFromEnds(rows_.data(), stride_, acrossExtent, b, *layout, last, first, fill, lc);
      return;
    }
#endif
    const int32_t* d = deflections(k0, m, 0, layout->consecutive ? 1 : 0);
    wiggleRowsLayout(rows_.data(), stride_, acrossExtent, b, *layout, d, k0, fill, lc);
    return;
  }

#if defined(LUMBRA_GFX_AVX2)
  // A gapped layout (more rows than samples, as on paper) is drawn a row at a time the same way,
  // with the points between samples two rows apart taken as their pair's interpolation draws them.
  if (!kLR && layout && (fill == 0 || fc == lc) && layout->gapped && layout->origin == alongOrigin &&
      layout->extent == alongExtent && layout->mostOnRow <= 2 && b > -(int64_t{1} << 30) &&
      b < (int64_t{1} << 30) && avx2Available()) {
    if (layout->lastOnRow.empty()) return;
    const int32_t k0 = layout->neededFrom;
    const int32_t m = layout->neededTo - k0 + 1;
    const int32_t* d = deflections(k0, m, 0, layout->consecutive ? 1 : 0);
    const size_t rows = layout->lastOnRow.size();
    int32_t* last = nullptr;
    int32_t* first = nullptr;
    rowEndScratch(rows, last, first);
    const int32_t* gl = layout->gapLast.data();
    const int32_t* gf = layout->gapFirst.data();
    for (size_t i = 0; i <= rows; ++i) {
      last[i] = (d[gl[2 * i]] + d[gl[2 * i + 1]]) >> 1;
      first[i] = (d[gf[2 * i]] + d[gf[2 * i + 1]]) >> 1;
    }
    wiggleRowsFromEnds(rows_.data(), stride_, acrossExtent, b, *layout, last, first, fill, lc);
    return;
  }
#endif

  // Pair by pair; time down the page with the deflections worked out first, all at once.
  if (!kLR) {
    scratchDeflections_.resize(static_cast<size_t>(n));
    int32_t* d = scratchDeflections_.data();
    roundedProducts(idx, n, samples, gain, clip, d);
    const TracePlane<kLR> plane{rows_.data(), width_, height_};
    wiggleRuns(plane, b, pos, n, alongOrigin, alongExtent, fill, fc, lc, [d](int32_t k) { return d[k]; });
    return;
  }
  TracePlane<kLR> plane{rows_.data(), width_, height_};
  wiggleRuns(plane, b, pos, n, alongOrigin, alongExtent, fill, fc, lc,
             [&](int32_t k) { return RoundLimited(static_cast<double>(samples[idx[k]]) * gain, clip); });
}

namespace {

// The gapped part of a layout (Gfx::RowLayout::gapped) for rising positions that step by 0, 1 or
// 2 rows, with out's origin and extent set; nothing for other lists.
void prepareGaps(const int32_t* idx, const int32_t* pos, int32_t n, Gfx::RowLayout& out) {
  if (int64_t{pos[n - 1]} < pos[0]) return;
  for (int32_t k = 0; k + 1 < n; ++k)
    if (static_cast<uint32_t>(pos[k + 1]) - static_cast<uint32_t>(pos[k]) > 2u) return;
  const int64_t lo = std::max<int64_t>(int64_t{pos[0]} - out.origin, 0);
  const int64_t hi = std::min<int64_t>(int64_t{pos[n - 1]} - out.origin, out.extent - 1);
  out.gapped = true;
  out.consecutive = consecutiveSamples(idx, n);
  out.rising = true;
  if (lo > hi) return;
  // The points in order, each as its pair of samples and its row: the samples, and after a
  // sample whose next one lies two rows on, the point between them.
  struct Point {
    int32_t a, b;
    int64_t row;
  };
  std::vector<Point> points;
  points.reserve(static_cast<size_t>(n) * 2);
  for (int32_t k = 0; k < n; ++k) {
    const int64_t p = int64_t{pos[k]} - out.origin;
    points.push_back({k, k, p});
    if (k + 1 < n && pos[k + 1] - pos[k] == 2) points.push_back({k, k + 1, p + 1});
  }
  size_t e0 = 0;
  while (points[e0].row < lo) ++e0;
  size_t e1 = points.size() - 1;
  while (points[e1].row > hi) --e1;
  const size_t before = e0 > 0 ? e0 - 1 : e0;
  const size_t after = e1 + 1 < points.size() ? e1 + 1 : e1;
  out.firstRow = lo;
  const auto rows = static_cast<size_t>(hi - lo + 1);
  out.lastOnRow.assign(rows, 0);
  out.neededFrom = points[before].a;
  out.neededTo = points[after].b;
  out.gapLast.assign(2 * (rows + 1), 0);
  out.gapFirst.assign(2 * (rows + 1), 0);
  auto put = [&](std::vector<int32_t>& to, size_t at, const Point& p) {
    to[2 * at] = p.a - out.neededFrom;
    to[2 * at + 1] = p.b - out.neededFrom;
  };
  put(out.gapLast, 0, points[before]);
  put(out.gapFirst, rows, points[after]);
  out.firstOnFirstRow = points[e0].a;
  int32_t onRow = 0;
  for (size_t e = e0; e <= e1; ++e) {
    const auto j = static_cast<size_t>(points[e].row - lo);
    const bool firstOnRow = e == e0 || points[e - 1].row != points[e].row;
    onRow = firstOnRow ? 1 : onRow + 1;
    out.mostOnRow = std::max(out.mostOnRow, onRow);
    if (firstOnRow) put(out.gapFirst, j, points[e]);
    put(out.gapLast, j + 1, points[e]);
    out.lastOnRow[j] = points[e].a;
  }
}

}  // namespace

template <bool kLR>
void Gfx::prepareLayout(const int32_t* idx, const int32_t* pos, int32_t n, RowLayout& out) const {
  out.idx = idx;
  out.pos = pos;
  out.n = n;
  out.rowSteps = false;
  out.origin = kLR ? originX_ : originY_;
  out.extent = kLR ? width_ : height_;
  out.rows.clear();
  out.starts.clear();
  out.rising = false;
  out.consecutive = false;
  out.firstRow = 0;
  out.firstOnFirstRow = 0;
  out.lastOnRow.clear();
  out.mostOnRow = 0;
  out.neededFrom = 0;
  out.neededTo = -1;
  out.lastBits.clear();
  out.firstBits.clear();
  out.gapped = false;
  out.gapLast.clear();
  out.gapFirst.clear();
  if (n < 2 || !idx || !pos) return;
  const auto size = static_cast<size_t>(n);
  out.rows.resize(size);
  out.starts.resize(size);
  const int32_t count =
      rowStarts(idx, pos, n, out.origin, out.origin + out.extent, out.rows.data(), out.starts.data());
  if (count < 0) {
    out.rows.clear();
    out.starts.clear();
    prepareGaps(idx, pos, n, out);
    return;
  }
  out.rows.resize(static_cast<size_t>(count));
  out.starts.resize(static_cast<size_t>(count));
  out.rowSteps = true;
  out.consecutive = consecutiveSamples(idx, n);
  out.rising = int64_t{pos[n - 1]} >= pos[0];
  if (!out.rising) return;
  // Rising by 0 or 1, every row from the first position to the last holds a listed sample.
  const int64_t lo = std::max<int64_t>(int64_t{pos[0]} - out.origin, 0);
  const int64_t hi = std::min<int64_t>(int64_t{pos[n - 1]} - out.origin, out.extent - 1);
  if (lo > hi) return;
  out.firstRow = lo;
  out.lastOnRow.assign(static_cast<size_t>(hi - lo + 1), 0);
  out.firstOnFirstRow = -1;
  for (int32_t k = 0; k < n; ++k) {
    const int64_t p = int64_t{pos[k]} - out.origin;
    if (p < lo || p > hi) continue;
    if (out.firstOnFirstRow < 0) out.firstOnFirstRow = k;
    out.lastOnRow[static_cast<size_t>(p - lo)] = k;
  }
  out.neededFrom = std::max(out.firstOnFirstRow - 1, 0);
  out.neededTo = std::min(out.lastOnRow.back() + 1, n - 1);
  const auto blocks = static_cast<size_t>((out.neededTo - out.neededFrom + 8) / 8);
  out.lastBits.assign(blocks, 0);
  out.firstBits.assign(blocks, 0);
  auto mark = [&](std::vector<uint8_t>& bits, int32_t k) {
    const int32_t i = k - out.neededFrom;
    bits[static_cast<size_t>(i / 8)] |= static_cast<uint8_t>(1u << (i % 8));
  };
  int32_t f = out.firstOnFirstRow;
  for (const int32_t l : out.lastOnRow) {
    out.mostOnRow = std::max(out.mostOnRow, l - f + 1);
    mark(out.firstBits, f);
    mark(out.lastBits, l);
    f = l + 1;
  }
}

template <bool kLR>
bool Gfx::layoutFits(const RowLayout& layout) const {
  return layout.rowSteps && layout.origin == (kLR ? originX_ : originY_) &&
         layout.extent == (kLR ? width_ : height_) && layout.rows.size() == layout.starts.size();
}

void Gfx::PrepareRowLayoutTB(const int32_t* idx, const int32_t* pos, int32_t n, RowLayout& out) const {
  prepareLayout<false>(idx, pos, n, out);
}

void Gfx::PrepareRowLayoutLR(const int32_t* idx, const int32_t* pos, int32_t n, RowLayout& out) const {
  prepareLayout<true>(idx, pos, n, out);
}

template <bool kLR>
void Gfx::density(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                  int32_t halfWidth, double gain, const RowLayout* layout) {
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
  const TracePlane<kLR> plane{rows_.data(), width_, height_};

  // Positions moving by at most one row at a time: every pair paints at most its upper row, with
  // the index of the sample on it, so those rows are listed first and their indices worked out
  // all at once.
  if (n >= 2) {
    const auto size = static_cast<size_t>(n);
    const int32_t* r = nullptr;
    const int32_t* starts = nullptr;
    int32_t count = -1;
    if (layout && layoutFits<kLR>(*layout)) {
      // Listed up to the row just beyond the canvas, which is at one end of the list since the
      // rows rise (or fall) strictly.
      r = layout->rows.data();
      starts = layout->starts.data();
      count = static_cast<int32_t>(layout->rows.size());
      if (count > 0 && r[count - 1] >= alongOrigin + alongExtent) --count;
      if (count > 0 && r[0] >= alongOrigin + alongExtent) {
        ++r;
        ++starts;
        --count;
      }
    } else {
      scratchStartRows_.resize(size);
      scratchStartSamples_.resize(size);
      count = rowStarts(idx, pos, n, alongOrigin, alongOrigin + alongExtent - 1, scratchStartRows_.data(),
                        scratchStartSamples_.data());
      r = scratchStartRows_.data();
      starts = scratchStartSamples_.data();
    }
    if (count >= 0) {
      scratchDeflections_.resize(size);
      int32_t* v = scratchDeflections_.data();
      roundedProducts(starts, count, samples, gain, 119, v);
      for (int32_t i = 0; i < count; ++i)
        plane.Fill(int64_t{r[i]} - alongOrigin, q0, q1, static_cast<uint8_t>(v[i] + 136));
      return;
    }
  }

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
    // A pair on one row paints nothing.
    const int32_t ra = pos[k], rb = pos[k + 1];
    if (ra == rb) continue;
    const int64_t pa = int64_t{ra} - alongOrigin;
    const int64_t pb = int64_t{rb} - alongOrigin;
    if (!pairVisible(pa, pb, alongExtent)) continue;
    // A pair one row long paints its upper row with the index of the sample on it.
    if (pb - pa == 1) {
      if (pa >= 0 && pa < alongExtent) plane.Fill(pa, q0, q1, static_cast<uint8_t>(indexOf(k)));
      continue;
    }
    if (pa - pb == 1) {
      if (pb >= 0 && pb < alongExtent) plane.Fill(pb, q0, q1, static_cast<uint8_t>(indexOf(k + 1)));
      continue;
    }
    const RowInterpolation ip(ra, rb, indexOf(k), indexOf(k + 1));
    const int64_t p0 = ip.first - alongOrigin;
    const int64_t j0 = std::max<int64_t>(0, -p0);
    const int64_t j1 = std::min<int64_t>(ip.Count() - 2, alongExtent - 1 - p0);
    int64_t acc = ip.acc + j0 * ip.step;
    for (int64_t j = j0; j <= j1; ++j, acc += ip.step)
      plane.Fill(p0 + j, q0, q1, static_cast<uint8_t>(acc >> 16));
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
  if ((qa < 0 && qb < 0) || (qa > alongExtent && qb > alongExtent) || line < 0 || line > acrossExtent) return;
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

void Gfx::colorRows(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples, double gain,
                    int32_t lo, int32_t hi, std::vector<int32_t>& rows, std::vector<int32_t>& indices) {
  if (n >= 2 && idx && pos && samples && lo <= hi) {
    const auto size = static_cast<size_t>(n);
    rows.resize(size);
    scratchStartSamples_.resize(size);
    const int32_t count = rowStarts(idx, pos, n, lo, hi, rows.data(), scratchStartSamples_.data());
    if (count >= 0) {
      rows.resize(static_cast<size_t>(count));
      indices.resize(static_cast<size_t>(count));
      int32_t* v = indices.data();
      roundedProducts(scratchStartSamples_.data(), count, samples, gain, 119, v);
      for (int32_t i = 0; i < count; ++i) v[i] += 136;
      return;
    }
  }
  PrepareColorTrace(idx, pos, n, samples, gain, lo, hi, rows, indices);
}

const int64_t* Gfx::rampSteps(int64_t divisor) {
  if (divisor != rampStepsDivisor_ || rampSteps_.size() != 511) {
    rampSteps_.resize(511);
    for (int64_t j = 0; j < 511; ++j)
      rampSteps_[static_cast<size_t>(j)] = divisor > 0 ? (j - 255) * 65536 / divisor : 0;
    rampStepsDivisor_ = divisor;
  }
  return rampSteps_.data();
}

template <bool kLR>
void Gfx::band(int32_t baseA, int32_t baseB, const int32_t* rows, const int32_t* indexA,
               const int32_t* indexB, int64_t count) {
  if (count <= 0 || rows_.empty()) return;
  // One ramp per listed row of A, from A's baseline to B's; the ends, and so the columns written
  // and the divisor of the step, are the same on every row.
  const int64_t lineOrigin = kLR ? originX_ : originY_;
  const int64_t lineExtent = kLR ? width_ : height_;
  const int64_t runOrigin = kLR ? originY_ : originX_;
  const int64_t runExtent = kLR ? height_ : width_;
  int64_t qa = int64_t{baseA} - runOrigin;
  int64_t qb = int64_t{baseB} - runOrigin;
  if ((qa < 0 && qb < 0) || (qa > runExtent && qb > runExtent)) return;
  const bool swapped = qa > qb;
  if (swapped) std::swap(qa, qb);
  const int64_t q0 = std::max<int64_t>(qa, 0);
  const int64_t q1 = std::min<int64_t>(qb, runExtent - 1);
  if (q0 > q1) return;
  // Indices lie in 0 ... 255, so the steps come from a table; anything else is divided.
  const int64_t* steps = rampSteps(qb - qa);
  const FixedDivisor divisor(qb > qa ? qb - qa : 1);
  const int32_t* startIndex = swapped ? indexB : indexA;
  const int32_t* endIndex = swapped ? indexA : indexB;
  const int64_t skip = q0 - qa;
  uint8_t* const* table = rows_.data();
  for (int64_t i = 0; i < count; ++i) {
    const int64_t line = int64_t{rows[i]} - lineOrigin;
    if (static_cast<uint64_t>(line) >= static_cast<uint64_t>(lineExtent)) continue;
    const int64_t is = startIndex[i];
    const int64_t diff = int64_t{endIndex[i]} - is;
    int64_t step;
    if (static_cast<uint64_t>(diff + 255) <= 510u)
      step = steps[diff + 255];
    else
      step = qb == qa ? 0 : divisor.Divide(diff * 65536);
    int64_t acc = is * 65536 + skip * step;
    if (kLR) {
      for (int64_t q = q0; q <= q1; ++q, acc += step) table[q][line] = static_cast<uint8_t>(acc >> 16);
    } else {
      uint8_t* row = table[line];
      for (int64_t q = q0; q <= q1; ++q, acc += step) row[q] = static_cast<uint8_t>(acc >> 16);
    }
  }
}

template <bool kLR>
void Gfx::twoColor(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA, const float* samplesA,
                   int32_t baseB, const int32_t* idxB, const int32_t* posB, int32_t nB, const float* samplesB,
                   double gain) {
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
  colorRows(idxA, posA, nA, samplesA, gain, l, h, scratchRowsA_, scratchIdxA_);
  colorRows(idxB, posB, nB, samplesB, gain, l, h, scratchRowsB_, scratchIdxB_);
  const int64_t count = std::min<int64_t>(
      {hi - lo, static_cast<int64_t>(scratchRowsA_.size()), static_cast<int64_t>(scratchRowsB_.size())});
  band<kLR>(baseA, baseB, scratchRowsA_.data(), scratchIdxA_.data(), scratchIdxB_.data(), count);
}

template <bool kLR>
void Gfx::prepareColor(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples, double gain,
                       ColorTrace& out, const RowLayout* layout) {
  out.lo = 0;
  out.hi = -1;
  out.rows.clear();
  out.indices.clear();
  if (n <= 0 || !idx || !pos || !samples) return;
  const int64_t alongOrigin = kLR ? originX_ : originY_;
  const int64_t alongExtent = kLR ? width_ : height_;
  const int64_t lo = std::max<int64_t>(std::min(pos[0], pos[n - 1]), alongOrigin);
  const int64_t hi = std::min<int64_t>(std::max(pos[0], pos[n - 1]), alongOrigin + alongExtent);
  if (lo > hi) return;
  out.lo = lo;
  out.hi = hi;
  if (layout && layoutFits<kLR>(*layout)) {
    // Every listed start lies in lo ... hi: it is a position below the largest one, at least the
    // smallest one, and at least the canvas's first row and at most the row beyond its last.
    const size_t count = layout->rows.size();
    out.rows.assign(layout->rows.begin(), layout->rows.end());
    out.indices.resize(count);
    int32_t* v = out.indices.data();
    roundedProducts(layout->starts.data(), static_cast<int32_t>(count), samples, gain, 119, v);
    for (size_t i = 0; i < count; ++i) v[i] += 136;
    return;
  }
  colorRows(idx, pos, n, samples, gain, static_cast<int32_t>(lo), static_cast<int32_t>(hi), out.rows,
            out.indices);
}

void Gfx::PrepareColorTraceTB(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                              double gain, ColorTrace& out) {
  prepareColor<false>(idx, pos, n, samples, gain, out);
}

void Gfx::PrepareColorTraceLR(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                              double gain, ColorTrace& out) {
  prepareColor<true>(idx, pos, n, samples, gain, out);
}

void Gfx::PrepareColorTraceTB(const RowLayout& layout, const float* samples, double gain, ColorTrace& out) {
  prepareColor<false>(layout.idx, layout.pos, layout.n, samples, gain, out, &layout);
}

void Gfx::PrepareColorTraceLR(const RowLayout& layout, const float* samples, double gain, ColorTrace& out) {
  prepareColor<true>(layout.idx, layout.pos, layout.n, samples, gain, out, &layout);
}

void Gfx::DrawDensityTraceTB(int32_t base, const RowLayout& layout, const float* samples, int32_t halfWidth,
                             double gain) {
  density<false>(base, layout.idx, layout.pos, layout.n, samples, halfWidth, gain, &layout);
}

void Gfx::DrawDensityTraceLR(int32_t base, const RowLayout& layout, const float* samples, int32_t halfWidth,
                             double gain) {
  density<true>(base, layout.idx, layout.pos, layout.n, samples, halfWidth, gain, &layout);
}

namespace {

// The entries of a band between two prepared traces, or 0 when they do not belong together.
int64_t bandCount(const Gfx::ColorTrace& a, const Gfx::ColorTrace& b) {
  if (a.lo > a.hi || a.lo != b.lo || a.hi != b.hi) return 0;
  if (a.rows.size() != a.indices.size() || b.rows.size() != b.indices.size()) return 0;
  return std::min<int64_t>(
      {a.hi - a.lo, static_cast<int64_t>(a.rows.size()), static_cast<int64_t>(b.rows.size())});
}

}  // namespace

void Gfx::Draw2ColorTraceTB(int32_t baseA, const ColorTrace& a, int32_t baseB, const ColorTrace& b) {
  band<false>(baseA, baseB, a.rows.data(), a.indices.data(), b.indices.data(), bandCount(a, b));
}

void Gfx::Draw2ColorTraceLR(int32_t baseA, const ColorTrace& a, int32_t baseB, const ColorTrace& b) {
  band<true>(baseA, baseB, a.rows.data(), a.indices.data(), b.indices.data(), bandCount(a, b));
}

void Gfx::DrawWiggleTraceTB(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                            const float* samples, int32_t fill, double gain, int32_t clip, int32_t fillIndex,
                            int32_t lineIndex) {
  wiggle<false>(base, idx, pos, n, samples, fill, gain, clip, fillIndex, lineIndex);
}

void Gfx::DrawWiggleTraceLR(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                            const float* samples, int32_t fill, double gain, int32_t clip, int32_t fillIndex,
                            int32_t lineIndex) {
  wiggle<true>(base, idx, pos, n, samples, fill, gain, clip, fillIndex, lineIndex);
}

void Gfx::DrawWiggleTraceTB(int32_t base, const RowLayout& layout, const float* samples, int32_t fill,
                            double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex) {
  wiggle<false>(base, layout.idx, layout.pos, layout.n, samples, fill, gain, clip, fillIndex, lineIndex,
                &layout);
}

void Gfx::DrawWiggleTraceLR(int32_t base, const RowLayout& layout, const float* samples, int32_t fill,
                            double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex) {
  wiggle<true>(base, layout.idx, layout.pos, layout.n, samples, fill, gain, clip, fillIndex, lineIndex,
               &layout);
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
                            const float* samplesA, int32_t baseB, const int32_t* idxB, const int32_t* posB,
                            int32_t nB, const float* samplesB, double gain) {
  twoColor<false>(baseA, idxA, posA, nA, samplesA, baseB, idxB, posB, nB, samplesB, gain);
}

void Gfx::Draw2ColorTraceLR(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                            const float* samplesA, int32_t baseB, const int32_t* idxB, const int32_t* posB,
                            int32_t nB, const float* samplesB, double gain) {
  twoColor<true>(baseA, idxA, posA, nA, samplesA, baseB, idxB, posB, nB, samplesB, gain);
}

void Gfx::DrawHRamp(int32_t y, int32_t xa, int32_t xb, int32_t ia, int32_t ib) {
  ramp<false>(y, xa, xb, ia, ib);
}

void Gfx::DrawVRamp(int32_t x, int32_t ya, int32_t yb, int32_t ia, int32_t ib) {
  ramp<true>(x, ya, yb, ia, ib);
}

}  // namespace lumbra
