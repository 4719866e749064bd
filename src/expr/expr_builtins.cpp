// The operators and built-in functions of the expression language.

#include "expr/expr_builtins.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <ctime>
#include <numbers>

#include "expr/expr_error.h"
#include "expr/expr_func_list.h"
#include "expr/expr_obj.h"
#include "expr/expr_random.h"

namespace lumbra {

namespace {

// Routines check their argument count again when called; a max of -1 means unlimited.
bool badCount(int nodecount, int refcount, int min, int max) {
  // Arguments passed by reference are refused outright. With min 1 and max -1, a count of 0 fails
  // and a count of 50 passes.
  return refcount != 0 || nodecount < min || (max >= 0 && nodecount > max);
}

// Evaluates the first count argument nodes into v.
int evalArgs(ExprObj* obj, ExprNode* nodes, int count, double* v) {
  // Arguments are evaluated from left to right and the first error ends it, so the later ones are
  // not evaluated and have no side effects.
  for (int i = 0; i < count; ++i) {
    int err = exprEvalNode(obj, nodes, i, &v[i]);
    if (err != kExprOk) return err;
  }
  return kExprOk;
}

// The result of a failed mathematical routine: 0 with soft errors on, else the error.
int softFail(ExprObj* obj, double* val, int code) {
  if (exprGetSoftErrors(obj)) {
    *val = 0.0;
    // The count lets a caller tell a real 0 from one that stands in for a failure.
    ++obj->softFailures;
    return kExprOk;
  }
  return code;
}

// Watches calls of mathematical routines of the C library for domain and range errors. errno is
// cleared when the check starts and looked at in the end; since compilers assume that some
// routines (sin, cos, tan) leave errno alone, each result is also classified the way the library
// defines these errors: not a number from numbers (domain) or an infinity from finite arguments
// (pole or overflow).
class MathCheck {
 public:
  // Construct this after the arguments are evaluated and before the library call: a nested routine
  // clears and sets errno itself, and its leftovers would otherwise count against this call.
  MathCheck() { errno = 0; }

  // Passes the result r of one call on the arguments in through.
  double operator()(double r, std::initializer_list<double> in) {
    bool anyNan = false, allFinite = true;
    for (double x : in) {
      anyNan = anyNan || std::isnan(x);
      allFinite = allFinite && std::isfinite(x);
    }
    // sqrt(-1) fails, being not a number from a number, and so does ln(0), an infinity from a
    // finite argument. An argument that is already not a number or infinite passes its like on
    // without a new error.
    if ((std::isnan(r) && !anyNan) || (std::isinf(r) && allFinite)) failed_ = true;
    return r;
  }

  // errno is read only here, so nothing that could change it should come between the checked call
  // and this test.
  bool failed() const { return failed_ || errno == EDOM || errno == ERANGE; }

 private:
  bool failed_ = false;
};

// Stores r unless the checked calls failed; then fails with kExprErrorRange, or gives 0 with soft
// errors on.
int mathResult(ExprObj* obj, const MathCheck& check, double r, double* val) {
  if (check.failed()) return softFail(obj, val, kExprErrorRange);
  *val = r;
  return kExprOk;
}

// Routine bodies: each takes (obj, nodes, nodecount, refs, refcount, val).
#define EXPR_ROUTINE(name) \
  int name(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount, double* val)

// Evaluates exactly n arguments into a[] after checking the count.
#define EXPR_ARGS(n)                                                  \
  if (badCount(nodecount, refcount, n, n)) return kExprErrorArgCount; \
  double a[(n) > 0 ? (n) : 1] = {};                                   \
  if (int err_ = evalArgs(obj, nodes, n, a); err_ != kExprOk) return err_;

// One-argument routine over a C library function with errno checking.
#define EXPR_MATH1(name, expr)         \
  EXPR_ROUTINE(name) {                 \
    EXPR_ARGS(1)                       \
    MathCheck m;                       \
    double r = m(expr, {a[0]});        \
    return mathResult(obj, m, r, val); \
  }

EXPR_ROUTINE(fnAbs) {
  EXPR_ARGS(1)
  *val = std::fabs(a[0]);
  return kExprOk;
}

// The result takes the sign of the first argument: mod(-7, 3) is -1. A zero divisor gives not a
// number, which the check turns into a range error.
EXPR_ROUTINE(fnMod) {
  EXPR_ARGS(2)
  MathCheck m;
  double r = m(std::fmod(a[0], a[1]), {a[0], a[1]});
  return mathResult(obj, m, r, val);
}

// Cuts toward zero, unlike floor: ipart(-2.7) is -2 where floor(-2.7) is -3.
EXPR_ROUTINE(fnIpart) {
  EXPR_ARGS(1)
  double ip = 0.0;
  std::modf(a[0], &ip);
  *val = ip;
  return kExprOk;
}

// The fraction keeps the sign of the argument, so ipart and fpart add up to it again: -2.7 gives
// -2 and -0.7.
EXPR_ROUTINE(fnFpart) {
  EXPR_ARGS(1)
  double ip = 0.0;
  *val = std::modf(a[0], &ip);
  return kExprOk;
}

// Evaluates its arguments one by one, as their number has no upper limit and a fixed array would
// not do. Comparisons with not a number are false, so such a value is skipped unless it comes
// first, in which case it stays the result.
EXPR_ROUTINE(fnMin) {
  if (badCount(nodecount, refcount, 1, -1)) return kExprErrorArgCount;
  double best = 0.0;
  for (int i = 0; i < nodecount; ++i) {
    double v = 0.0;
    if (int err = exprEvalNode(obj, nodes, i, &v); err != kExprOk) return err;
    if (i == 0 || v < best) best = v;
  }
  *val = best;
  return kExprOk;
}

// Mirrors fnMin, including its treatment of values that are not a number.
EXPR_ROUTINE(fnMax) {
  if (badCount(nodecount, refcount, 1, -1)) return kExprErrorArgCount;
  double best = 0.0;
  for (int i = 0; i < nodecount; ++i) {
    double v = 0.0;
    if (int err = exprEvalNode(obj, nodes, i, &v); err != kExprOk) return err;
    if (i == 0 || v > best) best = v;
  }
  *val = best;
  return kExprOk;
}

// pow(-8, 0.5) has no real result and pow(0, -1) is a pole; both end as range errors.
EXPR_ROUTINE(fnPow) {
  EXPR_ARGS(2)
  MathCheck m;
  double r = m(std::pow(a[0], a[1]), {a[0], a[1]});
  return mathResult(obj, m, r, val);
}

// The macro supplies count check, evaluation and error check, so only the library call is given
// here. Mind the names: log is the logarithm to base 10 and ln the natural one.
EXPR_MATH1(fnSqrt, std::sqrt(a[0]))
EXPR_MATH1(fnSin, std::sin(a[0]))
EXPR_MATH1(fnSinh, std::sinh(a[0]))
EXPR_MATH1(fnAsin, std::asin(a[0]))
EXPR_MATH1(fnCos, std::cos(a[0]))
EXPR_MATH1(fnCosh, std::cosh(a[0]))
EXPR_MATH1(fnAcos, std::acos(a[0]))
EXPR_MATH1(fnTan, std::tan(a[0]))
EXPR_MATH1(fnTanh, std::tanh(a[0]))
EXPR_MATH1(fnAtan, std::atan(a[0]))
EXPR_MATH1(fnLog, std::log10(a[0]))
EXPR_MATH1(fnPow10, std::pow(10.0, a[0]))
EXPR_MATH1(fnLn, std::log(a[0]))
EXPR_MATH1(fnExp, std::exp(a[0]))
EXPR_MATH1(fnCeil, std::ceil(a[0]))
EXPR_MATH1(fnFloor, std::floor(a[0]))

EXPR_ROUTINE(fnAtan2) {
  // The order is that of the C library, y before x, whereas recttopola takes x first.
  EXPR_ARGS(2)
  MathCheck m;
  double r = m(std::atan2(a[0], a[1]), {a[0], a[1]});
  return mathResult(obj, m, r, val);
}

EXPR_ROUTINE(fnLogn) {
  EXPR_ARGS(2)
  MathCheck m;
  double la = m(std::log(a[0]), {a[0]});
  double lb = m(std::log(a[1]), {a[1]});
  // A base of 1 has the logarithm 0 and would divide by zero, so it fails before the quotient is
  // formed. For comparison, logn(8, 2) is 2.0794 / 0.6931 = 3.
  if (lb == 0.0) return softFail(obj, val, kExprErrorRange);
  return mathResult(obj, m, la / lb, val);
}

// Dividing by one more than kExprRandMax keeps a draw of kExprRandMax itself below 1.
EXPR_ROUTINE(fnRand) {
  EXPR_ARGS(0)
  *val = exprRandNext() / (kExprRandMax + 1.0);
  return kExprOk;
}

// Here the divisor is kExprRandMax itself, so a draw of that value gives exactly 1 and the upper
// bound can be reached. The cast keeps the division from being done in integers.
EXPR_ROUTINE(fnRandom) {
  EXPR_ARGS(2)
  double r = exprRandNext() / static_cast<double>(kExprRandMax);
  *val = a[0] + (a[1] - a[0]) * r;
  return kExprOk;
}

EXPR_ROUTINE(fnRandomize) {
  EXPR_ARGS(0)
  // seconds since 1970 times (processor clock ticks + 1024), wrapped to 32 bits
  auto seconds = static_cast<std::uint64_t>(std::time(nullptr));
  auto ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::clock()) + 1024);
  // The product is formed in unsigned 64 bits, where overflow wraps in a defined way, and the cast
  // keeps its low 32 bits.
  exprRandSeed(static_cast<std::uint32_t>(seconds * ticks));
  *val = 0.0;
  return kExprOk;
}

EXPR_ROUTINE(fnSrand) {
  EXPR_ARGS(1)
  // a x 32767 truncated, reduced modulo 2^32 so that any value (also negative, huge or not a
  // number) gives a defined seed
  double t = std::trunc(a[0] * kExprRandMax);
  std::uint32_t seed = 0;
  // Converting a double outside the target's range is undefined in C++, hence the reduction first.
  // srand(-1) gives -32767, which becomes 4294934529 after adding 2^32; an infinity or not a
  // number leaves the seed at 0.
  if (std::isfinite(t)) {
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m));
  }
  exprRandSeed(seed);
  *val = 0.0;
  return kExprOk;
}

EXPR_ROUTINE(fnDeg) {
  EXPR_ARGS(1)
  *val = a[0] * 57.29577951308232;
  return kExprOk;
}

EXPR_ROUTINE(fnRad) {
  EXPR_ARGS(1)
  *val = a[0] * 0.017453292519943295;
  return kExprOk;
}

EXPR_ROUTINE(fnRectToPolR) {
  EXPR_ARGS(2)
  double s = a[0] * a[0] + a[1] * a[1];
  MathCheck m;
  double r = m(std::sqrt(s), {s});
  return mathResult(obj, m, r, val);
}

// Takes x, then y, and gives the angle in radians. atan2 answers from -pi to pi, and negative
// angles are moved up by a full turn: for x = 0 and y = -1, -1.571 becomes 4.712.
EXPR_ROUTINE(fnRectToPolA) {
  EXPR_ARGS(2)
  MathCheck m;
  double r = m(std::atan2(a[1], a[0]), {a[1], a[0]});
  if (r < 0) r += 2 * std::numbers::pi;
  return mathResult(obj, m, r, val);
}

// Takes the radius first and the angle in radians second. Only the cosine goes through the check,
// not the product with the radius.
EXPR_ROUTINE(fnPolToRectX) {
  EXPR_ARGS(2)
  MathCheck m;
  double c = m(std::cos(a[1]), {a[1]});
  return mathResult(obj, m, a[0] * c, val);
}

EXPR_ROUTINE(fnPolToRectY) {
  EXPR_ARGS(2)
  MathCheck m;
  double s = m(std::sin(a[1]), {a[1]});
  return mathResult(obj, m, a[0] * s, val);
}

// Evaluates the condition and then just the chosen branch, so an error or an assignment in the
// other branch has no effect. For that reason it must not use EXPR_ARGS, which evaluates
// everything. A condition that is not a number counts as true.
EXPR_ROUTINE(fnIf) {
  if (badCount(nodecount, refcount, 3, 3)) return kExprErrorArgCount;
  double c = 0.0;
  if (int err = exprEvalNode(obj, nodes, 0, &c); err != kExprOk) return err;
  return exprEvalNode(obj, nodes, c != 0.0 ? 1 : 2, val);
}

EXPR_ROUTINE(fnSelect) {
  if (badCount(nodecount, refcount, 3, 4)) return kExprErrorArgCount;
  double c = 0.0;
  if (int err = exprEvalNode(obj, nodes, 0, &c); err != kExprOk) return err;
  // A negative value picks the second argument, zero the third and a positive one the fourth. With
  // three arguments a positive value falls back to the third, as does one that is not a number.
  // The arguments not picked are not evaluated.
  int chosen = 2;
  if (c < 0)
    chosen = 1;
  else if (c > 0 && nodecount == 4)
    chosen = 3;
  return exprEvalNode(obj, nodes, chosen, val);
}

// Compares exactly, without a tolerance: equal(0.1 + 0.2, 0.3) gives 0 because of binary rounding.
EXPR_ROUTINE(fnEqual) {
  EXPR_ARGS(2)
  *val = a[0] == a[1] ? 1.0 : 0.0;
  return kExprOk;
}

EXPR_ROUTINE(fnAbove) {
  EXPR_ARGS(2)
  *val = a[0] > a[1] ? 1.0 : 0.0;
  return kExprOk;
}

EXPR_ROUTINE(fnBelow) {
  EXPR_ARGS(2)
  *val = a[0] < a[1] ? 1.0 : 0.0;
  return kExprOk;
}

// The minimum count of 1 also keeps the final division from dividing by zero.
EXPR_ROUTINE(fnAvg) {
  if (badCount(nodecount, refcount, 1, -1)) return kExprErrorArgCount;
  double sum = 0.0;
  for (int i = 0; i < nodecount; ++i) {
    double v = 0.0;
    if (int err = exprEvalNode(obj, nodes, i, &v); err != kExprOk) return err;
    sum += v;
  }
  *val = sum / nodecount;
  return kExprOk;
}

// Arguments are value, lower limit and upper limit; clip(12, 0, 10) gives 10. The lower limit is
// tested first, so it wins for a value below both when the limits are reversed.
EXPR_ROUTINE(fnClip) {
  EXPR_ARGS(3)
  if (a[0] < a[1])
    *val = a[1];
  else if (a[0] > a[2])
    *val = a[2];
  else
    *val = a[0];
  return kExprOk;
}

// Wraps the value into the interval instead of cutting it off as clip does. clamp(370, 0, 360)
// gives 10; for clamp(-10, 0, 360) the remainder is -10, and adding the upper limit gives 350.
// Equal limits make the period 0, and fmod then yields a range error.
EXPR_ROUTINE(fnClamp) {
  EXPR_ARGS(3)
  double x = a[0] - a[1], period = a[2] - a[1];
  MathCheck m;
  double r = m(std::fmod(x, period), {x, period});
  return mathResult(obj, m, r >= 0 ? r + a[1] : r + a[2], val);
}

// Maps the fifth argument linearly from the interval of the first two to that of the next two:
// pntchange(0, 10, 100, 200, 5) is 100 + 5 / 10 * 100 = 150. Values outside the old interval are
// extrapolated.
EXPR_ROUTINE(fnPntChange) {
  EXPR_ARGS(5)
  // a degenerate old interval is an error even with soft errors on
  if (a[1] == a[0]) return kExprErrorRange;
  *val = a[2] + (a[4] - a[0]) / (a[1] - a[0]) * (a[3] - a[2]);
  return kExprOk;
}

// Horner's scheme with the highest power first: poly(2, 3, 4, 5) runs through 3, 3 * 2 + 4 = 10
// and 10 * 2 + 5 = 25, which is 3x^2 + 4x + 5 at x = 2.
EXPR_ROUTINE(fnPoly) {
  if (badCount(nodecount, refcount, 2, -1)) return kExprErrorArgCount;
  double x = 0.0, acc = 0.0;
  if (int err = exprEvalNode(obj, nodes, 0, &x); err != kExprOk) return err;
  for (int i = 1; i < nodecount; ++i) {
    double c = 0.0;
    if (int err = exprEvalNode(obj, nodes, i, &c); err != kExprOk) return err;
    acc = acc * x + c;
  }
  *val = acc;
  return kExprOk;
}

// Both arguments are evaluated even if the first is 0, so this cannot guard the second one against
// an error; use if for that.
EXPR_ROUTINE(fnAnd) {
  EXPR_ARGS(2)
  *val = (a[0] != 0.0 && a[1] != 0.0) ? 1.0 : 0.0;
  return kExprOk;
}

// As with fnAnd, the second argument is evaluated even when the first already decides the result.
EXPR_ROUTINE(fnOr) {
  EXPR_ARGS(2)
  *val = (a[0] != 0.0 || a[1] != 0.0) ? 1.0 : 0.0;
  return kExprOk;
}

EXPR_ROUTINE(fnNot) {
  EXPR_ARGS(1)
  *val = a[0] == 0.0 ? 1.0 : 0.0;
  return kExprOk;
}

// for(init, test, step, body...)
EXPR_ROUTINE(fnFor) {
  if (badCount(nodecount, refcount, 4, -1)) return kExprErrorArgCount;
  // The result is the value of the last body expression in the last pass, or 0 if the test fails
  // at once.
  double v = 0.0, result = 0.0;
  if (int err = exprEvalNode(obj, nodes, 0, &v); err != kExprOk) return err;
  for (;;) {
    double test = 0.0;
    if (int err = exprEvalNode(obj, nodes, 1, &test); err != kExprOk) return err;
    if (test == 0.0) break;
    // The body starts at the fourth argument and runs before the step, which is the third, as in a
    // C loop.
    for (int i = 3; i < nodecount; ++i)
      if (int err = exprEvalNode(obj, nodes, i, &result); err != kExprOk) return err;
    if (int err = exprEvalNode(obj, nodes, 2, &v); err != kExprOk) return err;
    // Asked once per pass, so a loop whose test never becomes 0 can still be stopped. The stop is
    // returned as an error, and the result so far is dropped.
    if (exprGetBreakResult(obj)) return kExprErrorBreak;
  }
  *val = result;
  return kExprOk;
}

// Lets several expressions stand where one argument is expected, such as a branch of if; they run
// in order and the last one gives the value.
EXPR_ROUTINE(fnMany) {
  if (badCount(nodecount, refcount, 1, -1)) return kExprErrorArgCount;
  double v = 0.0;
  for (int i = 0; i < nodecount; ++i)
    if (int err = exprEvalNode(obj, nodes, i, &v); err != kExprOk) return err;
  *val = v;
  return kExprOk;
}

}  // namespace

// Runs the statements in order for their side effects and keeps the last value; the first error
// ends the run.
EXPR_ROUTINE(exprOpStatements) {
  if (nodecount < 1 || refcount != 0) return kExprErrorArgCount;
  double v = 0.0;
  for (int i = 0; i < nodecount; ++i)
    if (int err = exprEvalNode(obj, nodes, i, &v); err != kExprOk) return err;
  *val = v;
  return kExprOk;
}

// Plain floating-point arithmetic without a range check, as in exprOpSub and exprOpMul: an
// overflow gives an infinity, not an error.
EXPR_ROUTINE(exprOpAdd) {
  EXPR_ARGS(2)
  *val = a[0] + a[1];
  return kExprOk;
}

EXPR_ROUTINE(exprOpSub) {
  EXPR_ARGS(2)
  *val = a[0] - a[1];
  return kExprOk;
}

EXPR_ROUTINE(exprOpMul) {
  EXPR_ARGS(2)
  *val = a[0] * a[1];
  return kExprOk;
}

// The divisor is tested beforehand, so 0 / 0 and a divisor of -0.0 also count as division by zero,
// which becomes 0 with soft errors on.
EXPR_ROUTINE(exprOpDiv) {
  EXPR_ARGS(2)
  if (a[1] == 0.0) return softFail(obj, val, kExprErrorDivByZero);
  *val = a[0] / a[1];
  return kExprOk;
}

EXPR_ROUTINE(exprOpNeg) {
  EXPR_ARGS(1)
  *val = -a[0];
  return kExprOk;
}

// Registers the named functions only; the exprOp routines are not in the table. The routines test
// the same argument limits themselves, so a changed limit has to be changed in both places.
int exprFuncListInit(ExprFuncList* flist) {
  if (!flist) return kExprErrorNullPointer;
  static constexpr struct {
    const char* name;
    ExprFuncType func;
    int min, max;
  } kBuiltins[] = {
      {"abs", fnAbs, 1, 1},
      {"mod", fnMod, 2, 2},
      {"ipart", fnIpart, 1, 1},
      {"fpart", fnFpart, 1, 1},
      {"min", fnMin, 1, -1},
      {"max", fnMax, 1, -1},
      {"pow", fnPow, 2, 2},
      {"sqrt", fnSqrt, 1, 1},
      {"sin", fnSin, 1, 1},
      {"sinh", fnSinh, 1, 1},
      {"asin", fnAsin, 1, 1},
      {"cos", fnCos, 1, 1},
      {"cosh", fnCosh, 1, 1},
      {"acos", fnAcos, 1, 1},
      {"tan", fnTan, 1, 1},
      {"tanh", fnTanh, 1, 1},
      {"atan", fnAtan, 1, 1},
      {"atan2", fnAtan2, 2, 2},
      {"log", fnLog, 1, 1},
      {"pow10", fnPow10, 1, 1},
      {"ln", fnLn, 1, 1},
      {"exp", fnExp, 1, 1},
      {"logn", fnLogn, 2, 2},
      {"ceil", fnCeil, 1, 1},
      {"floor", fnFloor, 1, 1},
      {"rand", fnRand, 0, 0},
      {"random", fnRandom, 2, 2},
      {"randomize", fnRandomize, 0, 0},
      {"srand", fnSrand, 1, 1},
      {"deg", fnDeg, 1, 1},
      {"rad", fnRad, 1, 1},
      {"recttopolr", fnRectToPolR, 2, 2},
      {"recttopola", fnRectToPolA, 2, 2},
      {"poltorectx", fnPolToRectX, 2, 2},
      {"poltorecty", fnPolToRectY, 2, 2},
      {"if", fnIf, 3, 3},
      {"select", fnSelect, 3, 4},
      {"equal", fnEqual, 2, 2},
      {"above", fnAbove, 2, 2},
      {"below", fnBelow, 2, 2},
      {"avg", fnAvg, 1, -1},
      {"clip", fnClip, 3, 3},
      {"clamp", fnClamp, 3, 3},
      {"pntchange", fnPntChange, 5, 5},
      {"poly", fnPoly, 2, -1},
      {"and", fnAnd, 2, 2},
      {"or", fnOr, 2, 2},
      {"not", fnNot, 1, 1},
      {"for", fnFor, 4, -1},
      {"many", fnMany, 1, -1},
  };
  for (const auto& b : kBuiltins) {
    int err = exprFuncListAdd(flist, b.func, b.name, b.min, b.max, 0, 0);
    // Stops at the first failure; the entries added before it are not taken out again.
    if (err != kExprOk) return err;
  }
  return kExprOk;
}

}  // namespace lumbra
