/*
 * Checks that the custom header fields of a catalogue survive a trip through the settings store. A
 * test either saves fields added to a catalogue or writes the store entries directly, then loads
 * them into a fresh catalogue and compares names, types, positions and expressions. The catalogues
 * find the store through LUMBRA_SETTINGS unless one is passed in, so the fixture must set that
 * variable before the first save or load. Load and save report by result: 0 for success, 1 for a
 * store error.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "platform/settings_store.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

// Parent keys of the two sets. Each header is a subkey below its parent, named Header1, Header2
// and so on.
const std::string kSegyKey = "\\software\\VEK\\lumbra\\1\\CustomHeaders";
const std::string kCstKey = "\\software\\VEK\\lumbra\\1\\CstCustomHeaders";

// Every test gets its own settings file through LUMBRA_SETTINGS, restored afterwards.
class CustomHeadersTest : public ::testing::Test {
 protected:
  // The old value is copied into a string before setenv, because the pointer from getenv need not
  // stay valid once the variable changes.
  void SetUp() override {
    if (const char* old = getenv("LUMBRA_SETTINGS")) saved_ = old;
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
  }
  // An empty saved_ means the variable was not set before, which differs from being set to an
  // empty string, so it is removed and not restored as "".
  void TearDown() override {
    if (saved_)
      setenv("LUMBRA_SETTINGS", saved_->c_str(), 1);
    else
      unsetenv("LUMBRA_SETTINGS");
  }

  // Opens the same file that LUMBRA_SETTINGS names, so a test can inspect what a catalogue saved
  // or prepare what it will load.
  SettingsStore store() const { return SettingsStore(dir_.file("settings.json")); }

  // Writes one header entry without going through saveCustomHeaders. The caller picks the number
  // n, which allows gaps that a save would not produce.
  void writeHeader(const std::string& setKey, int n, const std::string& name, int format, int position,
                   const std::string& expression = "") {
    SettingsStore s = store();
    const std::string key = setKey + "\\Header" + std::to_string(n);
    s.writeString(key, "Name", name);
    s.writeString(key, "Description", name + " described");
    s.writeString(key, "Expression", expression);
    s.writeInt(key, "Format", format);
    s.writeInt(key, "Position", position);
  }

  test::TempDir dir_;
  std::optional<std::string> saved_;
};

// Custom fields follow the built-in ones, so they start at index builtinCount().
std::vector<std::string> customNames(const SeisHdrDescr& d) {
  std::vector<std::string> names;
  for (int i = d.builtinCount(); i < d.fieldCount(); ++i) names.push_back(d.fieldName(i));
  return names;
}

TEST_F(CustomHeadersTest, SaveWritesOneSubkeyPerHeaderAndLoadReadsThemBack) {
  SegyHdrDescr d;
  d.addField(2, 181, "stored short", "MYSHORT", "");
  // addField takes the type, position, description, name and expression, in that order. The blanks
  // around the expression and its closing semicolon are gone when it is read back below.
  d.addField(0, 0, "computed", "TWICE", " H(9,4) * 2; ");
  d.addField(24, 233, "ibm value", "IBMV", "");
  EXPECT_EQ(d.saveCustomHeaders(), 0);

  SettingsStore s = store();
  // Subkeys count from 1 while field indexes go on from the built-ins: field 77 is Header1, field
  // 78 is Header2.
  EXPECT_EQ(s.subKeyNames(kSegyKey), (std::vector<std::string>{"Header1", "Header2", "Header3"}));
  EXPECT_FALSE(s.keyExists(kCstKey));
  const std::string h2 = kSegyKey + "\\Header2";
  // The values are expected in this order, which is not alphabetical.
  EXPECT_EQ(s.valueNames(h2),
            (std::vector<std::string>{"Name", "Description", "Expression", "Format", "Position"}));
  EXPECT_EQ(s.readString(h2, "Name"), "TWICE");
  EXPECT_EQ(s.readString(h2, "Description"), "computed");
  EXPECT_EQ(s.readString(h2, "Expression"), "H(9,4) * 2");
  EXPECT_EQ(s.readInt(h2, "Format"), 0);
  EXPECT_EQ(s.readInt(h2, "Position"), 0);
  EXPECT_EQ(s.readString(kSegyKey + "\\Header3", "Expression"), "");
  EXPECT_EQ(s.readInt(kSegyKey + "\\Header3", "Format"), 24);
  EXPECT_EQ(s.readInt(kSegyKey + "\\Header3", "Position"), 233);

  SegyHdrDescr e;
  EXPECT_EQ(e.loadCustomHeaders(), 0);
  ASSERT_EQ(e.fieldCount(), 80);
  EXPECT_EQ(e.builtinCount(), 77);
  for (int i = 77; i < 80; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e.fieldName(i), d.fieldName(i));
    EXPECT_EQ(e.description(i), d.description(i));
    EXPECT_EQ(e.typeCode(i), d.typeCode(i));
    EXPECT_EQ(e.position(i), d.position(i));
    EXPECT_EQ(e.expressionText(i), d.expressionText(i));
  }

  // the stored header reads the record, the expression header computes over it
  const bool big = true;
  // Positions in the catalogue count from 1, the array from 0: H(9,4) reads from h[8], and
  // position 181 is h[180]. The stored field gives 77, the expression 1001 * 2 = 2002.
  std::vector<uint8_t> h(240, 0);
  storeUInt32(&h[8], 1001u, true);
  storeUInt16(&h[180], 77u, true);
  EXPECT_EQ(e.expressionText(77), "");
  EXPECT_EQ(e.fieldValue(77, h.data(), 1, 1, big), 77.0);
  EXPECT_EQ(e.expressionText(78), "H(9,4) * 2");
  EXPECT_EQ(e.expression(78).getErr(), "");
  EXPECT_EQ(e.fieldValue(78, h.data(), 1, 1, big), 2002.0);
}

// A smaller set is saved over a larger one. If old subkeys were not removed, Header4 and Header5
// of the first set would still be there and would be loaded with the second.
TEST_F(CustomHeadersTest, SavingReplacesTheWholeSet) {
  SegyHdrDescr five;
  for (int k = 1; k <= 5; ++k) five.addField(2, k, "", "FIVE" + std::to_string(k), "");
  EXPECT_EQ(five.saveCustomHeaders(), 0);
  SegyHdrDescr three;
  for (int k = 1; k <= 3; ++k) three.addField(4, k, "", "THREE" + std::to_string(k), "");
  EXPECT_EQ(three.saveCustomHeaders(), 0);
  EXPECT_EQ(store().subKeyNames(kSegyKey), (std::vector<std::string>{"Header1", "Header2", "Header3"}));

  SegyHdrDescr loaded;
  EXPECT_EQ(loaded.loadCustomHeaders(), 0);
  EXPECT_EQ(customNames(loaded), (std::vector<std::string>{"THREE1", "THREE2", "THREE3"}));

  SegyHdrDescr none;  // saving no custom headers leaves an empty set
  EXPECT_EQ(none.saveCustomHeaders(), 0);
  EXPECT_TRUE(store().keyExists(kSegyKey));
  EXPECT_TRUE(store().subKeyNames(kSegyKey).empty());
}

// Both sets are saved before either is loaded, so a shared key would show as lost or mixed names.
// The CST catalogue ends up with 66 + 2 = 68 fields.
TEST_F(CustomHeadersTest, EachCatalogueKindHasItsOwnSet) {
  SegyHdrDescr segy;
  segy.addField(2, 1, "", "SEGYONE", "");
  CstHdrDescr cst;
  cst.addField(4, 253, "", "CSTONE", "");
  cst.addField(0, 0, "", "CSTTWO", "N * 2");
  EXPECT_EQ(segy.saveCustomHeaders(), 0);
  EXPECT_EQ(cst.saveCustomHeaders(), 0);
  EXPECT_EQ(segy.customHeadersKey(), kSegyKey);
  EXPECT_EQ(cst.customHeadersKey(), kCstKey);

  CstHdrDescr cstLoaded;
  EXPECT_EQ(cstLoaded.loadCustomHeaders(), 0);
  EXPECT_EQ(customNames(cstLoaded), (std::vector<std::string>{"CSTONE", "CSTTWO"}));
  EXPECT_EQ(cstLoaded.fieldCount(), 68);
  SegyHdrDescr segyLoaded;
  EXPECT_EQ(segyLoaded.loadCustomHeaders(), 0);
  EXPECT_EQ(customNames(segyLoaded), (std::vector<std::string>{"SEGYONE"}));
}

// The missing Header3 adds no field and is not an error: the result stays 0.
TEST_F(CustomHeadersTest, LoadFollowsTheNumberingUpToTheSubkeyCount) {
  writeHeader(kSegyKey, 1, "ONE", 2, 1);
  writeHeader(kSegyKey, 2, "TWO", 2, 3);
  writeHeader(kSegyKey, 4, "FOUR", 2, 5);  // three subkeys: Header3 is tried, Header4 never
  SegyHdrDescr d;
  EXPECT_EQ(d.loadCustomHeaders(), 0);
  EXPECT_EQ(customNames(d), (std::vector<std::string>{"ONE", "TWO"}));

  // The store passed in takes the place of the default one, which holds three entries by now. An
  // absent parent key counts as an empty set.
  SegyHdrDescr nothing;  // no set at all
  EXPECT_EQ(nothing.loadCustomHeaders(std::make_shared<SettingsStore>(dir_.file("other.json"))), 0);
  EXPECT_EQ(nothing.fieldCount(), 77);
}

// An entry with missing values still becomes a field, hence 77 + 2 = 79. Missing texts load as "",
// missing numbers as 2147483647, the largest 32-bit int.
TEST_F(CustomHeadersTest, MissingValuesTakeTheDefaultsAndStayHarmless) {
  SettingsStore s = store();
  s.writeString(kSegyKey + "\\Header1", "Name", "NOPOS");
  s.writeInt(kSegyKey + "\\Header1", "Format", 4);
  s.createKey(kSegyKey + "\\Header2");  // nothing at all
  SegyHdrDescr d;
  EXPECT_EQ(d.loadCustomHeaders(), 0);
  ASSERT_EQ(d.fieldCount(), 79);
  EXPECT_EQ(d.fieldName(77), "NOPOS");
  EXPECT_EQ(d.description(77), "");
  EXPECT_EQ(d.expressionText(77), "");
  EXPECT_EQ(d.typeCode(77), 4);
  EXPECT_EQ(d.position(77), 2147483647);
  EXPECT_EQ(d.fieldName(78), "");
  EXPECT_EQ(d.typeCode(78), 2147483647);
  EXPECT_EQ(d.position(78), 2147483647);

  // The record is filled with non-zero bytes so that a stray read would not give 0 and a stray
  // write would show in the comparison.
  std::vector<uint8_t> h(240, 0x33);
  const std::vector<uint8_t> before = h;
  for (int i : {77, 78}) {
    EXPECT_EQ(d.fieldValue(i, h.data(), 1, 1, true), 0.0);
    EXPECT_FALSE(d.storeValue(i, h.data(), 5.0, true));
  }
  EXPECT_EQ(h, before);
}

// Loading stops at the first entry that cannot be read: Header1 stays in the catalogue, and the
// valid Header3 is not reached.
TEST_F(CustomHeadersTest, StoreErrorsEndTheOperationWithResultOne) {
  writeHeader(kSegyKey, 1, "GOOD", 2, 1);
  SettingsStore s = store();
  s.writeString(kSegyKey + "\\Header2", "Name", "BAD");
  s.writeString(kSegyKey + "\\Header2", "Position", "not a number");
  writeHeader(kSegyKey, 3, "AFTER", 2, 5);
  SegyHdrDescr d;
  EXPECT_EQ(d.loadCustomHeaders(), 1);
  EXPECT_EQ(customNames(d), (std::vector<std::string>{"GOOD"}));  // partly loaded

  // a settings file that cannot be written: its folder is a plain file
  const std::string blocker = dir_.file("blocker");
  std::ofstream(blocker) << "x";
  auto unwritable = std::make_shared<SettingsStore>(blocker + "/settings.json");
  SegyHdrDescr e;
  e.addField(2, 1, "", "LOST", "");
  EXPECT_EQ(e.saveCustomHeaders(unwritable), 1);
}

}  // namespace
}  // namespace lumbra
