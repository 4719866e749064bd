/*
 * Turns catalogue fields into list texts and expression references, and checks what a user types
 * for a custom header or a field value. A definition goes through checkCustomHeader, and
 * applyCustomHeader stores the result only if it was accepted. For values, parseWholeNumber judges
 * the syntax and fieldValueProblem the limits of the field's type. Type codes link these steps:
 * zero stands for a field without stored bytes, otherwise the last decimal digit is the width in
 * bytes.
 */
#include "headers/header_list_rules.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "util/error.h"
#include "codec/header_field.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

// The header record the dialog's positions and expressions are checked against.
constexpr int kTraceHeaderBytes = 240;

// Compares the name exactly, case and blanks included; -1 makes checkCustomHeader refuse the
// format.
int typeCodeOf(const std::string& formatName) {
  for (int i = 0; i < kHeaderTypeCount; ++i)
    if (formatName == kHeaderTypeNames[i]) return kHeaderTypeCodes[i];
  return -1;
}

// Starts from a fresh result, so ok stays false and any name or type gathered so far is dropped.
CustomHeaderCheck refuse(std::string message, CustomHeaderCheck::Focus focus) {
  CustomHeaderCheck c;
  c.message = std::move(message);
  c.focus = focus;
  return c;
}

std::string rangeText(double low, double high, int typeCode) {
  // Twelve significant digits print 32-bit limits such as 2147483647 in full rather than in
  // exponent form.
  return formatText("Value should be >= %.12g and <= %.12g for %s", low, high, headerTypeName(typeCode));
}

}  // namespace

std::string headerItemText(const SeisHdrDescr& catalogue, int i) {
  const std::string expression = catalogue.expressionText(i);
  // Tested before the type code, because checkCustomHeader gives expression fields type 0 and they
  // would otherwise show only their description.
  if (!expression.empty())
    return formatText("=(%s) : %s", expression.c_str(), catalogue.description(i).c_str());
  const int type = catalogue.typeCode(i);
  if (type != 0) {
    const int first = catalogue.position(i);
    // Type 4 at byte 21 ends at 21 + 3 % 10 = 24; type 12 at byte 115 ends at 115 + 11 % 10 = 116.
    return formatText("(%3d-%3d) %s", first, first + (type - 1) % 10, catalogue.description(i).c_str());
  }
  return catalogue.description(i);
}

std::string availableHeaderLine(const SeisHdrDescr& catalogue, int i) {
  const int type = catalogue.typeCode(i);
  if (type != 0) {
    const int first = catalogue.position(i);
    return formatText("(%3d-%3d) %s", first, first + type % 10 - 1, catalogue.description(i).c_str());
  }
  return catalogue.description(i);
}

int newHeaderNumber(const SeisHdrDescr& catalogue) {
  // Takes the first gap: with New1 and New3 present the result is 2. The bound ends the search at
  // 9999 without looking that name up.
  int n = 1;
  while (n < 9999 && catalogue.findByName("New" + std::to_string(n)) >= 0) ++n;
  return n;
}

std::string headerReference(const SeisHdrDescr& catalogue, int i) {
  const std::string expression = catalogue.expressionText(i);
  // The parentheses keep the inserted text a single operand inside a larger expression.
  if (!expression.empty()) return "(" + expression + ")";
  const int type = catalogue.typeCode(i);
  if (type == 0) return "N";
  return "H(" + std::to_string(catalogue.position(i)) + "," + std::to_string(type) + ")";
}

CustomHeaderCheck checkCustomHeader(const SeisHdrDescr& catalogue, const CustomHeaderInput& input) {
  using Focus = CustomHeaderCheck::Focus;
  CustomHeaderCheck c;
  c.description = input.description;
  c.name = trimText(input.name);
  if (c.name.empty()) return refuse("Name shouldn't be empty", Focus::Name);
  const int same = catalogue.findByName(c.name);
  // An edited field may keep its own name; for a new field edited is -1, so any match refuses.
  if (same >= 0 && same != input.edited) return refuse("Name should be unique", Focus::Name);

  if (input.expressionPage) {
    c.expression = trimText(input.expression);
    if (c.expression.empty()) return refuse("Empty Expression", Focus::Expression);
    // The expression names the catalogue's fields; evaluating it only reads them (an expression
    // field's own evaluator is the only state it changes).
    ExprEval eval;
    eval.setHeaderNames(const_cast<SeisHdrDescr*>(&catalogue));
    eval.setExp(c.expression);
    // The error text is read after parsing and again after evaluation, so an expression that
    // parses but fails on the zero header is refused too. The computed value is discarded.
    if (eval.getErr().empty()) {
      const uint8_t zeros[kTraceHeaderBytes] = {};
      eval.setHdr(zeros, kTraceHeaderBytes, true);
      eval.setTraceNumber(1);
      eval.setTraceCount(1);
      eval.Eval();
    }
    if (!eval.getErr().empty()) return refuse("Bad Expression: " + eval.getErr(), Focus::Expression);
    c.type = 0;
    c.position = 0;
  } else {
    c.type = typeCodeOf(input.formatName);
    if (c.type < 0) return refuse("Format should be chosen", Focus::Format);
    try {
      c.position = parseInt(input.positionText);
    } catch (const Error& e) {
      return refuse(e.what(), Focus::Position);
    }
    // The last first byte that keeps the field inside the header: type 4 gives 241 - 4 = 237,
    // covering bytes 237-240.
    const int limit = kTraceHeaderBytes + 1 - c.type % 10;
    if (c.position <= 0 || c.position > limit)
      return refuse("Position should be >= 0 and <= " + std::to_string(limit), Focus::Position);
    c.expression.clear();
  }
  c.ok = true;
  return c;
}

void applyCustomHeader(SeisHdrDescr& catalogue, int edited, const CustomHeaderCheck& checked) {
  // A refused check leaves the catalogue untouched.
  if (!checked.ok) return;
  if (edited < 0)
    catalogue.addField(checked.type, checked.position, checked.description, checked.name, checked.expression);
  else
    catalogue.modifyField(edited, checked.type, checked.position, checked.description, checked.name,
                          checked.expression);
}

std::string fieldValueProblem(int typeCode, double value) {
  // Comes first because an infinity equals its own truncation and would pass the whole-number test
  // below.
  if (!std::isfinite(value)) return "Value should be a finite number";
  double low = 0, high = 0;
  bool integer = true;
  if (!headerTypeLimits(typeCode, low, high, integer)) return "This header cannot be written";
  if (integer && value != std::trunc(value))
    return formatText("Value should be a whole number for %s", headerTypeName(typeCode));
  if (!headerValueFits(typeCode, value)) return rangeText(low, high, typeCode);
  return {};
}

bool parseWholeNumber(const std::string& text, double& value) {
  const std::string t = trimText(text);
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  // from_chars takes no plus sign; one is allowed before the digits, not before a minus.
  if (begin != end && *begin == '+') {
    ++begin;
    // from_chars would read the minus itself, so without this test "+-5" would pass as -5.
    if (begin == end || *begin == '-' || *begin == '+') return false;
  }
  double v = 0;
  const auto [stop, error] = std::from_chars(begin, end, v);
  // Stopping before the end means trailing text, as in "12a" or "1,5"; value then keeps what the
  // caller had in it.
  if (error != std::errc() || stop != end) return false;
  value = v;
  return true;
}

}  // namespace lumbra
