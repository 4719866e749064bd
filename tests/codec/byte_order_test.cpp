/*
 * Checks byte swapping and the reading and writing of fields in a raw record, for big-endian and
 * little-endian files, against values worked out by hand. Writes are compared with literal bytes
 * before they are read back, so equal mistakes in a write and its read cannot cancel out.
 * Positions count from 1, so position 2 is rec[1].
 */
#include "codec/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace lumbra {
namespace {

TEST(ByteOrder, SwapInFileOrderReversesOnlyForBigEndianFiles) {
  static_assert(!kHostBigEndian, "the expectations below are written for a little-endian machine");
  EXPECT_EQ(swap32InFileOrder(0x11223344u, true), 0x44332211u);
  EXPECT_EQ(swap16InFileOrder(0x1122u, true), 0x2211u);
  EXPECT_EQ(swap32InFileOrder(0x11223344u, false), 0x11223344u);
  EXPECT_EQ(swap16InFileOrder(0x1122u, false), 0x1122u);
}

TEST(ByteOrder, ReadsFieldsAtOneBasedPositions) {
  // Byte 1 of the record is a marker that no read may include.
  const std::array<uint8_t, 9> rec = {0x99, 0xFF, 0xFE, 0x12, 0x34, 0x3F, 0x80, 0x00, 0x00};
  // From position 2 the bytes FF FE 12 34 read as 0xFFFE1234 big-endian and as 0x3412FEFF
  // little-endian.
  struct Case {
    bool big;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t floatBits;
  } cases[] = {
      {true, -2, 0xFFFE, static_cast<int32_t>(0xFFFE1234u), 0x3F800000u},
      {false, static_cast<int16_t>(0xFEFF), 0xFEFF, 0x3412FEFF, 0x0000803Fu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.big ? "big-endian" : "little-endian");
    EXPECT_EQ(readInt16At(rec.data(), 2, c.big), c.i16);
    EXPECT_EQ(readUInt16At(rec.data(), 2, c.big), c.u16);
    EXPECT_EQ(readInt32At(rec.data(), 2, c.big), c.i32);
    EXPECT_EQ(readInt8At(rec.data(), 2), -1);
    EXPECT_EQ(readInt8At(rec.data(), 4), 0x12);
    // Bits are compared because the little-endian pattern, 0x0000803F, is a subnormal.
    EXPECT_EQ(std::bit_cast<uint32_t>(readFloatAt(rec.data(), 6, c.big)), c.floatBits);
  }
}

TEST(ByteOrder, WritesFieldsInFileOrder) {
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // The fields fill rec[1] to rec[2] and rec[3] to rec[6], so the zeros at both ends show a
    // stray write.
    std::array<uint8_t, 8> rec{};
    writeInt16At(rec.data(), 2, -2, big);
    writeInt32At(rec.data(), 4, 0x01020304, big);
    const std::array<uint8_t, 8> expected =
        big ? std::array<uint8_t, 8>{0, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0}
            : std::array<uint8_t, 8>{0, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0};
    EXPECT_EQ(rec, expected);
    EXPECT_EQ(readInt16At(rec.data(), 2, big), -2);
    EXPECT_EQ(readInt32At(rec.data(), 4, big), 0x01020304);
  }
}

}  // namespace
}  // namespace lumbra
