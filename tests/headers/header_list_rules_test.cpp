// The texts, names, references and checks behind the trace-headers list and its custom-header dialog.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "headers/cst_hdr_descr.h"
#include "codec/header_field.h"
#include "headers/header_list_rules.h"
#include "headers/segy_hdr_descr.h"

namespace lumbra {
namespace {

// A byte range runs from position to position + size - 1, the size coming from the type code: type
// 14 takes 4 bytes, so 181 gives 181-184, type 12 takes 2 and gives 115-116, type 18 takes 8 and
// gives 201-208.
TEST(HeaderListRulesTest, ItemTextsAndAvailableLines) {
  SegyHdrDescr d;
  d.addField(14, 181, "Float at 181", "F181", "");
  d.addField(12, 115, "Unsigned at 115", "U115", "");
  d.addField(18, 201, "Double at 201", "D201", "");
  d.addField(0, 0, "Twice CDP", "CDP2", "H(21,4)*2");
  const int f181 = d.findByName("F181"), u115 = d.findByName("U115"), d201 = d.findByName("D201"),
            cdp2 = d.findByName("CDP2");
  // Range numbers are padded to three places. The built-in field has an asterisk after its range,
  // which the custom ones below lack, and the trace index occupies no header bytes, so it has no
  // range.
  EXPECT_EQ(headerItemText(d, 1), "(  1-  4) * Trace sequence number within line");
  EXPECT_EQ(headerItemText(d, 0), "  Trace index");
  EXPECT_EQ(headerItemText(d, f181), "(181-184) Float at 181");
  EXPECT_EQ(headerItemText(d, u115), "(115-116) Unsigned at 115");
  EXPECT_EQ(headerItemText(d, d201), "(201-208) Double at 201");
  EXPECT_EQ(headerItemText(d, cdp2), "=(H(21,4)*2) : Twice CDP");
  EXPECT_EQ(availableHeaderLine(d, f181), "(181-184) Float at 181");
  EXPECT_EQ(availableHeaderLine(d, u115), "(115-116) Unsigned at 115");
  EXPECT_EQ(availableHeaderLine(d, d201), "(201-208) Double at 201");
  // Here the expression is left out, unlike in the item text above.
  EXPECT_EQ(availableHeaderLine(d, cdp2), "Twice CDP");
  EXPECT_EQ(availableHeaderLine(d, 0), "  Trace index");
}

// The number offered is the lowest one free among the New names: 5 after New1 to New4, then 2 once
// New2 is gone. Counting the three that remain and adding one would give 4 and clash with New4.
TEST(HeaderListRulesTest, NewHeaderNamesAndReferences) {
  SegyHdrDescr d;
  EXPECT_EQ(newHeaderNumber(d), 1);
  for (int n : {1, 2, 3, 4}) d.addField(2, 1, "x", "New" + std::to_string(n), "");
  EXPECT_EQ(newHeaderNumber(d), 5);
  d.deleteField(d.findByName("New2"));
  EXPECT_EQ(newHeaderNumber(d), 2);

  d.addField(4, 189, "At 189", "A189", "");
  d.addField(0, 0, "Sum", "S", "H(1,4)+N");
  // A stored field becomes H(position,size), so type 4 at 189 reads H(189,4). An expression gets
  // parentheses so that it stays one operand: (H(1,4)+N)*2 doubles the sum, while without them
  // only N would be doubled.
  EXPECT_EQ(headerReference(d, d.findByName("A189")), "H(189,4)");
  EXPECT_EQ(headerReference(d, d.findByName("S")), "(H(1,4)+N)");
  EXPECT_EQ(headerReference(d, 0), "N");
}

TEST(HeaderListRulesTest, CustomHeaderChecks) {
  SegyHdrDescr d;
  d.addField(2, 181, "mine", "Mine", "");
  const int mine = d.findByName("Mine");
  using F = CustomHeaderCheck::Focus;
  struct Case {
    const char* what;
    CustomHeaderInput in;
    bool ok;
    std::string message;  // the start of it
    F focus;
  };
  // edited is -1 for a new field, otherwise the index of the field being changed; the uniqueness
  // check has to skip that field, or it could not keep its name.
  auto stored = [](int edited, std::string name, std::string format, std::string pos) {
    CustomHeaderInput in;
    in.edited = edited;
    in.name = std::move(name);
    in.description = "desc";
    in.formatName = std::move(format);
    in.positionText = std::move(pos);
    return in;
  };
  auto computed = [](int edited, std::string name, std::string expr) {
    CustomHeaderInput in;
    in.edited = edited;
    in.name = std::move(name);
    in.expressionPage = true;
    in.expression = std::move(expr);
    in.formatName = "Integer 2";
    in.positionText = "999";  // not looked at on the expression page
    return in;
  };
  // The last position allowed is 240 - size + 1, which keeps the final byte inside the 240-byte
  // header: 240 for 1 byte, 239 for 2, 237 for 4 and 233 for 8. Names are compared without their
  // outer blanks, so " Mine " clashes with Mine.
  const Case cases[] = {
      {"blank name", stored(-1, "   ", "Integer 2", "1"), false, "Name shouldn't be empty", F::Name},
      {"name of a built-in", stored(-1, "CDP", "Integer 2", "1"), false, "Name should be unique", F::Name},
      {"name of another custom", stored(-1, " Mine ", "Integer 2", "1"), false, "Name should be unique",
       F::Name},
      {"editing keeps its own name", stored(mine, "Mine", "Integer 2", "1"), true, "", F::None},
      {"Integer 4 at 237", stored(-1, "A", "Integer 4", "237"), true, "", F::None},
      {"Integer 4 at 238", stored(-1, "A", "Integer 4", "238"), false, "Position should be >= 0 and <= 237",
       F::Position},
      {"Integer 1 at 240", stored(-1, "A", "Integer 1", "240"), true, "", F::None},
      {"Unsigned Integer 2 at 239", stored(-1, "A", "Unsigned Integer 2", "239"), true, "", F::None},
      {"Unsigned Integer 2 at 240", stored(-1, "A", "Unsigned Integer 2", "240"), false,
       "Position should be >= 0 and <= 239", F::Position},
      {"IEEE Float 8 at 233", stored(-1, "A", "IEEE Float 8", "233"), true, "", F::None},
      {"IEEE Float 8 at 234", stored(-1, "A", "IEEE Float 8", "234"), false,
       "Position should be >= 0 and <= 233", F::Position},
      {"position 0", stored(-1, "A", "IBM  Float 4", "0"), false, "Position should be >= 0 and <= 237",
       F::Position},
      {"no position", stored(-1, "A", "Integer 2", ""), false, "bad integer: ", F::Position},
      {"unknown format", stored(-1, "A", "Unknown", "1"), false, "Format should be chosen", F::Format},
      {"empty expression", computed(-1, "E", "  "), false, "Empty Expression", F::Expression},
      {"unknown function in the expression", computed(-1, "E", "nosuch(1)"), false,
       "Bad Expression: ", F::Expression},
      {"syntax error", computed(-1, "E", "H(1,4)*"), false, "Bad Expression: ", F::Expression},
      {"expression", computed(-1, "E", " H(21,4)*2 "), true, "", F::None},
  };
  for (const Case& c : cases) {
    const CustomHeaderCheck r = checkCustomHeader(d, c.in);
    EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.message;
    // Only the start is compared, since details follow "Bad Expression: ". A row with an empty
    // message therefore tests nothing here and relies on ok and focus.
    EXPECT_EQ(r.message.substr(0, c.message.size()), c.message) << c.what;
    EXPECT_EQ(r.focus, c.focus) << c.what;
  }

  // What is stored: a new field is appended, an edited one replaced; an expression field keeps
  // neither a type nor a position, a stored field no expression.
  CustomHeaderCheck add = checkCustomHeader(d, computed(-1, " Twice ", " H(21,4)*2 "));
  ASSERT_TRUE(add.ok);
  // Index -1 appends, so the new field is the last one. Name and expression are stored without
  // outer blanks, and the Integer 2 and 999 from the input are dropped.
  applyCustomHeader(d, -1, add);
  const int twice = d.fieldCount() - 1;
  EXPECT_EQ(d.fieldName(twice), "Twice");
  EXPECT_EQ(d.expressionText(twice), "H(21,4)*2");
  EXPECT_EQ(d.typeCode(twice), 0);
  EXPECT_EQ(d.position(twice), 0);
  // The computed field now becomes a stored one. Its old expression is still in the input but must
  // not survive, as the input is not on the expression page.
  CustomHeaderInput back = stored(twice, "Twice", "IBM  Float 4", "17");
  back.expression = "left over";
  const CustomHeaderCheck mod = checkCustomHeader(d, back);
  ASSERT_TRUE(mod.ok);
  applyCustomHeader(d, twice, mod);
  EXPECT_EQ(d.fieldCount() - 1, twice);
  EXPECT_EQ(d.typeCode(twice), 24);
  EXPECT_EQ(d.position(twice), 17);
  EXPECT_EQ(d.expressionText(twice), "");
  EXPECT_EQ(d.description(twice), "desc");
}

// Two rules over one table: what a field stores as the number it is (headerValueFits: a
// fraction cut toward zero, as an import or an update stores it), and what the list's edit takes
// (fieldValueProblem: whole numbers only for integer fields).
TEST(HeaderListRulesTest, ValuesThatDoNotFitTheirField) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int type;
    double value;
    bool fits;    // fieldValueProblem finds nothing
    bool stored;  // headerValueFits
  };
  // The cut comes before the range test: 127.9 in type 1 becomes 127 and -0.5 in the unsigned type
  // 12 becomes 0, so both can be stored, though the edit refuses their fractions. Type 24 reaches
  // about 7.2e75, so 1e75 passes and 1e76 does not. 0.1 passes although it has no exact binary
  // form, so rounding alone is no reason to refuse.
  const Case cases[] = {
      {2, 70000, false, false},       {2, 32767, true, true},
      {2, -32768, true, true},        {2, -32769, false, false},
      {2, 1.5, false, true},          {12, -1, false, false},
      {12, -0.5, false, true},        {12, 65535, true, true},
      {12, 65536, false, false},      {1, 127, true, true},
      {1, 127.9, false, true},        {1, 128, false, false},
      {1, -128, true, true},          {1, -128.9, false, true},
      {4, 2147483647, true, true},    {4, 2147483648.0, false, false},
      {4, -2147483648.0, true, true}, {4, -2147483649.0, false, false},
      {4, 0.25, false, true},         {4, 1e30, false, false},
      {14, 1.5, true, true},          {14, 1e39, false, false},
      {18, -1e39, false, false},      {18, 3e38, true, true},
      {24, 1e75, true, true},         {24, 1e76, false, false},
      {24, 0.1, true, true},          {2, nan, false, false},
      {4, nan, false, false},         {14, inf, false, false},
      {2, -inf, false, false},        {0, 1, false, false},
      {7, 1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fieldValueProblem(c.type, c.value).empty(), c.fits)
        << "type " << c.type << " value " << c.value;
    EXPECT_EQ(headerValueFits(c.type, c.value), c.stored) << "type " << c.type << " value " << c.value;
  }
  EXPECT_EQ(fieldValueProblem(2, 70000), "Value should be >= -32768 and <= 32767 for Integer 2");
  EXPECT_EQ(fieldValueProblem(4, 1.5), "Value should be a whole number for Integer 4");
}

// Despite the name, fractions are accepted: the text as a whole must be one number with nothing
// left over. Outer blanks, one sign and an exponent are fine; blank text, a decimal comma,
// trailing letters and 1e999, which overflows a double, are refused.
TEST(HeaderListRulesTest, WholeNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {{"12", true, 12},   {" 12.5 ", true, 12.5}, {"-3e2", true, -300}, {"+7", true, 7},
                        {"12,5", false, 0}, {"12abc", false, 0},    {"", false, 0},       {"  ", false, 0},
                        {"+-7", false, 0},  {"1e999", false, 0},    {"1 2", false, 0},    {".5", true, 0.5}};
  for (const Case& c : cases) {
    // The 0 in the refused rows is a filler, as v is compared only after a successful parse.
    double v = -1;
    EXPECT_EQ(parseWholeNumber(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace lumbra
