// Parsing and evaluation: precedence, statements, variables, error codes, soft errors, loop
// breaks, nesting limits and garbage input.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>
#include <iterator>
#include <random>
#include <string>

#include "expr_test_env.h"

namespace lumbra {
namespace {

using test::ExprEnv;

// The text carries its own closing semicolon, because a text without one is a parse error. The
// expected number is the value of the last statement.
struct ValueCase {
  const char* text;
  double expected;
};

// Each case runs as its own test with a fresh ExprEnv, so a variable set by one text can't reach
// the next.
class ExprValues : public ::testing::TestWithParam<ValueCase> {};

// The error code is asserted first, so a failed evaluation ends the test before its value is
// compared. The value check allows a few units of rounding in the last place.
TEST_P(ExprValues, Evaluates) {
  ExprEnv env;
  auto r = env.run(GetParam().text);
  ASSERT_EQ(r.err, kExprOk) << GetParam().text << ": " << exprErrorText(r.err);
  EXPECT_DOUBLE_EQ(r.value, GetParam().expected) << GetParam().text;
}

// Blanks vanish before numbers are read, so "1 2;" is 12 and "1 . 5 ;" is 1.5. Comments in angle
// brackets nest. Operators of equal rank group from the left: 8/2*2 is (8/2)*2 = 8. Signs stack:
// 1-+-2 is 1-(-2) = 3. In "abs(x = 0-2) + x;" the left side runs first and sets x to -2, so the
// sum is 2 + -2 = 0.
INSTANTIATE_TEST_SUITE_P(
    PrecedenceAndLexing, ExprValues,
    ::testing::Values(
        ValueCase{"1+2*3;", 7}, ValueCase{"8/2*2;", 8}, ValueCase{"1-2-3;", -4}, ValueCase{"12/3/2;", 2},
        ValueCase{"2*3-4*5;", -14}, ValueCase{"-2*3;", -6}, ValueCase{"--3;", 3}, ValueCase{"+5;", 5},
        ValueCase{"2*-3;", -6}, ValueCase{"2/-4;", -0.5}, ValueCase{"1-+-2;", 3}, ValueCase{"1--2;", 3},
        ValueCase{"-(2+3)*2;", -10}, ValueCase{"(1+2)*3;", 9}, ValueCase{"2*(3+4)-5;", 9},
        ValueCase{"((((7))));", 7}, ValueCase{"10-(2-3);", 11}, ValueCase{"1 2;", 12},
        ValueCase{"1 . 5 ;", 1.5}, ValueCase{".5+5.;", 5.5}, ValueCase{"007;", 7},
        ValueCase{"0.1+0.2;", 0.1 + 0.2}, ValueCase{"1 <comment> + 1;", 2}, ValueCase{"1<a<nested> b>+1;", 2},
        ValueCase{"<^ any ! text>3;", 3}, ValueCase{"\t1\n+\r2\v*\f3 ;", 7},
        ValueCase{"x = 3; y = x * 2; y - x;", 3}, ValueCase{"a=(b=3)+1; a*b;", 12},
        ValueCase{"a = b = 2; a + b;", 4}, ValueCase{"c = -4; -c;", 4}, ValueCase{"abs(x = 0-2) + x;", 0},
        ValueCase{"M_PI;", std::numbers::pi}, ValueCase{"m_pi;", 0}, ValueCase{"2*M_PI_2;", std::numbers::pi},
        ValueCase{"max(1, 2) * min(3, 4);", 6}, ValueCase{"_a1 = 5; _a1;", 5}, ValueCase{"1;2;3;", 3}));

// Assignment groups from the right and yields the assigned value: b takes 2, then a takes the
// result of b = 2.
TEST(ExprLanguage, AssignmentChainSetsEveryVariable) {
  ExprEnv env;
  auto r = env.run("a = b = 2; a + b;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 4);
  EXPECT_EQ(env.var("a"), 2);
  EXPECT_EQ(env.var("b"), 2);
}

// Unchosen arguments are parsed but not evaluated. With the condition 0, if() runs its third
// argument, so y becomes 2 while x stays 0.
TEST(ExprLanguage, OnlyTheChosenBranchIsEvaluated) {
  ExprEnv env;
  auto r = env.run("if(0, x = 1, y = 2); x;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 0);
  EXPECT_EQ(env.var("x"), 0);  // created by the parse, never assigned
  EXPECT_EQ(env.var("y"), 2);
  // A positive first argument makes select() evaluate its fourth argument, so s is assigned while
  // p and q merely exist with the value 0.
  r = env.run("select(1, p = 1, q = 2, s = 3);");
  EXPECT_EQ(r.value, 3);
  EXPECT_EQ(env.var("p"), 0);
  EXPECT_EQ(env.var("q"), 0);
  EXPECT_EQ(env.var("s"), 3);
}

// Two names that differ in case are separate: M_PI is a constant, while m_pi becomes a new
// variable that reads as 0. The last statement sets the result, hence 0.
TEST(ExprLanguage, NamesAreCaseSensitiveAndConstantsAreReadOnlyValues) {
  ExprEnv env;
  auto r = env.run("M_PI; m_pi;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 0);
  EXPECT_TRUE(env.hasVar("m_pi"));
  EXPECT_FALSE(env.hasVar("M_PI"));  // folded into a number, no variable made
  // an assignment to a constant's name makes a variable; reading the name still gives the constant
  r = env.run("M_E = 5; M_E;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_DOUBLE_EQ(r.value, std::numbers::e);
  EXPECT_EQ(env.var("M_E"), 5);
}

// n starts at 0 and the variable list outlives an evaluation, so evaluating the same text three
// times gives 1, 2 and 3.
TEST(ExprLanguage, VariablesPersistAcrossEvaluationsOfOneEvaluator) {
  ExprEnv env;
  auto r = env.run("n = n + 1;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(env.again().value, 2);
  EXPECT_EQ(env.again().value, 3);
  EXPECT_EQ(env.var("n"), 3);
}

// Statements run in order and nothing is rolled back. a is stored, 1/0 stops the run before b is
// assigned, and c = 3 is not reached. b and c can still be read as 0 because the parse created
// them.
TEST(ExprLanguage, FailedEvaluationLeavesAssignmentsMadeBeforeIt) {
  ExprEnv env;
  auto r = env.run("a = 1; b = 1/0; c = 3;");
  EXPECT_EQ(r.err, kExprErrorDivByZero);
  EXPECT_EQ(env.var("a"), 1);
  EXPECT_EQ(env.var("b"), 0);
  EXPECT_EQ(env.var("c"), 0);
}

// The code is written as a plain number, so renumbering the error constants makes these cases
// fail. The message is compared exactly, including its trailing space.
struct ErrorCase {
  const char* text;
  int code;
  const char* message;
};

// Serves both suites below: texts refused by the parse and texts that parse but fail when
// evaluated.
class ExprErrors : public ::testing::TestWithParam<ErrorCase> {};

// Both checks are EXPECT, so a wrong code and a wrong message are reported together.
TEST_P(ExprErrors, FailsWithCodeAndMessage) {
  ExprEnv env;
  auto r = env.run(GetParam().text);
  EXPECT_EQ(r.err, GetParam().code) << GetParam().text;
  EXPECT_STREQ(exprErrorText(r.err), GetParam().message) << GetParam().text;
}

// 255 characters is the longest name accepted, and 256 is the first length refused. The pair pins
// both sides of that limit.
const std::string kName255(255, 'a');
const std::string kName256(256, 'a');
// ErrorCase keeps a bare pointer, so these strings live at namespace scope to stay valid while the
// tests run. They are built from kName256 and must be defined after it.
const std::string kLongName = kName256 + ";";
const std::string kLongCall = kName256 + "(1);";
const std::string kLongAssign = kName256 + "=1;";

// Many cases fix which error wins when several could apply. "x == 1 ?;" reports the invalid
// character, not the doubled equals sign. A text holding just a comment counts as empty, not as
// lacking a semicolon. ")(;" has equal counts but the wrong order, so it is unmatched. An argument
// count that doesn't fit, or a reference such as &x given to a function that takes values, fails
// in the parse with 16.
INSTANTIATE_TEST_SUITE_P(
    Parse, ExprErrors,
    ::testing::Values(
        ErrorCase{"", 10, "Empty expression string passed to parse "},
        ErrorCase{" \t<only a comment>", 10, "Empty expression string passed to parse "},
        ErrorCase{"1 > 2;", 4, "Unmatched comment tags "}, ErrorCase{"<1;", 4, "Unmatched comment tags "},
        ErrorCase{"<a<b>1;", 4, "Unmatched comment tags "},
        ErrorCase{"2^3;", 5, "Invalid characters in expression "},
        ErrorCase{"a#;", 5, "Invalid characters in expression "},
        ErrorCase{"x == 1 ?;", 5, "Invalid characters in expression "},
        ErrorCase{"(1;", 11, "Unmatched parenthesis "}, ErrorCase{"1);", 11, "Unmatched parenthesis "},
        ErrorCase{")(;", 11, "Unmatched parenthesis "}, ErrorCase{"1+;", 12, "Syntax error in expression "},
        ErrorCase{"*2;", 12, "Syntax error in expression "},
        ErrorCase{"2**3;", 12, "Syntax error in expression "},
        ErrorCase{"a=;", 12, "Syntax error in expression "},
        ErrorCase{"=1;", 12, "Syntax error in expression "},
        ErrorCase{"();", 12, "Syntax error in expression "},
        ErrorCase{"2(3);", 12, "Syntax error in expression "},
        ErrorCase{"(1)(2);", 12, "Syntax error in expression "},
        ErrorCase{"abs(1)2;", 12, "Syntax error in expression "},
        ErrorCase{";1;", 12, "Syntax error in expression "},
        ErrorCase{"1;;", 12, "Syntax error in expression "},
        ErrorCase{"(1;2);", 12, "Syntax error in expression "},
        ErrorCase{"abs(,1);", 12, "Syntax error in expression "},
        ErrorCase{"max(1,);", 12, "Syntax error in expression "},
        ErrorCase{"a&b;", 12, "Syntax error in expression "},
        ErrorCase{"abs( 1&x);", 12, "Syntax error in expression "},
        ErrorCase{"1", 13, "Missing semicolon at end of expression "},
        ErrorCase{"1;2", 13, "Missing semicolon at end of expression "},
        ErrorCase{"1..2;", 14, "Identifier was to big or not formed right "},
        ErrorCase{".;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"1a;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"a.b;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"1=2;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"a+b=2;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"(a)=2;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"1,2;", 14, "Identifier was to big or not formed right "},
        ErrorCase{"a.b(1);", 14, "Identifier was to big or not formed right "},
        ErrorCase{"max(1,&2);", 14, "Identifier was to big or not formed right "},
        ErrorCase{kLongName.c_str(), 14, "Identifier was to big or not formed right "},
        ErrorCase{kLongCall.c_str(), 14, "Identifier was to big or not formed right "},
        ErrorCase{kLongAssign.c_str(), 14, "Identifier was to big or not formed right "},
        ErrorCase{"nosuch(1);", 15, "Function does not exist in function list "},
        ErrorCase{"Abs(1);", 15, "Function does not exist in function list "},
        ErrorCase{"abs(1, 2);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"abs();", 16, "Bad number of arguments in a function call "},
        ErrorCase{"min();", 16, "Bad number of arguments in a function call "},
        ErrorCase{"select(1,2);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"select(1,2,3,4,5);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"rand(1);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"for(1,0,1);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"abs(&x);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"max(1, &x);", 16, "Bad number of arguments in a function call "},
        ErrorCase{"-;", 255, "Unknown error "}, ErrorCase{"2*-;", 255, "Unknown error "},
        ErrorCase{"1+-+;", 255, "Unknown error "}));

// These texts are well formed and fail with a computed value. pntchange(1, 1, ...) has a source
// interval of zero width. The for loop has a condition that stays 1, and it ends with the break
// code although no break routine is given.
INSTANTIATE_TEST_SUITE_P(
    Evaluation, ExprErrors,
    ::testing::Values(ErrorCase{"1/0;", 20, "Attempted a division by zero "},
                      ErrorCase{"x = 0; 5/x;", 20, "Attempted a division by zero "},
                      ErrorCase{"sqrt(0-1);", 19, "A parameter passed was out of range or result to big "},
                      ErrorCase{"pntchange(1, 1, 0, 5, 2);", 19,
                                "A parameter passed was out of range or result to big "},
                      ErrorCase{"for(0, 1, 0, 0);", 22, "Expression was broken by break function "}));

// The name must survive storage and lookup at full length: it is set to 4 and read back, giving 8.
TEST(ExprLanguage, LongestNameIsAccepted) {
  ExprEnv env;
  auto r = env.run(kName255 + " = 4; " + kName255 + " * 2;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 8);
}

// Walks three objects through their states. An object takes one parse attempt: after it, a further
// text is refused with a code that tells whether the first attempt succeeded.
TEST(ExprLanguage, ParseStateAndNullArguments) {
  ExprEnv env;
  ExprObj* obj = nullptr;
  ASSERT_EQ(exprCreate(&obj, env.flist, env.vlist, env.clist, nullptr, nullptr), kExprOk);
  double v = 0;
  EXPECT_EQ(exprEvaluate(obj, &v), kExprErrorNotParsed);
  EXPECT_EQ(exprEvaluate(obj, nullptr), kExprErrorNullPointer);
  EXPECT_EQ(exprEvaluate(nullptr, &v), kExprErrorNullPointer);
  EXPECT_EQ(exprParseText(obj, "1;"), kExprOk);
  EXPECT_EQ(exprParseText(obj, "2;"), kExprErrorParsedGood);
  EXPECT_STREQ(exprErrorText(kExprErrorParsedGood),
               "Expression parsed already, successfully, call free or clear ");
  // The refused second text leaves the first one in place, so the value is 1 and not 2.
  EXPECT_EQ(exprEvaluate(obj, &v), kExprOk);
  EXPECT_EQ(v, 1);
  exprDestroy(obj);

  ASSERT_EQ(exprCreate(&obj, env.flist, env.vlist, env.clist, nullptr, nullptr), kExprOk);
  EXPECT_EQ(exprParseText(obj, "1+;"), kExprErrorSyntax);
  // The text is valid by itself. It is refused because the failed attempt before it used up the
  // object.
  EXPECT_EQ(exprParseText(obj, "1;"), kExprErrorParsedBad);
  EXPECT_STREQ(exprErrorText(kExprErrorParsedBad),
               "Expression parsed already, but unsuccessfully. call free or clear ");
  EXPECT_EQ(exprEvaluate(obj, &v), kExprErrorNotParsed);
  EXPECT_STREQ(exprErrorText(kExprErrorNotParsed),
               "This is a bad expression to evaluate. It has not been parsed or has unsuccessfully ");
  exprDestroy(obj);

  ASSERT_EQ(exprCreate(&obj, env.flist, env.vlist, env.clist, nullptr, nullptr), kExprOk);
  // The cast makes the argument a const char*, so the C-string form is called. A null text also
  // counts as a failed attempt, which is why the valid text after it gets the ParsedBad code.
  EXPECT_EQ(exprParseText(obj, static_cast<const char*>(nullptr)), kExprErrorNullPointer);
  EXPECT_STREQ(exprErrorText(kExprErrorNullPointer), "Null pointer passed to function ");
  EXPECT_EQ(exprParseText(obj, "1;"), kExprErrorParsedBad);
  exprDestroy(obj);

  EXPECT_EQ(exprParseText(nullptr, "1;"), kExprErrorNullPointer);
  EXPECT_EQ(exprCreate(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), kExprErrorNullPointer);
}

TEST(ExprLanguage, EmbeddedNulIsAnInvalidCharacter) {
  ExprEnv env;
  // The explicit length of 6 keeps the NUL and what follows it; without it the string would end
  // after "1+". The blank after \0 also matters, since \02 would be read as a single octal
  // character.
  EXPECT_EQ(env.run(std::string("1+\0 2;", 6)).err, kExprErrorInvalidChar);
  // the C-string form stops at the NUL like any C string
  ExprObj* obj = nullptr;
  exprCreate(&obj, env.flist, env.vlist, env.clist, nullptr, nullptr);
  EXPECT_EQ(exprParseText(obj, "1;\0garbage"), kExprOk);
  exprDestroy(obj);
}

// Lists may be null at creation. Their absence shows up in the parse, and just for texts that need
// them.
TEST(ExprLanguage, MissingListsGiveTheirCodes) {
  ExprObj* obj = nullptr;
  ASSERT_EQ(exprCreate(&obj, nullptr, nullptr, nullptr, nullptr, nullptr), kExprOk);
  // The parse itself creates variables, so even reading x needs a list. The assignment below fails
  // in the same way.
  EXPECT_EQ(exprParseText(obj, "x;"), kExprErrorNoVarList);
  EXPECT_STREQ(exprErrorText(kExprErrorNoVarList), "No variable list found but one is needed ");
  exprDestroy(obj);

  ASSERT_EQ(exprCreate(&obj, nullptr, nullptr, nullptr, nullptr, nullptr), kExprOk);
  EXPECT_EQ(exprParseText(obj, "x = 1;"), kExprErrorNoVarList);
  exprDestroy(obj);

  ASSERT_EQ(exprCreate(&obj, nullptr, nullptr, nullptr, nullptr, nullptr), kExprOk);
  EXPECT_EQ(exprParseText(obj, "abs(1);"), kExprErrorNoFunction);
  exprDestroy(obj);

  // numbers alone need no list at all; without a constant list M_PI is just a variable
  ASSERT_EQ(exprCreate(&obj, nullptr, nullptr, nullptr, nullptr, nullptr), kExprOk);
  EXPECT_EQ(exprParseText(obj, "1 + 2 * 3;"), kExprOk);
  double v = 0;
  EXPECT_EQ(exprEvaluate(obj, &v), kExprOk);
  EXPECT_EQ(v, 7);
  exprDestroy(obj);

  // The test owns this list and frees it after destroying the object that was created over it.
  // Keep that order.
  ExprValList* vars = nullptr;
  exprValListCreate(&vars);
  ASSERT_EQ(exprCreate(&obj, nullptr, vars, nullptr, nullptr, nullptr), kExprOk);
  EXPECT_EQ(exprParseText(obj, "M_PI;"), kExprOk);
  EXPECT_EQ(exprEvaluate(obj, &v), kExprOk);
  EXPECT_EQ(v, 0);
  exprDestroy(obj);
  exprValListFree(vars);
}

// One text with two outcomes: the error code in hard mode and the value in soft mode.
struct SoftCase {
  const char* text;
  int hardCode;
  double softValue;
};

class ExprSoftErrors : public ::testing::TestWithParam<SoftCase> {};

// The same text runs in both modes. In soft mode the failing operation yields 0 and the rest goes
// on: "1/0 + 5;" stops with code 20 in hard mode and gives 0 + 5 = 5 in soft mode.
TEST_P(ExprSoftErrors, HardFailsSoftGivesZeroAndGoesOn) {
  const SoftCase& c = GetParam();
  ExprEnv env;
  auto hard = env.run(c.text, false);
  EXPECT_EQ(hard.err, c.hardCode) << c.text;
  auto soft = env.run(c.text, true);
  ASSERT_EQ(soft.err, kExprOk) << c.text;
  EXPECT_DOUBLE_EQ(soft.value, c.softValue) << c.text;
}

// The zero replaces the failing operation, not the whole expression: in "1 + min(3, 1/0);" the
// division gives 0, min(3, 0) is 0 and the sum is 1. exp(709) is still finite, but ten times it
// overflows to infinity without an error, and cos() then fails. Had the product become 0 instead,
// cos(0) would give 1, not the expected 0.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExprSoftErrors,
    ::testing::Values(
        SoftCase{"1/0;", 20, 0}, SoftCase{"1/0 + 5;", 20, 5}, SoftCase{"x = 1/(2-2); x + 1;", 20, 1},
        SoftCase{"sqrt(0-1);", 19, 0}, SoftCase{"sqrt(0-4) + sqrt(4);", 19, 2}, SoftCase{"ln(0);", 19, 0},
        SoftCase{"ln(0-1);", 19, 0}, SoftCase{"log(0);", 19, 0}, SoftCase{"log(0-10);", 19, 0},
        SoftCase{"asin(2);", 19, 0}, SoftCase{"acos(0-2);", 19, 0}, SoftCase{"pow(0-8, 0.5);", 19, 0},
        SoftCase{"pow(0, 0-1);", 19, 0}, SoftCase{"pow(10, 400);", 19, 0}, SoftCase{"pow10(400);", 19, 0},
        SoftCase{"exp(1000);", 19, 0}, SoftCase{"sinh(1000);", 19, 0}, SoftCase{"cosh(1000);", 19, 0},
        SoftCase{"mod(5, 0);", 19, 0}, SoftCase{"logn(8, 1);", 19, 0}, SoftCase{"logn(0, 2);", 19, 0},
        SoftCase{"logn(0-8, 2);", 19, 0}, SoftCase{"clamp(5, 3, 3);", 19, 0},
        SoftCase{"cos(exp(709) * 10);", 19, 0}, SoftCase{"poltorectx(1, exp(709) * 10);", 19, 0},
        SoftCase{"1 + min(3, 1/0);", 20, 1}));

// An exception to soft mode: a source interval from 2 to 2 gives the range error under both
// settings, unlike clamp(5, 3, 3) above, which softens to 0.
TEST(ExprLanguage, DegenerateIntervalFailsEvenWithSoftErrors) {
  ExprEnv env;
  EXPECT_EQ(env.run("pntchange(2, 2, 0, 1, 5);", false).err, kExprErrorRange);
  EXPECT_EQ(env.run("pntchange(2, 2, 0, 1, 5);", true).err, kExprErrorRange);
}

// The flag is read at evaluation, so the parsed text needn't be parsed again after a change. y is
// unset and reads as 0, so 3/y divides by zero each time: 0 in soft mode, an error in hard mode,
// then accepted again.
TEST(ExprLanguage, SoftErrorsCanBeSwitchedBetweenEvaluations) {
  ExprEnv env;
  ASSERT_EQ(env.run("x = 3/y;", true).err, kExprOk);
  EXPECT_EQ(env.var("x"), 0);
  exprSetSoftErrors(env.obj, false);
  EXPECT_FALSE(exprGetSoftErrors(env.obj));
  EXPECT_EQ(env.again().err, kExprErrorDivByZero);
  exprSetSoftErrors(env.obj, true);
  EXPECT_EQ(env.again().err, kExprOk);
}

// A break routine that stops after a given number of rounds, counting in the environment.
int gRoundsLeft = 0;
// Counts the calls of the routine below. Tests must reset it, along with gRoundsLeft, before each
// run, since both are shared globals.
int gBreakCalls = 0;
// A nonzero result stops the loop. With gRoundsLeft at 4, the first four calls see 3, 2, 1 and 0
// and return 0; the fifth sees -1 and returns 1.
int stopAfterRounds(ExprObj*) {
  ++gBreakCalls;
  return --gRoundsLeft < 0 ? 1 : 0;
}

TEST(ExprLoopBreak, BreakRoutineIsAskedAfterEveryRound) {
  ExprEnv env;
  gRoundsLeft = 4;
  gBreakCalls = 0;
  // The arguments are start, condition, step and body. The step runs before the break routine is
  // asked, so n has already reached 5 when the fifth call stops the loop.
  auto r = env.run("n = 0; for(0, 1, n = n + 1, 0);", false, stopAfterRounds);
  EXPECT_EQ(r.err, kExprErrorBreak);
  EXPECT_EQ(gBreakCalls, 5);
  EXPECT_EQ(env.var("n"), 5);  // five rounds ran, each with its step

  // a loop that ends by itself asks once per round and is not broken
  gRoundsLeft = 100;
  gBreakCalls = 0;
  // i takes 0, 1 and 2, and the loop's value is that of its last body, 2 * 10 = 20. The condition
  // that fails at i = 3 starts no round, so it adds no fourth call.
  r = env.run("for(i = 0, below(i, 3), i = i + 1, i * 10);", false, stopAfterRounds);
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 20);
  EXPECT_EQ(gBreakCalls, 3);
}

TEST(ExprLoopBreak, EndlessLoopsEndWithoutABreakRoutine) {
  ExprEnv env;
  for (const char* text : {"for(0, 1, 0, 0);", "for(i = 0, 1, i = i + 1, for(j = 0, 1, j = j + 1, j));"}) {
    // Soft mode is on and no break routine is passed, so the built-in round limit must stop the
    // loop, and its break code isn't softened to 0.
    auto r = env.run(text, true);
    EXPECT_EQ(r.err, kExprErrorBreak) << text;
    EXPECT_STREQ(exprErrorText(r.err), "Expression was broken by break function ");
  }
  // the endless inner loop was stopped inside the first outer round, after many rounds of its own
  EXPECT_EQ(env.var("i"), 0);
  // A lower bound only, so the exact round limit can change without touching this test.
  EXPECT_GT(env.var("j"), 1000);
  // the guard starts afresh with every evaluation: the next one runs many rounds again
  EXPECT_EQ(env.again().err, kExprErrorBreak);
  // The inner loop sets j back to 0 when it starts, so this count comes from the second evaluation
  // and isn't left over from the first.
  EXPECT_GT(env.var("j"), 1000);
}

// Each text nests close to kExprMaxDepth through a different construct. The margin of 10 leaves
// room for levels a text needs besides the repeated ones.
TEST(ExprNesting, DeepButBoundedTextsParse) {
  ExprEnv env;
  const int n = kExprMaxDepth - 10;
  auto r = env.run(std::string(n, '(') + "1" + std::string(n, ')') + ";");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 1);

  // A chain of additions groups from the left, so each plus adds a level although no parenthesis
  // is written. n ones add up to n.
  std::string sum = "1";
  for (int i = 1; i < n; ++i) sum += "+1";
  r = env.run(sum + ";");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, n);

  std::string calls;
  for (int i = 0; i < n; ++i) calls += "abs(";
  r = env.run(calls + "0-3" + std::string(n, ')') + ";");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 3);

  // The signs cancel out only when n is even, so an odd kExprMaxDepth would turn this result into
  // -2.
  r = env.run(std::string(n, '-') + "2;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 2);

  // many arguments or statements are flat, not deep
  std::string many = "many(1";
  // 100000 arguments lie far beyond any depth used here, yet they sit side by side on one level.
  // The result, 2, is the value of the last argument.
  for (int i = 0; i < 100000; ++i) many += ",2";
  r = env.run(many + ");");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 2);
}

// The parameter is a std::string rather than a pointer, so each long generated text is owned by
// its case.
class ExprTooDeep : public ::testing::TestWithParam<std::string> {};

// The parsed flag must be false as well: such a text has to be refused by the parse, before an
// evaluation could recurse into it.
TEST_P(ExprTooDeep, FailsWithSyntaxError) {
  ExprEnv env;
  auto r = env.run(GetParam());
  EXPECT_EQ(r.err, kExprErrorSyntax);
  EXPECT_FALSE(r.parsed);
}

// Joins n copies of s; n of 0 or less gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One text for each way to nest: parentheses, calls, left-grouped sums and products, signs,
// chained assignments, and mixtures of these. The closing parts match the opening ones, so depth
// is the reason for the refusal.
INSTANTIATE_TEST_SUITE_P(Nesting, ExprTooDeep,
                         ::testing::Values(std::string(100000, '(') + "1" + std::string(100000, ')') + ";",
                                           repeat("abs(", 5000) + "1" + std::string(5000, ')') + ";",
                                           "1" + repeat("+1", 200000) + ";", "1" + repeat("*1", 200000) + ";",
                                           std::string(200000, '-') + "1;", std::string(200000, '+') + "1;",
                                           repeat("a=", 50000) + "1;",
                                           repeat("-(", 3000) + "1" + std::string(3000, ')') + ";",
                                           repeat("if(1,", 3000) + "1" + repeat(",0)", 3000) + ";"));

TEST(ExprLanguage, DecimalPointIgnoresTheLocale) {
  // A null locale name asks for the current setting without changing it. The result is copied
  // because a later setlocale call may overwrite the returned string.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  // Tries the names in turn until one is accepted. A refused name leaves the locale unchanged, so
  // skipping needs no restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE") &&
      !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  ExprEnv env;
  auto r = env.run("1.5 * 2 + .25;");
  // The locale is restored before the assertions, since a failed ASSERT leaves the test at once
  // and would pass the decimal comma on to later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 3.25);
}

// A literal outside the range of double isn't an error, unlike pow(10, 400). 400 nines exceed
// about 1.8e308 and become infinity; 1e-401 lies below the smallest positive double and becomes 0.
TEST(ExprLanguage, HugeNumbersDoNotFail) {
  ExprEnv env;
  auto r = env.run(std::string(400, '9') + ";");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_TRUE(std::isinf(r.value));
  r = env.run("0." + std::string(400, '0') + "1;");
  ASSERT_EQ(r.err, kExprOk);
  EXPECT_EQ(r.value, 0);
}

// Caps random loops at 1000 rounds through the object's own counter, which keeps the many runs
// below short and needs no global to reset.
int stopAfterThousandRounds(ExprObj* obj) { return obj->loopRounds >= 1000 ? 1 : 0; }

// Random texts, mostly from the language's own characters: every one parses or fails with a
// code of the table, and evaluation of those that parse gives a code of the table too.
TEST(ExprGarbage, RandomTextsNeverCrash) {
  // The literal is split after \xff on purpose: a hex escape takes every hex digit that follows,
  // so the "ab" of "abs" would become part of it.
  static const char kAlphabet[] =
      "0123456789.,;=+-*/&()()<>abxyzM_PI_     \t\n^#\"!\x01\xff"
      "absminmaxforifselectsqrtlnpolyclamp";
  // Single characters seldom form a valid call, so whole tokens are mixed in to get more texts
  // past the parse.
  static const char* const kTokens[] = {
      "1",    "2.5",  ".5",    "0",    "x",      "y",       "M_PI",   "+",     "-",
      "*",    "/",    "=",     "(",    ")",      ",",       ";",      "&x",    "abs(",
      "min(", "max(", "if(",   "for(", "mod(",   "select(", "ln(",    "poly(", "pntchange(",
      "<",    ">",    "sqrt(", "exp(", "clamp(", "random(", "srand(", "logn(", "many("};
  // Both ends of the distribution are included, hence the -1.
  std::uniform_int_distribution<int> pickToken(0, std::size(kTokens) - 1);
  // A fixed seed repeats the same generator sequence on each run. The distributions may map it
  // differently in another standard library, so the texts can vary between platforms.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> len(0, 40);
  // sizeof counts the closing NUL and the upper end is included, so -2 gives the index of the last
  // real character.
  std::uniform_int_distribution<int> pick(0, sizeof(kAlphabet) - 2);
  int parsed = 0;
  ExprEnv env;
  for (int iter = 0; iter < 10000; ++iter) {
    std::string text;
    int n = len(rng);
    if (iter % 2 == 0) {
      for (int i = 0; i < n; ++i) text += kAlphabet[pick(rng)];
    } else {
      // At most 8 tokens, since n goes up to 40.
      for (int i = 0; i < n / 5; ++i) text += kTokens[pickToken(rng)];
    }
    // A third of the texts get no added semicolon. As 3 and 2 share no factor, this affects
    // character texts and token texts alike.
    if (iter % 3 != 2) text += ';';
    for (bool soft : {false, true}) {
      auto r = env.run(text, soft, stopAfterThousandRounds);
      EXPECT_TRUE((r.err >= 0 && r.err <= 22) || r.err == 255) << text;
      if (r.parsed) {
        ++parsed;
        // Once a text has parsed, just these four outcomes are allowed; syntax, name and argument
        // errors must have been found earlier.
        EXPECT_TRUE(r.err == kExprOk || r.err == kExprErrorDivByZero || r.err == kExprErrorRange ||
                    r.err == kExprErrorBreak)
            << text << " -> " << r.err;
        if (soft) {
          // Soft mode turns a division by zero into 0. The range code stays possible, because
          // pntchange() with a zero-width interval fails in both modes.
          EXPECT_NE(r.err, kExprErrorDivByZero) << text;
        }
      }
    }
  }
  // Each text that parses counts twice, once per mode, so more than 150 texts must get through.
  // Without this check, the loop could pass while testing nothing but parse errors.
  EXPECT_GT(parsed, 300);  // the generator reaches the evaluator, not only parse errors
}

}  // namespace
}  // namespace lumbra
