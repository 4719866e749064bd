/*
 * Reads and writes header fields given by 1-based byte position. Each accessor turns the position
 * into a pointer with at() and leaves byte order and unaligned access to the inline loads and
 * stores of the header; no bounds are checked here.
 */
#include "codec/byte_order.h"

namespace lumbra {

namespace {

inline const uint8_t* at(const void* rec, int pos) {
  // Position 1 is offset 0. Widening first keeps the subtraction from overflowing for any int.
  return static_cast<const uint8_t*>(rec) + (static_cast<int64_t>(pos) - 1);
}
inline uint8_t* at(void* rec, int pos) {
  return static_cast<uint8_t*>(rec) + (static_cast<int64_t>(pos) - 1);
}

}  // namespace

// Swapping is its own inverse, so one function serves both directions: 0x01020304 becomes
// 0x04030201 and back.
uint32_t swap32InFileOrder(uint32_t v, bool bigEndian) {
  return bigEndian != kHostBigEndian ? byteSwap32(v) : v;
}
uint16_t swap16InFileOrder(uint16_t v, bool bigEndian) {
  return bigEndian != kHostBigEndian ? byteSwap16(v) : v;
}

int8_t readInt8At(const void* rec, int pos) { return static_cast<int8_t>(*at(rec, pos)); }

int16_t readInt16At(const void* rec, int pos, bool bigEndian) {
  return static_cast<int16_t>(loadUInt16(at(rec, pos), bigEndian));
}

uint16_t readUInt16At(const void* rec, int pos, bool bigEndian) {
  return loadUInt16(at(rec, pos), bigEndian);
}

int32_t readInt32At(const void* rec, int pos, bool bigEndian) {
  return static_cast<int32_t>(loadUInt32(at(rec, pos), bigEndian));
}

float readFloatAt(const void* rec, int pos, bool bigEndian) {
  return std::bit_cast<float>(loadUInt32(at(rec, pos), bigEndian));
}

void writeInt16At(void* rec, int pos, int16_t v, bool bigEndian) {
  storeUInt16(at(rec, pos), static_cast<uint16_t>(v), bigEndian);
}

void writeInt32At(void* rec, int pos, int32_t v, bool bigEndian) {
  storeUInt32(at(rec, pos), static_cast<uint32_t>(v), bigEndian);
}

}  // namespace lumbra
