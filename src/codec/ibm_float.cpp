#include "codec/ibm_float.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "codec/byte_order.h"
#include "codec/cpu_features.h"

namespace lumbra {

namespace {

constexpr uint32_t kSignBit = 0x80000000u;
constexpr uint32_t kLargestIbm = 0x7FFFFFFFu;
constexpr uint32_t kLargestFloatBits = 0x7F7FFFFFu;

}  // namespace

float ibmToIeee(uint32_t word, bool reverse) {
  if (reverse) word = byteSwap32(word);
  uint32_t frac = word & 0x00FFFFFFu;
  if (frac == 0) return 0.0f;
  const uint32_t sign = word & kSignBit;
  const int exponent = static_cast<int>((word >> 24) & 0x7F);

  // Bring the leading one to bit 23; the value is then 1.f * 2^(4 * (exponent - 64) - 1 - shift).
  const int shift = std::countl_zero(frac) - 8;
  frac <<= shift;
  const int biased = 4 * (exponent - 64) - 1 - shift + 127;
  if (biased >= 255) return std::bit_cast<float>(sign | kLargestFloatBits);
  if (biased >= 1) return std::bit_cast<float>(sign | (uint32_t(biased) << 23) | (frac & 0x007FFFFFu));

  // Below the normal range: the value in units of the smallest subnormal is frac / 2^(1 - biased),
  // rounded to nearest, ties to even.
  const int drop = 1 - biased;
  if (drop > 24) return 0.0f;
  uint32_t mant = frac >> drop;
  const uint32_t rest = frac & ((1u << drop) - 1);
  const uint32_t half = 1u << (drop - 1);
  if (rest > half || (rest == half && (mant & 1))) ++mant;  // a carry into bit 23 is the smallest normal
  if (mant == 0) return 0.0f;
  return std::bit_cast<float>(sign | mant);
}

uint32_t doubleToIbmWord(double value) {
  if (std::isnan(value) || value == 0.0) return 0;
  const uint32_t sign = std::signbit(value) ? kSignBit : 0;
  const double magnitude = std::fabs(value);
  if (std::isinf(magnitude)) return sign | kLargestIbm;

  int e2 = 0;
  const double m = std::frexp(magnitude, &e2);  // magnitude = m * 2^e2, 0.5 <= m < 1
  // Base-16 exponent q with 2^e2 = 16^q / 2^t, 0 <= t <= 3, so that the fraction m / 2^t keeps a
  // non-zero leading hex digit.
  const int q = (e2 + 3) >> 2;
  const int t = 4 * q - e2;
  const int exponent = q + 64;
  if (exponent > 127) return sign | kLargestIbm;
  if (exponent < 0) return 0;
  const auto frac = static_cast<uint32_t>(std::ldexp(m, 24 - t));  // truncates toward zero
  return sign | (uint32_t(exponent) << 24) | frac;
}

uint32_t ieeeToIbmWord(float value) { return doubleToIbmWord(static_cast<double>(value)); }

// ---- whole arrays ------------------------------------------------------------------------------

namespace {

using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

inline I32x4 splat(int32_t v) { return I32x4{v, v, v, v}; }
inline I32x4 pick(I32x4 mask, I32x4 a, I32x4 b) { return (mask & a) | (~mask & b); }

inline U32x4 loadWords(const uint8_t* p) {
  U32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void storeWords(uint8_t* p, U32x4 v) { std::memcpy(p, &v, sizeof v); }

// Converts between host order and most-significant-byte-first order: the 16-bit halves of every
// word change places, then the two bytes of every half do.
inline U32x4 hostToBig(U32x4 v) {
  if constexpr (kHostBigEndian) {
    return v;
  } else {
    const U16x8 h = (U16x8)v;
    const U16x8 halves = __builtin_shufflevector(h, h, 1, 0, 3, 2, 5, 4, 7, 6);
    return (U32x4)((U16x8)(halves << 8) | (U16x8)(halves >> 8));
  }
}

// Whether any lane of a comparison mask is set.
inline bool anyLane(I32x4 mask) {
#if defined(__SSE2__)
  return _mm_movemask_ps((__m128)mask) != 0;
#else
  uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
#endif
}

// IBM words to singles without branches: the fraction converts exactly to a float (which also
// normalises it), then two power-of-two scalings apply 2^(4 * exponent - 280). The first scaling
// keeps the value normal and is exact, so the second does the only rounding (to nearest, into the
// subnormal range, or to infinity, which is then clamped to the largest finite value).
inline F32x4 ibmToFloat4(U32x4 w) {
  const I32x4 frac = (I32x4)(w & 0x00FFFFFFu);
  const I32x4 t = (I32x4)((w >> 24) & 0x7Fu) * 4 - 280;  // value = frac * 2^t, t in [-280, 228]
  I32x4 t1 = pick(t < -126, splat(-126), t);
  t1 = pick(t1 > 127, splat(127), t1);
  const I32x4 t2 = pick(t < -200, splat(-200), t) - t1;  // in [-74, 101]; below -200 all is 0 anyway
  const F32x4 s1 = (F32x4)((t1 + 127) << 23);
  const F32x4 s2 = (F32x4)((t2 + 127) << 23);
  const F32x4 mag = __builtin_convertvector(frac, F32x4) * s1 * s2;
  I32x4 bits = (I32x4)mag;
  bits = pick(bits > int32_t(kLargestFloatBits), splat(int32_t(kLargestFloatBits)), bits);
  // Adding +0.0 turns a negative zero into +0.0 and leaves every other value as it is.
  return (F32x4)((U32x4)bits | (w & kSignBit)) + 0.0f;
}

// The common case: exponents 39 to 96. There 2^(4 * exponent - 280) is a normal single between
// 2^-124 and 2^104, and the fraction (below 2^24) times it is a normal single again, at most the
// largest finite one: one multiplication of the exactly converted fraction gives the exact result,
// with no rounding, no subnormal and no overflow. This covers all magnitudes from about 5e-38 up to
// the largest single.
//
// The tests work on e2 = exponent << 25, the exponent with the sign shifted out. Adding kRangeBias
// maps the exponents 39..96 onto the lowest signed values up to kRangeTop, and every other exponent
// above it; e2 - kScaleBias is the bit pattern of the single 2^(4 * exponent - 280).
constexpr uint32_t kRangeBias = 0x80000000u - (39u << 25);
constexpr int32_t kRangeTop = static_cast<int32_t>(0x80000000u + (57u << 25));
constexpr uint32_t kScaleBias = (280u - 127u) << 23;

inline U32x4 shiftedExponent(U32x4 w) { return (w & 0x7F000000u) << 1; }
inline I32x4 outsideCommonRange(U32x4 e2) { return (I32x4)(e2 + kRangeBias) > kRangeTop; }

// Words whose exponent is in the common range. The sign goes onto the integer fraction, so that a
// zero fraction gives +0.0.
inline F32x4 ibmToFloat4Common(U32x4 w, U32x4 e2) {
  const I32x4 frac = (I32x4)(w & 0x00FFFFFFu);
  const I32x4 negative = (I32x4)w >> 31;
  const I32x4 signedFrac = (frac ^ negative) - negative;
  return __builtin_convertvector(signedFrac, F32x4) * (F32x4)(e2 - kScaleBias);
}

// Eight words, most significant byte first, to singles. Blocks in the common range take the short
// route; so do blocks whose other words all have a zero fraction (runs of zero samples), with those
// words set to +0.0 afterwards; every other block goes through the general conversion.
inline void convert8(const uint8_t* src, float* dst) {
  const U32x4 a = hostToBig(loadWords(src));
  const U32x4 b = hostToBig(loadWords(src + 16));
  const U32x4 ea = shiftedExponent(a);
  const U32x4 eb = shiftedExponent(b);
  const I32x4 outA = outsideCommonRange(ea);
  const I32x4 outB = outsideCommonRange(eb);
  F32x4 fa, fb;
  if (!anyLane(outA | outB)) {
    fa = ibmToFloat4Common(a, ea);
    fb = ibmToFloat4Common(b, eb);
  } else {
    const I32x4 zeroA = (I32x4)(a & 0x00FFFFFFu) == 0;
    const I32x4 zeroB = (I32x4)(b & 0x00FFFFFFu) == 0;
    if (!anyLane((outA & ~zeroA) | (outB & ~zeroB))) {
      fa = (F32x4)((I32x4)ibmToFloat4Common(a, ea) & ~zeroA);
      fb = (F32x4)((I32x4)ibmToFloat4Common(b, eb) & ~zeroB);
    } else {
      fa = ibmToFloat4(a);
      fb = ibmToFloat4(b);
    }
  }
  std::memcpy(dst, &fa, sizeof fa);
  std::memcpy(dst + 4, &fb, sizeof fb);
}

void ibmToIeeeArrayBaseline(const uint8_t* src, float* dst, int64_t n) {
  if (n <= 0) return;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) convert8(src + 4 * i, dst + i);
  if (i < n) {
    const auto left = static_cast<size_t>(n - i);
    uint8_t block[32] = {};
    float out[8];
    std::memcpy(block, src + 4 * i, 4 * left);
    convert8(block, out);
    std::memcpy(dst + i, out, sizeof(float) * left);
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define LUMBRA_IBM_AVX2 1

// The same conversion, eight words per vector and sixteen per block, for processors with AVX2.
__attribute__((target("avx2"))) inline __m256 ibmToFloat8Common(__m256i w, __m256i e2) {
  const __m256i frac = _mm256_and_si256(w, _mm256_set1_epi32(0x00FFFFFF));
  // Negates the fraction where the word (its sign bit) is negative.
  const __m256 value = _mm256_cvtepi32_ps(_mm256_sign_epi32(frac, w));
  return _mm256_mul_ps(value,
                       _mm256_castsi256_ps(_mm256_sub_epi32(e2, _mm256_set1_epi32(int32_t(kScaleBias)))));
}

__attribute__((target("avx2"))) inline __m256 ibmToFloat8General(__m256i w) {
  const F32x4 lo = ibmToFloat4((U32x4)_mm256_castsi256_si128(w));
  const F32x4 hi = ibmToFloat4((U32x4)_mm256_extracti128_si256(w, 1));
  return _mm256_set_m128((__m128)hi, (__m128)lo);
}

__attribute__((target("avx2"))) inline void convert16(const uint8_t* src, float* dst) {
  const __m256i swap = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12,  //
                                        3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m256i expMask = _mm256_set1_epi32(0x7F000000);
  const __m256i rangeBias = _mm256_set1_epi32(int32_t(kRangeBias));
  const __m256i rangeTop = _mm256_set1_epi32(kRangeTop);
  __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
  if constexpr (!kHostBigEndian) {
    a = _mm256_shuffle_epi8(a, swap);
    b = _mm256_shuffle_epi8(b, swap);
  }
  const __m256i ea = _mm256_slli_epi32(_mm256_and_si256(a, expMask), 1);
  const __m256i eb = _mm256_slli_epi32(_mm256_and_si256(b, expMask), 1);
  const __m256i outA = _mm256_cmpgt_epi32(_mm256_add_epi32(ea, rangeBias), rangeTop);
  const __m256i outB = _mm256_cmpgt_epi32(_mm256_add_epi32(eb, rangeBias), rangeTop);
  const __m256i outAny = _mm256_or_si256(outA, outB);
  __m256 fa, fb;
  if (_mm256_testz_si256(outAny, outAny)) {
    fa = ibmToFloat8Common(a, ea);
    fb = ibmToFloat8Common(b, eb);
  } else {
    const __m256i fracMask = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i zeroA = _mm256_cmpeq_epi32(_mm256_and_si256(a, fracMask), _mm256_setzero_si256());
    const __m256i zeroB = _mm256_cmpeq_epi32(_mm256_and_si256(b, fracMask), _mm256_setzero_si256());
    const __m256i rest = _mm256_or_si256(_mm256_andnot_si256(zeroA, outA), _mm256_andnot_si256(zeroB, outB));
    if (_mm256_testz_si256(rest, rest)) {
      fa = _mm256_andnot_ps(_mm256_castsi256_ps(zeroA), ibmToFloat8Common(a, ea));
      fb = _mm256_andnot_ps(_mm256_castsi256_ps(zeroB), ibmToFloat8Common(b, eb));
    } else {
      fa = ibmToFloat8General(a);
      fb = ibmToFloat8General(b);
    }
  }
  _mm256_storeu_ps(dst, fa);
  _mm256_storeu_ps(dst + 8, fb);
}

__attribute__((target("avx2"))) void ibmToIeeeArrayAvx2(const uint8_t* src, float* dst, int64_t n) {
  if (n <= 0) return;
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) convert16(src + 4 * i, dst + i);
  if (i < n) {
    const auto left = static_cast<size_t>(n - i);
    uint8_t block[64] = {};
    float out[16];
    std::memcpy(block, src + 4 * i, 4 * left);
    convert16(block, out);
    std::memcpy(dst + i, out, sizeof(float) * left);
  }
}

#endif

bool avx2Available() { return cpuHasAvx2(); }

using ArrayKernel = void (*)(const uint8_t*, float*, int64_t);

ArrayKernel arrayKernel(IbmArrayKernel kernel) {
#ifdef LUMBRA_IBM_AVX2
  if (kernel == IbmArrayKernel::kAvx2 && avx2Available()) return ibmToIeeeArrayAvx2;
#endif
  (void)kernel;
  return ibmToIeeeArrayBaseline;
}

// Singles to IBM words (host order) without branches, equal to ieeeToIbmWord.
inline U32x4 floatToIbm4(F32x4 x) {
  const U32x4 w = (U32x4)x;
  const I32x4 mag = (I32x4)(w & 0x7FFFFFFFu);
  // Subnormals are scaled by 2^64 (exactly) so that the exponent field finds their leading one.
  const I32x4 small = mag < 0x00800000;
  const F32x4 scale = (F32x4)pick(small, splat((64 + 127) << 23), splat(127 << 23));
  const I32x4 y = (I32x4)((F32x4)mag * scale);
  const I32x4 e2 = ((y >> 23) & 0xFF) - 126 - (small & 64);  // |x| = 0.1f * 2^e2
  const I32x4 t = (-e2) & 3;                                 // bits to drop for a base-16 exponent
  const F32x4 frac24 = __builtin_convertvector((y & 0x007FFFFF) | 0x00800000, F32x4);
  const I32x4 frac = __builtin_convertvector(frac24 * (F32x4)((127 - t) << 23), I32x4);  // truncates
  const I32x4 exponent = ((e2 + t) >> 2) + 64;
  const I32x4 zeroOrNan = (mag == 0) | (mag > 0x7F800000);
  const I32x4 inf = mag == 0x7F800000;
  I32x4 word = pick(inf, splat(int32_t(kLargestIbm)), (exponent << 24) | frac);
  word = pick(zeroOrNan, splat(0), word);
  return (U32x4)word | (w & kSignBit & (U32x4)~zeroOrNan);
}

}  // namespace

bool ibmArrayKernelAvailable(IbmArrayKernel kernel) {
  switch (kernel) {
    case IbmArrayKernel::kBaseline: return true;
    case IbmArrayKernel::kAvx2: return avx2Available();
  }
  return false;
}

void ibmToIeeeArrayWith(IbmArrayKernel kernel, const uint8_t* src, float* dst, int64_t n) {
  arrayKernel(kernel)(src, dst, n);
}

void ibmToIeeeArray(const uint8_t* src, float* dst, int64_t n) {
  static const ArrayKernel best = arrayKernel(IbmArrayKernel::kAvx2);
  best(src, dst, n);
}

void ieeeToIbmArray(const float* src, uint8_t* dst, int64_t n) {
  if (n <= 0) return;
  int64_t i = 0;
  // Each block is loaded completely before it is stored, so src and dst may coincide.
  for (; i + 4 <= n; i += 4) {
    F32x4 x;
    std::memcpy(&x, src + i, sizeof x);
    storeWords(dst + 4 * i, hostToBig(floatToIbm4(x)));
  }
  if (i < n) {
    const int64_t left = n - i;
    F32x4 x = {};
    std::memcpy(&x, src + i, static_cast<size_t>(4 * left));
    uint8_t block[16];
    storeWords(block, hostToBig(floatToIbm4(x)));
    std::memcpy(dst + 4 * i, block, static_cast<size_t>(4 * left));
  }
}

void ieeeToIbm(float* values, int64_t count) {
  ieeeToIbmArray(values, reinterpret_cast<uint8_t*>(values), count);
}

}  // namespace lumbra
