/*
 * Turns the numeric result codes of the expression language into message texts. The texts are
 * string literals, so a caller may keep the pointer for the life of the program and must not free
 * it.
 */
#include "expr/expr_error.h"

namespace lumbra {

// Takes a plain int, so a value outside the enum is accepted as well. ExprEval stores a parse
// message unchanged and puts "Eval Error: " before an evaluation message, so a changed text, even
// its final blank, shows up in getErr.
const char* exprErrorText(int code) {
  switch (code) {
    case kExprOk: return "No Error ";
    case kExprErrorMemory: return "Memory allocation failed ";
    case kExprErrorNullPointer: return "Null pointer passed to function ";
    case kExprErrorNotFound: return "Item not found in a list ";
    case kExprErrorComment: return "Unmatched comment tags ";
    case kExprErrorInvalidChar: return "Invalid characters in expression ";
    case kExprErrorWrapperCreated: return "Expression object was already created ";
    case kExprErrorWrapperMissing: return "Expression object does not exist ";
    case kExprErrorParsedBad: return "Expression parsed already, but unsuccessfully. call free or clear ";
    case kExprErrorParsedGood: return "Expression parsed already, successfully, call free or clear ";
    case kExprErrorEmpty: return "Empty expression string passed to parse ";
    case kExprErrorParenthesis: return "Unmatched parenthesis ";
    case kExprErrorSyntax: return "Syntax error in expression ";
    case kExprErrorSemicolon: return "Missing semicolon at end of expression ";
    case kExprErrorIdentifier: return "Identifier was to big or not formed right ";
    case kExprErrorNoFunction: return "Function does not exist in function list ";
    case kExprErrorArgCount: return "Bad number of arguments in a function call ";
    case kExprErrorNotParsed:
      return "This is a bad expression to evaluate. It has not been parsed or has unsuccessfully ";
    case kExprErrorAssign: return "Unable to do an assignment, maybe no variable list ";
    case kExprErrorRange: return "A parameter passed was out of range or result to big ";
    case kExprErrorDivByZero: return "Attempted a division by zero ";
    case kExprErrorNoVarList: return "No variable list found but one is needed ";
    case kExprErrorBreak: return "Expression was broken by break function ";
    // kExprErrorUnknown (255) has no case of its own and lands here, as would 23 or -1; the result
    // is therefore never null.
    default: return "Unknown error ";
  }
}

}  // namespace lumbra
