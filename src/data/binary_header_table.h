#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumbra {

// The 39 fields of the 400-byte binary header (the last eight those of revision 2) that the binary header
// panel and `lumbra-cli binary-header` show and edit. Values are read and written in the file's byte order
// (SeisFile::isBigEndian()), given to each call.
struct BinHeaderField {
  enum class Kind { Int32, Int16, UInt16, Revision, UInt64, Float64 };
  const char* description;  // begins with a two-character mark: "* ", "- " or two blanks
  int first;                // 1-based first byte inside the binary header
  int size;                 // bytes
  int editClass;            // 1 editable, 0 only while "all items" are allowed, -1 shown only
  Kind kind;
};
inline constexpr int kBinHeaderFieldCount = 39;
extern const std::array<BinHeaderField, kBinHeaderFieldCount> kBinHeaderFields;
// The row (0-based) of the "SSC Co SEG-Y samples number" field, which is never editable.
inline constexpr int kBinHeaderSamplesNumberRow = 27;

// "%3d-%3d " of the field's first and last byte.
std::string binHeaderBytesText(int row);
// The value of a field as shown: "%d", or "%d.%d" of the two revision bytes.
std::string binHeaderValueText(const uint8_t* header400, int row, bool bigEndian);
// Parses a value as typed (leading blanks and a sign allowed, reading stops at the first other
// character; "%d.%d" for the revision) and stores it into the header. False, storing nothing, when
// no number can be read or the value does not fit the field (signed 16-bit fields -32768..32767,
// unsigned ones 0..65535, 4-byte fields the 32-bit signed range, each revision byte -128..127,
// 8-byte counts and offsets 0 .. 2^40 - 1, the extended interval any finite double).
// With wholeToken the text must be the number and nothing else: no blanks, no trailing
// characters ("77x" is refused rather than read as 77), as the batch program wants it.
bool parseBinHeaderValue(int row, const std::string& text, uint8_t* header400, bool bigEndian,
                         bool wholeToken = false);
// Whether a field's value may be edited: class 1, or class 0 or -1 while all items are allowed;
// the samples-number row never.
bool binHeaderEditable(int row, bool allowAll);
// Whether the row whose first byte is byte (1-based), or -1.
int binHeaderRowOfByte(int byte);
// Plausibility of the working copy: the sample interval read as signed 16-bit below 1, the
// samples per trace equal to 0, a format code that is no known one are implausible.
bool binHeaderImplausible(const uint8_t* header400, int row, bool bigEndian);
// Whether the field differs between two headers.
bool binHeaderFieldDiffers(const uint8_t* a, const uint8_t* b, int row);

// How a value cell is drawn.
enum class BinCellTone { Plain, Grey, Error, Changed };

// The edit state of the binary header panel: the value texts as typed, the working copy that
// "&Update" writes, and the flags the grid is coloured by.
class BinHeaderEdit {
 public:
  // Takes the file's header and byte order: working copy, texts from the values, all flags cleared.
  void load(const uint8_t* fileHeader400, bool bigEndian);
  const uint8_t* fileHeader() const { return file_.data(); }
  const uint8_t* workingCopy() const { return work_.data(); }

  const std::string& text(int row) const { return texts_[static_cast<size_t>(row)]; }
  // Replaces one row's text and parses every row again.
  void setText(int row, const std::string& text);
  // Parses every row's text into the working copy (rows that do not parse keep their old bytes),
  // then compares the working copy with the file's header.
  void parse();

  bool notParsed(int row) const { return notParsed_[static_cast<size_t>(row)]; }
  bool changed(int row) const { return changed_[static_cast<size_t>(row)]; }
  bool modified() const { return modified_; }
  bool hasErrors() const { return hasErrors_; }

  // The value cell's colour (the plausibility marks override it with Error); and whether the
  // description and bytes cells are marked as dangerous to edit.
  BinCellTone valueTone(int row, bool allowAll) const;
  bool descriptionAlarm(int row, bool allowAll) const;

 private:
  std::array<uint8_t, 400> file_{};
  std::array<uint8_t, 400> work_{};
  std::array<std::string, kBinHeaderFieldCount> texts_;
  std::array<bool, kBinHeaderFieldCount> notParsed_{};
  std::array<bool, kBinHeaderFieldCount> changed_{};
  bool modified_ = false;
  bool hasErrors_ = false;
  bool bigEndian_ = true;
};

// One "BYTE=VALUE" assignment of `lumbra-cli binary-header --set`.
struct BinHeaderAssignment {
  int byte = 0;
  std::string value;
};
// Applies assignments to a copy of header400 as the panel would (each to the field whose first byte
// it names, editable under allowAll); the new header, or the message of the first refusal:
// "no field starts at byte N", "the field at byte N is not editable [without --all]",
// "bad value for byte N: TEXT".
struct BinHeaderApplyResult {
  bool ok = false;
  std::string message;
  std::array<uint8_t, 400> header{};
};
// With wholeTokens every value must be a whole number token (see parseBinHeaderValue).
BinHeaderApplyResult applyBinHeaderAssignments(const uint8_t* header400,
                                               const std::vector<BinHeaderAssignment>& assignments,
                                               bool allowAll, bool bigEndian, bool wholeTokens = false);

}  // namespace lumbra
