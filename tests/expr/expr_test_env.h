#pragma once

#include <limits>
#include <string>
#include <string_view>

#include "expr/expr_language.h"

namespace lumbra::test {

// One evaluator with the built-in functions, the built-in constants and a variable list.
struct ExprRun {
  int err = -1;  // parse error, else evaluation error
  bool parsed = false;
  double value = 0.0;
};

class ExprEnv {
 public:
  ExprEnv() {
    exprFuncListCreate(&flist);
    exprFuncListInit(flist);
    exprValListCreate(&clist);
    exprValListInit(clist);
    exprValListCreate(&vlist);
  }
  ~ExprEnv() {
    exprDestroy(obj);
    exprValListFree(vlist);
    exprValListFree(clist);
    exprFuncListFree(flist);
  }
  ExprEnv(const ExprEnv&) = delete;
  ExprEnv& operator=(const ExprEnv&) = delete;

  // Parses text into a fresh evaluator and evaluates it once.
  ExprRun run(const std::string& text, bool soft = false, ExprBreakFuncType breaker = nullptr) {
    exprDestroy(obj);
    obj = nullptr;
    exprCreate(&obj, flist, vlist, clist, breaker, this);
    exprSetSoftErrors(obj, soft);
    ExprRun r;
    r.err = exprParseText(obj, std::string_view(text));
    if (r.err != kExprOk) return r;
    r.parsed = true;
    r.err = exprEvaluate(obj, &r.value);
    return r;
  }

  // Evaluates the current evaluator again.
  ExprRun again() {
    ExprRun r;
    r.parsed = true;
    r.err = exprEvaluate(obj, &r.value);
    return r;
  }

  // Current value of a variable; NaN when absent.
  double var(const char* name) {
    double v = 0.0;
    return exprValListFind(vlist, name, &v) == kExprOk ? v : std::numeric_limits<double>::quiet_NaN();
  }
  bool hasVar(const char* name) {
    double v = 0.0;
    return exprValListFind(vlist, name, &v) == kExprOk;
  }

  ExprFuncList* flist = nullptr;
  ExprValList* clist = nullptr;
  ExprValList* vlist = nullptr;
  ExprObj* obj = nullptr;
};

}  // namespace lumbra::test
