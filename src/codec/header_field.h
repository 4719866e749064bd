#pragma once

namespace lumbra {

// Storage types of header fields, by code:
//   1 signed 8-bit integer            2 signed 16-bit integer       12 unsigned 16-bit integer
//   4 signed 32-bit integer          14 IEEE single                 18 IEEE single as well (4 bytes)
//  24 IBM single
// Multi-byte types are in the file's byte order, given to readField and writeField.
inline constexpr int kHeaderTypeCount = 7;

// Display names and codes, in parallel: entry i of the names belongs to entry i of the codes.
inline constexpr const char* kHeaderTypeNames[kHeaderTypeCount] = {
    "Integer 1",    "Integer 2",    "Unsigned Integer 2", "Integer 4",
    "IEEE Float 4", "IEEE Float 8", "IBM  Float 4"};
inline constexpr int kHeaderTypeCodes[kHeaderTypeCount] = {1, 2, 12, 4, 14, 18, 24};

// Name shown for a code that is none of the above (lists that need it add it as an eighth entry).
inline constexpr const char* kUnknownHeaderTypeName = "Unknown";

// Bytes read and written for a type code; 0 for an unknown code.
int headerTypeSize(int typeCode);

// Index of a type code in the tables above, or -1.
int headerTypeIndex(int typeCode);

// Display name of a type code; "Unknown" for an unknown code.
const char* headerTypeName(int typeCode);

// One field of a header record of recordLength bytes, at the 1-based byte position. A field that
// is not wholly inside the record (position < 1 or position - 1 + size > recordLength) and an
// unknown type code read 0.0 and write nothing.
// Integer writes truncate toward zero and keep the low-order bits of values outside the field's
// range (NaN and infinities store 0); IEEE writes round to a single; IBM writes truncate the
// fraction and saturate at the largest IBM value.
double readField(int typeCode, const void* record, int position, int recordLength, bool bigEndian);

// Whether writeField stores value in a field of that type as the number it is (the fraction of
// an integer cut off as writeField cuts it, a float rounded to a single): false for NaN, the
// infinities and numbers outside the type's range (an integer that would lose its high-order
// bits or its sign, a float beyond the largest single or IBM value). An unknown type fits nothing.
bool headerValueFits(int typeCode, double value);
// The least and the greatest value of a type, and whether it holds whole numbers; false for an
// unknown type.
bool headerTypeLimits(int typeCode, double& low, double& high, bool& integer);
void writeField(int typeCode, void* record, int position, double value, int recordLength, bool bigEndian);

}  // namespace lumbra
