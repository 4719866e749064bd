#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "expr/expr_node.h"

namespace lumbra {

// One entry of a function list. A maximum of -1 means unlimited.
struct ExprFuncEntry {
  ExprFuncType func = nullptr;
  int min = 0;
  int max = 0;
  int refmin = 0;
  int refmax = 0;
};

// Function list: names (valid identifiers, compared byte-wise and case-sensitively) to routines.
struct ExprFuncList {
  std::map<std::string, ExprFuncEntry, std::less<>> entries;
};

// A new empty function list into *flist (1 when memory runs out, 2 for a null place).
int exprFuncListCreate(ExprFuncList** flist);

// Adds every built-in function of the language.
int exprFuncListInit(ExprFuncList* flist);

// Adds a function or replaces the entry of that name. A non-negative maximum below its minimum is
// swapped with it. A name that is not a valid identifier gives kExprErrorIdentifier.
int exprFuncListAdd(ExprFuncList* flist, ExprFuncType func, const char* name, int min, int max, int refmin,
                    int refmax);

// Looks a function up; 3 when absent or the name is empty. Any of the out pointers may be null.
int exprFuncListFind(ExprFuncList* flist, const char* name, ExprFuncType* func, int* min, int* max,
                     int* refmin, int* refmax);

// Removes every entry.
int exprFuncListClear(ExprFuncList* flist);

// Frees the list (null is allowed). Evaluators using it must be destroyed first.
int exprFuncListFree(ExprFuncList* flist);

struct ExprFuncListDeleter {
  void operator()(ExprFuncList* flist) const { exprFuncListFree(flist); }
};
using ExprFuncListPtr = std::unique_ptr<ExprFuncList, ExprFuncListDeleter>;

}  // namespace lumbra
