/*
 * Checks how one line of a survey is picked, described, stepped through and displayed. Keys become
 * a grid or a list of ensembles, surveyLine turns a choice into trace indexes or a problem text,
 * and showSurveyLine makes the file model display those traces. Most expectations are file trace
 * indexes, so the order in which irregularKeys adds its traces decides them.
 */
#include "survey/survey_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;
using test::TempDir;

// A crossline-major grid of inlines 10, 12, 14 and crosslines 1..4 (12 traces in file order:
// crossline 1 with inlines 10 12 14, crossline 2 ...), then the cell (12, 3) once more at the end
// and the cell (14, 2) left out.
struct Keys {
  std::vector<int32_t> il, xl;
};
Keys irregularKeys() {
  Keys k;
  for (int x = 1; x <= 4; ++x)
    for (int i = 10; i <= 14; i += 2) {
      // Leaving out this trace moves all later indexes down by one: crossline 3 starts at 5, not
      // 6.
      if (i == 14 && x == 2) continue;
      k.il.push_back(i);
      k.xl.push_back(x);
    }
  k.il.push_back(12);
  k.xl.push_back(3);
  return k;
}

TEST(SurveyLineTest, LinesRunAlongTheOtherKeyWithDuplicatesBesideTheirCellAndHolesCounted) {
  const Keys k = irregularKeys();
  const SurveyGrid g = SurveyGrid::FromKeys(k.il, k.xl);
  ASSERT_TRUE(g.valid()) << g.reason();
  // Trace indexes: x1: 0 1 2, x2: 3 4, x3: 5 6 7, x4: 8 9 10, then 11 (12/3 again).
  struct Case {
    const char* name;
    SurveyLineChoice choice;
    // The positions are the values of the other key, one for each trace; a duplicate repeats the
    // position of its cell. Inline 12 lists trace 11 directly after trace 6, both at crossline 3,
    // although 11 is last in the file.
    std::vector<int64_t> traces, positions;
    int64_t holes, duplicates;
    // The range in the text spans the traces that are there and not the whole axis: crossline 2
    // lacks inline 14 and reads "inlines 10 to 12".
    std::string status;
  };
  const std::vector<Case> cases = {
      {"inline with a duplicate",
       {SurveyLineKind::Inline, 12},
       {1, 4, 6, 11, 9},
       {1, 2, 3, 3, 4},
       0,
       1,
       "Inline 12: 5 traces, crosslines 1 to 4, 1 duplicate"},
      {"inline with a hole",
       {SurveyLineKind::Inline, 14},
       {2, 7, 10},
       {1, 3, 4},
       1,
       0,
       "Inline 14: 3 traces, crosslines 1 to 4, 1 hole"},
      {"crossline",
       {SurveyLineKind::Crossline, 3},
       {5, 6, 11, 7},
       {10, 12, 12, 14},
       0,
       1,
       "Crossline 3: 4 traces, inlines 10 to 14, 1 duplicate"},
      {"crossline with a hole",
       {SurveyLineKind::Crossline, 2},
       {3, 4},
       {10, 12},
       1,
       0,
       "Crossline 2: 2 traces, inlines 10 to 12, 1 hole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SurveyLine line = surveyLine(g, c.choice);
    ASSERT_TRUE(line.ok()) << line.problem;
    EXPECT_EQ(line.traces, c.traces);
    EXPECT_EQ(line.positions, c.positions);
    EXPECT_EQ(line.holes, c.holes);
    EXPECT_EQ(line.duplicates, c.duplicates);
    EXPECT_EQ(line.status(), c.status);
    // Every trace listed carries the line's key.
    for (size_t d = 0; d < line.traces.size(); ++d) {
      const auto t = static_cast<size_t>(line.traces[d]);
      // Compared with the raw keys and not with the grid, so a mistake in the grid cannot hide
      // itself.
      EXPECT_EQ(c.choice.kind == SurveyLineKind::Inline ? k.il[t] : k.xl[t], c.choice.value);
    }
  }
}

TEST(SurveyLineTest, LinesThatCannotBeShownSayWhy) {
  // Inlines 1, 5, 7 make the step 2, so inline 3 lies wholly in holes; the trace at crossline 7
  // leaves crossline 6 empty.
  std::vector<int32_t> il, xl;
  for (int i : {1, 5, 7})
    for (int x = 1; x <= 3; ++x) {
      il.push_back(i);
      xl.push_back(x);
    }
  il.push_back(1);
  xl.push_back(7);
  // The single trace at crossline 7 has to stretch the axis to 7, or crossline 6 would be off the
  // grid instead of empty.
  const SurveyGrid g = SurveyGrid::FromKeys(il, xl, 0.0);
  ASSERT_TRUE(g.valid()) << g.reason();
  struct Case {
    SurveyLineChoice choice;
    std::string problem;
  };
  // A value between grid lines and a grid line without traces are different problems with
  // different texts. The value is a double, and 2.5 is refused, not rounded to a line.
  const std::vector<Case> cases = {
      {{SurveyLineKind::Inline, 4}, "Inline 4 is not on the grid (inlines 1 to 7 step 2)"},
      {{SurveyLineKind::Inline, 2.5}, "Inline 2.5 is not on the grid (inlines 1 to 7 step 2)"},
      {{SurveyLineKind::Crossline, 0}, "Crossline 0 is not on the grid (crosslines 1 to 7 step 1)"},
      {{SurveyLineKind::Inline, 3}, "Inline 3 holds no trace"},
      {{SurveyLineKind::Crossline, 6}, "Crossline 6 holds no trace"},
      {{SurveyLineKind::Ensemble, 1}, "The survey grid has no ensembles"},
  };
  for (const Case& c : cases) {
    const SurveyLine line = surveyLine(g, c.choice);
    EXPECT_FALSE(line.ok());
    EXPECT_EQ(line.problem, c.problem);
  }
  // A default-made grid is not valid, and that is reported before the choice is looked at.
  EXPECT_EQ(surveyLine(SurveyGrid(), {SurveyLineKind::Inline, 1}).problem, "The file has no survey grid");
}

TEST(SurveyLineTest, AnEnsembleIsEveryTraceOfItsValueEvenWhenSplit) {
  // Value 5 has two runs, traces 0 to 1 and trace 5. The line joins them, and its status mentions
  // runs only when there is more than one.
  const SurveyEnsembles e = ensemblesOf({5, 5, 6, 6, 6, 5, 7});
  const SurveyLine five = surveyLine(e, {SurveyLineKind::Ensemble, 5});
  ASSERT_TRUE(five.ok());
  EXPECT_EQ(five.traces, (std::vector<int64_t>{0, 1, 5}));
  EXPECT_EQ(five.runs, 2);
  EXPECT_EQ(five.status(), "Ensemble 5: 3 traces, in 2 runs");
  EXPECT_EQ(surveyLine(e, {SurveyLineKind::Ensemble, 6}).status(), "Ensemble 6: 3 traces");
  EXPECT_EQ(surveyLine(e, {SurveyLineKind::Ensemble, 8}).problem, "No ensemble has the value 8");
  // Four runs but three values: the split ensemble is listed once.
  EXPECT_EQ(surveyLineValues(e), (std::vector<double>{5, 6, 7}));
}

TEST(SurveyLineTest, SteppingWalksTheValuesAndHoldsAtTheEnds) {
  const std::vector<double> v = {10, 12, 14, 16};
  struct Case {
    double from;
    int64_t steps;
    double want;
  };
  // A start that is not in the list first settles on a listed value, then the steps are taken and
  // held within the ends: 13 settles on 12 and one step gives 14, while 5 settles on 10 and one
  // step gives 12.
  const std::vector<Case> cases = {
      {12, 1, 14},   {12, -1, 10},   {16, 1, 16}, {10, -3, 10},
      {10, 100, 16}, {12, -100, 10}, {13, 0, 12},  // not on the list: from the nearest below
      {13, 1, 14},   {5, 1, 12},                   // below them all: from the first
      {99, -1, 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(surveyLineStep(v, c.from, c.steps), c.want) << c.from << " " << c.steps;
  // With no values there is nothing to settle on, so the result is NaN, which has to be tested
  // with isnan because it equals nothing, not even itself.
  EXPECT_TRUE(std::isnan(surveyLineStep({}, 1, 1)));

  const Keys k = irregularKeys();
  const SurveyGrid g = SurveyGrid::FromKeys(k.il, k.xl);
  EXPECT_EQ(surveyLineValues(g, SurveyLineKind::Inline), (std::vector<double>{10, 12, 14}));
  EXPECT_EQ(surveyLineValues(g, SurveyLineKind::Crossline), (std::vector<double>{1, 2, 3, 4}));
}

TEST(SurveyLineTest, AShownLineIsWhatTheFileModelDisplays) {
  const Keys k = irregularKeys();
  SeismicFixture f;
  f.traces = static_cast<int64_t>(k.il.size());
  f.samples = 6;
  f.format = 5;
  // Trace and sample number are both readable from a value: sample 1 of trace 11 is 1101.
  f.value = [](int64_t t, int s) { return static_cast<double>(t * 100 + s); };
  f.traceFields = [&](int64_t t, std::vector<FixtureField>& h) {
    h.push_back({189, 4, static_cast<double>(k.il[static_cast<size_t>(t)])});
    h.push_back({193, 4, static_cast<double>(k.xl[static_cast<size_t>(t)])});
  };
  TempDir dir;
  const std::string path = dir.file("cube.sgy");
  f.write(path);
  OpenedSeisFile o = openSeisFile(path, CatalogueUse::OfKind);
  ASSERT_TRUE(o.file && o.file->isOpen()) << o.message;
  // The opener's result still owns the file, so it must outlive this reference.
  SeisFile& file = *o.file;

  const SurveyGrid g = SurveyGrid::FromKeys(k.il, k.xl);
  const SurveyLine line = surveyLine(g, {SurveyLineKind::Crossline, 3});
  ASSERT_TRUE(showSurveyLine(file, line));
  ASSERT_EQ(file.displayCount(), static_cast<int64_t>(line.traces.size()));
  for (int64_t d = 0; d < file.displayCount(); ++d) {
    const int64_t t = line.traces[static_cast<size_t>(d)];
    // Display places and file indexes differ here: crossline 3 shows traces 5, 6, 11, 7, so place
    // 2 is file trace 11. The samples must follow the same mapping.
    EXPECT_EQ(file.fileTraceIndex(d), t);
    const float* s = file.traceSamples(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[1], static_cast<float>(t * 100 + 1));
  }
  // A line that cannot be shown leaves the line shown before.
  EXPECT_FALSE(showSurveyLine(file, surveyLine(g, {SurveyLineKind::Crossline, 7})));
  EXPECT_EQ(file.displayCount(), static_cast<int64_t>(line.traces.size()));
  showAllTraces(file);
  // Back to all 12 traces, which also shows that displaying a line did not change the file's own
  // trace count.
  EXPECT_EQ(file.displayCount(), file.traceCount());
}

}  // namespace
}  // namespace lumbra
