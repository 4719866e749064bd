/*
 * Turns the bytes of a 400-byte binary header into editable text and back, driven by one table of
 * field positions, kinds and edit classes. Formatting and parsing are free functions that take the
 * raw header and its byte order, and the parser writes only after a value has passed its checks.
 * The panel state builds on them: load fills the texts, a text change parses all rows into the
 * working copy, and the comparison with the file's bytes then sets the flags behind the cell
 * colours. Batch assignments run the same parser over a copy of the header.
 */
#include "data/binary_header_table.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "codec/byte_order.h"
#include "codec/sample_codec.h"

namespace lumbra {

using Kind = BinHeaderField::Kind;

// Row order matters: kBinHeaderSamplesNumberRow (27) and the cases 5, 7 and 9 of
// binHeaderImplausible refer to rows by index, so inserting or moving an entry means updating them
// too.
const std::array<BinHeaderField, kBinHeaderFieldCount> kBinHeaderFields = {{
    {"  Job identification number", 1, 4, 1, Kind::Int32},
    {"* Line number", 5, 4, 1, Kind::Int32},
    {"* Reel number", 9, 4, 1, Kind::Int32},
    {"* # data traces per record", 13, 2, 1, Kind::Int16},
    {"* # aux  traces per record", 15, 2, 1, Kind::Int16},
    {"* Sample interval (microseconds) for reel", 17, 2, 0, Kind::UInt16},
    {"  Sample interval (microseconds) for field", 19, 2, 1, Kind::UInt16},
    {"* Number samples per data trace for reel", 21, 2, 0, Kind::UInt16},
    {"  Number samples per data trace for field", 23, 2, 1, Kind::Int16},
    {"* Data sample format code", 25, 2, 0, Kind::Int16},
    {"* CDP fold", 27, 2, 1, Kind::Int16},
    {"* Trace sorting code", 29, 2, 1, Kind::Int16},
    {"  Vertical sum code", 31, 2, 1, Kind::Int16},
    {"  Sweep frequency at start", 33, 2, 1, Kind::Int16},
    {"  Sweep frequency at end", 35, 2, 1, Kind::Int16},
    {"  Sweep length (milliseconds)", 37, 2, 1, Kind::Int16},
    {"  Sweep type code", 39, 2, 1, Kind::Int16},
    {"  Trace number of sweep channel", 41, 2, 1, Kind::Int16},
    {"  Sweep trace taper length at start (ms)", 43, 2, 1, Kind::Int16},
    {"  Sweep trace taper length at end   (ms)", 45, 2, 1, Kind::Int16},
    {"  Taper type", 47, 2, 1, Kind::Int16},
    {"  Correlated data traces", 49, 2, 1, Kind::Int16},
    {"  Binary gain recovered", 51, 2, 1, Kind::Int16},
    {"  Amplitude recovery method", 53, 2, 1, Kind::Int16},
    {"  Measurement system (1-m / 2-feet)", 55, 2, 1, Kind::Int16},
    {"  Impulse signal", 57, 2, 1, Kind::Int16},
    {"  Vibratory polarity code", 59, 2, 1, Kind::Int16},
    {"- SSC Co SEG-Y samples number", 63, 4, -1, Kind::Int32},
    {"  SEG-Y Rev", 301, 2, -1, Kind::Revision},
    {"  Fixed trace flag", 303, 2, 1, Kind::Int16},
    {"  Number of Extended Textual Headers", 305, 2, 1, Kind::Int16},
    {"  Extended samples per data trace", 69, 4, -1, Kind::Int32},
    {"  Extended sample interval", 73, 8, -1, Kind::Float64},
    {"  Byte-order constant (16909060)", 97, 4, -1, Kind::Int32},
    {"  Additional trace headers", 307, 4, -1, Kind::Int32},
    {"  Time basis code", 311, 2, 1, Kind::Int16},
    {"  Number of traces in file", 313, 8, -1, Kind::UInt64},
    {"  Byte offset of first trace", 321, 8, -1, Kind::UInt64},
    {"  Number of data trailer stanzas", 329, 4, -1, Kind::Int32},
}};

namespace {

const BinHeaderField& field(int row) { return kBinHeaderFields[static_cast<size_t>(row)]; }

// Reads an integer the way "%d" does: blanks, an optional sign, at least one digit; at points just
// past it. Values far beyond any field are capped, so that they fail the range check.
bool readInteger(const std::string& text, size_t& at, long long& value) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const size_t start = at;
  long long v = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    // Once v reaches 2^40 further digits are consumed but not added, so v stays below about 1.1e13
    // and cannot overflow, yet is still too large for every integer range checked later.
    if (v < (1LL << 40)) v = v * 10 + (text[at] - '0');
    ++at;
  }
  // A lone sign or an empty text ends here, with value left untouched.
  if (at == start) return false;
  value = negative ? -v : v;
  return true;
}

bool inRange(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

// 8-byte fields in the file's byte order.
uint64_t read64(const uint8_t* header400, int first, bool bigEndian) {
  // The cast to unsigned keeps a half with its top bit set from spreading ones into the upper 32
  // bits when widened.
  const uint64_t a = static_cast<uint32_t>(readInt32At(header400, first, bigEndian));
  const uint64_t b = static_cast<uint32_t>(readInt32At(header400, first + 4, bigEndian));
  // Each half is already converted, so only their order is left to settle: the value 1 is read as
  // a = 0, b = 1 in a big-endian file and as a = 1, b = 0 in a little-endian one.
  return bigEndian ? (a << 32) | b : (b << 32) | a;
}
void write64(uint8_t* header400, int first, uint64_t v, bool bigEndian) {
  const auto high = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
  const auto low = static_cast<int32_t>(static_cast<uint32_t>(v));
  writeInt32At(header400, first, bigEndian ? high : low, bigEndian);
  writeInt32At(header400, first + 4, bigEndian ? low : high, bigEndian);
}

}  // namespace

std::string binHeaderBytesText(int row) {
  char text[32];
  std::snprintf(text, sizeof text, "%3d-%3d ", field(row).first, field(row).first + field(row).size - 1);
  return text;
}

std::string binHeaderValueText(const uint8_t* header400, int row, bool bigEndian) {
  const BinHeaderField& f = field(row);
  char text[32];
  switch (f.kind) {
    case Kind::Int32:
      std::snprintf(text, sizeof text, "%d", static_cast<int>(readInt32At(header400, f.first, bigEndian)));
      break;
    case Kind::Int16:
      std::snprintf(text, sizeof text, "%d", static_cast<int>(readInt16At(header400, f.first, bigEndian)));
      break;
    case Kind::UInt16:
      std::snprintf(text, sizeof text, "%d", static_cast<int>(readUInt16At(header400, f.first, bigEndian)));
      break;
    case Kind::Revision:
      // The revision is two separate signed bytes, so the byte order plays no part: 02 01 shows as
      // "2.1" in either kind of file.
      std::snprintf(text, sizeof text, "%d.%d", static_cast<int>(static_cast<int8_t>(header400[f.first - 1])),
                    static_cast<int>(static_cast<int8_t>(header400[f.first])));
      break;
    case Kind::UInt64:
      std::snprintf(text, sizeof text, "%llu",
                    static_cast<unsigned long long>(read64(header400, f.first, bigEndian)));
      break;
    case Kind::Float64:
      // Every digit needed to read back the same double.
      std::snprintf(text, sizeof text, "%.17g", std::bit_cast<double>(read64(header400, f.first, bigEndian)));
      break;
  }
  return text;
}

// The Float64 kind is handled first through strtod; the other kinds share readInteger and differ
// in their range check and store. Each check comes before its write, so a refused text leaves the
// header bytes as they were.
bool parseBinHeaderValue(int row, const std::string& text, uint8_t* header400, bool bigEndian,
                         bool wholeToken) {
  const BinHeaderField& f = field(row);
  if (f.kind == Kind::Float64) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    // An unmoved end pointer means no number was found; the finite test also refuses "inf", "nan"
    // and values that overflow a double.
    if (end == text.c_str() || !std::isfinite(d)) return false;
    // strtod skips leading blanks itself, so they have to be looked for in the text's first
    // character, while trailing characters show at end.
    if (wholeToken && (*end != '\0' || std::isspace(static_cast<unsigned char>(text.front())))) return false;
    write64(header400, f.first, std::bit_cast<uint64_t>(d), bigEndian);
    return true;
  }
  if (wholeToken) {
    // One token: a sign, digits and (for the revision) a point and digits, nothing around them.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    const size_t sign = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Only the first point is exempt from the digit check, so "1.2.3" is refused. "2." passes this
    // loop but fails below, where the minor number needs a digit.
    const size_t point = f.kind == Kind::Revision ? text.find('.', sign) : std::string::npos;
    for (size_t i = sign; i < text.size(); ++i) {
      if (i == point) continue;
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
  }
  size_t at = 0;
  long long v = 0;
  if (!readInteger(text, at, v)) return false;
  switch (f.kind) {
    case Kind::Int32:
      if (!inRange(v, INT32_MIN, INT32_MAX)) return false;
      writeInt32At(header400, f.first, static_cast<int32_t>(v), bigEndian);
      return true;
    case Kind::Int16:
      if (!inRange(v, INT16_MIN, INT16_MAX)) return false;
      writeInt16At(header400, f.first, static_cast<int16_t>(v), bigEndian);
      return true;
    case Kind::UInt16:
      if (!inRange(v, 0, UINT16_MAX)) return false;
      // Going through uint16_t keeps the bit pattern: 40000 becomes -25536 as a signed value, and
      // both are stored as the bytes of 0x9C40.
      writeInt16At(header400, f.first, static_cast<int16_t>(static_cast<uint16_t>(v)), bigEndian);
      return true;
    case Kind::Revision: {
      long long minor = 0;
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
      if (!readInteger(text, at, minor)) return false;
      // Both numbers are checked before either byte is written, so a bad minor number cannot leave
      // half a revision behind.
      if (!inRange(v, INT8_MIN, INT8_MAX) || !inRange(minor, INT8_MIN, INT8_MAX)) return false;
      header400[f.first - 1] = static_cast<uint8_t>(static_cast<int8_t>(v));
      header400[f.first] = static_cast<uint8_t>(static_cast<int8_t>(minor));
      return true;
    }
    case Kind::UInt64:
      if (!inRange(v, 0, (1LL << 40) - 1)) return false;
      write64(header400, f.first, static_cast<uint64_t>(v), bigEndian);
      return true;
    case Kind::Float64: break;
  }
  return false;
}

bool binHeaderEditable(int row, bool allowAll) {
  if (row < 0 || row >= kBinHeaderFieldCount || row == kBinHeaderSamplesNumberRow) return false;
  return field(row).editClass == 1 || allowAll;
}

// Only a field's first byte matches: 17 gives row 5, while 18, the second byte of the same field,
// gives -1.
int binHeaderRowOfByte(int byte) {
  for (int row = 0; row < kBinHeaderFieldCount; ++row)
    if (field(row).first == byte) return row;
  return -1;
}

bool binHeaderImplausible(const uint8_t* header400, int row, bool bigEndian) {
  switch (row) {
    // The signed read differs from the unsigned one used for display: a stored 40000 is shown as
    // 40000 but compares as -25536 here and is marked.
    case 5: return readInt16At(header400, 17, bigEndian) < 1;
    case 7: return readUInt16At(header400, 21, bigEndian) == 0;
    case 9: {
      return !isPlausibleFormatCode(readInt16At(header400, 25, bigEndian));
    }
    default: return false;
  }
}

// Compares raw bytes, so no byte order is needed as long as both headers use the same one.
bool binHeaderFieldDiffers(const uint8_t* a, const uint8_t* b, int row) {
  const BinHeaderField& f = field(row);
  for (int i = 0; i < f.size; ++i)
    if (a[f.first - 1 + i] != b[f.first - 1 + i]) return true;
  return false;
}

// The byte order is kept for all later parsing, and work_ starts equal to file_, which is why the
// flags can be cleared without comparing anything.
void BinHeaderEdit::load(const uint8_t* fileHeader400, bool bigEndian) {
  bigEndian_ = bigEndian;
  std::copy(fileHeader400, fileHeader400 + file_.size(), file_.begin());
  work_ = file_;
  for (int row = 0; row < kBinHeaderFieldCount; ++row)
    texts_[static_cast<size_t>(row)] = binHeaderValueText(work_.data(), row, bigEndian_);
  notParsed_.fill(false);
  changed_.fill(false);
  modified_ = hasErrors_ = false;
}

void BinHeaderEdit::setText(int row, const std::string& text) {
  if (row < 0 || row >= kBinHeaderFieldCount) return;
  texts_[static_cast<size_t>(row)] = text;
  parse();
}

void BinHeaderEdit::parse() {
  hasErrors_ = false;
  for (int row = 0; row < kBinHeaderFieldCount; ++row) {
    // A row that fails keeps the bytes of its last successful parse, not necessarily the file's:
    // typing 12 and then "x" leaves 12 in work_, and the row counts as both not parsed and
    // changed.
    const bool ok = parseBinHeaderValue(row, texts_[static_cast<size_t>(row)], work_.data(), bigEndian_);
    notParsed_[static_cast<size_t>(row)] = !ok;
    hasErrors_ = hasErrors_ || !ok;
  }
  bool any = false;
  for (int row = 0; row < kBinHeaderFieldCount; ++row) {
    const bool differs = binHeaderFieldDiffers(work_.data(), file_.data(), row);
    changed_[static_cast<size_t>(row)] = differs;
    any = any || differs;
  }
  // Unreadable text counts as a modification even when no byte of the working copy differs from
  // the file.
  modified_ = hasErrors_ || any;
}

BinCellTone BinHeaderEdit::valueTone(int row, bool allowAll) const {
  if (row < 0 || row >= kBinHeaderFieldCount) return BinCellTone::Plain;
  BinCellTone tone = BinCellTone::Plain;
  const int cls = field(row).editClass;
  // Grey comes before the parse and change flags, so a class -1 row shows neither, even while all
  // items are allowed.
  if (cls == -1 || (cls == 0 && !allowAll))
    tone = BinCellTone::Grey;
  else if (notParsed(row))
    tone = BinCellTone::Error;
  else if (changed(row))
    tone = BinCellTone::Changed;
  // Checked last so that an implausible value shows as an error even in a grey cell; it looks at
  // the working copy, not at the typed text.
  if (binHeaderImplausible(work_.data(), row, bigEndian_)) tone = BinCellTone::Error;
  return tone;
}

bool BinHeaderEdit::descriptionAlarm(int row, bool allowAll) const {
  return allowAll && row >= 0 && row < kBinHeaderFieldCount && field(row).editClass == 0;
}

// Works through the assignments in order and stops at the first refusal. The result's header then
// still holds the assignments made before it, so callers must look at ok before using it. If a
// byte is named twice, the later value wins.
BinHeaderApplyResult applyBinHeaderAssignments(const uint8_t* header400,
                                               const std::vector<BinHeaderAssignment>& assignments,
                                               bool allowAll, bool bigEndian, bool wholeTokens) {
  BinHeaderApplyResult result;
  std::copy(header400, header400 + result.header.size(), result.header.begin());
  for (const BinHeaderAssignment& a : assignments) {
    const int row = binHeaderRowOfByte(a.byte);
    if (row < 0) {
      result.message = "no field starts at byte " + std::to_string(a.byte);
      return result;
    }
    if (!binHeaderEditable(row, allowAll)) {
      result.message = "the field at byte " + std::to_string(a.byte) + " is not editable" +
                       (row != kBinHeaderSamplesNumberRow && !allowAll ? " without --all" : "");
      return result;
    }
    if (!parseBinHeaderValue(row, a.value, result.header.data(), bigEndian, wholeTokens)) {
      result.message = "bad value for byte " + std::to_string(a.byte) + ": " + a.value;
      return result;
    }
  }
  result.ok = true;
  return result;
}

}  // namespace lumbra
