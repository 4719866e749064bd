// The binary header field table: values as shown, parsing, edit classes, plausibility and the edit
// state of the panel.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/binary_header_table.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

std::array<uint8_t, 400> sampleHeader(bool big) {
  std::array<uint8_t, 400> h{};
  writeInt32At(h.data(), 1, 77, big);
  writeInt32At(h.data(), 5, -5, big);
  writeInt16At(h.data(), 13, 24, big);
  writeInt16At(h.data(), 17, static_cast<int16_t>(static_cast<uint16_t>(40000)), big);  // unsigned field
  writeInt16At(h.data(), 21, 1500, big);
  writeInt16At(h.data(), 25, 1, big);
  writeInt32At(h.data(), 63, 123456, big);
  h[300] = 1;  // revision 1.0
  h[301] = 0;
  return h;
}

TEST(BinaryHeaderTable, TableShapeAndBytesTexts) {
  EXPECT_EQ(kBinHeaderFields.size(), 39u);
  EXPECT_EQ(binHeaderBytesText(32), " 73- 80 ");  // the extended interval, a double
  EXPECT_EQ(binHeaderBytesText(36), "313-320 ");
  EXPECT_EQ(binHeaderBytesText(0), "  1-  4 ");
  EXPECT_EQ(binHeaderBytesText(28), "301-302 ");
  EXPECT_EQ(binHeaderBytesText(30), "305-306 ");
  EXPECT_STREQ(kBinHeaderFields[27].description, "- SSC Co SEG-Y samples number");
  // every description carries its two-character mark
  for (const auto& f : kBinHeaderFields) EXPECT_TRUE(f.description[1] == ' ') << f.description;
  EXPECT_EQ(binHeaderRowOfByte(17), 5);
  EXPECT_EQ(binHeaderRowOfByte(18), -1);
}

TEST(BinaryHeaderTable, ValuesInBothByteOrders) {
  for (bool big : {true, false}) {
    const auto h = sampleHeader(big);
    EXPECT_EQ(binHeaderValueText(h.data(), 0, big), "77");
    EXPECT_EQ(binHeaderValueText(h.data(), 1, big), "-5");
    EXPECT_EQ(binHeaderValueText(h.data(), 5, big), "40000");  // unsigned 16-bit
    EXPECT_EQ(binHeaderValueText(h.data(), 27, big), "123456");
    EXPECT_EQ(binHeaderValueText(h.data(), 28, big), "1.0");
  }
}

TEST(BinaryHeaderTable, ParsingAndRanges) {
  const bool big = true;
  // As typed into the panel, and as a whole token (the batch program's rule): the same value, or
  // refused because something other than the number is in the text.
  struct Case {
    int row;
    const char* text;
    bool ok;
    const char* shown;  // the value shown afterwards when ok
    bool tokenOk;       // accepted as a whole token
  } cases[] = {
      {3, "12abc", true, "12", false},  // typed: reading stops at the first other character
      {3, "77x", true, "77", false},
      {3, "  -7", true, "-7", false},
      {3, "-7", true, "-7", true},
      {3, "+8", true, "8", true},
      {3, "8 ", true, "8", false},
      {3, "abc", false, nullptr, false},  // no digits
      {3, "", false, nullptr, false},
      {3, "-", false, nullptr, false},
      {3, "32767", true, "32767", true},
      {3, "32768", false, nullptr, false},  // does not fit 16 bits
      {3, "70000", false, nullptr, false},
      {5, "65535", true, "65535", true},  // unsigned field
      {5, "-1", false, nullptr, false},
      {0, "2147483647", true, "2147483647", true},
      {0, "2147483648", false, nullptr, false},
      {0, "-2147483648", true, "-2147483648", true},
      {3, "1.5", true, "1", false},  // no fraction outside the revision
      {28, "2.1", true, "2.1", true},
      {28, "-1.127", true, "-1.127", true},
      {28, "2.1x", true, "2.1", false},
      {28, "2", false, nullptr, false},  // the revision needs both numbers
      {28, "2.x", false, nullptr, false},
      {28, "200.0", false, nullptr, false},
      {28, "2.1.1", true, "2.1", false},
  };
  for (const Case& c : cases) {
    for (const bool token : {false, true}) {
      auto h = sampleHeader(big);
      const auto before = h;
      const bool ok = token ? c.tokenOk : c.ok;
      EXPECT_EQ(parseBinHeaderValue(c.row, c.text, h.data(), big, token), ok)
          << c.row << " '" << c.text << "' token " << token;
      if (ok)
        EXPECT_EQ(binHeaderValueText(h.data(), c.row, big), c.shown) << c.text;
      else
        EXPECT_EQ(h, before) << "a refused value writes nothing: " << c.text;
    }
  }
}

TEST(BinaryHeaderTable, EditClassesAndPlausibility) {
  // sample interval, samples per trace and format code only with all items allowed
  for (int row : {5, 7, 9}) {
    EXPECT_FALSE(binHeaderEditable(row, false)) << row;
    EXPECT_TRUE(binHeaderEditable(row, true)) << row;
  }
  EXPECT_TRUE(binHeaderEditable(0, false));
  EXPECT_FALSE(binHeaderEditable(28, false));
  EXPECT_TRUE(binHeaderEditable(28, true));
  EXPECT_FALSE(binHeaderEditable(27, true));  // never
  EXPECT_FALSE(binHeaderEditable(39, true));

  for (const bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    auto h = sampleHeader(big);
    EXPECT_TRUE(binHeaderImplausible(h.data(), 5, big));  // 40000 reads as a negative signed interval
    writeInt16At(h.data(), 17, 2000, big);
    EXPECT_FALSE(binHeaderImplausible(h.data(), 5, big));
    EXPECT_TRUE(binHeaderImplausible(h.data(), 5, !big));  // 2000 in the other order: negative
    writeInt16At(h.data(), 21, 0, big);
    EXPECT_TRUE(binHeaderImplausible(h.data(), 7, big));
    for (int code : {0, 13, 14, 17, -1}) {
      writeInt16At(h.data(), 25, static_cast<int16_t>(code), big);
      EXPECT_TRUE(binHeaderImplausible(h.data(), 9, big)) << code;
    }
    for (int code : {8, 9, 12, 15, 16}) {
      writeInt16At(h.data(), 25, static_cast<int16_t>(code), big);
      EXPECT_FALSE(binHeaderImplausible(h.data(), 9, big)) << code;
    }
  }
}

TEST(BinaryHeaderTable, EditStateFollowsTheTexts) {
  const bool big = false;
  auto file = sampleHeader(big);
  writeInt16At(file.data(), 17, 2000, big);
  BinHeaderEdit edit;
  edit.load(file.data(), big);
  EXPECT_FALSE(edit.modified());
  EXPECT_EQ(edit.text(5), "2000");

  edit.setText(3, "12 traces");
  EXPECT_TRUE(edit.changed(3));
  EXPECT_TRUE(edit.modified());
  EXPECT_FALSE(edit.hasErrors());
  EXPECT_EQ(readInt16At(edit.workingCopy(), 13, big), 12);
  EXPECT_EQ(edit.valueTone(3, false), BinCellTone::Changed);

  edit.setText(4, "many");
  EXPECT_TRUE(edit.hasErrors());
  EXPECT_TRUE(edit.notParsed(4));
  EXPECT_EQ(edit.valueTone(4, false), BinCellTone::Error);

  // Back to the file's values: nothing left to write.
  edit.setText(4, "0");
  edit.setText(3, "24");
  EXPECT_FALSE(edit.modified());
  EXPECT_EQ(std::memcmp(edit.workingCopy(), file.data(), 400), 0);

  // Editing any row leaves the revision bytes as they were.
  edit.setText(0, "1");
  EXPECT_EQ(edit.workingCopy()[300], 1);
  EXPECT_EQ(edit.workingCopy()[301], 0);
  EXPECT_FALSE(edit.changed(28));

  // Tones: shown-only rows grey, class 0 grey unless allowed, implausible values red.
  EXPECT_EQ(edit.valueTone(27, true), BinCellTone::Grey);
  EXPECT_EQ(edit.valueTone(5, false), BinCellTone::Grey);
  EXPECT_EQ(edit.valueTone(5, true), BinCellTone::Plain);
  EXPECT_TRUE(edit.descriptionAlarm(5, true));
  EXPECT_FALSE(edit.descriptionAlarm(5, false));
  EXPECT_FALSE(edit.descriptionAlarm(0, true));
  edit.setText(9, "13");  // implausible, but writable
  EXPECT_EQ(edit.valueTone(9, true), BinCellTone::Error);
  EXPECT_FALSE(edit.hasErrors());
  EXPECT_EQ(readInt16At(edit.workingCopy(), 25, big), 13);
}

TEST(BinaryHeaderTable, AssignmentsAreAllOrNothing) {
  const bool big = true;
  const auto h = sampleHeader(big);
  struct Case {
    std::vector<BinHeaderAssignment> set;
    bool all;
    bool ok;
    std::string message;
  } cases[] = {
      {{{13, "30"}, {1, "9"}}, false, true, ""},
      {{{13, "30"}, {17, "2000"}}, false, false, "the field at byte 17 is not editable without --all"},
      {{{13, "30"}, {17, "2000"}}, true, true, ""},
      {{{63, "5"}}, true, false, "the field at byte 63 is not editable"},
      {{{14, "5"}}, true, false, "no field starts at byte 14"},
      {{{13, "30"}, {15, "x"}}, false, false, "bad value for byte 15: x"},
      {{{301, "1.0"}}, true, true, ""},
  };
  for (const Case& c : cases) {
    const BinHeaderApplyResult r = applyBinHeaderAssignments(h.data(), c.set, c.all, big);
    EXPECT_EQ(r.ok, c.ok) << c.message;
    EXPECT_EQ(r.message, c.message);
  }
  const BinHeaderApplyResult r = applyBinHeaderAssignments(h.data(), {{13, "30"}, {17, "2000"}}, true, big);
  EXPECT_EQ(readInt16At(r.header.data(), 13, big), 30);
  EXPECT_EQ(readUInt16At(r.header.data(), 17, big), 2000);
  EXPECT_EQ(std::memcmp(r.header.data() + 24, h.data() + 24, 376), 0);
}

}  // namespace
}  // namespace lumbra

namespace lumbra {
namespace {

TEST(BinaryHeaderTable, RevisionTwoFieldsInBothByteOrders) {
  for (const bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    std::vector<uint8_t> h(400, 0);
    ASSERT_TRUE(parseBinHeaderValue(36, "5000000000", h.data(), big));  // trace count, 8 bytes
    EXPECT_EQ(binHeaderValueText(h.data(), 36, big), "5000000000");
    EXPECT_EQ(h[big ? 312 + 3 : 312 + 4], 0x01);                   // 0x12A05F200: the byte of 2^32
    ASSERT_TRUE(parseBinHeaderValue(32, "312.5", h.data(), big));  // extended interval, a double
    EXPECT_EQ(binHeaderValueText(h.data(), 32, big), "312.5");
    EXPECT_FALSE(parseBinHeaderValue(32, "fast", h.data(), big));
    EXPECT_FALSE(parseBinHeaderValue(37, "-1", h.data(), big));       // an offset is not negative
    ASSERT_TRUE(parseBinHeaderValue(33, "16909060", h.data(), big));  // the byte-order constant
    const uint8_t want[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h[static_cast<size_t>(96 + i)], big ? want[i] : want[3 - i]);
    EXPECT_EQ(binHeaderRowOfByte(307), 34);
  }
}

}  // namespace
}  // namespace lumbra
