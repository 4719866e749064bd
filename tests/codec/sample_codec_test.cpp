/*
 * Checks how raw trace bytes become floats and back, for numbered sample formats in both byte
 * orders. Literal byte patterns pin down decodeSample first; the later tests then use it as the
 * reference for the whole-trace decoders, so a wrong result there would spread to the comparisons
 * built on it. The decoders come from sampleDecoder, or from sampleDecoderWith for a named kernel,
 * and decodeSamples is run beside them. Encoders are checked through loadUInt32 and by decoding
 * their output again.
 */
#include "codec/sample_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec/byte_order.h"
#include "codec/ibm_float.h"

namespace lumbra {
namespace {

class SampleCodecTest : public ::testing::Test {};

// Comparing bits lets equal NaN patterns match, which == on floats refuses, and tells -0.0f from
// 0.0f, which == does not.
uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }

TEST(SampleFormats, BytesPerSampleAndPlausibility) {
  struct Case {
    int code;
    int bytes;
    // Size and plausibility are separate answers: codes such as 0, 13 and 256 are implausible and
    // still have a size of 4, so a buffer length computed from any code here is not zero. 256 is
    // what format 1 looks like when its 16-bit field is read in the wrong byte order.
    bool plausible;
  } cases[] = {{-1, 4, false}, {0, 4, false}, {1, 4, true},  {2, 4, true},   {3, 2, true},
               {4, 4, true},   {5, 4, true},  {6, 8, true},  {7, 3, true},   {8, 1, true},
               {9, 8, true},   {10, 4, true}, {11, 2, true}, {12, 8, true},  {13, 4, false},
               {14, 4, false}, {15, 3, true}, {16, 1, true}, {17, 4, false}, {256, 4, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(bytesPerSample(c.code), c.bytes) << c.code;
    EXPECT_EQ(isPlausibleFormatCode(c.code), c.plausible) << c.code;
  }
}

TEST_F(SampleCodecTest, DecodesOneSampleByFormat) {
  // Two samples of each format; the second one is checked so that the sample size is applied.
  struct Case {
    int code;
    bool big;
    // The bytes stand as they would in the file, so a little-endian row lists the lowest byte
    // first: 01 02 03 in format 15 is 0x030201, which is 197121.
    std::vector<uint8_t> bytes;
    // The value after rounding to a single. 0x7FFFFFFF needs 31 significant bits and a single has
    // 24, so it becomes 2147483648; the largest double lies beyond the single range and becomes
    // infinity.
    float expected;
  } cases[] = {
      {1, true, {0, 0, 0, 0, 0xC2, 0x76, 0x00, 0x00}, -118.0f},
      {1, false, {0, 0, 0, 0, 0x00, 0x00, 0x76, 0xC2}, -118.0f},  // IBM words in the order given
      {2, true, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}, -2.0f},
      {2, false, {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, -2.0f},
      {2, true, {0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}, 2147483648.0f},
      {3, true, {0, 0, 0x80, 0x00}, -32768.0f},
      {3, false, {0, 0, 0x80, 0x00}, 128.0f},
      // Fixed point with gain: zero byte, gain 3, mantissa -100 gives -12.5.
      {4, true, {0, 0, 0, 0, 0x00, 0x03, 0xFF, 0x9C}, -12.5f},
      {4, false, {0, 0, 0, 0, 0x9C, 0xFF, 0x03, 0x00}, -12.5f},
      {4, true, {0, 0, 0, 0, 0x00, 0x00, 0x7F, 0xFF}, 32767.0f},
      {5, true, {0, 0, 0, 0, 0x3F, 0x80, 0x00, 0x00}, 1.0f},
      {5, false, {0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F}, 1.0f},
      // IEEE doubles: -2.5 and one beyond the single range.
      {6, true, {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}, -2.5f},
      {6, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5f},
      {6, true, {0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, INFINITY},
      {7, true, {0, 0, 0, 0xFF, 0xFF, 0xFE}, -2.0f},
      {7, false, {0, 0, 0, 0x00, 0x00, 0x80}, -8388608.0f},
      {7, true, {0, 0, 0, 0x7F, 0xFF, 0xFF}, 8388607.0f},
      {8, false, {0, 0x80}, -128.0f},
      {9, true, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}, -3.0f},
      {9, false, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 0x80}, -9223372036854775808.0f},
      // 2^53 + 1 becomes the double 2^53 first, then the single 2^53.
      {9, true, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0, 0, 0, 0, 0, 0x01}, 9007199254740992.0f},
      {10, true, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE}, 4294967294.0f},
      {10, false, {0, 0, 0, 0, 0x02, 0x00, 0x00, 0x80}, 2147483650.0f},
      {11, true, {0, 0, 0xFF, 0xFE}, 65534.0f},
      {11, false, {0, 0, 0x00, 0x80}, 32768.0f},
      {12,
       true,
       {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       18446744073709551616.0f},
      {12, false, {0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0, 0, 0, 0, 0, 0, 0}, 7.0f},
      {15, true, {0, 0, 0, 0xFF, 0xFF, 0xFE}, 16777214.0f},
      {15, false, {0, 0, 0, 0x01, 0x02, 0x03}, 197121.0f},
      {16, true, {0, 0xFE}, 254.0f},
      {0, true, {0, 0, 0, 0, 0x3F, 0x80, 0x00, 0x00}, 0.0f},
      {13, false, {0, 0, 0, 0, 0x3F, 0x80, 0x00, 0x00}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "format " << c.code << (c.big ? " big" : " little"));
    EXPECT_EQ(decodeSample(c.code, c.big, c.bytes.data(), 1), c.expected);
    // None of the expected values is -7, so an output that was not written fails, also for codes 0
    // and 13, where the decoder has to store zeros.
    float out[2] = {-7.0f, -7.0f};
    decodeSamples(c.code, c.big, c.bytes.data(), out, 2);
    EXPECT_EQ(out[1], c.expected);
  }
}

// The whole-trace decoders that pick(code, big) gives, against the one-sample decoder, for every
// format, both byte orders, random bytes (including NaN patterns), every length of the last block
// and unaligned sources.
template <typename Pick>
void expectWholeTraceDecodersMatchOneSampleDecoding(Pick pick) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(31337);
  // Room for the longest trace, 5003 samples, at the largest sample size, 8 bytes; the 8 extra
  // bytes leave space for the start offset of up to 3.
  std::vector<uint8_t> random(8 * 5003 + 8);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  // The range runs past both ends of the known codes on purpose: an unknown code must still yield
  // a decoder that can be called and agrees with decodeSample.
  for (int code = -1; code <= 17; ++code) {
    for (bool big : {true, false}) {
      const SampleDecoder decoder = pick(code, big);
      // A fatal assertion returns from the enclosing function, which is why this helper has to
      // return void. It also stops before a null pointer would be called.
      ASSERT_NE(decoder, nullptr);
      // 0 must write nothing. 0 to 9 leave every possible remainder for blocks of up to 8 samples,
      // and 5003 puts a remainder behind many full blocks: 3 for blocks of 8, 11 for blocks of 16.
      for (int64_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 17, 64, 5003}) {
        for (size_t offset : {0u, 1u, 3u}) {
          SCOPED_TRACE(::testing::Message()
                       << "format " << code << " big " << big << " n " << n << " offset " << offset);
          // A source of exactly the trace's size, so that the sanitizer sees any read beyond it.
          const auto first = random.begin() + static_cast<std::ptrdiff_t>(offset);
          std::vector<uint8_t> src(first, first + n * bytesPerSample(code));
          // The extra last element is a guard: it must still hold 123 after decoding. It also
          // keeps the vector non-empty when n is 0.
          std::vector<float> dst(static_cast<size_t>(n) + 1, 123.0f);
          decoder(src.data(), dst.data(), n);
          for (int64_t i = 0; i < n; ++i) {
            ASSERT_EQ(bitsOf(dst[i]), bitsOf(decodeSample(code, big, src.data(), i))) << "sample " << i;
          }
          EXPECT_EQ(dst[static_cast<size_t>(n)], 123.0f) << "wrote beyond the trace";
          std::vector<float> again(static_cast<size_t>(n) + 1, 123.0f);
          decodeSamples(code, big, src.data(), again.data(), n);
          // The size includes the guard element, so decodeSamples is held to the same end of the
          // trace. memcmp is used because the samples may be NaN.
          EXPECT_EQ(std::memcmp(again.data(), dst.data(), sizeof(float) * again.size()), 0);
        }
      }
    }
  }
}

TEST_F(SampleCodecTest, WholeTraceDecodersMatchOneSampleDecoding) {
  // No kernel is named here, so this covers whichever decoder sampleDecoder hands out on the
  // machine running the test.
  expectWholeTraceDecodersMatchOneSampleDecoding([](int code, bool big) { return sampleDecoder(code, big); });
}

// Each implementation forced in turn.
class SampleKernelTest : public ::testing::TestWithParam<SampleKernel> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so instructions the processor lacks are
    // not executed.
    if (!sampleKernelAvailable(GetParam())) GTEST_SKIP() << "this processor cannot run this implementation";
  }
};

TEST_P(SampleKernelTest, WholeTraceDecodersMatchOneSampleDecoding) {
  const SampleKernel kernel = GetParam();
  expectWholeTraceDecodersMatchOneSampleDecoding(
      [kernel](int code, bool big) { return sampleDecoderWith(kernel, code, big); });
}

// Extreme values of the integer formats, which random bytes rarely hit, at every position of a block.
TEST_P(SampleKernelTest, IntegerExtremesAtEveryPosition) {
  const SampleKernel kernel = GetParam();
  // Taken as IEEE singles in format 5, 0x7F800000 is infinity and 0xFFC00001 a NaN, so the results
  // are compared by bits.
  const uint32_t words[] = {0x00000000u, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x01000001u,
                            0x00FFFFFFu, 0x7F800000u, 0xFFC00001u, 0x00000001u, 0x80000001u};
  for (int code : {2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16}) {
    for (bool big : {true, false}) {
      const int bytes = bytesPerSample(code);
      for (uint32_t word : words) {
        // 17 samples put the word at each place of a block of up to 16 and once in the sample left
        // over behind it.
        for (int position = 0; position < 17; ++position) {
          // The neighbours get a non-zero filler, so a value that lands in the wrong sample, or
          // bytes mixed between samples, change the result.
          std::vector<uint8_t> src(static_cast<size_t>(17 * bytes), 0x11);
          for (int k = 0; k < bytes; ++k) {
            // The multiplication repeats the word in both halves of 64 bits, 0x80000001 becoming
            // 0x8000000180000001, and cannot overflow. Bytes go in lowest first whatever the value
            // of big, so the big-endian pass reads them reversed: 0x80000000 is then 0x00000080.
            // Shorter formats take just the low bytes, so in a 2-byte format 0x80000000 is plain
            // 0.
            src[static_cast<size_t>(position * bytes + k)] =
                static_cast<uint8_t>((uint64_t{word} * 0x100000001ull) >> (8 * k));
          }
          std::vector<float> dst(17);
          sampleDecoderWith(kernel, code, big)(src.data(), dst.data(), 17);
          for (int64_t i = 0; i < 17; ++i) {
            ASSERT_EQ(bitsOf(dst[static_cast<size_t>(i)]), bitsOf(decodeSample(code, big, src.data(), i)))
                << "format " << code << " big " << big << " word " << std::hex << word << " position "
                << std::dec << position << " sample " << i;
          }
        }
      }
    }
  }
}

// 64-bit integers whose nearest double is a tie or lies next to one, or at the ends of the range:
// the vector paths round the whole value once, as the one-sample decoder does.
TEST_P(SampleKernelTest, LongIntegersRoundedAsOneSampleDecoding) {
  const SampleKernel kernel = GetParam();
  const uint64_t two53 = uint64_t{1} << 53;
  // A double has 53 significant bits, so 2^53 + 1 is halfway between 2^53 and 2^53 + 2 and goes to
  // the even one, 2^53, while 2^53 + 3 goes up to 2^53 + 4. From 2^63 on doubles are 2^11 apart:
  // adding 2^10 makes a tie, and one more tips it upwards. The subtractions from 0 give the two's
  // complement of negative values for the signed format 9; format 12 reads the same bits as
  // unsigned.
  const uint64_t longs[] = {two53 + 1,
                            two53 + 3,
                            (uint64_t{1} << 63) + (uint64_t{1} << 10),
                            (uint64_t{1} << 63) + (uint64_t{1} << 10) + 1,
                            (uint64_t{1} << 62) + (uint64_t{1} << 9),
                            ~uint64_t{0},
                            ~uint64_t{0} - (uint64_t{1} << 11),
                            uint64_t{0} - two53 - 1,
                            uint64_t{0} - two53 - 3,
                            uint64_t{1} << 63,
                            (uint64_t{1} << 63) - 1,
                            0xFFFFFFFFull,
                            0x100000000ull,
                            0xFFFF000000000000ull,
                            0x0000FFFFFFFFFFFFull,
                            0x8000FFFFFFFFFFFFull,
                            0x7FFF800000000001ull};
  for (int code : {9, 12}) {
    for (bool big : {true, false}) {
      std::vector<uint8_t> src;
      // The bytes are laid out in the order under test, so both passes decode the same integers.
      for (uint64_t v : longs)
        for (int k = 0; k < 8; ++k) src.push_back(static_cast<uint8_t>(v >> (8 * (big ? 7 - k : k))));
      const int64_t n = static_cast<int64_t>(std::size(longs));
      std::vector<float> dst(static_cast<size_t>(n));
      sampleDecoderWith(kernel, code, big)(src.data(), dst.data(), n);
      for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(bitsOf(dst[static_cast<size_t>(i)]), bitsOf(decodeSample(code, big, src.data(), i)))
            << "format " << code << " big " << big << " value " << std::hex << longs[i];
    }
  }
}

// Fixed point with gain around the gains whose products leave the normal singles (2^-126 and
// below), in blocks of one gain and in blocks that mix them.
TEST_P(SampleKernelTest, FixedPointGainsAtTheEdgeOfTheNormalSingles) {
  const SampleKernel kernel = GetParam();
  // The value is mantissa / 2^gain. Mantissa 1 gives the smallest normal single at gain 126, a
  // subnormal at 127, the smallest subnormal at 149, and at 150 a tie that rounds to 0; mantissa 3
  // at gain 150 still rounds to 2^-148.
  const int gains[] = {0, 1, 100, 125, 126, 127, 128, 140, 149, 150, 255};
  const int mantissas[] = {1, -1, 0, 3, 32767, -32768, 12345, -77};
  for (bool big : {true, false}) {
    std::vector<uint8_t> src;
    auto put = [&](int gain, int mantissa) {
      // Going through uint16_t stops the sign of a negative mantissa from spreading into the gain
      // bits: gain 3 and mantissa -100 give 0x0003FF9C.
      const uint32_t w =
          (static_cast<uint32_t>(gain) << 16) | static_cast<uint16_t>(static_cast<int16_t>(mantissa));
      for (int k = 0; k < 4; ++k) src.push_back(static_cast<uint8_t>(w >> (8 * (big ? 3 - k : k))));
    };
    // Eight mantissas follow one another for each gain, so a block of up to eight samples can
    // share one gain; the second pair of loops changes the gain at every sample.
    for (int g : gains)  // a block of one gain
      for (int m : mantissas) put(g, m);
    for (int m : mantissas)  // blocks of every gain
      for (int g : gains) put(g, m);
    const int64_t n = static_cast<int64_t>(src.size() / 4);
    std::vector<float> dst(static_cast<size_t>(n));
    sampleDecoderWith(kernel, 4, big)(src.data(), dst.data(), n);
    for (int64_t i = 0; i < n; ++i)
      ASSERT_EQ(bitsOf(dst[static_cast<size_t>(i)]), bitsOf(decodeSample(4, big, src.data(), i)))
          << "big " << big << " sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SampleKernelTest,
                         ::testing::Values(SampleKernel::kBaseline, SampleKernel::kAvx2),
                         [](const ::testing::TestParamInfo<SampleKernel>& info) {
                           // Test names must be unique within the suite. Whatever is not kAvx2 is
                           // called Baseline, so a further kernel needs a name of its own here.
                           return std::string(info.param == SampleKernel::kAvx2 ? "Avx2" : "Baseline");
                         });

TEST_F(SampleCodecTest, IeeeEncodingRoundTripsInEitherOrder) {
  std::mt19937 rng(8);
  std::vector<float> values(1001);
  // Random bit patterns include NaNs and subnormals; encoding must carry their bits unchanged, so
  // the checks below compare words and bytes.
  for (auto& v : values) v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
  for (bool big : {true, false}) {
    std::vector<uint8_t> bytes(4 * values.size());
    encodeIeeeSamples(values.data(), bytes.data(), static_cast<int64_t>(values.size()), big);
    for (size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(loadUInt32(bytes.data() + 4 * i, big), bitsOf(values[i])) << i;
    }
    std::vector<float> back(values.size());
    decodeSamples(5, big, bytes.data(), back.data(), static_cast<int64_t>(back.size()));
    EXPECT_EQ(std::memcmp(back.data(), values.data(), 4 * values.size()), 0);
    // In place.
    std::vector<float> inPlace = values;
    // Source and destination are the same memory, so a sample has to be read before its bytes are
    // overwritten. The result must equal the separate-buffer encoding above.
    encodeIeeeSamples(inPlace.data(), reinterpret_cast<uint8_t*>(inPlace.data()),
                      static_cast<int64_t>(inPlace.size()), big);
    EXPECT_EQ(std::memcmp(inPlace.data(), bytes.data(), bytes.size()), 0);
  }
}

TEST_F(SampleCodecTest, IbmEncodingInEitherWordOrderDecodesBack) {
  const std::vector<float> values = {1.0f, -118.0f, 0.1f, 0.0f, -0.0f, 3.0e38f, -1.0e-40f, INFINITY, NAN};
  const int64_t n = static_cast<int64_t>(values.size());
  std::vector<uint8_t> big(4 * values.size()), little(4 * values.size());
  encodeIbmSamples(values.data(), big.data(), n, true);
  encodeIbmSamples(values.data(), little.data(), n, false);
  // 1.0 is 1/16 times 16^1, with the exponent stored as 0x41; -118 is 0x76/256 times 16^2, with
  // sign bit and exponent making 0xC2.
  const uint8_t first[] = {0x41, 0x10, 0x00, 0x00, 0xC2, 0x76, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(big.data(), first, sizeof first), 0);
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(loadUInt32(big.data() + 4 * i, true), ieeeToIbmWord(values[i]));
    EXPECT_EQ(loadUInt32(little.data() + 4 * i, false), ieeeToIbmWord(values[i]));
    for (const bool order : {true, false}) {
      const float back = decodeSample(1, order, (order ? big : little).data(), static_cast<int64_t>(i));
      if (std::isnan(values[i])) {
        EXPECT_EQ(back, 0.0f);
      } else if (std::isinf(values[i])) {
        // The format has no infinity, so one comes back as the largest finite single with its sign
        // kept; a NaN comes back as 0.
        EXPECT_EQ(back, std::copysign(FLT_MAX, values[i]));
      } else {
        // A base-16 exponent can leave three leading zero bits in the 24-bit fraction, so 21 bits
        // are certain and the relative error stays within 2^-20. For zeros the bound is 0. For
        // -1.0e-40f the bound underflows to 0 as well, so the value must return exactly, which its
        // 17 significant bits allow.
        EXPECT_LE(std::fabs(back - values[i]), std::fabs(values[i]) * std::ldexp(1.0f, -20));
      }
    }
  }
}

}  // namespace
}  // namespace lumbra
