#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lumbra {

// The byte order of multi-byte values is a property of each open file (SeisFile::bigEndian(), decided
// when it opens): every file-order codec takes it as a parameter, true for most significant byte
// first.

inline constexpr bool kHostBigEndian = std::endian::native == std::endian::big;

inline uint16_t byteSwap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t byteSwap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t byteSwap64(uint64_t v) { return __builtin_bswap64(v); }

// A value as it was copied out of file memory, put into (or out of) the file's byte order: on a
// little-endian machine the bytes are reversed when the file is big-endian and left alone otherwise.
uint32_t swap32InFileOrder(uint32_t v, bool bigEndian);
uint16_t swap16InFileOrder(uint16_t v, bool bigEndian);

// Unaligned loads and stores in an explicit byte order.
inline uint16_t loadUInt16(const void* p, bool bigEndian) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return bigEndian == kHostBigEndian ? v : byteSwap16(v);
}
inline uint32_t loadUInt32(const void* p, bool bigEndian) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return bigEndian == kHostBigEndian ? v : byteSwap32(v);
}
inline void storeUInt16(void* p, uint16_t v, bool bigEndian) {
  if (bigEndian != kHostBigEndian) v = byteSwap16(v);
  std::memcpy(p, &v, sizeof v);
}
inline void storeUInt32(void* p, uint32_t v, bool bigEndian) {
  if (bigEndian != kHostBigEndian) v = byteSwap32(v);
  std::memcpy(p, &v, sizeof v);
}

// Fields of a header record in the file's byte order. pos is the 1-based byte position of the
// field's first byte; the caller guarantees that the field lies inside the record.
int8_t readInt8At(const void* rec, int pos);
int16_t readInt16At(const void* rec, int pos, bool bigEndian);
uint16_t readUInt16At(const void* rec, int pos, bool bigEndian);
int32_t readInt32At(const void* rec, int pos, bool bigEndian);
float readFloatAt(const void* rec, int pos, bool bigEndian);
void writeInt16At(void* rec, int pos, int16_t v, bool bigEndian);
void writeInt32At(void* rec, int pos, int32_t v, bool bigEndian);

}  // namespace lumbra
