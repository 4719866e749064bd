/*
 * Checks the conversion between EBCDIC and ASCII, the latter extended with the Cyrillic letters of
 * code page 866, and the detection of which encoding a text is in. Fixed code pairs anchor the
 * mapping and the round trips extend it to whole ranges. The EBCDIC detection samples with text in
 * them are built with the same conversion, so a change to the mapping can also show up there.
 */
#include "codec/ebcdic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumbra {
namespace {

uint8_t toEbcdic(uint8_t c) {
  uint8_t out = 0;
  asciiToEbcdic(&out, &c, 1);
  return out;
}

uint8_t toAscii(uint8_t c) {
  uint8_t out = 0;
  ebcdicToAscii(&out, &c, 1);
  return out;
}

TEST(Ebcdic, KnownCodes) {
  struct Case {
    uint8_t ascii;
    uint8_t ebcdic;
  } cases[] = {
      {' ', 0x40},  {'A', 0xC1}, {'I', 0xC9}, {'J', 0xD1}, {'R', 0xD9}, {'S', 0xE2},  {'Z', 0xE9},
      {'a', 0x81},  {'i', 0x89}, {'j', 0x91}, {'r', 0x99}, {'s', 0xA2}, {'z', 0xA9},  {'0', 0xF0},
      {'9', 0xF9},  {'.', 0x4B}, {',', 0x6B}, {'-', 0x60}, {'/', 0x61}, {'=', 0x7E},  {'\'', 0x7D},
      {'"', 0x7F},  {'(', 0x4D}, {')', 0x5D}, {':', 0x7A}, {'*', 0x5C}, {'&', 0x50},  {'_', 0x6D},
      {'[', 0x4A},  {']', 0x5A}, {'!', 0x4F}, {'{', 0xC0}, {'}', 0xD0}, {'\\', 0xE0}, {'@', 0x7C},
      {0xA0, 0x77},  // Cyrillic small a (code page 866)
  };
  for (const Case& c : cases) {
    // The cast prints the code as a number; a uint8_t would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << "ascii " << int(c.ascii));
    EXPECT_EQ(toEbcdic(c.ascii), c.ebcdic);
    EXPECT_EQ(toAscii(c.ebcdic), c.ascii);
  }
}

TEST(Ebcdic, CodesWithoutCounterpartBecomeBlanks) {
  // 0xB0, 0xDF and 0xF0 are edges of the ranges that TextRoundTrips leaves out.
  for (uint8_t c : {0x00, 0x0A, 0x1F, 0x7F, 0xB0, 0xDF, 0xF0, 0xFF}) EXPECT_EQ(toEbcdic(c), 0x40) << int(c);
  for (uint8_t c : {0x00, 0x15, 0x25, 0x3F, 0x41, 0x51, 0x62, 0x70, 0xE1, 0xFF}) {
    EXPECT_EQ(toAscii(c), 0x20) << int(c);
  }
}

TEST(Ebcdic, TextRoundTrips) {
  // Printable ASCII and the Cyrillic letters of code page 866 come back unchanged, except 0x9A,
  // which shares its EBCDIC code 0x7D with the apostrophe.
  std::vector<uint8_t> text;
  for (int c = 0x20; c < 0x7F; ++c) text.push_back(static_cast<uint8_t>(c));
  for (int c = 0x80; c < 0xB0; ++c) {
    if (c != 0x9A) text.push_back(static_cast<uint8_t>(c));
  }
  for (int c = 0xE0; c < 0xF0; ++c) text.push_back(static_cast<uint8_t>(c));
  std::vector<uint8_t> ebcdic(text.size());
  std::vector<uint8_t> back(text.size());
  asciiToEbcdic(ebcdic.data(), text.data(), static_cast<int>(text.size()));
  ebcdicToAscii(back.data(), ebcdic.data(), static_cast<int>(ebcdic.size()));
  EXPECT_EQ(back, text);
  EXPECT_EQ(toEbcdic(0x9A), 0x7D);

  // Every EBCDIC code that has an ASCII counterpart comes back unchanged as well.
  for (int e = 0; e < 256; ++e) {
    const uint8_t a = toAscii(static_cast<uint8_t>(e));
    // A result of 0x20 is ambiguous: it comes from the real blank 0x40 but also from codes without
    // a counterpart. 0x15, for one, reads as 0x20 and would go back as 0x40, so blanks are
    // skipped.
    if (a != 0x20) {
      EXPECT_EQ(toEbcdic(a), e) << e;
    }
  }
}

TEST(Ebcdic, ConvertsInPlace) {
  uint8_t text[] = "HELLO 123";
  // The count of 9 leaves out the terminator. Converted, it would become the blank 0x40, and
  // EXPECT_STREQ below would find no end to the string.
  asciiToEbcdic(text, text, 9);
  const uint8_t expected[] = {0xC8, 0xC5, 0xD3, 0xD3, 0xD6, 0x40, 0xF1, 0xF2, 0xF3};
  EXPECT_EQ(std::memcmp(text, expected, 9), 0);
  ebcdicToAscii(text, text, 9);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "HELLO 123");
}

TEST(Ebcdic, StringConversionStopsAtTerminator) {
  // The escape \0 ends before the A, which is no octal digit, so text[3] is zero and "AB" follows
  // it.
  char text[] = "C 1\0AB";
  asciiToEbcdicString(text);
  EXPECT_EQ(static_cast<uint8_t>(text[0]), 0xC3);
  EXPECT_EQ(static_cast<uint8_t>(text[1]), 0x40);
  EXPECT_EQ(static_cast<uint8_t>(text[2]), 0xF1);
  EXPECT_EQ(text[3], 0);
  EXPECT_EQ(text[4], 'A');
  EXPECT_EQ(text[5], 'B');
  // The lone terminator must stay 0 and not become the blank 0x40.
  char empty[] = "";
  asciiToEbcdicString(empty);
  EXPECT_EQ(empty[0], 0);
}

TEST(Ebcdic, DetectsTheEncodingByTheTextItReadsAs) {
  auto repeated = [](const std::string& line) {
    std::vector<uint8_t> text;
    while (text.size() < 3200) text.insert(text.end(), line.begin(), line.end());
    // The last copy may run over: a 28-character line reaches 3220 bytes after 115 copies and is
    // cut back to 3200.
    text.resize(3200);
    return text;
  };
  // Works on its own copy, which must hold at least 3200 bytes, and relies on the conversion
  // working in place.
  auto inEbcdic = [](std::vector<uint8_t> text) {
    asciiToEbcdic(text.data(), text.data(), 3200);
    return text;
  };
  const struct Case {
    const char* name;
    std::vector<uint8_t> text;
    bool ebcdic;
  } cases[] = {
      {"EBCDIC blanks", std::vector<uint8_t>(3200, 0x40), true},
      {"ASCII blanks", std::vector<uint8_t>(3200, 0x20), false},
      {"zeros: a tie is ASCII", std::vector<uint8_t>(3200, 0), false},
      {"a usual header in ASCII",
       repeated("C 1 CLIENT LUMBRA TEST          COMPANY                                        "), false},
      {"a usual header in EBCDIC",
       inEbcdic(repeated("C 1 CLIENT LUMBRA TEST          COMPANY                                        ")),
       true},
      // Not a single blank either way: letters and digits decide.
      {"no blanks, ASCII", repeated("C01LINE0001SHOT12345RECEIVER"), false},
      {"no blanks, EBCDIC", inEbcdic(repeated("C01LINE0001SHOT12345RECEIVER")), true},
      {"lower case and digits, EBCDIC", inEbcdic(repeated("c01line0001shot12345")), true},
      // A few EBCDIC blanks in ASCII text (an '@' in the text) do not turn it.
      {"ASCII with '@'", repeated("C 1 MAIL@HOST.ORG @@@@"), false},
  };
  // Counting 0x40 against 0x20 alone would fail the last case: each 22-byte copy holds five '@'
  // and only three blanks.
  for (const Case& c : cases) EXPECT_EQ(isEbcdicText(c.text.data()), c.ebcdic) << c.name;
}

}  // namespace
}  // namespace lumbra
