#pragma once

namespace lumbra {

// Result codes of the expression language. Every operation returns one of them; 0 is success.
enum ExprErrorCode : int {
  kExprOk = 0,
  kExprErrorMemory = 1,          // an allocation failed
  kExprErrorNullPointer = 2,     // a required pointer was absent
  kExprErrorNotFound = 3,        // a name is not in a list
  kExprErrorComment = 4,         // "<" and ">" do not match
  kExprErrorInvalidChar = 5,     // a character outside the language
  kExprErrorWrapperCreated = 6,  // reserved for object wrappers; never produced here
  kExprErrorWrapperMissing = 7,  // reserved for object wrappers; never produced here
  kExprErrorParsedBad = 8,       // parsed already, unsuccessfully
  kExprErrorParsedGood = 9,      // parsed already, successfully
  kExprErrorEmpty = 10,          // nothing to parse
  kExprErrorParenthesis = 11,    // parentheses do not balance
  kExprErrorSyntax = 12,         // malformed text, also a text nested too deeply
  kExprErrorSemicolon = 13,      // the text does not end with ";"
  kExprErrorIdentifier = 14,     // a name or value that is not well formed
  kExprErrorNoFunction = 15,     // a call of a name the function list does not hold
  kExprErrorArgCount = 16,       // a call with a wrong number of arguments
  kExprErrorNotParsed = 17,      // evaluation of an evaluator that did not parse
  kExprErrorAssign = 18,         // reserved: assignment impossible; never produced here
  kExprErrorRange = 19,          // a parameter out of range or a result too big
  kExprErrorDivByZero = 20,      // division by zero
  kExprErrorNoVarList = 21,      // a variable is needed but there is no variable list
  kExprErrorBreak = 22,          // a loop was stopped by a break request
  kExprErrorUnknown = 255,       // a malformed sign the grammar cannot classify
};

// The message of a result code, exactly as shown to users (each ends with one blank).
// Codes without a message of their own give "Unknown error ".
const char* exprErrorText(int code);

}  // namespace lumbra
