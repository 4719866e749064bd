#pragma once

#include <string>

namespace lumbra {

class SeisHdrDescr;

// The rules behind the trace-headers list and its custom-header dialog: the texts of the header
// lists, the name of a new custom header, the references inserted into expressions, the checks of
// a custom-header definition and of a value to be written into a header field.

// The text of catalogue field i in the header lists: "=(expression) : description" for a field
// defined by an expression, "(first-last) description" with its byte range for a stored field,
// else the description.
std::string headerItemText(const SeisHdrDescr& catalogue, int i);

// The line of catalogue field i in the dialog's list of available headers: "(first-last)
// description" for a field with a type code, else the description.
std::string availableHeaderLine(const SeisHdrDescr& catalogue, int i);

// The smallest n in 1 .. 9999 for which no field is named "New<n>" (9999 when all are taken; the
// dialog then refuses the name as not unique).
int newHeaderNumber(const SeisHdrDescr& catalogue);

// What refers to field i inside an expression: "(expression)" for a field defined by one,
// "H(first byte,type code)" for a stored field, "N" for the trace-number pseudo-field.
std::string headerReference(const SeisHdrDescr& catalogue, int i);

// A custom header as typed into its dialog.
struct CustomHeaderInput {
  int edited = -1;              // the field changed, or -1 for a new one
  std::string name;             // as typed (trimmed by the check)
  std::string description;      // as typed
  bool expressionPage = false;  // defined by an expression (else by position and format)
  std::string expression;       // as typed (trimmed by the check)
  std::string formatName;       // one of the header type names ("Integer 2", ...)
  std::string positionText;     // the first byte as typed
};

// The outcome of checkCustomHeader: either the definition to store, or the message that refuses it
// and the box it is about.
struct CustomHeaderCheck {
  enum class Focus { None, Name, Expression, Position, Format };
  bool ok = false;
  std::string message;  // without the "Parameter error : " that the dialog puts before it
  Focus focus = Focus::None;
  int type = 0;      // 0 with an expression
  int position = 0;  // 0 with an expression
  std::string name;
  std::string description;
  std::string expression;  // empty for a stored field
};

// The checks of the custom-header dialog, in order: a name (trimmed) that is not empty ("Name
// shouldn't be empty") and not that of another field ("Name should be unique"); on the expression
// page an expression (trimmed) that is not empty ("Empty Expression") and evaluates over a header
// of zero bytes ("Bad Expression: " and the evaluator's message); else a known format and a first
// byte (a bad number gives the parser's message) from 1 to 241 - (type code mod 10), so that the
// field lies inside the 240-byte trace header ("Position should be >= 0 and <= " and that limit).
CustomHeaderCheck checkCustomHeader(const SeisHdrDescr& catalogue, const CustomHeaderInput& input);

// Stores a checked definition: appended when edited is -1, else it replaces field edited.
void applyCustomHeader(SeisHdrDescr& catalogue, int edited, const CustomHeaderCheck& checked);

// Why value cannot be stored in a field of this type code without changing it, or an empty text:
// integer types take whole numbers within their range, the single-precision types finite numbers
// within the single range, IBM singles numbers within the IBM range. Not-a-number and infinities
// never fit.
std::string fieldValueProblem(int typeCode, double value);

// A value typed for writing: the whole text (blanks around it aside) must be one number, with "."
// as the decimal separator; false when it is not.
bool parseWholeNumber(const std::string& text, double& value);

}  // namespace lumbra
