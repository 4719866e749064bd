// Parses and evaluates arbitrary bytes as an expression, with soft errors off and on. Every text
// must parse or fail with a code, and evaluation must end with a code, without crashing, reading
// out of bounds or running away.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "expr/expr_language.h"

namespace {

using namespace lumbra;

// Loops of fuzzed texts stop early so that runs stay fast; the evaluator's own guard would end
// them too, only later.
int breakAfterFewRounds(ExprObj* obj) { return obj->loopRounds >= 2000 ? 1 : 0; }

struct Lists {
  ExprFuncList* functions = nullptr;
  ExprValList* constants = nullptr;
  Lists() {
    if (exprFuncListCreate(&functions) != kExprOk || exprFuncListInit(functions) != kExprOk ||
        exprValListCreate(&constants) != kExprOk || exprValListInit(constants) != kExprOk)
      std::abort();
  }
};

bool knownCode(int code) { return (code >= 0 && code <= 22) || code == 255; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Lists lists;  // read only during parsing and evaluation
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool soft : {false, true}) {
    ExprValList* vars = nullptr;
    ExprObj* obj = nullptr;
    if (exprValListCreate(&vars) != kExprOk) std::abort();
    if (exprCreate(&obj, lists.functions, vars, lists.constants, breakAfterFewRounds, nullptr) != kExprOk)
      std::abort();
    exprSetSoftErrors(obj, soft);
    int err = exprParseText(obj, text);
    if (!knownCode(err)) std::abort();
    if (err == kExprOk) {
      double value = 0.0;
      for (int round = 0; round < 2; ++round) {  // variables carry over to the second evaluation
        err = exprEvaluate(obj, &value);
        if (!knownCode(err)) std::abort();
        if (soft && err == kExprErrorDivByZero) std::abort();
      }
      if (exprParseText(obj, text) != kExprErrorParsedGood) std::abort();
    } else if (exprParseText(obj, text) != kExprErrorParsedBad) {
      std::abort();
    }
    exprDestroy(obj);
    exprValListFree(vars);
  }
  return 0;
}
