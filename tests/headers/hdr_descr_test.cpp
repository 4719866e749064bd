/*
 * Checks the header field catalogues: the built-in SEG-Y and CST tables, lookup by name, editing
 * of the field list, copying, and reading and writing of field values in a raw header record.
 * Field indexes count from 0 with the built-ins first, while byte positions in a record count from
 * 1. Descriptive queries raise an error for a bad index, whereas edits ignore it and value reads
 * return 0. The value tests put known bytes into a record, read them through the catalogue and
 * compare the bytes again where a write must be refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "codec/byte_order.h"
#include "util/error.h"
#include "codec/header_field.h"

namespace lumbra {
namespace {

// The index queries of a catalogue share this text, whichever of them raised it.
constexpr const char* kIndexError = "SegyHdrDecl: index error";

// The message of the error f raises, or "(nothing raised)".
std::string raisedMessage(const std::function<void()>& f) {
  // Only Error is caught here. An exception of another type leaves the function and fails the
  // test.
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// A fresh catalogue has no custom fields and no spare room, so fieldCount, builtinCount and
// capacity agree. The base class alone describes an empty catalogue with a header length of 0.
TEST(HdrDescrTest, CataloguesHaveTheirNameLengthAndBuiltinCount) {
  struct Case {
    std::function<std::unique_ptr<SeisHdrDescr>()> make;
    std::string name;
    int count;
    int headerLength;
  };
  // Each case holds a factory, not an object, because the catalogues are of different classes and
  // are used through the base pointer.
  const std::vector<Case> cases = {
      {[] { return std::make_unique<SeisHdrDescr>(); }, "Unknown", 0, 0},
      {[] { return std::make_unique<SegyHdrDescr>(); }, "SEG-Y", 77, 240},
      {[] { return std::make_unique<CstHdrDescr>(); }, "CST", 66, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = c.make();
    EXPECT_EQ(d->catalogueName(), c.name);
    EXPECT_EQ(d->fieldCount(), c.count);
    EXPECT_EQ(d->builtinCount(), c.count);
    EXPECT_EQ(d->capacity(), c.count);
    EXPECT_EQ(d->headerLength(), c.headerLength);
  }
}

// Lookup neither folds case nor trims the name it is given, and a miss gives -1, as does the empty
// name. W-63 at index 65 is the last CST field, so W-64 is a miss.
TEST(HdrDescrTest, FindByNameIsExactInCaseAndBlanks) {
  SegyHdrDescr segy;
  CstHdrDescr cst;
  struct Case {
    const SeisHdrDescr* d;
    std::string name;
    int index;
  };
  const std::vector<Case> cases = {
      {&segy, "FFID", 3},     {&segy, "ffid", -1},  {&segy, "YEAR", 58}, {&segy, "YEAR ", -1},
      {&segy, " FFID", -1},   {&segy, "TRCIDX", 0}, {&segy, "CDP", 6},   {&segy, "CDP-X", 70},
      {&segy, "INLINE#", 72}, {&segy, "TVMU", 76},  {&segy, "", -1},     {&segy, "W-01", -1},
      {&cst, "TRCIDX", 0},    {&cst, "SP", 1},      {&cst, "CDP", 2},    {&cst, "W-01", 3},
      {&cst, "W-63", 65},     {&cst, "W-64", -1},   {&cst, "w-01", -1},  {&cst, "FFID", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d->catalogueName() + " '" + c.name + "'");
    EXPECT_EQ(c.d->findByName(c.name), c.index);
  }
}

// Each built-in field either is the trace-number pseudo-field (index 0 only) or lies wholly inside
// the header record with a type the codecs know; names are unique and no built-in field has an
// expression. SEG-Y fields never overlap and leave bytes 145-148 and 205-240 free; the marks are
// "* ", "+ " (exactly the fields in bytes 181-204) or two blanks.
TEST(HdrDescrTest, BuiltinFieldsLieInsideTheRecordAndFollowTheLayout) {
  SegyHdrDescr segy;
  CstHdrDescr cst;
  for (const SeisHdrDescr* d : std::vector<const SeisHdrDescr*>{&segy, &cst}) {
    SCOPED_TRACE(d->catalogueName());
    std::set<std::string> names;
    for (int i = 0; i < d->fieldCount(); ++i) {
      SCOPED_TRACE(i);
      // insert reports false in second when the name is already in the set, which is how a
      // duplicate shows.
      EXPECT_TRUE(names.insert(d->fieldName(i)).second) << d->fieldName(i);
      EXPECT_EQ(d->expressionText(i), "");
      if (i == 0) {
        EXPECT_EQ(d->typeCode(i), 0);
        EXPECT_EQ(d->position(i), 0);
        EXPECT_EQ(d->fieldName(i), "TRCIDX");
        continue;
      }
      const int size = headerTypeSize(d->typeCode(i));
      EXPECT_GT(size, 0);
      EXPECT_GE(d->position(i), 1);
      // Both ends count: a 4-byte field at 237 covers bytes 237 to 240 and just fits a 240-byte
      // record.
      EXPECT_LE(d->position(i) + size - 1, d->headerLength());
    }
  }

  // One entry per header byte, holding the index of the field that covers it, or -1 for a free
  // byte. The size is 241 so that byte numbers counted from 1 index it directly; entry 0 stays
  // unused.
  std::vector<int> owner(241, -1);
  int starred = 0;
  // Field 0 is left out because it occupies no bytes.
  for (int i = 1; i < segy.fieldCount(); ++i) {
    SCOPED_TRACE(i);
    const int first = segy.position(i);
    // For example, CDP at 21 with 4 bytes ends at 21 + 4 - 1 = 24.
    const int last = first + headerTypeSize(segy.typeCode(i)) - 1;
    for (int b = first; b <= last; ++b) {
      EXPECT_EQ(owner[b], -1) << "byte " << b << " also belongs to field " << owner[b];
      owner[b] = i;
    }
    const std::string mark = segy.description(i).substr(0, 2);
    const bool rev1 = first >= 181 && last <= 204;
    // Comparing the two conditions checks both directions: a field in bytes 181 to 204 must carry
    // the "+ " mark, and a field elsewhere must not.
    EXPECT_EQ(mark == "+ ", rev1) << segy.description(i);
    EXPECT_TRUE(mark == "* " || mark == "+ " || mark == "  ") << segy.description(i);
    if (mark == "* ") ++starred;
  }
  EXPECT_EQ(starred, 6);
  for (int b : {145, 146, 147, 148, 205, 222, 240}) EXPECT_EQ(owner[b], -1) << "byte " << b;
  for (int b = 1; b <= 144; ++b) EXPECT_NE(owner[b], -1) << "byte " << b;

  // From index 3 on, the CST fields are consecutive 4-byte words: index 3 is at 4 * 3 - 11 = 1 and
  // index 65 at 249. Overlap is not checked for CST, since its named fields share bytes with these
  // words: SP at 5 lies in W-02.
  for (int i = 3; i < cst.fieldCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cst.typeCode(i), 4);
    EXPECT_EQ(cst.position(i), 4 * i - 11);
    EXPECT_EQ(cst.fieldName(i), cst.description(i));
  }
}

// Descriptions are compared in full, so the two-character mark in front, double blanks and
// trailing blanks count as part of the text. The samples include the first and last field of both
// catalogues.
TEST(HdrDescrTest, SampleFieldsAreExact) {
  SegyHdrDescr segy;
  CstHdrDescr cst;
  struct Case {
    const SeisHdrDescr* d;
    int index;
    int type;
    int position;
    std::string name;
    std::string description;
  };
  const std::vector<Case> cases = {
      {&segy, 0, 0, 0, "TRCIDX", "  Trace index"},
      {&segy, 3, 4, 9, "FFID", "* FFID - Original field record number "},
      {&segy, 6, 4, 21, "CDP", "  CDP ensemble  number "},
      {&segy, 11, 2, 35, "DU", "  Data use ( 1-production, 2-test )"},
      {&segy, 20, 2, 69, "SAED", "  Scaler to all elevations & depths"},
      {&segy, 24, 4, 81, "GRPX", "  Group  X coordinate"},
      {&segy, 26, 2, 89, "UNITS", "  Coordinate units (1-lenm/ft 2-secarc)"},
      {&segy, 39, 12, 115, "NSMP", "* Number of samples in this trace"},
      {&segy, 48, 2, 133, "STYP", "  Sweep type 1-lin,2-parabol,2-exp,4-ohter"},
      {&segy, 50, 2, 137, "SSTLE", "  Sweep trace taper length at end   in ms"},
      {&segy, 54, 2, 149, "LOCF", "  Low cut frequency,  if used "},
      {&segy, 58, 2, 157, "YEAR", "  Year data recorded"},
      {&segy, 69, 2, 179, "OAWT", "  Overtravel assoc w taper of beg/end line"},
      {&segy, 70, 4, 181, "CDP-X", "+ CDP X"},
      {&segy, 73, 4, 193, "XLINE#", "+ Clossline Number"},
      {&segy, 76, 2, 203, "TVMU", "+ Trace value measurement unit"},
      {&cst, 0, 0, 0, "TRCIDX", "Trace Index"},
      {&cst, 1, 2, 5, "SP", "Shot Point Number"},
      {&cst, 2, 4, 13, "CDP", "CDP number"},
      {&cst, 3, 4, 1, "W-01", "W-01"},
      {&cst, 4, 4, 5, "W-02", "W-02"},
      {&cst, 65, 4, 249, "W-63", "W-63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d->catalogueName() + " " + std::to_string(c.index));
    EXPECT_EQ(c.d->typeCode(c.index), c.type);
    EXPECT_EQ(c.d->position(c.index), c.position);
    EXPECT_EQ(c.d->fieldName(c.index), c.name);
    EXPECT_EQ(c.d->description(c.index), c.description);
  }
}

// Short names are what expressions, column lists and the batch program's options name: no blank
// around any of them, and each found under itself.
TEST(HdrDescrTest, ShortNamesAreTrimmedAndFoundUnderThemselves) {
  SegyHdrDescr segy;
  CstHdrDescr cst;
  // The casts give both list elements the same type. Without them the braced list would hold two
  // different pointer types and the loop would not compile.
  for (const SeisHdrDescr* d :
       {static_cast<const SeisHdrDescr*>(&segy), static_cast<const SeisHdrDescr*>(&cst)}) {
    for (int i = 0; i < d->fieldCount(); ++i) {
      const std::string& name = d->fieldName(i);
      // front() and back() are undefined on an empty string.
      if (name.empty()) continue;
      EXPECT_NE(name.front(), ' ') << i << " '" << name << "'";
      EXPECT_NE(name.back(), ' ') << i << " '" << name << "'";
      EXPECT_EQ(d->findByName(name), i) << name;
    }
  }
}

// typeName takes a field index, not a type code: typeName(1) names the type of field 1, whose code
// is 4. Field 0 has code 0 and is therefore "Unknown".
TEST(HdrDescrTest, TypeNames) {
  SegyHdrDescr d;
  EXPECT_EQ(d.typeName(1), "Integer 4");
  EXPECT_EQ(d.typeName(8), "Integer 2");
  EXPECT_EQ(d.typeName(0), "Unknown");
  EXPECT_EQ(d.typeName(39), "Unsigned Integer 2");  // NSMP
  const std::vector<std::pair<int, std::string>> custom = {
      {1, "Integer 1"},     {2, "Integer 2"},       {4, "Integer 4"},     {12, "Unsigned Integer 2"},
      {14, "IEEE Float 4"}, {18, "IEEE Float 8"},   {24, "IBM  Float 4"}, {3, "Unknown"},
      {-1, "Unknown"},      {2147483647, "Unknown"}};
  // The k-th added field gets index 77 + k, so the loop below can match each name to its code.
  // Unknown codes are accepted when a field is added.
  for (const auto& [type, name] : custom) d.addField(type, 1, "d", "T" + std::to_string(type), "");
  for (size_t k = 0; k < custom.size(); ++k)
    EXPECT_EQ(d.typeName(77 + static_cast<int>(k)), custom[k].second) << custom[k].first;
}

// Index 77 is one past the last built-in and the closest bad value. Index 76 is queried as well,
// to show that the limit is not one too low.
TEST(HdrDescrTest, IndexesOutsideTheCatalogueRaise) {
  SegyHdrDescr d;
  // The lambdas give queries with different return types one common signature, so a single loop
  // can run them all.
  const std::vector<std::pair<const char*, std::function<void(int)>>> queries = {
      {"typeCode", [&](int i) { d.typeCode(i); }},
      {"position", [&](int i) { d.position(i); }},
      {"description", [&](int i) { d.description(i); }},
      {"fieldName", [&](int i) { d.fieldName(i); }},
      {"typeName", [&](int i) { d.typeName(i); }},
      {"expressionText", [&](int i) { d.expressionText(i); }},
      {"expression", [&](int i) { d.expression(i); }},
  };
  for (const auto& [what, query] : queries) {
    for (int i : {-1, 77, 1000000}) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(i));
      EXPECT_EQ(raisedMessage([&] { query(i); }), kIndexError);
    }
    EXPECT_EQ(raisedMessage([&] { query(76); }), "(nothing raised)") << what;
  }
}

// The list grows only when it is full, and then to the needed count plus 100. Field 78 brings the
// capacity to 178, another 100 fields fill it exactly, and the next one needs 179 and so brings it
// to 279.
TEST(HdrDescrTest, AddModifyDeleteAndClear) {
  SegyHdrDescr d;
  d.addField(2, 181, "my header", "MYH", "");
  EXPECT_EQ(d.fieldCount(), 78);
  EXPECT_EQ(d.builtinCount(), 77);
  EXPECT_EQ(d.capacity(), 178);  // the needed count + 100
  EXPECT_TRUE(d.isCustom(77));
  EXPECT_FALSE(d.isCustom(76));
  for (int k = 0; k < 100; ++k) d.addField(2, 1, "", "X" + std::to_string(k), "");
  EXPECT_EQ(d.fieldCount(), 178);
  EXPECT_EQ(d.capacity(), 178);
  d.addField(2, 1, "", "LAST", "");
  EXPECT_EQ(d.capacity(), 279);

  // modify turns the stored field into an expression field, keeping its place
  d.modifyField(77, 0, 0, "computed", "COMP", " H(9,4) * 2 ");
  EXPECT_EQ(d.fieldName(77), "COMP");
  EXPECT_EQ(d.description(77), "computed");
  EXPECT_EQ(d.typeCode(77), 0);
  EXPECT_EQ(d.expressionText(77), "H(9,4) * 2");
  EXPECT_EQ(d.expression(77).getErr(), "");
  const int count = d.fieldCount();
  // Edits with an index below 0 or at the count do nothing and raise nothing, unlike the queries.
  d.modifyField(-1, 2, 1, "x", "BAD", "");
  d.modifyField(count, 2, 1, "x", "BAD", "");
  d.deleteField(-1);
  d.deleteField(count);
  EXPECT_EQ(d.fieldCount(), count);
  EXPECT_EQ(d.findByName("BAD"), -1);

  SegyHdrDescr e;
  e.addField(2, 181, "", "MYH", "");
  // Deleting a built-in moves the later fields down by one: CDP goes from 6 to 5 and MYH from 77
  // to 76. builtinCount must drop too, or MYH would be taken for a built-in field.
  e.deleteField(5);
  EXPECT_EQ(e.fieldCount(), 77);
  EXPECT_EQ(e.fieldName(5), "CDP");
  EXPECT_EQ(e.fieldName(76), "MYH");
  EXPECT_EQ(e.builtinCount(), 76);  // the custom header stays custom
  EXPECT_TRUE(e.isCustom(76));
  // Removing a custom field leaves builtinCount as it is.
  e.deleteField(76);
  EXPECT_EQ(e.fieldCount(), 76);
  EXPECT_EQ(e.builtinCount(), 76);

  // Clearing drops the built-ins as well, so even index 0 raises afterwards. initBuiltins then
  // brings back the complete table, including the field deleted above.
  e.clearFields();
  EXPECT_EQ(e.fieldCount(), 0);
  EXPECT_EQ(e.builtinCount(), 0);
  EXPECT_EQ(e.capacity(), 0);
  EXPECT_EQ(raisedMessage([&] { e.description(0); }), kIndexError);
  e.initBuiltins();
  EXPECT_EQ(e.fieldCount(), 77);
  EXPECT_EQ(e.fieldName(76), "TVMU");
}

// The copy is changed and the source checked. The addresses of the two expressions must differ,
// because a shared expression object would let an edit in one catalogue reach the other.
TEST(HdrDescrTest, CopiesAreDeep) {
  SegyHdrDescr a;
  a.addField(0, 0, "twice", "TWICE", "H(9,4) * 2");
  SegyHdrDescr b(a);
  b.modifyField(77, 0, 0, "thrice", "THRICE", "H(9,4) * 3");
  b.addField(2, 1, "", "MORE", "");
  EXPECT_EQ(a.fieldCount(), 78);
  EXPECT_EQ(a.expressionText(77), "H(9,4) * 2");
  EXPECT_NE(&a.expression(77), &b.expression(77));
  EXPECT_EQ(b.expressionText(77), "H(9,4) * 3");
  EXPECT_EQ(b.catalogueName(), "SEG-Y");
  EXPECT_EQ(b.headerLength(), 240);

  CstHdrDescr c;
  // The source is a temporary that is gone after this statement, so the fields counted next must
  // belong to c itself.
  c = CstHdrDescr();
  EXPECT_EQ(c.fieldCount(), 66);
}

// A SEG-Y record of 240 bytes followed by guard bytes, so that a read or write past the record's
// end shows in the value or in the guard.
struct GuardedRecord {
  // The vector is sized from the parameter. The record proper starts as zeros, and the 16 bytes
  // behind it get a non-zero pattern.
  explicit GuardedRecord(int length) : length(length), bytes(static_cast<size_t>(length) + 16, 0) {
    std::memset(bytes.data() + length, 0x5A, 16);
  }
  // Finds writes past the end only; a read past the end has to show in the value returned.
  bool guardIntact() const {
    for (size_t k = static_cast<size_t>(length); k < bytes.size(); ++k)
      if (bytes[k] != 0x5A) return false;
    return true;
  }
  int length;
  std::vector<uint8_t> bytes;
};

TEST(HdrDescrTest, FieldValueByKind) {
  const bool big = true;
  SegyHdrDescr d;
  // With record bytes 9 to 12 holding 1001 and the arguments 5 and 1200 used below, this gives
  // 2002 + 0.5 + 1200 = 3202.5. The 0.5 shows that N / 10 is not an integer division.
  d.addField(0, 0, "computed", "TWICE", "H(9,4) * 2 + N / 10 + L");
  d.addField(24, 181, "ibm", "IBMV", "");
  GuardedRecord r(240);
  const uint8_t ffid[4] = {0x00, 0x00, 0x03, 0xE9};  // 1001
  std::memcpy(&r.bytes[8], ffid, 4);
  // Bytes FF FE are 65534 unsigned but would read as -2 if the type were taken as signed.
  r.bytes[114] = 0xFF;  // NSMP, unsigned 16-bit
  r.bytes[115] = 0xFE;
  // In IBM format the first byte 0x41 means a factor of 16 to the power 65 - 64 = 1, and the
  // fraction 0x100000 is 1/16, so the value is 1.
  const uint8_t ibmOne[4] = {0x41, 0x10, 0x00, 0x00};
  std::memcpy(&r.bytes[180], ibmOne, 4);

  EXPECT_EQ(d.fieldValue(3, r.bytes.data(), 5, 1200, big), 1001.0);
  EXPECT_EQ(d.fieldValue(39, r.bytes.data(), 5, 1200, big), 65534.0);
  // The trace-number field returns the trace argument and takes nothing from the record.
  EXPECT_EQ(d.fieldValue(0, r.bytes.data(), 5, 1200, big), 5.0);
  EXPECT_EQ(d.fieldValue(77, r.bytes.data(), 5, 1200, big), 2002.0 + 0.5 + 1200.0);
  EXPECT_EQ(d.fieldValue(78, r.bytes.data(), 5, 1200, big), 1.0);
  // Value reads answer 0 for an index on either side of the catalogue, here -1 and 77 + 2 = 79,
  // and also for a null record.
  EXPECT_EQ(d.fieldValue(-1, r.bytes.data(), 5, 1200, big), 0.0);
  EXPECT_EQ(d.fieldValue(79, r.bytes.data(), 5, 1200, big), 0.0);
  EXPECT_EQ(d.fieldValue(3, nullptr, 5, 1200, big), 0.0);

  // Only stored fields are written.
  const std::vector<uint8_t> before = r.bytes;
  // The trace-number field and the expression field have no bytes of their own, so storing reports
  // false and leaves the record alone.
  EXPECT_FALSE(d.storeValue(0, r.bytes.data(), 7, big));
  EXPECT_FALSE(d.storeValue(77, r.bytes.data(), 7, big));
  EXPECT_EQ(r.bytes, before);
  // Field 8 is a signed 2-byte integer: 32768 is stored as 0x8000 and reads back as -32768.
  EXPECT_TRUE(d.storeValue(8, r.bytes.data(), 32768, big));  // low 16 bits kept
  EXPECT_EQ(d.fieldValue(8, r.bytes.data(), 1, 1, big), -32768.0);
  EXPECT_TRUE(d.storeValue(78, r.bytes.data(), -118.0, big));
  EXPECT_EQ(d.fieldValue(78, r.bytes.data(), 1, 1, big), -118.0);
}

// Custom header positions and types come from the settings store and may be anything: a field
// that does not lie wholly inside the header record reads 0 and is never written.
TEST(HdrDescrTest, FieldsOutsideTheRecordReadZeroAndAreNeverWritten) {
  const bool big = false;
  struct Case {
    bool cst;
    int type;
    int position;
    bool inside;
  };
  // The cases come mostly in pairs around the last position that fits: 4 bytes at 237 end at 240,
  // at 238 they would end at 241. For 2147483647, adding the size in int would overflow. Types
  // 2147483647 and 3 are unknown, so they are refused even at a position inside the record.
  const std::vector<Case> cases = {
      {false, 4, 237, true},         {false, 4, 238, false},  {false, 1, 240, true},
      {false, 1, 241, false},        {false, 2, 239, true},   {false, 12, 240, false},
      {false, 18, 237, true},        {false, 18, 238, false}, {false, 24, 240, false},
      {false, 4, 0, false},          {false, 2, -5, false},   {false, 4, 2147483647, false},
      {false, 2147483647, 1, false}, {false, 3, 9, false},    {true, 4, 253, true},
      {true, 4, 254, false},         {true, 1, 256, true},    {true, 14, 2147483647, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cst ? "CST" : "SEG-Y") + " type " + std::to_string(c.type) + " at " +
                 std::to_string(c.position));
    std::unique_ptr<SeisHdrDescr> d;
    if (c.cst)
      d = std::make_unique<CstHdrDescr>();
    else
      d = std::make_unique<SegyHdrDescr>();
    d->addField(c.type, c.position, "", "X", "");
    const int i = d->fieldCount() - 1;
    GuardedRecord r(d->headerLength());
    // No byte of the record is zero, so a field that is really read gives a non-zero value, and a
    // result of 0 means the read was refused.
    std::memset(r.bytes.data(), 0x11, static_cast<size_t>(r.length));
    const std::vector<uint8_t> before = r.bytes;

    // The read has to come before the store, which changes the bytes of an inside field.
    const double read = d->fieldValue(i, r.bytes.data(), 3, 10, big);
    const bool stored = d->storeValue(i, r.bytes.data(), 7.0, big);
    // Checked for inside and outside fields alike, since a field ending at the last byte must not
    // spill over either.
    EXPECT_TRUE(r.guardIntact());
    EXPECT_EQ(stored, c.inside);
    if (c.inside) {
      EXPECT_NE(read, 0.0);
      EXPECT_EQ(d->fieldValue(i, r.bytes.data(), 3, 10, big), 7.0);
    } else {
      EXPECT_EQ(read, 0.0);
      // A refused store must not leave a partial write, not even in the bytes that still lie
      // inside the record.
      EXPECT_EQ(r.bytes, before);
    }
  }
}

}  // namespace
}  // namespace lumbra
