#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace lumbra {

// Value list: names (valid identifiers, compared byte-wise and case-sensitively) to doubles. The
// address of a name's double stays valid until the list is cleared or freed.
struct ExprValList {
  std::map<std::string, double, std::less<>> values;
};

// A new empty value list into *vlist (1 when memory runs out, 2 for a null place).
int exprValListCreate(ExprValList** vlist);

// Adds the built-in constants (M_E, M_PI and the rest of the C library's set).
int exprValListInit(ExprValList* vlist);

// Adds a name with a value, or sets the value of an existing name (its address stays the same).
// A name that is not a valid identifier gives kExprErrorIdentifier.
int exprValListAddValue(ExprValList* vlist, const char* name, double val);

// The value of a name into *val; 3 when absent.
int exprValListFind(ExprValList* vlist, const char* name, double* val);

// The address of a name's double into *addr, or null with 3 when absent.
int exprValListGetAddress(ExprValList* vlist, const char* name, double** addr);

// Removes every entry (addresses handed out become invalid).
int exprValListClear(ExprValList* vlist);

// Frees the list (null is allowed). Evaluators using it must be destroyed first.
int exprValListFree(ExprValList* vlist);

struct ExprValListDeleter {
  void operator()(ExprValList* vlist) const { exprValListFree(vlist); }
};
using ExprValListPtr = std::unique_ptr<ExprValList, ExprValListDeleter>;

}  // namespace lumbra
