/*
 * Creates, evaluates and destroys expression evaluators. exprEvaluate runs a successfully parsed
 * tree from its root through exprEvalNode, which passes a function node's children to its routine
 * unevaluated. The routine calls exprEvalNode for the children it wants, so conditions and loops
 * can be ordinary functions. Loop routines ask exprGetBreakResult after a round; its counter and
 * clock start afresh in exprEvaluate.
 */
#include "expr/expr_obj.h"

#include <new>

#include "expr/expr_error.h"

namespace lumbra {

int exprCreate(ExprObj** obj, ExprFuncList* flist, ExprValList* vlist, ExprValList* clist,
               ExprBreakFuncType breaker, void* userdata) {
  if (!obj) return kExprErrorNullPointer;
  *obj = new (std::nothrow) ExprObj;
  if (!*obj) return kExprErrorMemory;
  (*obj)->flist = flist;
  (*obj)->vlist = vlist;
  (*obj)->clist = clist;
  (*obj)->breaker = breaker;
  (*obj)->userdata = userdata;
  return kExprOk;
}

int exprDestroy(ExprObj* obj) {
  delete obj;
  return kExprOk;
}

int exprSetSoftErrors(ExprObj* obj, bool on) {
  if (!obj) return kExprErrorNullPointer;
  obj->softErrors = on;
  return kExprOk;
}

int exprEvaluate(ExprObj* obj, double* val) {
  if (!obj || !val) return kExprErrorNullPointer;
  if (!obj->parsedGood) return kExprErrorNotParsed;
  obj->loopRounds = 0;
  obj->evalStart = std::chrono::steady_clock::now();
  double result = 0.0;
  int err = exprEvalNode(obj, &obj->root, 0, &result);
  // On an error *val keeps its old value, but assignments that ran before the error stay in the
  // variables.
  if (err != kExprOk) return err;
  *val = result;
  return kExprOk;
}

int exprEvalNode(ExprObj* obj, ExprNode* nodes, int curnode, double* val) {
  if (!obj || !nodes || !val || curnode < 0) return kExprErrorNullPointer;
  ExprNode& node = nodes[curnode];
  switch (node.type) {
    case ExprNodeType::Number: *val = node.value; return kExprOk;
    case ExprNodeType::Variable:
      if (!node.var) return kExprErrorNullPointer;
      *val = *node.var;
      return kExprOk;
    case ExprNodeType::Assign: {
      if (!node.var || node.nodes.size() != 1) return kExprErrorNullPointer;
      double v = 0.0;
      // The right side is computed before the store, so x=x+1 reads the old x, and a failing right
      // side leaves this store undone.
      int err = exprEvalNode(obj, node.nodes.data(), 0, &v);
      if (err != kExprOk) return err;
      *node.var = v;
      *val = v;
      return kExprOk;
    }
    case ExprNodeType::Function:
      if (!node.func) return kExprErrorNullPointer;
      return node.func(obj, node.nodes.data(), static_cast<int>(node.nodes.size()), node.refs.data(),
                       static_cast<int>(node.refs.size()), val);
  }
  return kExprErrorUnknown;
}

int exprGetBreakResult(ExprObj* obj) {
  // Null counts as a stop request, so a loop cannot run on without a guard.
  if (!obj) return 1;
  if (obj->breaker && obj->breaker(obj)) return 1;
  // The breaker has already run, so in the first round it reads loopRounds as 0. The ten-millionth
  // call is the one that hits the bound.
  ++obj->loopRounds;
  if (obj->loopRounds >= kExprMaxLoopRounds) return 1;
  // reading the clock costs about as much as a small round, so look at it every 16 rounds
  if ((obj->loopRounds & 15) == 0 && std::chrono::steady_clock::now() - obj->evalStart >= kExprMaxLoopTime)
    return 1;
  return 0;
}

ExprFuncList* exprGetFuncList(ExprObj* obj) { return obj ? obj->flist : nullptr; }
ExprValList* exprGetVarList(ExprObj* obj) { return obj ? obj->vlist : nullptr; }
ExprValList* exprGetConstList(ExprObj* obj) { return obj ? obj->clist : nullptr; }
void* exprGetUserData(ExprObj* obj) { return obj ? obj->userdata : nullptr; }
void exprSetUserData(ExprObj* obj, void* userdata) {
  if (obj) obj->userdata = userdata;
}
bool exprGetSoftErrors(ExprObj* obj) { return obj && obj->softErrors; }

}  // namespace lumbra
