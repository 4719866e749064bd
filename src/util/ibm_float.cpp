#include "util/ibm_float.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "util/byte_order.h"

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

// ---- whole arrays, four lanes at a time --------------------------------------------------------

namespace {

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

// Converts between host order and most-significant-byte-first order.
inline U32x4 hostToBig(U32x4 v) {
  if constexpr (kHostBigEndian) {
    return v;
  } else {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v & 0xFF00u) << 8) | (v << 24);
  }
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

// The common case: exponents 39 to 101, where 2^(4 * exponent - 280) is itself a normal single,
// so that one multiplication scales (and rounds) the exactly converted fraction. This covers all
// magnitudes from about 1e-30 up to beyond the single range.
inline bool inCommonRange(U32x4 a, U32x4 b) {
  const I32x4 ea = (I32x4)(a & 0x7F000000u);
  const I32x4 eb = (I32x4)(b & 0x7F000000u);
  const I32x4 outside = (ea < (39 << 24)) | (ea > (101 << 24)) | (eb < (39 << 24)) | (eb > (101 << 24));
  uint64_t halves[2];
  std::memcpy(halves, &outside, sizeof halves);
  return (halves[0] | halves[1]) == 0;
}

inline F32x4 ibmToFloat4Common(U32x4 w) {
  const I32x4 frac = (I32x4)(w & 0x00FFFFFFu);
  const U32x4 scale = ((w & 0x7F000000u) << 1) - ((280u - 127u) << 23);  // exponent field 4e - 153
  const F32x4 mag = __builtin_convertvector(frac, F32x4) * (F32x4)scale;
  I32x4 bits = (I32x4)mag;
  bits = pick(bits > int32_t(kLargestFloatBits), splat(int32_t(kLargestFloatBits)), bits);
  return (F32x4)((U32x4)bits | (w & kSignBit)) + 0.0f;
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
  const I32x4 t = (-e2) & 3;                                  // bits to drop for a base-16 exponent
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

void ibmToIeeeArray(const uint8_t* src, float* dst, int64_t n) {
  if (n <= 0) return;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const U32x4 a = hostToBig(loadWords(src + 4 * i));
    const U32x4 b = hostToBig(loadWords(src + 4 * i + 16));
    F32x4 fa, fb;
    if (inCommonRange(a, b)) {
      fa = ibmToFloat4Common(a);
      fb = ibmToFloat4Common(b);
    } else {
      fa = ibmToFloat4(a);
      fb = ibmToFloat4(b);
    }
    std::memcpy(dst + i, &fa, sizeof fa);
    std::memcpy(dst + i + 4, &fb, sizeof fb);
  }
  for (; i < n; i += 4) {
    const int64_t left = n - i < 4 ? n - i : 4;
    uint8_t block[16] = {};
    std::memcpy(block, src + 4 * i, static_cast<size_t>(4 * left));
    const F32x4 a = ibmToFloat4(hostToBig(loadWords(block)));
    std::memcpy(dst + i, &a, static_cast<size_t>(4 * left));
  }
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
