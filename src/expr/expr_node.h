#pragma once

#include <vector>

namespace lumbra {

struct ExprNode;
struct ExprObj;

// A function routine. It receives its argument nodes unevaluated (nodecount ordinary arguments at
// nodes[0 .. nodecount-1]) and the addresses of its reference arguments; it evaluates what it needs
// with exprEvalNode, stores the result into *val and returns 0, or returns an error code. Errors of
// an argument's evaluation are passed on unchanged.
using ExprFuncType = int (*)(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount,
                             double* val);

// A break-request routine, asked after every round of a loop: nonzero ends the evaluation with
// kExprErrorBreak.
using ExprBreakFuncType = int (*)(ExprObj* obj);

enum class ExprNodeType { Number, Variable, Function, Assign };

// One node of a parsed expression.
//   Number:   value (constants are folded into numbers when parsing)
//   Variable: var, the address of the variable's double in the variable list
//   Function: func over the argument nodes and the reference addresses refs
//   Assign:   var and one value node, nodes[0]
struct ExprNode {
  ExprNodeType type = ExprNodeType::Number;
  double value = 0.0;
  double* var = nullptr;
  ExprFuncType func = nullptr;
  std::vector<ExprNode> nodes;
  std::vector<double*> refs;
};

}  // namespace lumbra
