/*
 * Checks the table of header field types and the reading and writing of single fields in a trace
 * header, where each value passes through a double. A field is given by type code, position
 * counted from 1, record length and byte order. Integer writes truncate and wrap, while float
 * writes are held to the precision of their format. Fields that do not fit the record and unknown
 * type codes read as 0 and leave the bytes alone.
 */
#include "codec/header_field.h"

#include <gtest/gtest.h>

#include <limits>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/byte_order.h"

namespace lumbra {
namespace {

// The test framework builds a new fixture for each test, so no test sees bytes or a byte order
// left by another.
class HeaderFieldTest : public ::testing::Test {
 protected:
  // A 240-byte trace header filled with a marker so that stray writes show.
  std::vector<uint8_t> record_ = std::vector<uint8_t>(240, 0xA5);
  bool big_ = true;  // the byte order the reads and writes are made in
};

TEST(HeaderTypes, NamesCodesAndSizesGoTogether) {
  // The three arrays run in parallel, and an entry's place in them is also its headerTypeIndex.
  // Names must match to the letter, with the two blanks in "IBM  Float 4".
  const char* names[] = {"Integer 1",    "Integer 2",    "Unsigned Integer 2", "Integer 4",
                         "IEEE Float 4", "IEEE Float 8", "IBM  Float 4"};
  const int codes[] = {1, 2, 12, 4, 14, 18, 24};
  // Code 18 takes 4 bytes although its name ends in 8; FloatTypesUseExactlyFourBytes holds the
  // writes to that size.
  const int sizes[] = {1, 2, 2, 4, 4, 4, 4};
  ASSERT_EQ(kHeaderTypeCount, 7);
  for (int i = 0; i < kHeaderTypeCount; ++i) {
    EXPECT_STREQ(kHeaderTypeNames[i], names[i]);
    EXPECT_EQ(kHeaderTypeCodes[i], codes[i]);
    EXPECT_EQ(headerTypeSize(codes[i]), sizes[i]);
    EXPECT_EQ(headerTypeIndex(codes[i]), i);
    EXPECT_STREQ(headerTypeName(codes[i]), names[i]);
  }
  // The index -1 is no valid subscript, so a caller has to test for it before using the type
  // arrays.
  for (int unknown : {0, 3, 8, 13, 16, 25, -1}) {
    EXPECT_EQ(headerTypeSize(unknown), 0);
    EXPECT_EQ(headerTypeIndex(unknown), -1);
    EXPECT_STREQ(headerTypeName(unknown), "Unknown");
  }
}

TEST_F(HeaderFieldTest, ReadsSignedAndUnsignedSixteenBits) {
  big_ = true;
  // Position 115 is record_[114]. The bytes FF FE are 0xFFFE big-endian, 65534 or -2, and 0xFEFF
  // little-endian, 65279 or 65279 - 65536 = -257.
  record_[114] = 0xFF;
  record_[115] = 0xFE;
  EXPECT_EQ(readField(12, record_.data(), 115, 240, big_), 65534.0);
  EXPECT_EQ(readField(2, record_.data(), 115, 240, big_), -2.0);
  big_ = false;
  EXPECT_EQ(readField(12, record_.data(), 115, 240, big_), 65279.0);
  EXPECT_EQ(readField(2, record_.data(), 115, 240, big_), -257.0);
}

TEST_F(HeaderFieldTest, WritesTruncateAndKeepLowOrderBits) {
  // The fraction is dropped toward zero first, then the value wraps to the width of the field: 200
  // - 256 = -56, 70000 - 65536 = 4464, and 65536.5 becomes 65536 and then 0. A plain cast of 1e20,
  // NAN or INFINITY to an integer is undefined in C++, so these results need explicit handling in
  // the write.
  struct Case {
    int code;
    double value;
    double readBack;
  } cases[] = {
      {2, -3.9, -3},
      {2, 3.9, 3},
      {1, -1.5, -1},
      {1, 200, -56},
      {1, 127.99, 127},
      {2, 70000, 4464},
      {2, -32769, 32767},
      {12, -1, 65535},
      {12, 65536.5, 0},
      {4, -2.5, -2},
      {4, 3e9, -1294967296},
      {4, 4294967296.0 + 7, 7},
      {4, 1e20, 1661992960},
      {4, -1e20, -1661992960},
      {4, NAN, 0},
      {2, INFINITY, 0},
      {4, 2147483647.9, 2147483647},
  };
  for (bool big : {true, false}) {
    big_ = big;
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "code " << c.code << " value " << c.value << " big " << big);
      writeField(c.code, record_.data(), 21, c.value, 240, big_);
      EXPECT_EQ(readField(c.code, record_.data(), 21, 240, big_), c.readBack);
    }
  }
}

TEST_F(HeaderFieldTest, IntegerBytesAreInFileOrder) {
  big_ = true;
  writeField(4, record_.data(), 1, 0x01020304, 240, big_);
  writeField(2, record_.data(), 5, -2, 240, big_);
  const uint8_t big[] = {1, 2, 3, 4, 0xFF, 0xFE};
  EXPECT_EQ(std::memcmp(record_.data(), big, sizeof big), 0);
  big_ = false;
  writeField(4, record_.data(), 1, 0x01020304, 240, big_);
  writeField(2, record_.data(), 5, -2, 240, big_);
  const uint8_t little[] = {4, 3, 2, 1, 0xFE, 0xFF};
  EXPECT_EQ(std::memcmp(record_.data(), little, sizeof little), 0);
}

TEST_F(HeaderFieldTest, FloatTypesUseExactlyFourBytes) {
  for (bool big : {true, false}) {
    big_ = big;
    for (int code : {14, 18, 24}) {
      SCOPED_TRACE(::testing::Message() << "code " << code << " big " << big);
      std::vector<uint8_t> rec(12, 0xA5);
      // Position 5 covers rec[4] to rec[7], leaving four marker bytes on either side to show a
      // write that is too wide.
      writeField(code, rec.data(), 5, -118.0, 12, big_);
      for (int i : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_EQ(rec[i], 0xA5) << "byte " << i;
      EXPECT_EQ(readField(code, rec.data(), 5, 12, big_), -118.0);
      // Reading back cannot tell the formats apart, so the stored word is checked. For IBM, 0x42
      // means 16^2 and 0x76 / 256 * 256 = 118; the IEEE word stands for -1.84375 * 2^6.
      const uint32_t word = loadUInt32(rec.data() + 4, big);
      EXPECT_EQ(word, code == 24 ? 0xC2760000u : 0xC2EC0000u);
    }
  }
}

TEST_F(HeaderFieldTest, IbmWriteReadsBackToIbmPrecision) {
  const double values[] = {0.0, 1.0, -118.0, 0.1, 3.14159, -2.5e-30, 6.02e23, 1e-5, 12345678.9};
  for (bool big : {true, false}) {
    big_ = big;
    for (double v : values) {
      SCOPED_TRACE(::testing::Message() << v << " big " << big);
      writeField(24, record_.data(), 181, v, 240, big_);
      const double back = readField(24, record_.data(), 181, 240, big_);
      // A normalised IBM fraction has 24 bits with up to three leading zeros, so at least 21 count
      // and truncation loses less than 2^-20 of the value. For 0.0 the bound is 0, so it must come
      // back exactly.
      EXPECT_LE(std::fabs(back - v), std::fabs(v) * std::ldexp(1.0, -20));
      // This also rules out a detour through a single, which would round 12345678.9 up to
      // 12345679.
      EXPECT_LE(std::fabs(back), std::fabs(v)) << "IBM writes truncate";
    }
  }
}

TEST_F(HeaderFieldTest, IeeeWriteRoundsToSingle) {
  big_ = true;
  writeField(14, record_.data(), 1, 0.1, 240, big_);
  EXPECT_EQ(readField(14, record_.data(), 1, 240, big_), static_cast<double>(0.1f));
  // Beyond the single range an IEEE field becomes infinity.
  writeField(14, record_.data(), 1, 1e300, 240, big_);
  EXPECT_EQ(readField(14, record_.data(), 1, 240, big_), INFINITY);
}

TEST_F(HeaderFieldTest, FieldsOutsideTheRecordAreIgnored) {
  for (int code : {1, 2, 12, 4, 14, 18, 24}) {
    const int size = headerTypeSize(code);
    SCOPED_TRACE(::testing::Message() << "code " << code);
    // The last position that fits reads and writes normally.
    const int last = 240 - size + 1;
    writeField(code, record_.data(), last, 7.0, 240, big_);
    EXPECT_EQ(readField(code, record_.data(), last, 240, big_), 7.0);
    const std::vector<uint8_t> before = record_;
    // The extremes guard the range check itself: pos + size would overflow at INT_MAX, and pos - 1
    // at INT_MIN.
    for (int pos : {last + 1, 241, 0, -1, INT_MIN, INT_MAX}) {
      EXPECT_EQ(readField(code, record_.data(), pos, 240, big_), 0.0) << "position " << pos;
      writeField(code, record_.data(), pos, 7.0, 240, big_);
      EXPECT_EQ(record_, before) << "position " << pos;
    }
    EXPECT_EQ(readField(code, record_.data(), 1, 0, big_), 0.0);
    EXPECT_EQ(readField(code, record_.data(), 1, -5, big_), 0.0);
  }
}

TEST_F(HeaderFieldTest, UnknownTypesReadZeroAndWriteNothing) {
  // The record holds 0xA5 bytes, so a read of 0.0 cannot come from the data.
  const std::vector<uint8_t> before = record_;
  for (int code : {0, 3, 8, 16, 99}) {
    EXPECT_EQ(readField(code, record_.data(), 1, 240, big_), 0.0);
    writeField(code, record_.data(), 1, 123.0, 240, big_);
  }
  EXPECT_EQ(record_, before);
}

}  // namespace
}  // namespace lumbra

namespace lumbra {
namespace {

// The limits behind headerValueFits (its cases are in the header list rules' test, beside the
// list's own rule).
TEST(HeaderValueFitsTest, TypeLimits) {
  double low = 0, high = 0;
  bool integer = false;
  // A failure stops the test here, since the output arguments checked below mean something only
  // after a true return.
  ASSERT_TRUE(headerTypeLimits(12, low, high, integer));
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 65535);
  EXPECT_TRUE(integer);
  EXPECT_FALSE(headerTypeLimits(3, low, high, integer));
}

}  // namespace
}  // namespace lumbra
