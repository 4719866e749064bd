// libFuzzer target: values typed into the binary header panel (and given to
// `lumbra-cli binary-header --set`). The first byte chooses the file's byte order and whether all
// items are allowed; the rest is split at line feeds into typed values, the first byte of each
// choosing the row. A value is accepted exactly when it reads as "%d" (the revision as "%d.%d") and
// fits the field; an accepted value changes only its field, reads back as the number typed and
// writes back from its shown text to the same bytes; a refused one changes nothing. The panel's edit
// state and the batch program's assignments agree with that.

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/byte_order.h"
#include "data/binary_header_table.h"
#include "fuzz/fuzz_input.h"

using namespace lumbra;

namespace {

using Kind = BinHeaderField::Kind;

// The number that C's "%d" would read at text, or false; end is set just past it. Values beyond
// the long long range are saturated by strtoll and so fall outside every field.
bool readLikeScanf(const char* text, const char*& end, long long& value) {
  errno = 0;
  char* stop = nullptr;
  value = std::strtoll(text, &stop, 10);
  end = stop;
  return stop != text;
}

// What the field should hold after text is typed, by an independent reading; false when the text
// must be refused.
bool expectedValue(const BinHeaderField& f, const std::string& text, long long& major, long long& minor) {
  const char* end = nullptr;
  if (!readLikeScanf(text.c_str(), end, major)) return false;
  switch (f.kind) {
    case Kind::Int32: return major >= INT32_MIN && major <= INT32_MAX;
    case Kind::Int16: return major >= INT16_MIN && major <= INT16_MAX;
    case Kind::UInt16: return major >= 0 && major <= UINT16_MAX;
    case Kind::Revision: {
      if (*end != '.') return false;
      const char* after = nullptr;
      if (!readLikeScanf(end + 1, after, minor)) return false;
      return major >= INT8_MIN && major <= INT8_MAX && minor >= INT8_MIN && minor <= INT8_MAX;
    }
    case Kind::UInt64: return major >= 0 && major < (1LL << 40);
    case Kind::Float64: {
      char* stop = nullptr;
      const double d = std::strtod(text.c_str(), &stop);
      if (stop == text.c_str() || !std::isfinite(d)) return false;
      major = std::bit_cast<long long>(d);
      return true;
    }
  }
  return false;
}

// The field's value as stored, by kind.
void storedValue(const BinHeaderField& f, const uint8_t* header, bool bigEndian, long long& major,
                 long long& minor) {
  switch (f.kind) {
    case Kind::Int32: major = readInt32At(header, f.first, bigEndian); break;
    case Kind::Int16: major = readInt16At(header, f.first, bigEndian); break;
    case Kind::UInt16: major = readUInt16At(header, f.first, bigEndian); break;
    case Kind::Revision:
      major = static_cast<int8_t>(header[f.first - 1]);
      minor = static_cast<int8_t>(header[f.first]);
      break;
    case Kind::UInt64:
    case Kind::Float64: {
      uint64_t v = 0;
      for (int i = 0; i < 8; ++i) v = (v << 8) | header[f.first - 1 + (bigEndian ? i : 7 - i)];
      major = static_cast<long long>(v);
      break;
    }
  }
}

bool sameOutsideField(const uint8_t* a, const uint8_t* b, const BinHeaderField& f) {
  for (int i = 0; i < 400; ++i)
    if ((i < f.first - 1 || i >= f.first - 1 + f.size) && a[i] != b[i]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool bigEndian = (data[0] & 1) == 0;
  const bool allowAll = (data[0] & 2) != 0;

  // A plausible header to start from: that of a small file, with the revision bytes set.
  const std::vector<uint8_t> file = fuzz::smallSegy(1, 4);
  uint8_t original[400];
  std::memcpy(original, file.data() + 3200, 400);
  original[300] = 1;

  BinHeaderEdit edit;
  edit.load(original, bigEndian);
  for (int row = 0; row < kBinHeaderFieldCount; ++row)
    if (edit.notParsed(row) || edit.changed(row)) std::abort();
  if (edit.modified() || edit.hasErrors()) std::abort();

  std::vector<std::string> pieces = fuzz::split(data + 1, size - 1, '\n');
  for (const std::string& piece : pieces) {
    if (piece.empty()) continue;
    const int row = static_cast<unsigned char>(piece[0]) % kBinHeaderFieldCount;
    const std::string typed = piece.substr(1);
    const BinHeaderField& f = kBinHeaderFields[static_cast<size_t>(row)];
    if (binHeaderRowOfByte(f.first) != row) std::abort();

    long long major = 0, minor = 0;
    const bool expected = expectedValue(f, typed, major, minor);

    uint8_t header[400];
    std::memcpy(header, original, 400);
    const bool accepted = parseBinHeaderValue(row, typed, header, bigEndian);
    if (accepted != expected) std::abort();
    if (!accepted) {
      if (std::memcmp(header, original, 400) != 0) std::abort();
    } else {
      if (!sameOutsideField(header, original, f)) std::abort();
      long long storedMajor = 0, storedMinor = 0;
      storedValue(f, header, bigEndian, storedMajor, storedMinor);
      if (storedMajor != major || (f.kind == Kind::Revision && storedMinor != minor)) std::abort();
      // The shown text of the stored value, typed again, stores the same bytes.
      uint8_t again[400];
      std::memcpy(again, original, 400);
      if (!parseBinHeaderValue(row, binHeaderValueText(header, row, bigEndian), again, bigEndian))
        std::abort();
      if (std::memcmp(again, header, 400) != 0) std::abort();
    }

    // The panel: only this row's text changed, so only this row may be refused or changed.
    edit.load(original, bigEndian);
    edit.setText(row, typed);
    for (int other = 0; other < kBinHeaderFieldCount; ++other) {
      if (other == row) continue;
      if (edit.notParsed(other) || edit.changed(other)) std::abort();
    }
    if (edit.notParsed(row) == accepted || edit.hasErrors() == accepted) std::abort();
    const bool differs = binHeaderFieldDiffers(header, original, row);
    if (edit.changed(row) != differs) std::abort();
    if (edit.modified() != (!accepted || differs)) std::abort();
    if (std::memcmp(edit.workingCopy(), header, 400) != 0) std::abort();
    if (std::memcmp(edit.fileHeader(), original, 400) != 0) std::abort();
    (void)edit.valueTone(row, allowAll);
    (void)edit.descriptionAlarm(row, allowAll);

    // The batch program: the same value by the field's first byte, written only when editable.
    const BinHeaderApplyResult applied =
        applyBinHeaderAssignments(original, {{f.first, typed}}, allowAll, bigEndian);
    const bool editable = binHeaderEditable(row, allowAll);
    if (applied.ok != (editable && accepted)) std::abort();
    if (applied.ok ? std::memcmp(applied.header.data(), header, 400) != 0 : applied.message.empty())
      std::abort();
  }
  return 0;
}
