/*
 * Exercises a growable table of header fields, each row holding a format, a position, two texts
 * and an expression with its own evaluator. Init replaces the contents and marks its rows as
 * built-in, Add appends custom rows after them, and Mod, Del and the setters then change rows by
 * index. The tests follow that order, then cover format names, bad indices and copying.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "headers/t_hdr_def.h"
#include "codec/byte_order.h"
#include "util/error.h"

namespace lumbra {
namespace {

constexpr const char* kIndexError = "SegyHdrDecl: index error";

// Only Error is caught, so another exception type escapes and fails the test. The fixed text for
// the quiet case lets both outcomes be checked by comparing strings.
std::string raisedMessage(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(nothing raised)";
}

// These four arrays are read in parallel, row i taking element i of each, so they must keep the
// same length as the count of 4 given to Init.
const int kFormats[] = {0, 4, 2, 24};
const int kPositions[] = {0, 9, 29, 181};
const char* const kDescriptions[] = {"Trace index", "Field record", "Trace id", "Some value"};
const char* const kNames[] = {"TRCIDX", "FFID", "TRCID", "VAL"};

// A wrong count makes the ASSERT leave this helper before the loop can index a missing row, but
// the calling test still goes on.
void expectTable(const THdrDef& d) {
  ASSERT_EQ(d.Count(), 4);
  EXPECT_EQ(d.BuiltinCount(), 4);
  EXPECT_EQ(d.Capacity(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.getF(i), kFormats[i]);
    EXPECT_EQ(d.getP(i), kPositions[i]);
    EXPECT_EQ(d.getN(i), kDescriptions[i]);
    EXPECT_EQ(d.getS(i), kNames[i]);
    EXPECT_EQ(d.getE(i), "");
  }
}

TEST(THdrDefTest, InitFromStringsOrByteTextsGivesTheSameTable) {
  THdrDef a;
  a.Init(kFormats, kPositions, kDescriptions, kNames, 4);
  expectTable(a);

  const std::vector<std::string> descriptions(std::begin(kDescriptions), std::end(kDescriptions));
  const std::vector<std::string> names(std::begin(kNames), std::end(kNames));
  THdrDef b;
  b.Add(2, 1, "gone", "GONE", "");  // Init replaces what was there
  b.Init(kFormats, kPositions, descriptions.data(), names.data(), 4);
  expectTable(b);

  THdrDef c;
  // A null array gives zeros or empty texts for its whole column, and a null entry gives an empty
  // text for its row.
  const char* const withNull[] = {"A", nullptr};
  c.Init(nullptr, nullptr, withNull, nullptr, 2);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.getF(1), 0);
  EXPECT_EQ(c.getN(1), "");
  EXPECT_EQ(c.getS(0), "");
  c.Init(kFormats, kPositions, kDescriptions, kNames, -3);
  EXPECT_EQ(c.Count(), 0);
}

TEST(THdrDefTest, AddModDelAndClear) {
  THdrDef d;
  d.Init(kFormats, kPositions, kDescriptions, kNames, 4);
  d.Add(0, 0, "twice", "TWICE", "H(9,4) * 2;");
  EXPECT_EQ(d.Count(), 5);
  EXPECT_EQ(d.BuiltinCount(), 4);
  // Growth reserves 100 rows beyond what is needed: the fifth row gives 5 + 100 = 105, and the
  // request for 200 below gives 300. A request that already fits changes nothing.
  EXPECT_EQ(d.Capacity(), 105);
  EXPECT_EQ(d.getE(4), "H(9,4) * 2");
  d.AllocateMemory(50);  // enough room already
  EXPECT_EQ(d.Capacity(), 105);
  d.AllocateMemory(200);
  EXPECT_EQ(d.Capacity(), 300);
  EXPECT_EQ(d.getS(4), "TWICE");

  d.Mod(2, 17, "sp", "SP", "", 4);
  EXPECT_EQ(d.getF(4), 2);
  EXPECT_EQ(d.getP(4), 17);
  EXPECT_EQ(d.getN(4), "sp");
  EXPECT_EQ(d.getE(4), "");
  // Mod and Del ignore an index outside the table, whereas the indexed getters and setters raise.
  d.Mod(2, 17, "x", "BAD", "", 5);
  d.Mod(2, 17, "x", "BAD", "", -1);
  d.Del(5);
  d.Del(-1);
  EXPECT_EQ(d.Count(), 5);
  EXPECT_EQ(d.FindByName("BAD"), -1);

  // Deleting moves later rows down, so indices held from before go stale: SP goes from 4 to 3.
  // Removing a built-in row also lowers BuiltinCount.
  d.Del(1);
  EXPECT_EQ(d.Count(), 4);
  EXPECT_EQ(d.getS(1), "TRCID");
  EXPECT_EQ(d.getS(3), "SP");
  EXPECT_EQ(d.BuiltinCount(), 3);

  d.setF(0, 4);
  d.setP(0, 1);
  d.setN(0, "first");
  d.setS(0, "FIRST");
  d.setE(0, "N + 1");
  EXPECT_EQ(d.getF(0), 4);
  EXPECT_EQ(d.getP(0), 1);
  EXPECT_EQ(d.getN(0), "first");
  EXPECT_EQ(d.FindByName("FIRST"), 0);
  EXPECT_EQ(d.FindByName("first"), -1);
  EXPECT_EQ(d.getE(0), "N + 1");

  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.BuiltinCount(), 0);
  EXPECT_EQ(d.Capacity(), 0);
}

TEST(THdrDefTest, FormatNames) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "Integer 1"},           {2, "Integer 2"},     {4, "Integer 4"},
      {12, "Unsigned Integer 2"}, {14, "IEEE Float 4"}, {18, "IEEE Float 8"},
      {24, "IBM  Float 4"},       {0, "Unknown"},       {-4, "Unknown"}};
  THdrDef d;
  for (const auto& [format, name] : cases) d.Add(format, 1, "", "", "");
  for (size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(d.getFnam(static_cast<int>(k)), cases[k].second) << cases[k].first;
}

TEST(THdrDefTest, IndexedAccessOutsideTheTableRaises) {
  THdrDef d;
  d.Init(kFormats, kPositions, kDescriptions, kNames, 4);
  const std::vector<std::pair<const char*, std::function<void(int)>>> calls = {
      {"getF", [&](int i) { d.getF(i); }},       {"getP", [&](int i) { d.getP(i); }},
      {"getN", [&](int i) { d.getN(i); }},       {"getS", [&](int i) { d.getS(i); }},
      {"getE", [&](int i) { d.getE(i); }},       {"getFnam", [&](int i) { d.getFnam(i); }},
      {"getEval", [&](int i) { d.getEval(i); }}, {"setF", [&](int i) { d.setF(i, 1); }},
      {"setP", [&](int i) { d.setP(i, 1); }},    {"setN", [&](int i) { d.setN(i, "x"); }},
      {"setS", [&](int i) { d.setS(i, "x"); }},  {"setE", [&](int i) { d.setE(i, "1"); }},
  };
  for (const auto& [what, call] : calls) {
    // -1 and 4 lie just outside the four rows and 3 is the last valid index.
    for (int i : {-1, 4}) EXPECT_EQ(raisedMessage([&] { call(i); }), kIndexError) << what << i;
    EXPECT_EQ(raisedMessage([&] { call(3); }), "(nothing raised)") << what;
  }
}

TEST(THdrDefTest, ExpressionsEvaluateAndCopiesAreDeep) {
  const bool big = true;
  std::vector<uint8_t> h(240, 0);
  storeUInt32(&h[8], 1001u, true);

  THdrDef a;
  a.Add(0, 0, "", "TWICE", "H(9,4) * 2 + N");
  ExprEval& e = a.getEval(0);
  e.setHdr(h.data(), ExprEval::kDefaultRecordLength, big);
  e.setTraceNumber(3);
  // Position 9 counts from 1, so it is h[8], and the result is 1001 * 2 + 3 = 2005.
  EXPECT_EQ(e.Eval(), 2005.0);

  THdrDef b(a);
  a.setE(0, "1");
  EXPECT_EQ(b.getE(0), "H(9,4) * 2 + N");
  EXPECT_NE(&a.getEval(0), &b.getEval(0));
  EXPECT_EQ(b.getEval(0).Eval(), 2005.0);  // the binding comes along
}

}  // namespace
}  // namespace lumbra
