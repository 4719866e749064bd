// Built-in functions and constants on representative values, and the pseudo-random generator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>

#include "expr_test_env.h"

namespace lumbra {
namespace {

using test::ExprEnv;

// An expression with its final semicolon and the number it must give.
struct FuncCase {
  const char* text;
  double expected;
};

class ExprBuiltins : public ::testing::TestWithParam<FuncCase> {};

TEST_P(ExprBuiltins, GivesItsValue) {
  ExprEnv env;
  auto r = env.run(GetParam().text);
  ASSERT_EQ(r.err, kExprOk) << GetParam().text << ": " << exprErrorText(r.err);
  // The tolerance is relative for results above 1 and absolute below. For 1024 it is about 1e-9;
  // for 0 it is 1e-12, where a purely relative one would allow nothing.
  EXPECT_NEAR(r.value, GetParam().expected, 1e-12 * std::max(1.0, std::fabs(GetParam().expected)))
      << GetParam().text;
}

constexpr double kPi = std::numbers::pi;

// The cases fix the choices that differ between libraries. The result of mod has the sign of the
// first argument: mod(0-7, 3) is -1 and not 2. ipart cuts towards zero while floor goes down, so
// -2.75 gives -2 but floor of -1.2 is -2. log has base 10, ln base e, and logn takes its base
// second. atan2 takes y first and reaches -3/4 pi, whereas recttopola takes x first and gives its
// angle from 0 up to 2 pi: (0, -1) is 3/2 pi.
INSTANTIATE_TEST_SUITE_P(
    Mathematics, ExprBuiltins,
    ::testing::Values(
        FuncCase{"abs(0-3.5);", 3.5}, FuncCase{"abs(2);", 2}, FuncCase{"mod(7, 3);", 1},
        FuncCase{"mod(0-7, 3);", -1}, FuncCase{"mod(7, 0-3);", 1}, FuncCase{"mod(5.5, 2);", 1.5},
        FuncCase{"ipart(2.75);", 2}, FuncCase{"ipart(0-2.75);", -2}, FuncCase{"fpart(2.75);", 0.75},
        FuncCase{"fpart(0-2.75);", -0.75}, FuncCase{"min(3, 1, 2);", 1}, FuncCase{"min(4);", 4},
        FuncCase{"max(3, 1, 2);", 3}, FuncCase{"max(0-3, 0-1, 0-2);", -1}, FuncCase{"pow(2, 10);", 1024},
        FuncCase{"pow(4, 0.5);", 2}, FuncCase{"pow(0-2, 3);", -8}, FuncCase{"sqrt(16);", 4},
        FuncCase{"sqrt(0);", 0}, FuncCase{"sin(M_PI_2);", 1}, FuncCase{"sinh(1);", std::sinh(1.0)},
        FuncCase{"asin(1);", kPi / 2}, FuncCase{"cos(M_PI);", -1}, FuncCase{"cosh(1);", std::cosh(1.0)},
        FuncCase{"acos(0-1);", kPi}, FuncCase{"tan(M_PI_4);", 1}, FuncCase{"tanh(0.5);", std::tanh(0.5)},
        FuncCase{"atan(1);", kPi / 4}, FuncCase{"atan2(1, 0);", kPi / 2}, FuncCase{"atan2(0, 0-1);", kPi},
        FuncCase{"atan2(0-1, 0-1);", -3 * kPi / 4}, FuncCase{"log(1000);", 3}, FuncCase{"log(0.01);", -2},
        FuncCase{"pow10(3);", 1000}, FuncCase{"pow10(0-1);", 0.1}, FuncCase{"ln(M_E);", 1},
        FuncCase{"ln(1);", 0}, FuncCase{"exp(1);", std::numbers::e}, FuncCase{"exp(0);", 1},
        FuncCase{"logn(8, 2);", 3}, FuncCase{"logn(1000, 10);", 3}, FuncCase{"logn(0.25, 2);", -2},
        FuncCase{"ceil(1.2);", 2}, FuncCase{"ceil(0-1.2);", -1}, FuncCase{"floor(1.8);", 1},
        FuncCase{"floor(0-1.2);", -2}, FuncCase{"deg(M_PI);", 180}, FuncCase{"deg(1);", 57.29577951308232},
        FuncCase{"rad(180);", kPi}, FuncCase{"rad(1);", 0.017453292519943295},
        FuncCase{"recttopolr(3, 4);", 5}, FuncCase{"recttopolr(0-3, 0-4);", 5},
        FuncCase{"recttopola(1, 1);", kPi / 4}, FuncCase{"recttopola(0-1, 0);", kPi},
        FuncCase{"recttopola(0, 0-1);", 3 * kPi / 2}, FuncCase{"recttopola(1, 0);", 0},
        FuncCase{"poltorectx(2, M_PI);", -2}, FuncCase{"poltorecty(2, M_PI_2);", 2},
        FuncCase{"poltorectx(2, 0);", 2}, FuncCase{"poltorecty(0-3, 0-M_PI_2);", 3}));

// Any value but 0 counts as true, -0.5 included. select goes by the sign of its first argument;
// with three arguments, zero and positive share the last one. clip cuts at the limits, but clamp
// wraps round: 370 in 0 to 360 gives 10, and 5 in 10 to 20 gives 15. pntchange maps a point from
// one scale to another: 5 is halfway from 0 to 10, which is 150 between 100 and 200. for returns
// the last value of its last round, here 2 * 10 = 20, and 0 if no round ran.
INSTANTIATE_TEST_SUITE_P(
    LogicAndControl, ExprBuiltins,
    ::testing::Values(FuncCase{"if(1, 2, 3);", 2}, FuncCase{"if(0-0.5, 2, 3);", 2},
                      FuncCase{"if(0, 2, 3);", 3}, FuncCase{"select(0-1, 10, 20);", 10},
                      FuncCase{"select(0, 10, 20);", 20}, FuncCase{"select(1, 10, 20);", 20},
                      FuncCase{"select(0-1, 10, 20, 30);", 10}, FuncCase{"select(0, 10, 20, 30);", 20},
                      FuncCase{"select(1, 10, 20, 30);", 30}, FuncCase{"equal(2, 2);", 1},
                      FuncCase{"equal(2, 3);", 0}, FuncCase{"above(3, 2);", 1}, FuncCase{"above(2, 2);", 0},
                      FuncCase{"above(1, 2);", 0}, FuncCase{"below(1, 2);", 1}, FuncCase{"below(2, 2);", 0},
                      FuncCase{"below(3, 2);", 0}, FuncCase{"and(1, 2);", 1}, FuncCase{"and(1, 0);", 0},
                      FuncCase{"and(0, 1);", 0}, FuncCase{"or(0, 0);", 0}, FuncCase{"or(0, 0-3);", 1},
                      FuncCase{"or(2, 0);", 1}, FuncCase{"not(0);", 1}, FuncCase{"not(5);", 0},
                      FuncCase{"not(0-0.1);", 0}, FuncCase{"avg(1, 2, 3, 4);", 2.5}, FuncCase{"avg(7);", 7},
                      FuncCase{"clip(5, 0, 3);", 3}, FuncCase{"clip(0-1, 0, 3);", 0},
                      FuncCase{"clip(2, 0, 3);", 2}, FuncCase{"clamp(370, 0, 360);", 10},
                      FuncCase{"clamp(0-10, 0, 360);", 350}, FuncCase{"clamp(720, 0, 360);", 0},
                      FuncCase{"clamp(5, 10, 20);", 15}, FuncCase{"clamp(25, 10, 20);", 15},
                      FuncCase{"pntchange(0, 10, 100, 200, 5);", 150},
                      FuncCase{"pntchange(10, 0, 0, 1, 2.5);", 0.75}, FuncCase{"poly(2, 1, 0, 1);", 5},
                      FuncCase{"poly(3, 7);", 7}, FuncCase{"poly(0-2, 1, 1, 1, 1);", -5},
                      FuncCase{"for(i = 0, below(i, 3), i = i + 1, i * 10);", 20},
                      FuncCase{"for(i = 0, 0, i = i + 1, 5);", 0},
                      FuncCase{"s = 0; for(i = 1, below(i, 11), i = i + 1, s = s + i);", 55},
                      FuncCase{"s = 0; for(i = 0, below(i, 3), i = i + 1, s = s + 1, s * 100); s;", 3},
                      FuncCase{"for(i = 0, below(i, 2), i = i + 1, i, 7);", 7}, FuncCase{"many(1, 2, 3);", 3},
                      FuncCase{"many(x = 4, x * x);", 16}));

// Assignments inside the arguments show which of them were evaluated, because a skipped one leaves
// its variable at 0.
TEST(ExprBuiltinsArgs, ChosenArgumentsAloneAreEvaluated) {
  ExprEnv env;
  ASSERT_EQ(env.run("select(0, a = 1, b = 2, c = 3);").err, kExprOk);
  EXPECT_EQ(env.var("a"), 0);
  EXPECT_EQ(env.var("b"), 2);
  EXPECT_EQ(env.var("c"), 0);
  // a failing argument that is not chosen does not fail the call
  auto r = env.run("if(1, 5, 1/0) + select(1, 1/0, sqrt(0-1), 2);");
  ASSERT_EQ(r.err, kExprOk);
  // The first call gives 5 and the second 2. Both hold a division by zero that is never reached.
  EXPECT_EQ(r.value, 7);
  // the value of for's test is not part of its result; init runs once
  ASSERT_EQ(env.run("k = 0; for(k = k + 1, 0, 0, 0); k;").err, kExprOk);
  // The test value is 0, so neither step nor body runs, and k can only have been raised by init.
  EXPECT_EQ(env.var("k"), 1);
}

// The caller must see the error of the failing argument itself, whichever place it stands in. For
// for() both init and test are tried.
TEST(ExprBuiltinsArgs, ArgumentErrorsPassThrough) {
  ExprEnv env;
  for (const char* text :
       {"abs(1/0);", "min(1, 2, 1/0);", "poly(2, 1, 1/0);", "avg(1/0);", "many(1, 1/0, 2);",
        "for(0, 1/0, 0, 0);", "for(1/0, 1, 0, 0);", "if(1/0, 1, 2);", "clip(1, 1/0, 2);", "and(1, 1/0);"})
    EXPECT_EQ(env.run(text).err, kExprErrorDivByZero) << text;
}

// 0 and -0 compare equal, so only the sign bit tells which one was returned. Expressions that rely
// on the sign of zero would notice if a later equal value replaced the first.
TEST(ExprBuiltinsArgs, MinAndMaxKeepTheFirstOfEqualValues) {
  ExprEnv env;
  auto r = env.run("min(0, -0);");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_FALSE(std::signbit(r.value));
  r = env.run("max(-0, 0);");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_TRUE(std::signbit(r.value));
}

struct ConstCase {
  const char* name;
  double value;
};

class ExprConstants : public ::testing::TestWithParam<ConstCase> {};

// Looks the constant up directly in the list and then through an expression. Both must give the
// very double of the C++ literal, so no tolerance is allowed.
TEST_P(ExprConstants, HaveTheLibraryValue) {
  ExprEnv env;
  double v = 0;
  ASSERT_EQ(exprValListFind(env.clist, GetParam().name, &v), kExprOk);
  EXPECT_EQ(v, GetParam().value) << GetParam().name;
  auto r = env.run(std::string(GetParam().name) + ";");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, GetParam().value) << GetParam().name;
}

// literal values as the C mathematics library defines them
INSTANTIATE_TEST_SUITE_P(
    All, ExprConstants,
    ::testing::Values(
        ConstCase{"M_E", 2.7182818284590452354}, ConstCase{"M_LOG2E", 1.4426950408889634074},
        ConstCase{"M_LOG10E", 0.43429448190325182765}, ConstCase{"M_LN2", 0.69314718055994530942},
        ConstCase{"M_LN10", 2.30258509299404568402}, ConstCase{"M_PI", 3.14159265358979323846},
        ConstCase{"M_PI_2", 1.57079632679489661923}, ConstCase{"M_PI_4", 0.78539816339744830962},
        ConstCase{"M_1_PI", 0.31830988618379067154}, ConstCase{"M_2_PI", 0.63661977236758134308},
        ConstCase{"M_1_SQRTPI", 0.56418958354775628695}, ConstCase{"M_2_SQRTPI", 1.12837916709551257390},
        ConstCase{"M_SQRT2", 1.41421356237309504880}, ConstCase{"M_1_SQRT2", 0.70710678118654752440}));

// The cases above would not notice an additional constant; the count does.
TEST(ExprConstantsList, HoldsExactlyTheBuiltInSet) {
  ExprEnv env;
  EXPECT_EQ(env.clist->values.size(), 14u);
}

TEST(ExprFunctionsList, HoldsEveryBuiltInWithItsArity) {
  ExprEnv env;
  // Allowed number of arguments; a maximum of -1 means that there is no upper limit.
  struct Arity {
    const char* name;
    int min, max;
  };
  const Arity kArities[] = {
      {"abs", 1, 1},  {"mod", 2, 2},        {"ipart", 1, 1},      {"fpart", 1, 1},      {"min", 1, -1},
      {"max", 1, -1}, {"pow", 2, 2},        {"sqrt", 1, 1},       {"sin", 1, 1},        {"sinh", 1, 1},
      {"asin", 1, 1}, {"cos", 1, 1},        {"cosh", 1, 1},       {"acos", 1, 1},       {"tan", 1, 1},
      {"tanh", 1, 1}, {"atan", 1, 1},       {"atan2", 2, 2},      {"log", 1, 1},        {"pow10", 1, 1},
      {"ln", 1, 1},   {"exp", 1, 1},        {"logn", 2, 2},       {"ceil", 1, 1},       {"floor", 1, 1},
      {"rand", 0, 0}, {"random", 2, 2},     {"randomize", 0, 0},  {"srand", 1, 1},      {"deg", 1, 1},
      {"rad", 1, 1},  {"recttopolr", 2, 2}, {"recttopola", 2, 2}, {"poltorectx", 2, 2}, {"poltorecty", 2, 2},
      {"if", 3, 3},   {"select", 3, 4},     {"equal", 2, 2},      {"above", 2, 2},      {"below", 2, 2},
      {"avg", 1, -1}, {"clip", 3, 3},       {"clamp", 3, 3},      {"pntchange", 5, 5},  {"poly", 2, -1},
      {"and", 2, 2},  {"or", 2, 2},         {"not", 1, 1},        {"for", 4, -1},       {"many", 1, -1}};
  // Equal counts, together with a successful search for each name below, mean that the list has no
  // function besides these.
  EXPECT_EQ(env.flist->entries.size(), std::size(kArities));
  for (const Arity& a : kArities) {
    // Starts from -9, which no entry uses, so a limit that the search left unset would show up.
    int min = -9, max = -9, refmin = -9, refmax = -9;
    ExprFuncType f = nullptr;
    ASSERT_EQ(exprFuncListFind(env.flist, a.name, &f, &min, &max, &refmin, &refmax), kExprOk) << a.name;
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(min, a.min) << a.name;
    EXPECT_EQ(max, a.max) << a.name;
    // None of the built-ins takes an argument by reference.
    EXPECT_EQ(refmin, 0) << a.name;
    EXPECT_EQ(refmax, 0) << a.name;
    // one argument too few is refused when parsing
    if (a.min > 0) {
      std::string call = std::string(a.name) + "(";
      // Builds min - 1 arguments: for if, with a minimum of 3, the call becomes "if(1,1);".
      for (int i = 0; i < a.min - 1; ++i) call += i ? ",1" : "1";
      EXPECT_EQ(env.run(call + ");").err, kExprErrorArgCount) << call;
    }
    if (a.max >= 0) {
      // Starts with one argument and adds max more, so the call has one too many: "rand(1);" or
      // "abs(1,1);". Functions without an upper limit are left out, as no count is too high for
      // them.
      std::string call = std::string(a.name) + "(1";
      for (int i = 0; i < a.max; ++i) call += ",1";
      EXPECT_EQ(env.run(call + ");").err, kExprErrorArgCount) << call;
    }
  }
}

// Routines check their argument count again when called directly.
TEST(ExprFunctionsList, RoutinesCheckTheirCountWhenCalled) {
  ExprEnv env;
  ExprFuncType abs = nullptr, sel = nullptr;
  // Limits that the caller does not want may be passed as null.
  ASSERT_EQ(exprFuncListFind(env.flist, "abs", &abs, nullptr, nullptr, nullptr, nullptr), kExprOk);
  ASSERT_EQ(exprFuncListFind(env.flist, "select", &sel, nullptr, nullptr, nullptr, nullptr), kExprOk);
  ASSERT_EQ(env.run("1;").err, kExprOk);
  // The nodes are filled by hand and do not come from the parser, so the count check at parsing is
  // bypassed and only the routine's own check is left.
  ExprNode args[2];
  args[0].value = -2;
  args[1].value = 5;
  double v = 0, x = 0;
  double* refs[] = {&x};
  EXPECT_EQ(abs(env.obj, args, 1, nullptr, 0, &v), kExprOk);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(abs(env.obj, args, 2, nullptr, 0, &v), kExprErrorArgCount);
  // The value count is right here; the call fails because of the one reference, which abs does not
  // accept.
  EXPECT_EQ(abs(env.obj, args, 1, refs, 1, &v), kExprErrorArgCount);
  EXPECT_EQ(sel(env.obj, args, 2, nullptr, 0, &v), kExprErrorArgCount);
}

TEST(ExprRandom, RandIsInTheHalfOpenUnitRangeOnA15BitGrid) {
  ExprEnv env;
  // lo and hi start at the opposite ends, so the first draw replaces both. A number on the grid is
  // k / 32768, so r * 32768 has no fraction; bad counts the draws for which that is not so. The
  // fixed seed makes the run repeatable.
  auto r = env.run(
      "srand(0.25); lo = 1; hi = 0; bad = 0;"
      "for(i = 0, below(i, 5000), i = i + 1, r = rand(), lo = min(lo, r), hi = max(hi, r),"
      "    bad = bad + not(equal(fpart(r * 32768), 0)));");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_GE(env.var("lo"), 0.0);
  EXPECT_LT(env.var("hi"), 1.0);
  EXPECT_LT(env.var("lo"), 0.01);
  EXPECT_GT(env.var("hi"), 0.99);
  EXPECT_EQ(env.var("bad"), 0);
}

TEST(ExprRandom, RandomSpansTheClosedRange) {
  ExprEnv env;
  // The closed range divides by 32767, so the draws are 5 + 5 * k / 32767 and both ends can occur.
  // Adding 0.5 before fpart moves whole numbers to the middle: if rounding turns k = 3 into
  // 2.9999999999, the fraction is still close to 0.5 and does not jump from 0 to almost 1.
  auto r = env.run(
      "srand(7); lo = 100; hi = 0; bad = 0;"
      "for(i = 0, below(i, 5000), i = i + 1, r = random(5, 10), lo = min(lo, r), hi = max(hi, r),"
      "    bad = bad + above(abs(fpart((r - 5) / 5 * 32767 + 0.5) - 0.5), 0.000001));");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_GE(env.var("lo"), 5.0);
  EXPECT_LE(env.var("hi"), 10.0);
  EXPECT_LT(env.var("lo"), 5.05);
  EXPECT_GT(env.var("hi"), 9.95);
  EXPECT_EQ(env.var("bad"), 0);
}

TEST(ExprRandom, SeedingRepeatsTheSequenceAndIsProcessWide) {
  ExprEnv env;
  // Each equal() gives 1, so a sum of 2 means that both numbers came again in the same order.
  auto r = env.run("srand(0.5); a = rand(); b = rand(); srand(0.5); equal(a, rand()) + equal(b, rand());");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 2);
  // Guards against a generator that returns one constant number, which would pass the check above.
  EXPECT_NE(env.var("a"), env.var("b"));
  // srand(a) seeds with a x 32767 truncated, shared with the module's generator
  ASSERT_EQ(env.run("srand(1); rand();").err, kExprOk);
  // Evaluates the same expression a second time. It seeds again first, so the value is once more
  // the first number after srand(1).
  double fromExpr = env.again().value;
  exprRandSeed(32767);
  EXPECT_EQ(fromExpr, exprRandNext() / 32768.0);
  // other evaluators draw from the same sequence
  ExprEnv other;
  exprRandSeed(99);
  int first = exprRandNext();
  exprRandSeed(99);
  // The number comes from a second environment but follows the seed set outside it, so the
  // generator's state belongs to no single evaluator.
  EXPECT_EQ(other.run("rand();").value, first / 32768.0);
}

TEST(ExprRandom, SeedsOfAnyValueAreDefined) {
  ExprEnv env;
  // Converting a double outside the target's range to an integer is undefined in C++, so such
  // seeds need care. The cases cover a negative value, 1e9 * 32767, which is far beyond 32 bits,
  // both infinities and a NaN. exp(709) is about 8.2e307, so ten times that overflows to infinity,
  // and infinity minus infinity is NaN.
  for (const char* text : {"srand(0-1);", "srand(1000000000);", "srand(exp(709) * 10);",
                           "srand(0-exp(709) * 10);", "srand(exp(709)*10 - exp(709)*10);", "randomize();"}) {
    auto r = env.run(text);
    ASSERT_EQ(r.err, kExprOk) << text;
    // srand and randomize are called for their effect; as values they give 0.
    EXPECT_EQ(r.value, 0) << text;
  }
  // a negative seed wraps like an unsigned conversion would
  env.run("srand(0-1);");
  double a = env.run("rand();").value;
  // srand(-1) stands for -32767, which wraps modulo 2^32 to 4294934529.
  exprRandSeed(static_cast<std::uint32_t>(-32767));
  EXPECT_EQ(a, exprRandNext() / 32768.0);
}

}  // namespace
}  // namespace lumbra
