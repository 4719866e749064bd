/*
 * Converts header fields between their bytes in a record and double, chosen by a numeric type
 * code. Both directions go through fieldStart, which refuses unknown codes and fields outside the
 * record: a read then gives 0 and a write does nothing. Writing does not check the value's range,
 * so a caller that must not store a wrapped number asks headerValueFits first. A new type code has
 * to be added to the size, read, write and limits switches alike.
 */
#include "codec/header_field.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "codec/byte_order.h"
#include "codec/ibm_float.h"

namespace lumbra {

int headerTypeSize(int typeCode) {
  switch (typeCode) {
    case 1: return 1;
    case 2:
    case 12: return 2;
    case 4:
    case 14:
    case 18:
    case 24: return 4;
    default: return 0;
  }
}

int headerTypeIndex(int typeCode) {
  for (int i = 0; i < kHeaderTypeCount; ++i) {
    if (kHeaderTypeCodes[i] == typeCode) return i;
  }
  return -1;
}

const char* headerTypeName(int typeCode) {
  const int i = headerTypeIndex(typeCode);
  return i < 0 ? kUnknownHeaderTypeName : kHeaderTypeNames[i];
}

namespace {

// The field's first byte, or null when the field is unknown or not wholly inside the record.
const uint8_t* fieldStart(int typeCode, const void* record, int position, int recordLength) {
  const int size = headerTypeSize(typeCode);
  if (size == 0 || record == nullptr || position < 1) return nullptr;
  // Computed in 64 bits so a huge position cannot overflow. In a 240-byte record a 4-byte field
  // fits at 237 (236 + 4 = 240) but not at 238.
  if (static_cast<int64_t>(position) - 1 + size > static_cast<int64_t>(recordLength)) return nullptr;
  return static_cast<const uint8_t*>(record) + (position - 1);
}

// The low 32 bits of the value truncated toward zero, as two's complement; 0 for NaN and
// infinities. fmod is exact, so this holds for any magnitude.
uint32_t lowBitsOfTruncated(double value) {
  if (!std::isfinite(value)) return 0;
  // Reduction modulo 2^32 comes before the cast because converting an out-of-range or negative
  // double to unsigned is undefined. For -1 the remainder is -1, and adding 2^32 gives 0xFFFFFFFF.
  double t = std::fmod(std::trunc(value), 4294967296.0);
  if (t < 0) t += 4294967296.0;
  return static_cast<uint32_t>(t);
}

}  // namespace

double readField(int typeCode, const void* record, int position, int recordLength, bool bigEndian) {
  const uint8_t* p = fieldStart(typeCode, record, position, recordLength);
  if (p == nullptr) return 0.0;
  const bool big = bigEndian;
  switch (typeCode) {
    case 1: return static_cast<int8_t>(p[0]);
    case 2: return static_cast<int16_t>(loadUInt16(p, big));
    case 12: return loadUInt16(p, big);
    case 4: return static_cast<int32_t>(loadUInt32(p, big));
    case 14:
    case 18: return std::bit_cast<float>(loadUInt32(p, big));
    case 24: return ibmToIeee(loadUInt32(p, big), false);
    default: return 0.0;
  }
}

void writeField(int typeCode, void* record, int position, double value, int recordLength, bool bigEndian) {
  auto* p = const_cast<uint8_t*>(fieldStart(typeCode, record, position, recordLength));
  if (p == nullptr) return;
  const bool big = bigEndian;
  switch (typeCode) {
    case 1: p[0] = static_cast<uint8_t>(lowBitsOfTruncated(value)); break;
    case 2:
    // Signed and unsigned share the store, since they differ only in reading: -1 and 65535 both
    // become 0xFFFF. Larger values wrap, 70000 to 4464.
    case 12: storeUInt16(p, static_cast<uint16_t>(lowBitsOfTruncated(value)), big); break;
    case 4: storeUInt32(p, lowBitsOfTruncated(value), big); break;
    case 14:
    case 18:
      // Values beyond the single range round to an infinity, as IEEE conversion does.
      storeUInt32(p, std::bit_cast<uint32_t>(static_cast<float>(value)), big);
      break;
    case 24: storeUInt32(p, doubleToIbmWord(value), big); break;
    default: break;
  }
}

namespace {
// The largest IBM single: (1 - 16^-6) * 16^63.
const double kIbmMax = std::ldexp(1.0 - std::ldexp(1.0, -24), 252);
}  // namespace

// For an unknown code the result is false and low and high keep what the caller put there, though
// integer is already set.
bool headerTypeLimits(int typeCode, double& low, double& high, bool& integer) {
  integer = true;
  switch (typeCode) {
    case 1: low = -128, high = 127; return true;
    case 2: low = -32768, high = 32767; return true;
    case 12: low = 0, high = 65535; return true;
    case 4: low = -2147483648.0, high = 2147483647.0; return true;
    case 14:
    case 18: low = -FLT_MAX, high = FLT_MAX, integer = false; return true;
    case 24: low = -kIbmMax, high = kIbmMax, integer = false; return true;
    default: return false;
  }
}

bool headerValueFits(int typeCode, double value) {
  double low = 0, high = 0;
  bool integer = true;
  if (!std::isfinite(value) || !headerTypeLimits(typeCode, low, high, integer)) return false;
  // Truncated as writeField does, so the answer matches what gets stored: 127.9 fits type 1 as
  // 127, while 128 does not fit.
  const double v = integer ? std::trunc(value) : value;
  return v >= low && v <= high;
}

}  // namespace lumbra
