#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "expr/expr_func_list.h"
#include "expr/expr_node.h"
#include "expr/expr_val_list.h"

namespace lumbra {

// Whatever the break-request routine says, a loop evaluation never runs away: once one evaluation
// has run this many loop rounds in total (all loops together), or has spent this long since it
// started, the next round check stops it with kExprErrorBreak. Ten million rounds of a small body
// take about a second; no header formula needs anything near either bound.
inline constexpr std::int64_t kExprMaxLoopRounds = 10'000'000;
inline constexpr std::chrono::milliseconds kExprMaxLoopTime{2000};

// Deepest nesting the parser accepts (parentheses, calls, assignments, signs and every operator of
// a chain count one level each); deeper texts fail with kExprErrorSyntax, so that parsing and
// evaluation never exhaust the stack, even in builds with large checked stack frames.
inline constexpr int kExprMaxDepth = 500;

// One expression: the three lists it uses (owned by the caller), its parse tree and its state.
struct ExprObj {
  ExprFuncList* flist = nullptr;
  ExprValList* vlist = nullptr;
  ExprValList* clist = nullptr;
  ExprNode root;  // a call over the statements, evaluated in order
  ExprBreakFuncType breaker = nullptr;
  void* userdata = nullptr;
  bool parsedBad = false;
  bool parsedGood = false;
  bool softErrors = false;
  // evaluations that soft errors turned into 0 (division by zero, range and domain errors)
  std::int64_t softFailures = 0;

  // loop guard of the evaluation under way; a break routine may read the rounds run so far
  std::int64_t loopRounds = 0;
  std::chrono::steady_clock::time_point evalStart{};
};

// A new evaluator over the lists (any may be null), an optional break-request routine and user data.
int exprCreate(ExprObj** obj, ExprFuncList* flist, ExprValList* vlist, ExprValList* clist,
               ExprBreakFuncType breaker, void* userdata);

// Parses a text (null: 2) into the evaluator; an evaluator parses once only (8 or 9 afterwards).
// The string_view form takes any bytes: an embedded NUL is an invalid character.
int exprParseText(ExprObj* obj, const char* text);
int exprParseText(ExprObj* obj, std::string_view text);

// Evaluates the parsed statements in order; the result is the last statement's value.
int exprEvaluate(ExprObj* obj, double* val);

// With soft errors on, division by zero and range or domain errors of the mathematical routines
// give 0 and evaluation goes on.
int exprSetSoftErrors(ExprObj* obj, bool on);

// Frees the parse tree and the evaluator (null is allowed); the lists are left alone.
int exprDestroy(ExprObj* obj);

// For function routines: evaluates nodes[curnode] into *val.
int exprEvalNode(ExprObj* obj, ExprNode* nodes, int curnode, double* val);

// For function routines: asks the break-request routine and the loop guard after one loop round;
// nonzero means stop (the routine then returns kExprErrorBreak).
int exprGetBreakResult(ExprObj* obj);

// Accessors of an evaluator (null-safe: a null evaluator gives null or false).
ExprFuncList* exprGetFuncList(ExprObj* obj);
ExprValList* exprGetVarList(ExprObj* obj);
ExprValList* exprGetConstList(ExprObj* obj);
void* exprGetUserData(ExprObj* obj);
void exprSetUserData(ExprObj* obj, void* userdata);
bool exprGetSoftErrors(ExprObj* obj);

struct ExprObjDeleter {
  void operator()(ExprObj* obj) const { exprDestroy(obj); }
};
using ExprObjPtr = std::unique_ptr<ExprObj, ExprObjDeleter>;

}  // namespace lumbra
