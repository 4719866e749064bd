/*
 * Keeps named doubles that expressions use as variables or constants. They sit in a std::map,
 * whose nodes do not move when other names are added, so an address from exprValListGetAddress can
 * be held and used directly without another lookup.
 */
#include "expr/expr_val_list.h"

#include <new>
#include <numbers>

#include "expr/expr_error.h"
#include "expr/expr_ident.h"

namespace lumbra {

int exprValListCreate(ExprValList** vlist) {
  if (!vlist) return kExprErrorNullPointer;
  *vlist = new (std::nothrow) ExprValList;
  return *vlist ? kExprOk : kExprErrorMemory;
}

int exprValListInit(ExprValList* vlist) {
  if (!vlist) return kExprErrorNullPointer;
  namespace n = std::numbers;
  static constexpr struct {
    const char* name;
    double value;
  } kConstants[] = {
      {"M_E", n::e},
      {"M_LOG2E", n::log2e},
      {"M_LOG10E", n::log10e},
      {"M_LN2", n::ln2},
      {"M_LN10", n::ln10},
      {"M_PI", n::pi},
      {"M_PI_2", n::pi / 2},
      {"M_PI_4", n::pi / 4},
      {"M_1_PI", n::inv_pi},
      {"M_2_PI", 2 * n::inv_pi},
      {"M_1_SQRTPI", n::inv_sqrtpi},
      {"M_2_SQRTPI", 2 * n::inv_sqrtpi},
      {"M_SQRT2", n::sqrt2},
      {"M_1_SQRT2", n::sqrt2 / 2},
  };
  // Names already present are overwritten. When one add fails, the constants before it stay in the
  // list.
  for (const auto& c : kConstants) {
    int err = exprValListAddValue(vlist, c.name, c.value);
    if (err != kExprOk) return err;
  }
  return kExprOk;
}

int exprValListAddValue(ExprValList* vlist, const char* name, double val) {
  if (!vlist || !name) return kExprErrorNullPointer;
  if (!exprValidIdent(name)) return kExprErrorIdentifier;
  try {
    // Setting an existing name writes into the same double, so holders of its address see the new
    // value at once.
    vlist->values[name] = val;
  } catch (const std::bad_alloc&) {
    return kExprErrorMemory;
  }
  return kExprOk;
}

int exprValListFind(ExprValList* vlist, const char* name, double* val) {
  if (!vlist || !name) return kExprErrorNullPointer;
  auto it = vlist->values.find(std::string_view(name));
  if (it == vlist->values.end()) return kExprErrorNotFound;
  // A null val turns the call into a plain test for the name.
  if (val) *val = it->second;
  return kExprOk;
}

int exprValListGetAddress(ExprValList* vlist, const char* name, double** addr) {
  // Checked first, so that *addr can be nulled before the other failures return.
  if (!addr) return kExprErrorNullPointer;
  *addr = nullptr;
  if (!vlist || !name) return kExprErrorNullPointer;
  auto it = vlist->values.find(std::string_view(name));
  if (it == vlist->values.end()) return kExprErrorNotFound;
  *addr = &it->second;
  return kExprOk;
}

int exprValListClear(ExprValList* vlist) {
  if (!vlist) return kExprErrorNullPointer;
  // Variable nodes of parsed expressions hold these addresses, so such expressions must not be
  // evaluated after this.
  vlist->values.clear();
  return kExprOk;
}

int exprValListFree(ExprValList* vlist) {
  delete vlist;
  return kExprOk;
}

}  // namespace lumbra
