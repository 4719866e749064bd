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
    case 3: return 2;
    case 6:
    case 8: return 1;
    default: return 4;
  }
}

bool isPlausibleFormatCode(int formatCode) { return formatCode > 0 && formatCode < 9; }

float decodeSample(int formatCode, const uint8_t* samples, int64_t i, bool bigEndian, bool ibmLittle) {
  const uint8_t* p = samples + i * bytesPerSample(formatCode);
  switch (formatCode) {
    case 1: return ibmToIeee(loadUInt32(p, !ibmLittle), false);
    case 2: return static_cast<float>(static_cast<int32_t>(loadUInt32(p, bigEndian)));
    case 3: return static_cast<float>(static_cast<int16_t>(loadUInt16(p, bigEndian)));
    case 4: return std::bit_cast<float>(loadUInt32(p, false));
    case 5: return std::bit_cast<float>(loadUInt32(p, bigEndian));
    case 6:
    case 8: return static_cast<float>(static_cast<int8_t>(p[0]));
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

// Samples one at a time, for machines where the lane tricks below do not apply.
template <int kFormat, bool kBigEndian>
void decodeOneByOne(const uint8_t* src, float* dst, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* p = src + i * bytesPerSample(kFormat);
    if constexpr (kFormat == 3) {
      dst[i] = static_cast<float>(static_cast<int16_t>(loadUInt16(p, kBigEndian)));
    } else {
      dst[i] = static_cast<float>(static_cast<int8_t>(p[0]));
    }
  }
}

void decodeIbm(const uint8_t* src, float* dst, int64_t n) { ibmToIeeeArray(src, dst, n); }
// IBM words least significant byte first: reversed a block at a time, then decoded as usual.
void decodeIbmLittle(const uint8_t* src, float* dst, int64_t n) {
  uint8_t block[4096];
  for (int64_t i = 0; i < n;) {
    const int64_t m = std::min<int64_t>(n - i, sizeof block / 4);
    for (int64_t j = 0; j < m; ++j) storeUInt32(block + 4 * j, loadUInt32(src + 4 * (i + j), false), true);
    ibmToIeeeArray(block, dst + i, m);
    i += m;
  }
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
    case 1: return decodeIbmBaseline;
    case 2: return bigEndian ? decodeInt32<true> : decodeInt32<false>;
    case 3: return bigEndian ? decodeInt16<true> : decodeInt16<false>;
    case 4: return decodeIeee<false>;
    case 5: return bigEndian ? decodeIeee<true> : decodeIeee<false>;
    case 6:
    case 8: return decodeInt8;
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

SampleDecoder avx2Decoder(int formatCode, bool bigEndian) {
  switch (formatCode) {
    case 1: return decodeIbmAvx2;
    case 2: return bigEndian ? decodeInt32Avx2<true> : decodeInt32Avx2<false>;
    case 3: return bigEndian ? decodeInt16Avx2<true> : decodeInt16Avx2<false>;
    case 4: return decodeIeeeAvx2<false>;
    case 5: return bigEndian ? decodeIeeeAvx2<true> : decodeIeeeAvx2<false>;
    case 6:
    case 8: return decodeInt8Avx2;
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

SampleDecoder sampleDecoderWith(SampleKernel kernel, int formatCode, bool bigEndian, bool ibmLittle) {
  if (formatCode == 1 && ibmLittle) return decodeIbmLittle;
#ifdef LUMBRA_SAMPLES_AVX2
  if (kernel == SampleKernel::kAvx2 && avx2Available()) return avx2Decoder(formatCode, bigEndian);
#endif
  (void)kernel;
  return baselineDecoder(formatCode, bigEndian);
}

SampleDecoder sampleDecoder(int formatCode, bool bigEndian, bool ibmLittle) {
  // The IBM decoder picks its own implementation.
  if (formatCode == 1) return ibmLittle ? decodeIbmLittle : decodeIbm;
  return sampleDecoderWith(avx2Available() ? SampleKernel::kAvx2 : SampleKernel::kBaseline, formatCode,
                           bigEndian, ibmLittle);
}

void decodeSamples(int formatCode, bool bigEndian, bool ibmLittle, const uint8_t* src, float* dst,
                   int64_t n) {
  sampleDecoder(formatCode, bigEndian, ibmLittle)(src, dst, n);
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

void encodeIbmSamples(const float* src, uint8_t* dst, int64_t n, bool ibmLittle) {
  ieeeToIbmArray(src, dst, n);
  if (ibmLittle)
    for (int64_t i = 0; i < n; ++i) storeUInt32(dst + 4 * i, loadUInt32(dst + 4 * i, true), false);
}

}  // namespace lumbra
