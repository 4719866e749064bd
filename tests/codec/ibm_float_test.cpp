#include "codec/ibm_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef LUMBRA_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

namespace lumbra {
namespace {

uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

// The value an IBM word stands for, worked out in double precision (exact for every word) and
// rounded once to a single; beyond the single range it is clamped, and zeros are +0.0.
float referenceIbmValue(uint32_t word) {
  const double frac = word & 0x00FFFFFFu;
  const int exponent = static_cast<int>((word >> 24) & 0x7F);
  double value = std::ldexp(frac, 4 * exponent - 280);
  if (word & 0x80000000u) value = -value;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  const float f = static_cast<float>(value);
  return f == 0.0f ? 0.0f : f;
}

std::vector<uint8_t> bigEndianBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
  }
  return bytes;
}

uint32_t bigEndianWordAt(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Words that exercise every exponent with fractions of every leading-digit position, plus the
// extremes, plus random words.
std::vector<uint32_t> probeWords(size_t randomCount) {
  std::vector<uint32_t> words;
  for (uint32_t sign : {0u, 0x80000000u}) {
    for (uint32_t e = 0; e < 128; ++e) {
      for (uint32_t frac : {0x000000u, 0x000001u, 0x000003u, 0x000100u, 0x07FFFFu, 0x080000u, 0x0FFFFFu,
                            0x100000u, 0x100001u, 0x1FFFFFu, 0x7FFFFFu, 0x800000u, 0x800001u, 0xFFFFFFu}) {
        words.push_back(sign | (e << 24) | frac);
      }
      for (int bit = 0; bit < 24; ++bit) words.push_back(sign | (e << 24) | (1u << bit) | (1u << bit >> 1));
    }
  }
  std::mt19937 rng(20240611);
  for (size_t i = 0; i < randomCount; ++i) words.push_back(rng());
  return words;
}

TEST(IbmToIeee, KnownWords) {
  struct Case {
    uint32_t word;
    uint32_t expectedBits;
  } cases[] = {
      {0x41100000u, 0x3F800000u},  // 1.0
      {0xC2760000u, 0xC2EC0000u},  // -118.0
      {0x00000000u, 0x00000000u},  // zero
      {0x80000000u, 0x00000000u},  // sign only: +0.0
      {0x42000000u, 0x00000000u},  // zero fraction with an exponent is still zero
      {0x40800000u, 0x3F000000u},  // 0.5
      {0x3F100000u, 0x3B800000u},  // 1/256
      {0x60FFFFFFu, 0x7F7FFFFFu},  // largest single, exactly
      {0x21400000u, 0x00800000u},  // smallest normal single
      {0x1B800000u, 0x00000001u},  // smallest subnormal single
      {0x41000001u, 0x35800000u},  // unnormalised fraction 2^-24 * 16: 2^-20
      {0x46000001u, 0x3F800000u},  // unnormalised, lowest fraction bit only: 1.0
      {0x7FFFFFFFu, 0x7F7FFFFFu},  // beyond the single range: saturates
      {0xFFFFFFFFu, 0xFF7FFFFFu},
      {0x60100000u, 0x7D800000u},  // 2^124
      {0x60800000u, 0x7F000000u},  // 2^127
      {0x61100000u, 0x7F7FFFFFu},  // 2^128 saturates
      {0x00FFFFFFu, 0x00000000u},  // exponent 0: far below the single range
      {0x80000001u, 0x00000000u},
      {0x1B400000u, 0x00000000u},  // half the smallest subnormal: ties to even gives 0
      {0x1B600000u, 0x00000001u},  // three quarters: rounds up
      {0x1BC00000u, 0x00000002u},  // 1.5 subnormal units: ties to even gives 2
      {0x1AFFFFFFu, 0x00000000u},  // just below half a unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.word);
    EXPECT_EQ(bitsOf(ibmToIeee(c.word, false)), c.expectedBits);
    EXPECT_EQ(bitsOf(ibmToIeee(__builtin_bswap32(c.word), true)), c.expectedBits);
  }
}

TEST(IbmToIeee, MatchesExactValueForAllExponentsAndFractions) {
  for (uint32_t w : probeWords(200000)) {
    ASSERT_EQ(bitsOf(ibmToIeee(w, false)), bitsOf(referenceIbmValue(w))) << std::hex << w;
  }
}

TEST(IbmToIeee, WholeArrayMatchesOneWordAtATime) {
  const std::vector<uint32_t> words = probeWords(100000);
  const std::vector<uint8_t> bytes = bigEndianBytes(words);
  // Every length of the last block and unaligned sources.
  for (size_t offset : {0u, 1u, 3u}) {
    for (size_t count : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 17u}) {
      std::vector<uint8_t> src(bytes.begin() + 4 * offset, bytes.begin() + 4 * (offset + count));
      std::vector<uint8_t> shifted(src.size() + 1);
      if (!src.empty()) std::memcpy(shifted.data() + 1, src.data(), src.size());
      std::vector<float> dst(count + 1, 42.0f);
      ibmToIeeeArray(shifted.data() + 1, dst.data(), static_cast<int64_t>(count));
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(bitsOf(dst[i]), bitsOf(ibmToIeee(words[offset + i], false))) << count << " " << i;
      }
      EXPECT_EQ(dst[count], 42.0f) << "wrote beyond the array";
    }
  }
  std::vector<float> all(words.size());
  ibmToIeeeArray(bytes.data(), all.data(), static_cast<int64_t>(words.size()));
  for (size_t i = 0; i < words.size(); ++i) {
    ASSERT_EQ(bitsOf(all[i]), bitsOf(ibmToIeee(words[i], false))) << std::hex << words[i];
  }

  // Typical trace amplitudes, with now and then a zero, a tiny or a huge value among them.
  std::mt19937 rng(3);
  std::normal_distribution<float> amplitude(0.0f, 1000.0f);
  std::vector<uint32_t> trace(4099);
  for (size_t i = 0; i < trace.size(); ++i) {
    float x = amplitude(rng);
    if (i % 97 == 0) x = 0.0f;
    if (i % 251 == 0) x = 1e-35f;
    if (i % 509 == 0) x = -FLT_MAX;
    trace[i] = ieeeToIbmWord(x);
  }
  trace[17] = 0x7FFFFFFFu;
  const std::vector<uint8_t> traceBytes = bigEndianBytes(trace);
  std::vector<float> decoded(trace.size());
  ibmToIeeeArray(traceBytes.data(), decoded.data(), static_cast<int64_t>(trace.size()));
  for (size_t i = 0; i < trace.size(); ++i) {
    ASSERT_EQ(bitsOf(decoded[i]), bitsOf(ibmToIeee(trace[i], false))) << i;
  }
}

// Every implementation of the whole-array conversion, forced one by one, on the same words. Blocks
// mix words of the quick exponent range with zeros of any exponent, with words just outside that
// range and with other special words at every position of a block, next to random words and every
// length of the last block from unaligned sources.
class IbmArrayKernelTest : public ::testing::TestWithParam<IbmArrayKernel> {
 protected:
  void SetUp() override {
    if (!ibmArrayKernelAvailable(GetParam())) GTEST_SKIP() << "this processor cannot run this implementation";
  }

  void expectMatchesOneWordAtATime(const std::vector<uint32_t>& words, const char* what) {
    const std::vector<uint8_t> bytes = bigEndianBytes(words);
    std::vector<uint8_t> shifted(bytes.size() + 3);
    if (!bytes.empty()) std::memcpy(shifted.data() + 3, bytes.data(), bytes.size());
    std::vector<float> dst(words.size() + 1, 42.0f);
    ibmToIeeeArrayWith(GetParam(), shifted.data() + 3, dst.data(), static_cast<int64_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
      ASSERT_EQ(bitsOf(dst[i]), bitsOf(ibmToIeee(words[i], false)))
          << what << ": word " << i << " = " << std::hex << words[i];
    }
    EXPECT_EQ(dst[words.size()], 42.0f) << what << ": wrote beyond the array";
  }
};

// A word of the quick range: exponent 39 to 96, any fraction (zero and unnormalised included).
uint32_t commonRangeWord(std::mt19937& rng) {
  const uint32_t exponent = 39 + rng() % 58;
  uint32_t frac = rng() & 0x00FFFFFFu;
  if (rng() % 4 == 0) frac >>= rng() % 24;
  return (rng() & 0x80000000u) | (exponent << 24) | frac;
}

TEST_P(IbmArrayKernelTest, MatchesOneWordAtATime) {
  std::mt19937 rng(424242);
  std::vector<uint32_t> common(4096 + 13);
  for (auto& w : common) w = commonRangeWord(rng);
  common[100] = 0x60FFFFFFu;  // largest single, exactly
  common[101] = 0xE0FFFFFFu;
  common[102] = 0x27000001u;  // smallest magnitude of the quick range, 2^-124
  expectMatchesOneWordAtATime(common, "quick range only");

  // One special word at every position of a 32-word stretch of quick-range words.
  const uint32_t specials[] = {
      0x00000000u, 0x80000000u, 0x7F000000u, 0xFF000000u, 0x66000000u, 0x61000000u, 0x26FFFFFFu, 0x27000001u,
      0xA6800000u, 0x61100000u, 0x60FFFFFFu, 0xE1FFFFFFu, 0x00000001u, 0x7FFFFFFFu, 0x1B800000u, 0x21400000u,
  };
  std::vector<uint32_t> mixed;
  for (uint32_t special : specials) {
    for (size_t position = 0; position < 32; ++position) {
      for (size_t j = 0; j < 32; ++j) mixed.push_back(j == position ? special : commonRangeWord(rng));
    }
  }
  expectMatchesOneWordAtATime(mixed, "special words among quick-range words");

  // Runs of zeros (with and without the sign bit, with any exponent) broken by single values.
  std::vector<uint32_t> zeros;
  for (int i = 0; i < 3000; ++i) {
    const uint32_t r = rng() % 100;
    if (r < 60) {
      zeros.push_back((rng() & 0xFF000000u));
    } else if (r < 95) {
      zeros.push_back(commonRangeWord(rng));
    } else {
      zeros.push_back(rng());
    }
  }
  expectMatchesOneWordAtATime(zeros, "runs of zeros");

  const std::vector<uint32_t> probes = probeWords(50000);
  expectMatchesOneWordAtATime(probes, "all exponents and random words");

  // Every length of the last block, for each kind of content.
  for (const std::vector<uint32_t>* source : {&common, &mixed, &zeros}) {
    for (size_t count = 0; count <= 40; ++count) {
      for (size_t first : {size_t{0}, size_t{5}}) {
        const std::vector<uint32_t> part(source->begin() + static_cast<std::ptrdiff_t>(first),
                                         source->begin() + static_cast<std::ptrdiff_t>(first + count));
        expectMatchesOneWordAtATime(part, "short array");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, IbmArrayKernelTest,
                         ::testing::Values(IbmArrayKernel::kBaseline, IbmArrayKernel::kAvx2),
                         [](const ::testing::TestParamInfo<IbmArrayKernel>& info) {
                           return std::string(info.param == IbmArrayKernel::kAvx2 ? "Avx2" : "Baseline");
                         });

TEST(IeeeToIbm, KnownValues) {
  struct Case {
    float value;
    uint32_t expectedWord;
  } cases[] = {
      {1.0f, 0x41100000u},
      {-118.0f, 0xC2760000u},
      {0.5f, 0x40800000u},
      {0.1f, 0x40199999u},         // fraction truncated, not rounded
      {0.99999994f, 0x40FFFFFFu},  // truncated, not rounded up to 1.0
      {FLT_MAX, 0x60FFFFFFu},
      {-FLT_MAX, 0xE0FFFFFFu},
      {FLT_MIN, 0x21400000u},
      {std::ldexp(1.0f, -149), 0x1B800000u},   // smallest subnormal keeps its value
      {-std::ldexp(3.0f, -140), 0x9E300000u},  // subnormal -3 * 2^-140 = -0.1875 * 16^-34
      {0.0f, 0x00000000u},
      {-0.0f, 0x00000000u},
      {INFINITY, 0x7FFFFFFFu},
      {-INFINITY, 0xFFFFFFFFu},
      {NAN, 0x00000000u},
      {-NAN, 0x00000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value);
    EXPECT_EQ(ieeeToIbmWord(c.value), c.expectedWord);
    EXPECT_EQ(doubleToIbmWord(c.value), c.expectedWord);
    float inPlace[1] = {c.value};
    ieeeToIbm(inPlace, 1);
    EXPECT_EQ(bigEndianWordAt(reinterpret_cast<const uint8_t*>(inPlace)), c.expectedWord);
  }
}

TEST(IeeeToIbm, DoublesBeyondTheSingleRange) {
  EXPECT_EQ(doubleToIbmWord(1e40), 0x621D6329u) << "1e40 = 0x0.1D6329.. * 16^34, truncated";
  EXPECT_EQ(doubleToIbmWord(-1e80), 0xFFFFFFFFu) << "beyond the IBM range saturates";
  EXPECT_EQ(doubleToIbmWord(1e-80), 0x00000000u) << "below the IBM range is zero";
  EXPECT_EQ(doubleToIbmWord(std::ldexp(1.0, -260)), 0x00100000u) << "smallest normalised IBM value";
}

TEST(IeeeToIbm, RoundTripsThroughIbm) {
  // IBM -> IEEE -> IBM is exact for every normalised word inside the single range.
  for (uint32_t w : probeWords(200000)) {
    const uint32_t frac = w & 0x00FFFFFFu;
    const float f = ibmToIeee(w, false);
    const bool normalised = (frac & 0x00F00000u) != 0;
    const bool inRange = f != 0.0f && std::fabs(f) >= FLT_MIN && std::fabs(f) < FLT_MAX;
    if (normalised && inRange) {
      ASSERT_EQ(ieeeToIbmWord(f), w) << std::hex << w;
    }
  }
  // IEEE -> IBM -> IEEE loses at most the three lowest bits, toward zero.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const float x = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (!std::isfinite(x)) continue;
    const float back = ibmToIeee(ieeeToIbmWord(x), false);
    ASSERT_LE(std::fabs(back), std::fabs(x)) << x;
    ASSERT_LE(std::fabs(x - back), std::ldexp(std::fabs(x), -20)) << x;
    if (x != 0.0f) {
      ASSERT_EQ(std::signbit(back), std::signbit(x)) << x;
    }
  }
  // Values with at most 21 significant bits come back unchanged.
  for (int v = -100000; v <= 100000; v += 37) {
    const float x = static_cast<float>(v) / 1024.0f;
    ASSERT_EQ(ibmToIeee(ieeeToIbmWord(x), false), x == 0.0f ? 0.0f : x) << x;
  }
}

TEST(IeeeToIbm, WholeArrayMatchesOneValueAtATime) {
  std::mt19937 rng(99);
  std::vector<float> values;
  for (int i = 0; i < 100000; ++i) values.push_back(std::bit_cast<float>(static_cast<uint32_t>(rng())));
  for (float special : {0.0f, -0.0f, INFINITY, -INFINITY, NAN, FLT_MAX, FLT_MIN, std::ldexp(1.0f, -149),
                        std::bit_cast<float>(0x7F800001u), std::bit_cast<float>(0xFFC00000u),
                        std::bit_cast<float>(0x007FFFFFu), std::bit_cast<float>(0x80000001u)}) {
    values.push_back(special);
  }
  for (size_t count : {values.size(), size_t{0}, size_t{1}, size_t{3}, size_t{5}, size_t{6}}) {
    std::vector<uint8_t> out(4 * count + 1, 0xAB);
    ieeeToIbmArray(values.data() + values.size() - count, out.data(), static_cast<int64_t>(count));
    for (size_t i = 0; i < count; ++i) {
      const float x = values[values.size() - count + i];
      ASSERT_EQ(bigEndianWordAt(out.data() + 4 * i), ieeeToIbmWord(x)) << std::hex << bitsOf(x);
    }
    EXPECT_EQ(out[4 * count], 0xAB) << "wrote beyond the array";
  }
  // In place over the whole array, with a tail block.
  std::vector<float> inPlace(values.begin(), values.begin() + 1003);
  ieeeToIbm(inPlace.data(), static_cast<int64_t>(inPlace.size()));
  for (size_t i = 0; i < inPlace.size(); ++i) {
    const auto* word = reinterpret_cast<const uint8_t*>(inPlace.data() + i);
    ASSERT_EQ(bigEndianWordAt(word), ieeeToIbmWord(values[i])) << i;
  }
}

#ifdef LUMBRA_HAVE_SEGYIO
// Another SEG-Y library's conversion agrees for normalised words inside the normal single range and
// for normal singles (it handles the edges differently).
TEST(IbmFloatPeer, AgreesWithSegyioInTheNormalRange) {
  std::mt19937 rng(5);
  std::vector<uint32_t> words;
  while (words.size() < 100000) {
    const uint32_t w = rng();
    const float f = ibmToIeee(w, false);
    if ((w & 0x00F00000u) != 0 && std::fabs(f) >= FLT_MIN && std::fabs(f) < FLT_MAX) words.push_back(w);
  }
  std::vector<uint8_t> buf = bigEndianBytes(words);
  ASSERT_EQ(segy_to_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<long long>(words.size()), buf.data()), SEGY_OK);
  for (size_t i = 0; i < words.size(); ++i) {
    float peer;
    std::memcpy(&peer, buf.data() + 4 * i, 4);
    ASSERT_EQ(bitsOf(ibmToIeee(words[i], false)), bitsOf(peer)) << std::hex << words[i];
  }

  std::vector<float> values;
  while (values.size() < 100000) {
    const float x = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (std::isnormal(x)) values.push_back(x);
  }
  std::vector<uint8_t> peerBytes(4 * values.size());
  std::memcpy(peerBytes.data(), values.data(), peerBytes.size());
  ASSERT_EQ(segy_from_native(SEGY_IBM_FLOAT_4_BYTE, static_cast<long long>(values.size()), peerBytes.data()),
            SEGY_OK);
  std::vector<uint8_t> ours(4 * values.size());
  ieeeToIbmArray(values.data(), ours.data(), static_cast<int64_t>(values.size()));
  EXPECT_EQ(ours, peerBytes);
}
#endif

}  // namespace
}  // namespace lumbra
