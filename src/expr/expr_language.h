#pragma once

// The arithmetic expression language: name lists, evaluator, built-ins and result codes.
//
// Typical use:
//   ExprFuncList* f; ExprValList* v; ExprValList* c; ExprObj* e;
//   exprFuncListCreate(&f); exprFuncListInit(f);
//   exprValListCreate(&c); exprValListInit(c);
//   exprValListCreate(&v);
//   exprCreate(&e, f, v, c, nullptr, nullptr);
//   int err = exprParseText(e, "x = 2; x * M_PI;");
//   double r; if (!err) err = exprEvaluate(e, &r);   // exprErrorText(err) on failure
//   exprDestroy(e); exprValListFree(v); exprValListFree(c); exprFuncListFree(f);

#include "expr/expr_error.h"
#include "expr/expr_func_list.h"
#include "expr/expr_ident.h"
#include "expr/expr_node.h"
#include "expr/expr_obj.h"
#include "expr/expr_random.h"
#include "expr/expr_val_list.h"
