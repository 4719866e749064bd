// Function and value lists, error texts, custom functions with reference arguments.

#include <gtest/gtest.h>

#include <string>

#include "expr_test_env.h"

namespace lumbra {
namespace {

using test::ExprEnv;

int returnsSeven(ExprObj*, ExprNode*, int, double**, int, double* val) {
  *val = 7;
  return kExprOk;
}

// inc(step, &a, &b, ...): adds step to every referenced variable; the value is the step.
int incRefs(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val) {
  // The step stays 1 when the call has no value argument, so inc(&a) adds 1. nodecount covers the
  // value arguments alone, as references arrive separately in refs.
  double step = 1;
  if (nodecount == 1) {
    // Evaluated before the loop below, so that an error in the argument returns before any
    // referenced variable is stepped.
    if (int err = exprEvalNode(obj, nodes, 0, &step); err != kExprOk) return err;
  }
  // The pointers lead to the variables themselves, so later statements of the expression read the
  // raised values.
  for (int i = 0; i < refcount; ++i) *refs[i] += step;
  *val = step;
  return kExprOk;
}

// user(): the number the evaluator's user data points at.
int userValue(ExprObj* obj, ExprNode*, int, double**, int, double* val) {
  // The cast is right only for an evaluator whose user data is a double*. ExprEnv::run passes the
  // environment itself, so this routine needs an evaluator created by hand, as in
  // UserDataReachesRoutines.
  auto* p = static_cast<double*>(exprGetUserData(obj));
  if (!p) return kExprErrorNullPointer;
  *val = *p;
  return kExprOk;
}

// The messages are compared whole, with the space at their end. 23 lies just past the last code
// with a text of its own, 22, and must get the fallback text, as -1 does.
TEST(ExprErrorText, EveryCodeHasItsMessage) {
  const struct {
    int code;
    const char* text;
  } kTexts[] = {
      {0, "No Error "},
      {1, "Memory allocation failed "},
      {2, "Null pointer passed to function "},
      {3, "Item not found in a list "},
      {4, "Unmatched comment tags "},
      {5, "Invalid characters in expression "},
      {8, "Expression parsed already, but unsuccessfully. call free or clear "},
      {9, "Expression parsed already, successfully, call free or clear "},
      {10, "Empty expression string passed to parse "},
      {11, "Unmatched parenthesis "},
      {12, "Syntax error in expression "},
      {13, "Missing semicolon at end of expression "},
      {14, "Identifier was to big or not formed right "},
      {15, "Function does not exist in function list "},
      {16, "Bad number of arguments in a function call "},
      {17, "This is a bad expression to evaluate. It has not been parsed or has unsuccessfully "},
      {18, "Unable to do an assignment, maybe no variable list "},
      {19, "A parameter passed was out of range or result to big "},
      {20, "Attempted a division by zero "},
      {21, "No variable list found but one is needed "},
      {22, "Expression was broken by break function "},
      {255, "Unknown error "},
      {23, "Unknown error "},
      {-1, "Unknown error "},
      {1000, "Unknown error "},
  };
  for (const auto& t : kTexts) EXPECT_STREQ(exprErrorText(t.code), t.text) << t.code;
  // These two codes are held only to having a text of their own that ends in a space; the wording
  // is left open.
  for (int code : {6, 7}) {
    std::string text = exprErrorText(code);
    EXPECT_NE(text, "Unknown error ");
    EXPECT_EQ(text.back(), ' ');
  }
}

TEST(ExprFuncList, AddFindReplaceAndValidate) {
  ExprFuncList* f = nullptr;
  ASSERT_EQ(exprFuncListCreate(&f), kExprOk);
  // A failing ASSERT returns from the test at once, so the list gets its owner straight after
  // creation; f stays in use as a plain pointer.
  ExprFuncListPtr owner(f);
  // The output pointers are optional: with all five null the lookup still reports whether the name
  // exists.
  EXPECT_EQ(exprFuncListFind(f, "seven", nullptr, nullptr, nullptr, nullptr, nullptr), kExprErrorNotFound);
  EXPECT_EQ(exprFuncListFind(f, "", nullptr, nullptr, nullptr, nullptr, nullptr), kExprErrorNotFound);
  EXPECT_EQ(exprFuncListFind(f, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kExprErrorNullPointer);
  EXPECT_STREQ(exprErrorText(kExprErrorNotFound), "Item not found in a list ");

  // The four numbers are the least and greatest count of value arguments, then the same for
  // references.
  ASSERT_EQ(exprFuncListAdd(f, returnsSeven, "seven", 0, 0, 0, 0), kExprOk);
  // a non-negative maximum below its minimum is swapped; -1 stays unlimited
  ASSERT_EQ(exprFuncListAdd(f, incRefs, "inc", 1, 0, 5, 1), kExprOk);
  ASSERT_EQ(exprFuncListAdd(f, incRefs, "incall", 0, 1, 1, -1), kExprOk);
  ExprFuncType fn = nullptr;
  int min, max, refmin, refmax;
  ASSERT_EQ(exprFuncListFind(f, "inc", &fn, &min, &max, &refmin, &refmax), kExprOk);
  EXPECT_EQ(fn, &incRefs);
  // Registered as 1, 0 and 5, 1, the limits come back in order as 0 to 1 values and 1 to 5
  // references.
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 1);
  EXPECT_EQ(refmin, 1);
  EXPECT_EQ(refmax, 5);
  ASSERT_EQ(exprFuncListFind(f, "incall", &fn, &min, &max, &refmin, &refmax), kExprOk);
  EXPECT_EQ(refmin, 1);
  EXPECT_EQ(refmax, -1);

  // replacing keeps one entry with the new routine
  ASSERT_EQ(exprFuncListAdd(f, incRefs, "seven", 2, 3, 0, 0), kExprOk);
  ASSERT_EQ(exprFuncListFind(f, "seven", &fn, &min, &max, nullptr, nullptr), kExprOk);
  EXPECT_EQ(fn, &incRefs);
  EXPECT_EQ(min, 2);
  EXPECT_EQ(f->entries.size(), 3u);
  // names are case-sensitive
  EXPECT_EQ(exprFuncListFind(f, "Seven", nullptr, nullptr, nullptr, nullptr, nullptr), kExprErrorNotFound);

  // An empty name, a leading digit, a blank, punctuation and a non-ASCII letter are each refused.
  for (const char* bad : {"", "1abc", "a b", "a-b", "a.b", "é"})
    EXPECT_EQ(exprFuncListAdd(f, returnsSeven, bad, 0, 0, 0, 0), kExprErrorIdentifier) << bad;
  EXPECT_EQ(exprFuncListAdd(f, returnsSeven, std::string(256, 'x').c_str(), 0, 0, 0, 0),
            kExprErrorIdentifier);
  EXPECT_EQ(exprFuncListAdd(f, returnsSeven, std::string(255, 'x').c_str(), 0, 0, 0, 0), kExprOk);
  EXPECT_EQ(exprFuncListAdd(f, nullptr, "x", 0, 0, 0, 0), kExprErrorNullPointer);
  EXPECT_EQ(exprFuncListAdd(nullptr, returnsSeven, "x", 0, 0, 0, 0), kExprErrorNullPointer);
  EXPECT_EQ(exprFuncListAdd(f, returnsSeven, nullptr, 0, 0, 0, 0), kExprErrorNullPointer);
  EXPECT_EQ(exprFuncListCreate(nullptr), kExprErrorNullPointer);
  EXPECT_EQ(exprFuncListInit(nullptr), kExprErrorNullPointer);
  EXPECT_EQ(exprFuncListClear(f), kExprOk);
  EXPECT_TRUE(f->entries.empty());
}

TEST(ExprValList, AddFindAndStableAddresses) {
  ExprValList* v = nullptr;
  ASSERT_EQ(exprValListCreate(&v), kExprOk);
  ExprValListPtr owner(v);
  double x = 0;
  double* addr = reinterpret_cast<double*>(&x);  // must be reset to null on failure
  EXPECT_EQ(exprValListFind(v, "a", &x), kExprErrorNotFound);
  EXPECT_EQ(exprValListGetAddress(v, "a", &addr), kExprErrorNotFound);
  EXPECT_EQ(addr, nullptr);

  ASSERT_EQ(exprValListAddValue(v, "a", 1.5), kExprOk);
  ASSERT_EQ(exprValListGetAddress(v, "a", &addr), kExprOk);
  ASSERT_NE(addr, nullptr);
  EXPECT_EQ(*addr, 1.5);
  // many later insertions and a replacement keep the address and update the value
  for (int i = 0; i < 1000; ++i) exprValListAddValue(v, ("v" + std::to_string(i)).c_str(), i);
  // Adding an existing name overwrites its value in place: the address taken before the 1000
  // insertions must still be the entry's own, since callers may hold on to such pointers.
  ASSERT_EQ(exprValListAddValue(v, "a", -3), kExprOk);
  double* again = nullptr;
  ASSERT_EQ(exprValListGetAddress(v, "a", &again), kExprOk);
  EXPECT_EQ(again, addr);
  EXPECT_EQ(*addr, -3);
  *addr = 9;
  ASSERT_EQ(exprValListFind(v, "a", &x), kExprOk);
  EXPECT_EQ(x, 9);
  ASSERT_EQ(exprValListFind(v, "v999", &x), kExprOk);
  EXPECT_EQ(x, 999);
  EXPECT_EQ(exprValListFind(v, "A", &x), kExprErrorNotFound);

  for (const char* bad : {"", "9", "x y", "a+b", "a.b"})
    EXPECT_EQ(exprValListAddValue(v, bad, 1), kExprErrorIdentifier) << bad;
  EXPECT_EQ(exprValListAddValue(nullptr, "a", 1), kExprErrorNullPointer);
  EXPECT_EQ(exprValListAddValue(v, nullptr, 1), kExprErrorNullPointer);
  EXPECT_EQ(exprValListGetAddress(v, "a", nullptr), kExprErrorNullPointer);
  EXPECT_EQ(exprValListCreate(nullptr), kExprErrorNullPointer);
  EXPECT_EQ(exprValListInit(nullptr), kExprErrorNullPointer);
  // Clearing drops the entries, so addr and again are not read past this point.
  EXPECT_EQ(exprValListClear(v), kExprOk);
  EXPECT_EQ(exprValListFind(v, "a", &x), kExprErrorNotFound);
}

TEST(ExprValList, VariablesSetFromOutsideAreSeenByTheExpression) {
  ExprEnv env;
  ASSERT_EQ(exprValListAddValue(env.vlist, "N", 5), kExprOk);
  ASSERT_EQ(env.run("N + 1;").err, kExprOk);
  double* n = nullptr;
  ASSERT_EQ(exprValListGetAddress(env.vlist, "N", &n), kExprOk);
  *n = 41;
  // again() evaluates without parsing, so 42 = 41 + 1 shows that the parsed expression reads N at
  // evaluation time and holds no copy of the 5.
  auto r = env.again();
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 42);
}

TEST(ExprCustomFunctions, ReferenceArgumentsAndCounts) {
  ExprEnv env;
  // inc takes 0 or 1 value arguments and 1 or 2 references here; the argument count errors below
  // each break one of these limits.
  ASSERT_EQ(exprFuncListAdd(env.flist, incRefs, "inc", 0, 1, 1, 2), kExprOk);
  auto r = env.run("a = 1; inc(&a); inc(10, &a, &b); a * 100 + b;");
  ASSERT_EQ(r.err, kExprOk) << exprErrorText(r.err);
  // a goes from 1 to 2, then to 12; b is created at 0 and becomes 10, so the result is 12 * 100 +
  // 10 = 1210.
  EXPECT_EQ(r.value, 1210);
  EXPECT_EQ(env.run("inc(1);").err, kExprErrorArgCount);
  EXPECT_EQ(env.run("inc(&a, &b, &c);").err, kExprErrorArgCount);
  EXPECT_EQ(env.run("inc(1, 2, &a);").err, kExprErrorArgCount);
  EXPECT_EQ(env.run("inc(&);").err, kExprErrorIdentifier);
  EXPECT_EQ(env.run("inc(&1a);").err, kExprErrorIdentifier);
  EXPECT_EQ(env.run("inc(& a);").err, kExprOk);  // blanks are removed before parsing
  // After the closing parenthesis an & no longer introduces a reference argument, so this is a
  // syntax error.
  EXPECT_EQ(env.run("inc(1,&a)&b;").err, kExprErrorSyntax);
  // a reference names a variable, created when absent
  ASSERT_EQ(env.run("inc(2, &fresh);").err, kExprOk);
  EXPECT_EQ(env.var("fresh"), 2);
}

TEST(ExprCustomFunctions, UserDataReachesRoutines) {
  ExprEnv env;
  ASSERT_EQ(exprFuncListAdd(env.flist, userValue, "user", 0, 0, 0, 0), kExprOk);
  double payload = 12.5;
  ExprObj* obj = nullptr;
  ASSERT_EQ(exprCreate(&obj, env.flist, env.vlist, env.clist, nullptr, &payload), kExprOk);
  // Declared after env and payload, the owner is destroyed before them, while the lists the
  // evaluator points to still exist.
  ExprObjPtr owner(obj);
  EXPECT_EQ(exprGetFuncList(obj), env.flist);
  EXPECT_EQ(exprGetVarList(obj), env.vlist);
  EXPECT_EQ(exprGetConstList(obj), env.clist);
  ASSERT_EQ(exprParseText(obj, "user() * 2;"), kExprOk);
  double v = 0;
  ASSERT_EQ(exprEvaluate(obj, &v), kExprOk);
  EXPECT_EQ(v, 25);
  // No new parse is needed: the next evaluation fetches the user data afresh, and userValue's
  // error comes out through the multiplication.
  exprSetUserData(obj, nullptr);
  EXPECT_EQ(exprEvaluate(obj, &v), kExprErrorNullPointer);
}

}  // namespace
}  // namespace lumbra
