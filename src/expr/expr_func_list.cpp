/*
 * Keeps the table from function names to routines and their argument limits. A list is created,
 * filled by adding entries and then searched by name; failures come back as result codes, and a
 * failed allocation is turned into one too.
 */
#include "expr/expr_func_list.h"

#include <new>
#include <utility>

#include "expr/expr_error.h"
#include "expr/expr_ident.h"

namespace lumbra {

int exprFuncListCreate(ExprFuncList** flist) {
  if (!flist) return kExprErrorNullPointer;
  *flist = new (std::nothrow) ExprFuncList;
  return *flist ? kExprOk : kExprErrorMemory;
}

int exprFuncListAdd(ExprFuncList* flist, ExprFuncType func, const char* name, int min, int max, int refmin,
                    int refmax) {
  if (!flist || !func || !name) return kExprErrorNullPointer;
  if (!exprValidIdent(name)) return kExprErrorIdentifier;
  // A negative maximum means unlimited and must not be swapped: min 1, max -1 stays as it is,
  // while min 3, max 1 becomes 1 to 3.
  if (max >= 0 && max < min) std::swap(min, max);
  if (refmax >= 0 && refmax < refmin) std::swap(refmin, refmax);
  try {
    flist->entries[name] = ExprFuncEntry{func, min, max, refmin, refmax};
  } catch (const std::bad_alloc&) {
    return kExprErrorMemory;
  }
  return kExprOk;
}

int exprFuncListFind(ExprFuncList* flist, const char* name, ExprFuncType* func, int* min, int* max,
                     int* refmin, int* refmax) {
  if (!flist || !name) return kExprErrorNullPointer;
  if (*name == '\0') return kExprErrorNotFound;
  // The map's std::less<> comparator accepts a string_view, so no temporary std::string is
  // allocated and the lookup needs no bad_alloc handling.
  auto it = flist->entries.find(std::string_view(name));
  if (it == flist->entries.end()) return kExprErrorNotFound;
  const ExprFuncEntry& e = it->second;
  if (func) *func = e.func;
  if (min) *min = e.min;
  if (max) *max = e.max;
  if (refmin) *refmin = e.refmin;
  if (refmax) *refmax = e.refmax;
  return kExprOk;
}

int exprFuncListClear(ExprFuncList* flist) {
  if (!flist) return kExprErrorNullPointer;
  flist->entries.clear();
  return kExprOk;
}

int exprFuncListFree(ExprFuncList* flist) {
  delete flist;
  return kExprOk;
}

}  // namespace lumbra
