#include "survey_win/survey_view_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lumbra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 3 x 4 grid (inlines 10, 20, 30; crosslines 1..4) with a hole at (20, 2), a duplicate in
// (10, 3) and one trace off the grid (inline 33 is off the step-10 lattice). The word of a trace
// is inline * 100 + crossline.
struct Survey {
  std::vector<int32_t> il, xl;
  std::vector<double> word;
};
Survey smallSurvey() {
  Survey s;
  for (const int32_t i : {10, 20, 30})
    for (const int32_t j : {1, 2, 3, 4}) {
      if (i == 20 && j == 2) continue;
      s.il.push_back(i);
      s.xl.push_back(j);
      s.word.push_back(i * 100 + j);
    }
  // The duplicate of (10, 3), and a trace between the inlines.
  s.il.push_back(10);
  s.xl.push_back(3);
  s.word.push_back(5000);
  s.il.push_back(33);
  s.xl.push_back(1);
  s.word.push_back(-7);
  return s;
}

TEST(CellValues, FoldAndStatisticsOverEachCell) {
  const Survey s = smallSurvey();
  const SurveyGrid g = SurveyGrid::FromKeys(s.il, s.xl);
  ASSERT_TRUE(g.valid()) << g.reason();
  ASSERT_EQ(g.inlineAxis().count, 3);
  ASSERT_EQ(g.crosslineAxis().count, 4);
  const std::vector<double> fold = cellFolds(g);
  EXPECT_EQ(fold, (std::vector<double>{1, 1, 2, 1, 1, 0, 1, 1, 1, 1, 1, 1}));

  struct Case {
    CellStatistic statistic;
    double duplicateCell;  // (10, 3): 1003 and 5000
  } cases[] = {{CellStatistic::Minimum, 1003}, {CellStatistic::Maximum, 5000}, {CellStatistic::Mean, 3001.5}};
  for (const Case& c : cases) {
    const std::vector<double> v = cellStatistics(g, s.il, s.xl, s.word, c.statistic);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_DOUBLE_EQ(v[2], c.duplicateCell) << static_cast<int>(c.statistic);
    EXPECT_DOUBLE_EQ(v[0], 1001);   // a cell of one trace
    EXPECT_DOUBLE_EQ(v[11], 3004);  // the last cell
    EXPECT_TRUE(std::isnan(v[5])) << "the hole holds no value";
    // The off-grid trace (-7) is in no cell.
    for (const double x : v) EXPECT_NE(x, -7);
  }
}

TEST(CellValues, NonFiniteWordsAreLeftOutOfTheirCell) {
  const std::vector<int32_t> il{1, 1, 2, 2}, xl{1, 1, 1, 2};
  const SurveyGrid g = SurveyGrid::FromKeys(il, xl);
  ASSERT_TRUE(g.valid());
  const std::vector<double> v = cellStatistics(g, il, xl, {kNaN, 4, kNaN, 6}, CellStatistic::Mean);
  EXPECT_EQ(v[0], 4);             // the NaN of the first trace does not spoil the mean
  EXPECT_TRUE(std::isnan(v[1]));  // crossline 2 of inline 1: a hole
  EXPECT_TRUE(std::isnan(v[2]));  // its only trace has no value
  EXPECT_EQ(v[3], 6);
}

TEST(Colours, ValuesSpreadOverTheColoursAndClamp) {
  const ValueRange r{0, 10};
  struct Case {
    double v;
    int colour;
  } cases[] = {{0, 0},  {0.9, 0}, {1.0, 1}, {5, 5},     {9.99, 9},
               {10, 9}, {-3, 0},  {42, 9},  {kNaN, -1}, {std::numeric_limits<double>::infinity(), -1}};
  for (const Case& c : cases) EXPECT_EQ(colourIndex(c.v, r, 10), c.colour) << c.v;
  EXPECT_EQ(colourIndex(7, ValueRange{7, 7}, 64), 32) << "one value: the middle colour";
  EXPECT_EQ(colourIndex(1, r, 0), -1);

  const auto range = finiteRange({kNaN, 3, -2, std::numeric_limits<double>::infinity(), 8});
  ASSERT_TRUE(range);
  EXPECT_EQ(range->lo, -2);
  EXPECT_EQ(range->hi, 8);
  EXPECT_FALSE(finiteRange({kNaN}));
}

TEST(Colours, SliceAmplitudesPickTheSectionsDensityEntries) {
  struct Case {
    double v, gain;
    int entry;
  } cases[] = {{0, 1, 119}, {1, 1, 238},   {-1, 1, 0},    {5, 1, 238},
               {-5, 1, 0},  {0.5, 2, 238}, {0.5, 1, 179}, {kNaN, 1, 119}};
  for (const Case& c : cases)
    EXPECT_EQ(sliceColourEntry(c.v, c.gain), c.entry) << c.v << " at gain " << c.gain;
}

TEST(Axes, LabelsKeepTheirSpacingAndFallOnRoundValues) {
  struct Case {
    SurveyAxis axis;
    double pixels, spacing;
    std::vector<int64_t> labels;
  } cases[] = {
      // Ten cells of 50 px: every value.
      {{1, 10, 1, 10}, 500, 40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      // 100 cells of 5 px, labels 40 px apart: every 10th, on multiples of 10.
      {{1, 100, 1, 100}, 500, 40, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      // Step 2 from 100: every 5th value is every 10 key units.
      {{100, 138, 2, 20}, 200, 40, {100, 110, 120, 130}},
      // A lattice that never meets the round values starts at the first value.
      {{3, 21, 2, 10}, 100, 40, {3, 13}},
      // Two cells on little room: at least the first value.
      {{5, 6, 1, 2}, 10, 40, {5}},
      {{0, 0, 1, 0}, 100, 40, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(axisLabelValues(c.axis, c.pixels, c.spacing), c.labels) << c.axis.first << ".." << c.axis.last;
}

TEST(Axes, NiceTicksOfCoordinates) {
  EXPECT_EQ(niceTicks(0, 100, 500, 100), (std::vector<double>{0, 20, 40, 60, 80, 100}));
  EXPECT_EQ(niceTicks(1234, 1987, 600, 100), (std::vector<double>{1400, 1600, 1800}));
  EXPECT_EQ(niceTicks(1234, 1987, 300, 100), (std::vector<double>{1500}));
  // Steps of a tenth: the ticks are the round values, not sums that drift.
  const std::vector<double> tenths = niceTicks(-0.3, 0.3, 600, 100);
  const std::vector<double> want{-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3};
  ASSERT_EQ(tenths.size(), want.size());
  for (size_t n = 0; n < want.size(); ++n) EXPECT_NEAR(tenths[n], want[n], 1e-12) << n;
  EXPECT_EQ(niceTicks(5, 5, 100, 10), (std::vector<double>{5}));
  EXPECT_TRUE(niceTicks(5, 4, 100, 10).empty());
  EXPECT_TRUE(niceTicks(0, kNaN, 100, 10).empty());
}

TEST(Picking, PixelsToCellsAndBack) {
  const MapLayout l = fitMapLayout(3, 4, 10, 20, 400, 300, false);
  EXPECT_EQ(l.cellWidth, 100);
  EXPECT_EQ(l.cellHeight, 100);
  struct Case {
    double x, y;
    std::optional<MapCell> cell;
  } cases[] = {{10, 20, MapCell{0, 0}},       {109.9, 119.9, MapCell{0, 0}}, {110, 20, MapCell{0, 1}},
               {409.9, 319.9, MapCell{2, 3}}, {410, 100, std::nullopt},      {9.9, 100, std::nullopt},
               {100, 320, std::nullopt},      {100, 19, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(cellAt(l, c.x, c.y), c.cell) << c.x << "," << c.y;

  // Square cells take the smaller size; a grid larger than the box keeps one pixel per cell.
  const MapLayout sq = fitMapLayout(3, 4, 0, 0, 400, 150, true);
  EXPECT_EQ(sq.cellWidth, 50);
  EXPECT_EQ(sq.cellHeight, 50);
  const MapLayout big = fitMapLayout(1000, 2000, 0, 0, 500, 500, false);
  EXPECT_EQ(big.cellWidth, 1);
  EXPECT_EQ(cellAt(big, 1999.5, 999.5), (MapCell{999, 1999}));
}

TEST(Coordinates, ScalarAndNearestTrace) {
  struct Case {
    double stored, scalar, scaled;
  } cases[] = {
      {12345, -100, 123.45}, {12345, 10, 123450}, {12345, 0, 12345}, {12345, 1, 12345}, {-50, -10, -5}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(scaledCoordinate(c.stored, c.scalar), c.scaled) << c.scalar;

  const std::vector<MapPoint> points{{0, 0}, {10, 0}, {kNaN, kNaN}, {10, 10}};
  EXPECT_EQ(nearestPoint(points, 9, 1), 1);
  EXPECT_EQ(nearestPoint(points, 9, 9), 3);
  EXPECT_EQ(nearestPoint(points, -100, -100), 0);
  EXPECT_EQ(nearestPoint({{kNaN, 0}}, 0, 0), -1);

  // Ground to screen with one scale: 100 x 50 units into 400 x 400 pixels is 4 px a unit, centred
  // down; y grows upwards on the ground.
  const WorldView v = fitWorldView({{1000, 2000}, {1100, 2050}}, 0, 0, 400, 400);
  EXPECT_DOUBLE_EQ(v.scale, 4);
  EXPECT_DOUBLE_EQ(v.PixelX(1000), 0);
  EXPECT_DOUBLE_EQ(v.PixelX(1100), 400);
  EXPECT_DOUBLE_EQ(v.PixelY(2050), 100);
  EXPECT_DOUBLE_EQ(v.PixelY(2000), 300);
  EXPECT_DOUBLE_EQ(v.WorldX(v.PixelX(1037)), 1037);
  EXPECT_DOUBLE_EQ(v.WorldY(v.PixelY(2011)), 2011);
}

TEST(Graphs, HistogramAndTracePixels) {
  const Histogram h = histogramOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 10, kNaN}, 5);
  EXPECT_EQ(h.lo, 0);
  EXPECT_EQ(h.hi, 10);
  EXPECT_EQ(h.counts, (std::vector<int64_t>{2, 2, 2, 2, 2})) << "the largest value falls in the last bin";
  EXPECT_EQ(histogramOf({3, 3, 3}, 8).counts, (std::vector<int64_t>{3}));
  EXPECT_TRUE(histogramOf({kNaN}, 8).counts.empty());

  // Ten traces over 100 pixels from 50: each trace owns 10 pixels.
  struct Case {
    double x;
    int64_t trace;
  } cases[] = {{50, 0}, {59.9, 0}, {60, 1}, {149.9, 9}, {10, 0}, {400, 9}};
  for (const Case& c : cases) EXPECT_EQ(traceAtPixel(c.x, 50, 100, 10), c.trace) << c.x;
  EXPECT_EQ(traceAtPixel(60, 50, 100, 0), -1);
  for (int64_t k = 0; k < 10; ++k) EXPECT_EQ(traceAtPixel(pixelOfTrace(k, 50, 100, 10), 50, 100, 10), k);
}

TEST(KeyFields, DescriptionsLoseTheirMarkAndBlanks) {
  const struct {
    const char* description;
    const char* plain;
  } cases[] = {
      {"+ Inline Number", "Inline Number"},
      {"* FFID - Original field record number ", "FFID - Original field record number"},
      {"  CDP ensemble  number ", "CDP ensemble  number"},
      {"*", "*"},
      {"+x", "+x"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plainFieldDescription(c.description), c.plain) << c.description;
}

}  // namespace
}  // namespace lumbra
