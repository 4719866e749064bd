#pragma once

#include <cstdint>

namespace lumbra {

// EBCDIC and the ASCII side of text headers (Cyrillic letters in DOS code page 866). Codes without
// a counterpart become a blank: 0x20 on the ASCII side, 0x40 on the EBCDIC side.
extern const uint8_t kEbcdicToAscii[256];
extern const uint8_t kAsciiToEbcdic[256];

// Table conversion of n bytes; dst and src may be the same memory.
void ebcdicToAscii(uint8_t* dst, const uint8_t* src, int n);
void asciiToEbcdic(uint8_t* dst, const uint8_t* src, int n);

// Converts a zero-terminated text to EBCDIC in place, up to the terminator.
void asciiToEbcdicString(char* text);

// Whether a 3200-byte text header is EBCDIC: read as EBCDIC it holds more letters, digits and
// blanks than read as ASCII (a tie is ASCII), so that a text without a single blank is told
// apart as well as a usual one.
bool isEbcdicText(const uint8_t* text3200);

}  // namespace lumbra
