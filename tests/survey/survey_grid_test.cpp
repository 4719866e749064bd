#include "survey/survey_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "survey_axis_print.h"

namespace lumbra {
namespace {

struct Keys {
  std::vector<int32_t> il, xl;
};

// Inline-major cube: inlines il0, il0+ilStep, ... (ni of them), crosslines likewise.
Keys cube(int ni, int nx, int il0 = 1, int ilStep = 1, int xl0 = 1, int xlStep = 1,
          bool crosslineMajor = false) {
  Keys k;
  for (int a = 0; a < (crosslineMajor ? nx : ni); ++a)
    for (int b = 0; b < (crosslineMajor ? ni : nx); ++b) {
      const int i = crosslineMajor ? b : a, j = crosslineMajor ? a : b;
      k.il.push_back(il0 + i * ilStep);
      k.xl.push_back(xl0 + j * xlStep);
    }
  return k;
}

Keys without(Keys k, std::vector<size_t> drop) {
  for (size_t n = drop.size(); n-- > 0;) {
    k.il.erase(k.il.begin() + static_cast<long>(drop[n]));
    k.xl.erase(k.xl.begin() + static_cast<long>(drop[n]));
  }
  return k;
}

Keys withTrace(Keys k, size_t at, int32_t il, int32_t xl) {
  k.il.insert(k.il.begin() + static_cast<long>(at), il);
  k.xl.insert(k.xl.begin() + static_cast<long>(at), xl);
  return k;
}

Keys reversed(Keys k) {
  std::reverse(k.il.begin(), k.il.end());
  std::reverse(k.xl.begin(), k.xl.end());
  return k;
}

Keys shuffled(Keys k) {
  // A fixed interleaving: every third trace first, then the others.
  Keys out;
  for (int pass = 0; pass < 3; ++pass)
    for (size_t t = static_cast<size_t>(pass); t < k.il.size(); t += 3) {
      out.il.push_back(k.il[t]);
      out.xl.push_back(k.xl[t]);
    }
  return out;
}

struct GridCase {
  const char* name;
  Keys keys;
  SurveyAxis il, xl;  // first, last, step, count
  SurveySorting sorting;
  int64_t holes;
  std::vector<int64_t> duplicates, offGrid;
  int maxFold;
};

TEST(SurveyGridTest, TableOfIrregularGrids) {
  const std::vector<GridCase> cases = {
      {"regular 4 x 5", cube(4, 5), {1, 4, 1, 4}, {1, 5, 1, 5}, SurveySorting::InlineMajor, 0, {}, {}, 1},
      {"steps 2 and 4",
       cube(3, 4, 100, 2, 10, 4),
       {100, 104, 2, 3},
       {10, 22, 4, 4},
       SurveySorting::InlineMajor,
       0,
       {},
       {},
       1},
      {"crossline-major",
       cube(4, 3, 1, 1, 1, 1, true),
       {1, 4, 1, 4},
       {1, 3, 1, 3},
       SurveySorting::CrosslineMajor,
       0,
       {},
       {},
       1},
      {"step -1 (file runs backwards)",
       reversed(cube(3, 4)),
       {1, 3, 1, 3},
       {1, 4, 1, 4},
       SurveySorting::InlineMajor,
       0,
       {},
       {},
       1},
      {"two holes",
       without(cube(3, 4), {1, 9}),
       {1, 3, 1, 3},
       {1, 4, 1, 4},
       SurveySorting::InlineMajor,
       2,
       {},
       {},
       1},
      {"a duplicate",
       withTrace(cube(3, 4), 5, 2, 1),
       {1, 3, 1, 3},
       {1, 4, 1, 4},
       SurveySorting::InlineMajor,
       0,
       {5},
       {},
       2},
      // Crossline 27 has no place among 10, 20, 30, 40.
      {"a trace off the grid",
       withTrace(cube(3, 4, 1, 1, 10, 10), 2, 1, 27),
       {1, 3, 1, 3},
       {10, 40, 10, 4},
       SurveySorting::InlineMajor,
       0,
       {},
       {2},
       1},
      // One crossline 0 among 100 traces: too few to stretch the axis over 0 ... 29.
      {"a stray key far away",
       withTrace(cube(10, 10, 1, 1, 30, 1), 40, 5, 0),
       {1, 10, 1, 10},
       {30, 39, 1, 10},
       SurveySorting::InlineMajor,
       0,
       {},
       {40},
       1},
      // Two patches of crosslines 20 steps apart, each with many traces: one grid with the gap as
      // holes.
      {"two patches",
       [] {
         Keys k = cube(10, 20, 1, 1, 1, 1);
         const Keys far = cube(10, 20, 1, 1, 41, 1);
         k.il.insert(k.il.end(), far.il.begin(), far.il.end());
         k.xl.insert(k.xl.end(), far.xl.begin(), far.xl.end());
         return k;
       }(),
       {1, 10, 1, 10},
       {1, 60, 1, 60},
       SurveySorting::None,
       200,
       {},
       {},
       1},
      {"unsorted", shuffled(cube(4, 4)), {1, 4, 1, 4}, {1, 4, 1, 4}, SurveySorting::None, 0, {}, {}, 1},
      {"one inline only",
       cube(1, 6, 7),
       {7, 7, 1, 1},
       {1, 6, 1, 6},
       SurveySorting::InlineMajor,
       0,
       {},
       {},
       1},
      {"one crossline only",
       cube(5, 1, 1, 1, 3),
       {1, 5, 1, 5},
       {3, 3, 1, 1},
       SurveySorting::InlineMajor,
       0,
       {},
       {},
       1},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    const SurveyGrid g = SurveyGrid::FromKeys(c.keys.il, c.keys.xl);
    ASSERT_TRUE(g.valid()) << g.reason();
    EXPECT_EQ(g.inlineAxis(), c.il);
    EXPECT_EQ(g.crosslineAxis(), c.xl);
    EXPECT_EQ(g.sorting(), c.sorting);
    EXPECT_EQ(g.holeCount(), c.holes);
    EXPECT_EQ(g.duplicateTraces(), c.duplicates);
    EXPECT_EQ(g.offGridTraces(), c.offGrid);
    EXPECT_EQ(g.maxFold(), c.maxFold);
    // Every trace is in exactly one place: the first of a cell, a duplicate or off the grid.
    EXPECT_EQ(g.filledCells() + static_cast<int64_t>(g.duplicateTraces().size() + g.offGridTraces().size()),
              static_cast<int64_t>(c.keys.il.size()));
    // Each cell's trace carries that cell's keys.
    for (int64_t i = 0; i < g.inlineAxis().count; ++i)
      for (int64_t j = 0; j < g.crosslineAxis().count; ++j)
        if (const int64_t t = g.cellTrace(i, j); t >= 0) {
          EXPECT_EQ(c.keys.il[static_cast<size_t>(t)], g.inlineAxis().valueAt(i));
          EXPECT_EQ(c.keys.xl[static_cast<size_t>(t)], g.crosslineAxis().valueAt(j));
        }
  }
}

TEST(SurveyGridTest, LinesListTheTracesOfTheLineInTheOtherKeysOrder) {
  // Crossline-major file: inline 2's traces lie one per crossline block.
  const Keys k = without(cube(3, 4, 1, 1, 1, 1, true), {4});  // drops inline 2, crossline 2
  const SurveyGrid g = SurveyGrid::FromKeys(k.il, k.xl);
  ASSERT_TRUE(g.valid());
  // Traces in file order: xl1: il1 il2 il3 (0 1 2), xl2: il1 il3 (3 4), xl3: 5 6 7, xl4: 8 9 10.
  EXPECT_EQ(g.inlineTraces(2), (std::vector<int64_t>{1, 6, 9}));
  EXPECT_EQ(g.crosslineTraces(2), (std::vector<int64_t>{3, 4}));
  EXPECT_TRUE(g.inlineTraces(4).empty());
  EXPECT_TRUE(g.crosslineTraces(0).empty());
}

TEST(SurveyGridTest, KeysThatCannotBeAGridAreRefusedWithTheReason) {
  // A 2-D line: both keys rise with every trace, so n traces would spread over n x n cells.
  Keys line;
  for (int t = 0; t < 100; ++t) {
    line.il.push_back(1000 + t);
    line.xl.push_back(5000 + 2 * t);
  }
  const SurveyGrid g = SurveyGrid::FromKeys(line.il, line.xl);
  EXPECT_FALSE(g.valid());
  EXPECT_NE(g.reason().find("100 x 100 cells"), std::string::npos) << g.reason();

  // Few traces scattered over a wide grid: under a quarter of the cells are filled.
  Keys sparse;
  for (int t = 0; t < 20; ++t) {
    sparse.il.push_back(t % 10);
    sparse.xl.push_back(t < 10 ? 0 : 11);
  }
  sparse.il.push_back(0);
  sparse.xl.push_back(1);  // makes the crossline step 1, so the axis has 12 values
  const SurveyGrid s = SurveyGrid::FromKeys(sparse.il, sparse.xl);
  EXPECT_FALSE(s.valid());
  EXPECT_NE(s.reason().find("of the 120 cells"), std::string::npos) << s.reason();

  EXPECT_FALSE(SurveyGrid::FromKeys({}, {}).valid());
}

TEST(SurveyGridTest, EnsemblesAreRunsOfOneValueAndSplitGroupsAreCounted) {
  const SurveyEnsembles e = ensemblesOf({5, 5, 5, 6, 6, 7, 5, 5, 8});
  ASSERT_EQ(e.runs.size(), 5u);
  EXPECT_EQ(e.runs[0].value, 5);
  EXPECT_EQ(e.runs[0].first, 0);
  EXPECT_EQ(e.runs[0].count, 3);
  EXPECT_EQ(e.runs[2].value, 7);
  EXPECT_EQ(e.runs[2].first, 5);
  EXPECT_EQ(e.runs[3].value, 5);
  EXPECT_EQ(e.runs[3].count, 2);
  EXPECT_EQ(e.splitValues, 1);
  EXPECT_TRUE(ensemblesOf({}).runs.empty());
}

}  // namespace
}  // namespace lumbra
