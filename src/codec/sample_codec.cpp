#include "codec/sample_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "codec/byte_order.h"
#include "codec/cpu_features.h"
#include "codec/ibm_float.h"

namespace lumbra {

int bytesPerSample(int formatCode) {
  switch (formatCode) {
    case 3:
    case 11: return 2;
    case 6:
    case 9:
    case 12: return 8;
    case 7:
    case 15: return 3;
    case 8:
    case 16: return 1;
    default: return 4;
  }
}

bool isPlausibleFormatCode(int formatCode) {
  return (formatCode > 0 && formatCode < 13) || formatCode == 15 || formatCode == 16;
}

namespace {

inline uint64_t loadUInt64(const uint8_t* p, bool bigEndian) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return bigEndian == kHostBigEndian ? v : byteSwap64(v);
}

inline uint32_t loadUInt24(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]
                   : (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Fixed point with gain: m * 2^-g, exact in a double and rounded once to the nearest single.
inline float fixedWithGain(uint32_t w) {
  const auto mantissa = static_cast<int16_t>(w & 0xFFFFu);
  const int gain = static_cast<int>((w >> 16) & 0xFFu);
  return static_cast<float>(static_cast<double>(mantissa) *
                            std::bit_cast<double>(uint64_t(1023 - gain) << 52));
}

// One sample of a known format; the templates below and the vector decoders agree with it.
template <int kFormat>
inline float decodeOne(const uint8_t* p, bool bigEndian) {
  if constexpr (kFormat == 1) return ibmToIeee(loadUInt32(p, bigEndian), false);
  if constexpr (kFormat == 2) return static_cast<float>(static_cast<int32_t>(loadUInt32(p, bigEndian)));
  if constexpr (kFormat == 3) return static_cast<float>(static_cast<int16_t>(loadUInt16(p, bigEndian)));
  if constexpr (kFormat == 4) return fixedWithGain(loadUInt32(p, bigEndian));
  if constexpr (kFormat == 5) return std::bit_cast<float>(loadUInt32(p, bigEndian));
  if constexpr (kFormat == 6) return static_cast<float>(std::bit_cast<double>(loadUInt64(p, bigEndian)));
  if constexpr (kFormat == 7) {
    const uint32_t v = loadUInt24(p, bigEndian);
    return static_cast<float>(static_cast<int32_t>(v << 8) >> 8);
  }
  if constexpr (kFormat == 8) return static_cast<float>(static_cast<int8_t>(p[0]));
  if constexpr (kFormat == 9)
    return static_cast<float>(static_cast<double>(static_cast<int64_t>(loadUInt64(p, bigEndian))));
  if constexpr (kFormat == 10) return static_cast<float>(loadUInt32(p, bigEndian));
  if constexpr (kFormat == 11) return static_cast<float>(loadUInt16(p, bigEndian));
  if constexpr (kFormat == 12) return static_cast<float>(static_cast<double>(loadUInt64(p, bigEndian)));
  if constexpr (kFormat == 15) return static_cast<float>(loadUInt24(p, bigEndian));
  if constexpr (kFormat == 16) return static_cast<float>(p[0]);
  return 0.0f;
}

}  // namespace

float decodeSample(int formatCode, bool bigEndian, const uint8_t* samples, int64_t i) {
  const uint8_t* p = samples + i * bytesPerSample(formatCode);
  switch (formatCode) {
    case 1: return decodeOne<1>(p, bigEndian);
    case 2: return decodeOne<2>(p, bigEndian);
    case 3: return decodeOne<3>(p, bigEndian);
    case 4: return decodeOne<4>(p, bigEndian);
    case 5: return decodeOne<5>(p, bigEndian);
    case 6: return decodeOne<6>(p, bigEndian);
    case 7: return decodeOne<7>(p, bigEndian);
    case 8: return decodeOne<8>(p, bigEndian);
    case 9: return decodeOne<9>(p, bigEndian);
    case 10: return decodeOne<10>(p, bigEndian);
    case 11: return decodeOne<11>(p, bigEndian);
    case 12: return decodeOne<12>(p, bigEndian);
    case 15: return decodeOne<15>(p, bigEndian);
    case 16: return decodeOne<16>(p, bigEndian);
    default: return 0.0f;
  }
}

// ---- whole traces, a block of samples at a time ----------------------------------------------

namespace {

using U32x4 = uint32_t __attribute__((vector_size(16)));
using I32x4 = int32_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

// One block of decoded samples.
template <int kCount>
struct Floats {
  F32x4 v[kCount / 4];
};

template <bool kBigEndian>
inline constexpr bool kSwap = kBigEndian != kHostBigEndian;

inline U32x4 load16Bytes(const uint8_t* p) {
  U32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

using U16x8 = uint16_t __attribute__((vector_size(16)));

// Reverses the bytes of every 16-bit half.
inline U32x4 swapBytesIn16(U32x4 v) {
  const U16x8 h = (U16x8)v;
  return (U32x4)((U16x8)(h << 8) | (U16x8)(h >> 8));
}

// Reverses the bytes of every 32-bit word: the halves change places, then their bytes do.
inline U32x4 swapBytesIn32(U32x4 v) {
  const U16x8 h = (U16x8)v;
  return swapBytesIn16((U32x4)__builtin_shufflevector(h, h, 1, 0, 3, 2, 5, 4, 7, 6));
}

inline F32x4 toFloat(I32x4 v) { return __builtin_convertvector(v, F32x4); }

// Runs a block kernel (kCount samples of kBytes each) over n samples; the last, incomplete block
// goes through a zero-padded copy so that nothing is read or written beyond the arrays.
template <int kBytes, int kCount, typename Kernel>
inline void decodeBlocks(const uint8_t* src, float* dst, int64_t n, Kernel kernel) {
  if (n <= 0) return;
  int64_t i = 0;
  for (; i + kCount <= n; i += kCount) {
    const Floats<kCount> out = kernel(src + kBytes * i);
    std::memcpy(dst + i, &out, sizeof out);
  }
  if (i < n) {
    const auto left = static_cast<size_t>(n - i);
    uint8_t block[kCount * kBytes] = {};
    std::memcpy(block, src + kBytes * i, kBytes * left);
    const Floats<kCount> out = kernel(block);
    std::memcpy(dst + i, &out, sizeof(float) * left);
  }
}

// Samples one at a time: for machines where the lane tricks below do not apply, and for the formats
// without such tricks in the baseline set.
template <int kFormat, bool kBigEndian>
void decodeOneByOne(const uint8_t* src, float* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) dst[i] = decodeOne<kFormat>(src + i * bytesPerSample(kFormat), kBigEndian);
}

template <int kFormat>
SampleDecoder oneByOne(bool bigEndian) {
  return bigEndian ? decodeOneByOne<kFormat, true> : decodeOneByOne<kFormat, false>;
}

void decodeIbm(const uint8_t* src, float* dst, int64_t n) { ibmToIeeeArray(src, dst, n); }
// IBM words least significant byte first: reversed a block at a time, then decoded as usual.
template <IbmArrayKernel kKernel>
void decodeIbmLittle(const uint8_t* src, float* dst, int64_t n) {
  uint8_t block[4096];
  for (int64_t i = 0; i < n;) {
    const int64_t m = std::min<int64_t>(n - i, sizeof block / 4);
    for (int64_t j = 0; j < m; ++j) storeUInt32(block + 4 * j, loadUInt32(src + 4 * (i + j), false), true);
    ibmToIeeeArrayWith(kKernel, block, dst + i, m);
    i += m;
  }
}
void decodeIbmLittleAuto(const uint8_t* src, float* dst, int64_t n) {
  decodeIbmLittle<IbmArrayKernel::kAvx2>(src, dst, n);
}
void decodeIbmBaseline(const uint8_t* src, float* dst, int64_t n) {
  ibmToIeeeArrayWith(IbmArrayKernel::kBaseline, src, dst, n);
}

template <bool kBigEndian>
void decodeInt32(const uint8_t* src, float* dst, int64_t n) {
  decodeBlocks<4, 4>(src, dst, n, [](const uint8_t* p) {
    U32x4 v = load16Bytes(p);
    if constexpr (kSwap<kBigEndian>) v = swapBytesIn32(v);
    return Floats<4>{{toFloat((I32x4)v)}};
  });
}

template <bool kBigEndian>
void decodeIeee(const uint8_t* src, float* dst, int64_t n) {
  if constexpr (!kSwap<kBigEndian>) {
    if (n > 0) std::memcpy(dst, src, sizeof(float) * static_cast<size_t>(n));
    return;
  }
  decodeBlocks<4, 4>(src, dst, n, [](const uint8_t* p) {
    U32x4 v = load16Bytes(p);
    if constexpr (kSwap<kBigEndian>) v = swapBytesIn32(v);
    return Floats<4>{{(F32x4)v}};
  });
}

// Eight 16-bit samples per block: on a little-endian machine each 32-bit lane holds an even
// sample in its low half and the next odd sample in its high half; arithmetic shifts widen both,
// and the two results are interleaved back into sample order.
template <bool kBigEndian>
void decodeInt16(const uint8_t* src, float* dst, int64_t n) {
  if constexpr (kHostBigEndian) {
    decodeOneByOne<3, kBigEndian>(src, dst, n);
  } else {
    decodeBlocks<2, 8>(src, dst, n, [](const uint8_t* p) {
      U32x4 v = load16Bytes(p);
      if constexpr (kBigEndian) v = swapBytesIn16(v);
      const F32x4 even = toFloat((I32x4)(v << 16) >> 16);
      const F32x4 odd = toFloat((I32x4)v >> 16);
      return Floats<8>{
          {__builtin_shufflevector(even, odd, 0, 4, 1, 5), __builtin_shufflevector(even, odd, 2, 6, 3, 7)}};
    });
  }
}

// Sixteen 8-bit samples per block, widened like the 16-bit ones: byte k of every 32-bit lane
// gives samples k, k + 4, k + 8 and k + 12, which two rounds of interleaving put in order.
void decodeInt8(const uint8_t* src, float* dst, int64_t n) {
  if constexpr (kHostBigEndian) {
    decodeOneByOne<8, false>(src, dst, n);
  } else {
    decodeBlocks<1, 16>(src, dst, n, [](const uint8_t* p) {
      const U32x4 v = load16Bytes(p);
      const F32x4 b0 = toFloat((I32x4)(v << 24) >> 24);                // samples 0, 4, 8, 12
      const F32x4 b1 = toFloat((I32x4)(v << 16) >> 24);                // samples 1, 5, 9, 13
      const F32x4 b2 = toFloat((I32x4)(v << 8) >> 24);                 // samples 2, 6, 10, 14
      const F32x4 b3 = toFloat((I32x4)v >> 24);                        // samples 3, 7, 11, 15
      const F32x4 lo02 = __builtin_shufflevector(b0, b2, 0, 4, 1, 5);  // 0, 2, 4, 6
      const F32x4 hi02 = __builtin_shufflevector(b0, b2, 2, 6, 3, 7);  // 8, 10, 12, 14
      const F32x4 lo13 = __builtin_shufflevector(b1, b3, 0, 4, 1, 5);  // 1, 3, 5, 7
      const F32x4 hi13 = __builtin_shufflevector(b1, b3, 2, 6, 3, 7);  // 9, 11, 13, 15
      return Floats<16>{
          {__builtin_shufflevector(lo02, lo13, 0, 4, 1, 5), __builtin_shufflevector(lo02, lo13, 2, 6, 3, 7),
           __builtin_shufflevector(hi02, hi13, 0, 4, 1, 5), __builtin_shufflevector(hi02, hi13, 2, 6, 3, 7)}};
    });
  }
}

void decodeZero(const uint8_t*, float* dst, int64_t n) {
  if (n > 0) std::memset(dst, 0, sizeof(float) * static_cast<size_t>(n));
}

SampleDecoder baselineDecoder(int formatCode, bool bigEndian) {
  switch (formatCode) {
    case 1: return bigEndian ? decodeIbmBaseline : decodeIbmLittle<IbmArrayKernel::kBaseline>;
    case 2: return bigEndian ? decodeInt32<true> : decodeInt32<false>;
    case 3: return bigEndian ? decodeInt16<true> : decodeInt16<false>;
    case 4: return oneByOne<4>(bigEndian);
    case 5: return bigEndian ? decodeIeee<true> : decodeIeee<false>;
    case 6: return oneByOne<6>(bigEndian);
    case 7: return oneByOne<7>(bigEndian);
    case 8: return decodeInt8;
    case 9: return oneByOne<9>(bigEndian);
    case 10: return oneByOne<10>(bigEndian);
    case 11: return oneByOne<11>(bigEndian);
    case 12: return oneByOne<12>(bigEndian);
    case 15: return oneByOne<15>(bigEndian);
    case 16: return oneByOne<16>(bigEndian);
    default: return decodeZero;
  }
}

#if defined(__x86_64__) || defined(__i386__)
#define LUMBRA_SAMPLES_AVX2 1

// The same decoders for processors with AVX2, eight samples per step: the byte order is reversed by
// one byte shuffle, and 8- and 16-bit samples are widened by one sign extension. The last samples
// go one at a time, converted as the one-sample decoder does.

// Reverses the bytes of every 32-bit word (kWordBytes 4) or 16-bit half (2) of a 16-byte lane.
template <int kWordBytes>
__attribute__((target("avx2"))) inline __m128i swapMask128() {
  if constexpr (kWordBytes == 4) return _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  return _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}

template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeInt32Avx2(const uint8_t* src, float* dst, int64_t n) {
  const __m256i swap = _mm256_broadcastsi128_si256(swapMask128<4>());
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
    if constexpr (kSwap<kBigEndian>) v = _mm256_shuffle_epi8(v, swap);
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(v));
  }
  for (; i < n; ++i) dst[i] = static_cast<float>(static_cast<int32_t>(loadUInt32(src + 4 * i, kBigEndian)));
}

template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeIeeeAvx2(const uint8_t* src, float* dst, int64_t n) {
  if constexpr (!kSwap<kBigEndian>) {
    decodeIeee<kBigEndian>(src, dst, n);
  } else {
    const __m256i swap = _mm256_broadcastsi128_si256(swapMask128<4>());
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_shuffle_epi8(v, swap));
    }
    for (; i < n; ++i) dst[i] = std::bit_cast<float>(loadUInt32(src + 4 * i, kBigEndian));
  }
}

template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeInt16Avx2(const uint8_t* src, float* dst, int64_t n) {
  const __m128i swap = swapMask128<2>();
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
    if constexpr (kSwap<kBigEndian>) v = _mm_shuffle_epi8(v, swap);
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v)));
  }
  for (; i < n; ++i) dst[i] = static_cast<float>(static_cast<int16_t>(loadUInt16(src + 2 * i, kBigEndian)));
}

__attribute__((target("avx2"))) void decodeInt8Avx2(const uint8_t* src, float* dst, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(v)));
  }
  for (; i < n; ++i) dst[i] = static_cast<float>(static_cast<int8_t>(src[i]));
}

void decodeIbmAvx2(const uint8_t* src, float* dst, int64_t n) {
  ibmToIeeeArrayWith(IbmArrayKernel::kAvx2, src, dst, n);
}

// The last samples of the vector decoders below, one at a time as decodeSample decodes them.
template <int kFormat, bool kBigEndian>
inline void decodeTail(const uint8_t* src, float* dst, int64_t i, int64_t n) {
  for (; i < n; ++i) dst[i] = decodeOne<kFormat>(src + i * bytesPerSample(kFormat), kBigEndian);
}

// Eight 32-bit words in host order.
template <bool kBigEndian>
__attribute__((target("avx2"))) inline __m256i load8Words(const uint8_t* p) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kSwap<kBigEndian>) v = _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(swapMask128<4>()));
  return v;
}

// Four 64-bit words in host order.
template <bool kBigEndian>
__attribute__((target("avx2"))) inline __m256i load4Longs(const uint8_t* p) {
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  if constexpr (kSwap<kBigEndian>) {
    const __m128i mask = _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    v = _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(mask));
  }
  return v;
}

// Four 64-bit integers to the nearest doubles, rounded once. The high bits go into the fraction of
// a double of large fixed exponent (2^84 for the unsigned high 32 bits, 3 * 2^67 for the signed
// high 16), the low bits (32 or 48) into that of 2^52; subtracting both constants from the first
// is exact, and adding the second rounds the whole value once.
template <bool kSigned>
__attribute__((target("avx2"))) inline __m256d longsToDouble4(__m256i v) {
  const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
  if constexpr (kSigned) {
    // Bits 48-63 as a signed number in the fraction of 3 * 2^67 (one unit there is 2^48).
    __m256i high = _mm256_blend_epi16(_mm256_srai_epi32(v, 16), _mm256_setzero_si256(), 0x33);
    high = _mm256_add_epi64(high, _mm256_castpd_si256(_mm256_set1_pd(442721857769029238784.0)));
    const __m256i low = _mm256_blend_epi16(v, _mm256_castpd_si256(two52), 0x88);  // bits 0-47
    const __m256d h = _mm256_sub_pd(_mm256_castsi256_pd(high), _mm256_set1_pd(442726361368656609280.0));
    return _mm256_add_pd(h, _mm256_castsi256_pd(low));
  } else {
    // Bits 32-63 in the fraction of 2^84 (one unit there is 2^32).
    const __m256i high = _mm256_or_si256(_mm256_srli_epi64(v, 32),
                                         _mm256_castpd_si256(_mm256_set1_pd(19342813113834066795298816.0)));
    const __m256i low = _mm256_blend_epi16(v, _mm256_castpd_si256(two52), 0xcc);  // bits 0-31
    const __m256d h = _mm256_sub_pd(_mm256_castsi256_pd(high), _mm256_set1_pd(19342813118337666422669312.0));
    return _mm256_add_pd(h, _mm256_castsi256_pd(low));
  }
}

template <bool kBigEndian, bool kSigned>
__attribute__((target("avx2"))) void decodeInt64Avx2(const uint8_t* src, float* dst, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm256_cvtpd_ps(longsToDouble4<kSigned>(load4Longs<kBigEndian>(src + 8 * i)));
    const __m128 b = _mm256_cvtpd_ps(longsToDouble4<kSigned>(load4Longs<kBigEndian>(src + 8 * i + 32)));
    _mm256_storeu_ps(dst + i, _mm256_set_m128(b, a));
  }
  decodeTail<(kSigned ? 9 : 12), kBigEndian>(src, dst, i, n);
}

template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeDoubleAvx2(const uint8_t* src, float* dst, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm256_cvtpd_ps(_mm256_castsi256_pd(load4Longs<kBigEndian>(src + 8 * i)));
    const __m128 b = _mm256_cvtpd_ps(_mm256_castsi256_pd(load4Longs<kBigEndian>(src + 8 * i + 32)));
    _mm256_storeu_ps(dst + i, _mm256_set_m128(b, a));
  }
  decodeTail<6, kBigEndian>(src, dst, i, n);
}

// Unsigned 32-bit words: the high and low halves are exact singles, and their sum is rounded once.
template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeUInt32Avx2(const uint8_t* src, float* dst, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i v = load8Words<kBigEndian>(src + 4 * i);
    const __m256 high = _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 16));
    const __m256 low = _mm256_cvtepi32_ps(_mm256_and_si256(v, _mm256_set1_epi32(0xFFFF)));
    _mm256_storeu_ps(dst + i, _mm256_add_ps(_mm256_mul_ps(high, _mm256_set1_ps(65536.0f)), low));
  }
  decodeTail<10, kBigEndian>(src, dst, i, n);
}

// Fixed point with gain: the mantissa times 2^-gain in doubles (exact), rounded once to singles.
template <bool kBigEndian>
__attribute__((target("avx2"))) inline __m128 fixedWithGain4(__m128i w) {
  const __m128i mantissa = _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
  const __m128i gain = _mm_and_si128(_mm_srli_epi32(w, 16), _mm_set1_epi32(0xFF));
  const __m256i exponent = _mm256_cvtepu32_epi64(_mm_sub_epi32(_mm_set1_epi32(1023), gain));
  const __m256d scale = _mm256_castsi256_pd(_mm256_slli_epi64(exponent, 52));
  return _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtepi32_pd(mantissa), scale));
}

// Eight samples at once in singles while every gain is at most 126: then 2^-gain is a normal single
// and so is every product with a nonzero 16-bit mantissa, which is therefore exact, as in doubles.
// Larger gains (products that may be subnormal) go through doubles.
template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeFixedGainAvx2(const uint8_t* src, float* dst, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i v = load8Words<kBigEndian>(src + 4 * i);
    const __m256i gain = _mm256_and_si256(_mm256_srli_epi32(v, 16), _mm256_set1_epi32(0xFF));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(gain, _mm256_set1_epi32(126))) == 0) {
      const __m256i mantissa = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
      const __m256 scale =
          _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_sub_epi32(_mm256_set1_epi32(127), gain), 23));
      _mm256_storeu_ps(dst + i, _mm256_mul_ps(_mm256_cvtepi32_ps(mantissa), scale));
    } else {
      const __m128 a = fixedWithGain4<kBigEndian>(_mm256_castsi256_si128(v));
      const __m128 b = fixedWithGain4<kBigEndian>(_mm256_extracti128_si256(v, 1));
      _mm256_storeu_ps(dst + i, _mm256_set_m128(b, a));
    }
  }
  decodeTail<4, kBigEndian>(src, dst, i, n);
}

// 24-bit integers, eight per step: each 128-bit half gathers four samples (twelve bytes) into the
// top three bytes of its 32-bit lanes, and a shift brings them down, with or without the sign.
template <bool kBigEndian, bool kSigned>
__attribute__((target("avx2"))) void decodeInt24Avx2(const uint8_t* src, float* dst, int64_t n) {
  const __m128i mask = kBigEndian ? _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9)
                                  : _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
  const __m256i shuffle = _mm256_broadcastsi128_si256(mask);
  int64_t i = 0;
  // Each step reads 28 bytes (the second half starts at byte 12), so it stops while four more
  // bytes are left after the eight samples.
  for (; i + 10 <= n; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i + 12));
    const __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1), shuffle);
    const __m256i w = kSigned ? _mm256_srai_epi32(v, 8) : _mm256_srli_epi32(v, 8);
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(w));
  }
  decodeTail<(kSigned ? 7 : 15), kBigEndian>(src, dst, i, n);
}

template <bool kBigEndian>
__attribute__((target("avx2"))) void decodeUInt16Avx2(const uint8_t* src, float* dst, int64_t n) {
  const __m128i swap = swapMask128<2>();
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
    if constexpr (kSwap<kBigEndian>) v = _mm_shuffle_epi8(v, swap);
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(v)));
  }
  decodeTail<11, kBigEndian>(src, dst, i, n);
}

__attribute__((target("avx2"))) void decodeUInt8Avx2(const uint8_t* src, float* dst, int64_t n) {
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + i));
    _mm256_storeu_ps(dst + i, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)));
  }
  decodeTail<16, false>(src, dst, i, n);
}

SampleDecoder avx2Decoder(int formatCode, bool bigEndian) {
  switch (formatCode) {
    case 1: return bigEndian ? decodeIbmAvx2 : decodeIbmLittle<IbmArrayKernel::kAvx2>;
    case 2: return bigEndian ? decodeInt32Avx2<true> : decodeInt32Avx2<false>;
    case 3: return bigEndian ? decodeInt16Avx2<true> : decodeInt16Avx2<false>;
    case 4: return bigEndian ? decodeFixedGainAvx2<true> : decodeFixedGainAvx2<false>;
    case 5: return bigEndian ? decodeIeeeAvx2<true> : decodeIeeeAvx2<false>;
    case 6: return bigEndian ? decodeDoubleAvx2<true> : decodeDoubleAvx2<false>;
    case 7: return bigEndian ? decodeInt24Avx2<true, true> : decodeInt24Avx2<false, true>;
    case 8: return decodeInt8Avx2;
    case 9: return bigEndian ? decodeInt64Avx2<true, true> : decodeInt64Avx2<false, true>;
    case 10: return bigEndian ? decodeUInt32Avx2<true> : decodeUInt32Avx2<false>;
    case 11: return bigEndian ? decodeUInt16Avx2<true> : decodeUInt16Avx2<false>;
    case 12: return bigEndian ? decodeInt64Avx2<true, false> : decodeInt64Avx2<false, false>;
    case 15: return bigEndian ? decodeInt24Avx2<true, false> : decodeInt24Avx2<false, false>;
    case 16: return decodeUInt8Avx2;
    default: return decodeZero;
  }
}

#endif

bool avx2Available() { return cpuHasAvx2(); }

}  // namespace

bool sampleKernelAvailable(SampleKernel kernel) {
  switch (kernel) {
    case SampleKernel::kBaseline: return true;
    case SampleKernel::kAvx2: return avx2Available();
  }
  return false;
}

SampleDecoder sampleDecoderWith(SampleKernel kernel, int formatCode, bool bigEndian) {
#ifdef LUMBRA_SAMPLES_AVX2
  if (kernel == SampleKernel::kAvx2 && avx2Available()) return avx2Decoder(formatCode, bigEndian);
#endif
  (void)kernel;
  return baselineDecoder(formatCode, bigEndian);
}

SampleDecoder sampleDecoder(int formatCode, bool bigEndian) {
  // The IBM decoder picks its own implementation.
  if (formatCode == 1) return bigEndian ? decodeIbm : decodeIbmLittleAuto;
  return sampleDecoderWith(avx2Available() ? SampleKernel::kAvx2 : SampleKernel::kBaseline, formatCode,
                           bigEndian);
}

void decodeSamples(int formatCode, bool bigEndian, const uint8_t* src, float* dst, int64_t n) {
  sampleDecoder(formatCode, bigEndian)(src, dst, n);
}

void encodeIeeeSamples(const float* src, uint8_t* dst, int64_t n, bool bigEndian) {
  if (n <= 0) return;
  if (bigEndian == kHostBigEndian) {
    std::memmove(dst, src, sizeof(float) * static_cast<size_t>(n));
    return;
  }
  int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const U32x4 v = swapBytesIn32(load16Bytes(reinterpret_cast<const uint8_t*>(src + i)));
    std::memcpy(dst + 4 * i, &v, sizeof v);
  }
  for (; i < n; ++i) {
    uint32_t w;
    std::memcpy(&w, src + i, sizeof w);
    storeUInt32(dst + 4 * i, w, bigEndian);
  }
}

void encodeIbmSamples(const float* src, uint8_t* dst, int64_t n, bool bigEndian) {
  ieeeToIbmArray(src, dst, n);
  if (!bigEndian)
    for (int64_t i = 0; i < n; ++i) storeUInt32(dst + 4 * i, loadUInt32(dst + 4 * i, true), false);
}

}  // namespace lumbra
