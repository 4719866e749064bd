#pragma once

#include "expr/expr_node.h"

namespace lumbra {

// Routines of the operators and of the statement sequence, used by the parser for the nodes it
// builds. They are not in any function list, so expressions cannot call them by name.
int exprOpStatements(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val);
int exprOpAdd(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val);
int exprOpSub(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val);
int exprOpMul(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val);
int exprOpDiv(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val);
int exprOpNeg(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val);

}  // namespace lumbra
