// Pick lines: the line, set and pick-set containers, the nearest-pick search, the picks text file
// and the plot object that draws them over a trace panel.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "plot/gfx_lines_obj.h"
#include "plot/plot_test_file.h"
#include "plot/t_pick_line.h"
#include "plot/t_pick_set.h"
#include "plot/t_picks.h"
#include "support/test_paths.h"
#include "util/error.h"
#include "util/message_services.h"

namespace lumbra {
namespace {

using test::readText;

// Returns the text of a thrown Error. When nothing is thrown it returns a fixed text, so a missing
// error shows up as a readable mismatch. An exception of another type is not caught and fails the
// test.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Binary mode keeps line ends as given, so the "\r\n" in the test data reaches the loader
// unchanged on every platform. An existing file is replaced, and the stream closes on return,
// before a load opens the file.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A line's points as "trace/time" texts, for readable comparisons.
std::vector<std::string> points(const TPickLine& line) {
  std::vector<std::string> out;
  for (int i = 0; i < line.Count(); ++i) {
    // The stream prints six significant digits, which hides rounding: 0.1 + 0.01 appears as 0.11.
    // The text has the trace first, while AddPoint takes the time first.
    std::ostringstream s;
    s << line.Trace(i) << "/" << line.Time(i);
    out.push_back(s.str());
  }
  return out;
}

// ----- TPickLine -----------------------------------------------------------------------------------

TEST(PickLineTest, PointsMarksAndCurrent) {
  TPickLine line;
  EXPECT_EQ(line.Current(), -1);
  EXPECT_EQ(line.RemoveLastPoint(), -1);
  line.AddPoint(0.1, 3);
  line.AddPoint(0.2, 4);
  line.AddPoint(0.3, 5);
  EXPECT_EQ(line.Current(), 2);
  EXPECT_EQ(points(line), (std::vector<std::string>{"3/0.1", "4/0.2", "5/0.3"}));
  // Index 3 is the first invalid one after three points. The two messages name different arrays,
  // so they also show that coordinates are kept as doubles and marks as ints.
  EXPECT_EQ(errorOf([&] { line.Trace(3); }), "doubleArray: index error");
  EXPECT_EQ(errorOf([&] { line.Mark(-1); }), "intArray: index error");

  line.SetMark(0, 1);
  line.SetMark(2, 7);
  // Marks are tested for being nonzero, so the 7 counts the same as the 1.
  EXPECT_EQ(line.MarkedCount(), 2);
  // The time shift comes first, then the trace shift: 3/0.1 moves to 2/0.11 and 5/0.3 to 4/0.31,
  // while the unmarked middle point stays.
  line.MoveMarked(0.01, -1);
  EXPECT_EQ(points(line), (std::vector<std::string>{"2/0.11", "4/0.2", "4/0.31"}));
  line.DeleteMarked();
  EXPECT_EQ(points(line), (std::vector<std::string>{"4/0.2"}));
  // The survivor was point 1 and is now point 0. Its mark has to move down with its coordinates;
  // otherwise it would inherit the mark of the deleted first point.
  EXPECT_EQ(line.Mark(0), 0);

  line.AddPoint(0.5, 6);
  line.SetAllMarks(1);
  EXPECT_EQ(line.RemoveLastPoint(), 1);  // the new count; every mark cleared
  EXPECT_EQ(line.MarkedCount(), 0);
  // After the removal the current point is the last one left, index 0 of one point.
  EXPECT_EQ(line.Current(), 0);

  // This constructor takes the traces before the times, the reverse of AddPoint. Both are double
  // arrays, so the compiler would not notice a swap.
  const double traces[] = {1, 2, 3}, times[] = {0.5, 0.6, 0.7};
  const TPickLine built(traces, times, 3);
  EXPECT_EQ(built.Current(), 2);
  EXPECT_EQ(built.MarkedCount(), 0);
  EXPECT_EQ(points(built), (std::vector<std::string>{"1/0.5", "2/0.6", "3/0.7"}));
}

TEST(PickLineTest, NearestPointUsesTheScalesAndTakesTheFirstOfEquals) {
  TPickLine line;
  line.AddPoint(0.0, 0);   // 0
  line.AddPoint(0.0, 10);  // 1
  line.AddPoint(1.0, 5);   // 2
  // No distance can be negative, so a -1 that survives would show that the output was not written.
  double d = -1;
  // (5, 0.2 s): 0.8 from point 2 and about 5 from the others when both scales are 1 ...
  EXPECT_EQ(line.NearestPoint(0.2, 5, 1, 1, &d), 2);
  EXPECT_NEAR(d, 0.8, 1e-12);
  // ... but 8 from point 2 and hypot(5, 2) from point 0 when a second weighs 10.
  EXPECT_EQ(line.NearestPoint(0.2, 5, 10, 1, &d), 0);
  EXPECT_NEAR(d, std::hypot(5.0, 2.0), 1e-12);
  // Exactly between points 0 and 1: the first wins.
  EXPECT_EQ(line.NearestPoint(0.0, 5, 10, 1, &d), 0);
  EXPECT_DOUBLE_EQ(d, 5);
  // An empty line gives -1 and no index. The distance pointer may be left out.
  EXPECT_EQ(TPickLine().NearestPoint(0, 0, 1, 1), -1);
}

// ----- TPicks ---------------------------------------------------------------------------------------

TEST(PicksTest, LineLimitAndIndexErrors) {
  TPicks set;
  // 16711680 is 0xFF0000, the colour of a new set.
  EXPECT_EQ(set.Colour(), 16711680);
  EXPECT_EQ(errorOf([&] { set.GetLine(0); }), "TPicks::getLn: Index error");
  // Fills the set exactly to its limit, so the next line is the first to be refused. NewLine and
  // AddLine share the limit and the message, which is compared in full, spacing included.
  for (int i = 0; i < 1000; ++i) set.NewLine();
  EXPECT_EQ(set.Count(), 1000);
  EXPECT_EQ(errorOf([&] { set.NewLine(); }), "TPicks::AddLine: line count: 1000is more then maximum: 1000");
  const double x[] = {1}, t[] = {2};
  EXPECT_EQ(errorOf([&] { set.AddLine(x, t, 1); }),
            "TPicks::AddLine: line count: 1000is more then maximum: 1000");
  // A refused line must leave the set as it was: the limit is checked before anything is added.
  EXPECT_EQ(set.Count(), 1000);
  EXPECT_EQ(errorOf([&] { set.GetLine(1000); }), "TPicks::getLn: Index error");
}

TEST(PicksTest, AddAndRemovePoints) {
  TPicks set;
  EXPECT_EQ(set.RemoveLastPoint(), -1);
  EXPECT_EQ(set.AddPoint(0.1, 1), 0);  // creates the first line
  set.NewLine();
  set.AddPoint(0.2, 2);
  set.AddPoint(0.3, 3);
  set.AddPoint(0.35, 4);
  set.NewLine();
  // AddPoint returns the index of the line that took the point, here the third one. It goes to the
  // current line, which NewLine has just moved to the new one.
  EXPECT_EQ(set.AddPoint(0.4, 5), 2);
  EXPECT_EQ(set.Current(), 2);

  // The last line's only point goes, and with it the line and the last point of the line before.
  EXPECT_EQ(set.RemoveLastPoint(), 1);
  ASSERT_EQ(set.Count(), 2);
  EXPECT_EQ(points(set.GetLine(1)), (std::vector<std::string>{"2/0.2", "3/0.3"}));
  // The result fits the index of the last point still in the current line: two points gave 1, one
  // point gives 0 and an empty set -1. It is neither the line's number nor the count that
  // TPickLine's method of the same name returns.
  EXPECT_EQ(set.RemoveLastPoint(), 0);
  // Line 1 loses its last point and goes; line 0 then loses its only point and goes as well.
  EXPECT_EQ(set.RemoveLastPoint(), -1);
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.Current(), -1);
}

TEST(PicksTest, DeleteLineAndMarkedPoints) {
  TPicks set;
  for (int l = 0; l < 4; ++l) {
    set.NewLine();
    // Line l gets the traces 10l, 10l + 1 and 10l + 2, so a trace number tells which line it came
    // from after others are deleted.
    for (int p = 0; p < 3; ++p) set.AddPoint(0.1 * p, 10 * l + p);
  }
  set.DeleteLine(7);  // outside: nothing
  EXPECT_EQ(set.Count(), 4);
  set.DeleteLine(2);
  EXPECT_EQ(set.Count(), 3);
  EXPECT_EQ(set.Current(), 1);
  set.DeleteLine(0);
  EXPECT_EQ(set.Current(), 0);
  EXPECT_EQ(set.GetLine(0).Trace(0), 10);

  // Lines now start at traces 10 and 30. Mark all of the first and one point of the second.
  set.GetLine(0).SetAllMarks(1);
  // One line is marked completely and the other in part, to separate the two outcomes of
  // DeleteMarked: the first line goes, the second just loses its middle point, 131/1.1 after the
  // move.
  set.GetLine(1).SetMark(1, 1);
  EXPECT_EQ(set.MarkedLineCount(), 2);
  set.MoveMarked(1.0, 100);
  EXPECT_EQ(set.GetLine(1).Trace(1), 131);
  EXPECT_DOUBLE_EQ(set.GetLine(1).Time(1), 1.1);
  EXPECT_EQ(set.GetLine(1).Trace(0), 30);
  set.DeleteMarked();
  ASSERT_EQ(set.Count(), 1);  // the emptied line is gone
  EXPECT_EQ(points(set.GetLine(0)), (std::vector<std::string>{"30/0", "32/0.2"}));
}

// The cases cover a foot inside the segment, one beyond either end and a segment of zero length,
// which has no direction to project on. The last one runs from (10, 10) to (0, 0), so the point
// (12, 12) lies beyond A, not B.
TEST(PicksTest, SegmentDistance) {
  const struct {
    double ax, ay, bx, by, px, py, expected;
  } cases[] = {
      {0, 0, 0, 0, 3, 4, 5},    // a point segment
      {0, 0, 10, 0, 5, 3, 3},   // foot inside
      {0, 0, 10, 0, -3, 4, 5},  // beyond A
      {0, 0, 10, 0, 13, 4, 5},  // beyond B
      {0, 0, 0, 10, 2, 5, 2},   // vertical, judged along y
      {0, 0, 10, 2, 5, 1, 0},   // on the segment
      {10, 10, 0, 0, 12, 12, std::hypot(2, 2)},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(TPicks::SegmentDistance(c.ax, c.ay, c.bx, c.by, c.px, c.py), c.expected, 1e-12)
        << c.px << "," << c.py;
}

TEST(PicksTest, NearestLineMeasuresSegmentsWithTheScales) {
  TPicks set;
  set.NewLine();  // 0: empty, skipped
  set.NewLine();  // 1: one point at trace 0, 1 s
  set.AddPoint(1.0, 0);
  set.NewLine();  // 2: from trace 10 to 20 at 0 s
  set.AddPoint(0.0, 10);
  set.AddPoint(0.0, 20);
  double d = 0;
  // (15, 0.05 s): 0.05 s x 100 = 5 from line 2; from line 1 hypot(15, 95).
  EXPECT_EQ(set.NearestLine(0.05, 15, 100, 1, &d), 2);
  EXPECT_NEAR(d, 5, 1e-9);
  // Scaled differently the single point wins.
  EXPECT_EQ(set.NearestLine(0.9, 1, 1, 1, &d), 1);
  // A set that holds lines but no points gives the same -1 as one with nothing to find.
  TPicks empty;
  empty.NewLine();
  EXPECT_EQ(empty.NearestLine(0, 0, 1, 1), -1);
}

// ----- TPickSet -------------------------------------------------------------------------------------

std::unique_ptr<TPicks> makeSet(const std::string& name, double width, int colour,
                                const std::vector<std::vector<std::pair<double, double>>>& lines) {
  auto set = std::make_unique<TPicks>();
  set->SetName(name);
  set->SetWidth(width);
  set->SetColour(colour);
  for (const auto& line : lines) {
    set->NewLine();
    // The pairs are written as (trace, time), as in the picks file, and swapped here because
    // AddPoint wants the time first.
    for (const auto& [trace, time] : line) set->AddPoint(time, trace);
  }
  return set;
}

TEST(PickSetTest, SetsCurrentAndLimits) {
  TPickSet picks;
  EXPECT_EQ(errorOf([&] { picks.GetSet(0); }), "TPickSet::getPk: Index Error");
  // There is no set to select, so the index stays at -1. Once sets exist, the same call limits its
  // argument to the valid range: -4 gives 0 and 9 gives 1.
  picks.SetCurrent(3);
  EXPECT_EQ(picks.CurrentIndex(), -1);
  EXPECT_EQ(picks.CurrentSet(), nullptr);
  EXPECT_EQ(picks.CurrentLine(), -1);
  EXPECT_EQ(picks.CurrentPoint(), -1);

  picks.AddSet(makeSet("A", 0.5, 1, {{{1, 0.1}, {2, 0.2}}}));
  picks.AddSet(makeSet("B", 0.5, 2, {{{5, 0.1}}, {{6, 0.3}, {7, 0.4}, {8, 0.5}}}));
  // A set that is added becomes the current one, and its last line and last point become the
  // current line and point.
  EXPECT_EQ(picks.CurrentIndex(), 1);
  EXPECT_EQ(picks.GetSet(1).Owner(), &picks);
  EXPECT_EQ(picks.FindByName("B"), 1);
  EXPECT_EQ(picks.FindByName("b"), -1);
  EXPECT_EQ(picks.CurrentLine(), 1);
  EXPECT_EQ(picks.CurrentPoint(), 2);
  picks.SetCurrent(-4);
  EXPECT_EQ(picks.CurrentIndex(), 0);
  picks.SetCurrent(9);
  EXPECT_EQ(picks.CurrentIndex(), 1);

  picks.SetAllMarks(1);
  // Everything is marked beforehand to show that this call clears the marks in the whole pick set,
  // not just in the current set, before it marks the one point.
  picks.MarkCurrentPoint();
  EXPECT_EQ(picks.GetSet(0).MarkedLineCount(), 0);
  EXPECT_EQ(picks.GetSet(1).GetLine(0).MarkedCount(), 0);
  EXPECT_EQ(picks.GetSet(1).GetLine(1).Mark(2), 1);
  EXPECT_EQ(picks.GetSet(1).GetLine(1).MarkedCount(), 1);

  // Deleting everything marked in a set removes the set.
  picks.SetAllMarks(0);
  // Set 0 is not the current one, which shows that DeleteMarked works on all the sets. Losing its
  // last line removes the set itself, and B moves down to index 0.
  picks.GetSet(0).SetAllMarks(1);
  picks.DeleteMarked();
  ASSERT_EQ(picks.Count(), 1);
  EXPECT_EQ(picks.GetSet(0).Name(), "B");

  TPickSet full;
  for (int i = 0; i < 1000; ++i) full.AddSet(std::make_unique<TPicks>());
  EXPECT_EQ(errorOf([&] { full.AddSet(std::make_unique<TPicks>()); }),
            "TPickSet::AddLine: Picks count: 1000is more than expected: 1000");
  EXPECT_EQ(full.Count(), 1000);
}

TEST(PickSetTest, FindNearestKeepsTheFirstOfEqualSets) {
  TPickSet picks;
  EXPECT_EQ(picks.FindNearest(0, 0, 1, 1), -1);
  // The trace and time read -99999 while nothing has been found, a value far outside real picks.
  EXPECT_EQ(picks.FoundTrace(), -99999);
  EXPECT_EQ(picks.FoundTime(), -99999);
  picks.AddSet(makeSet("left", 1, 1, {{{10, 0.5}, {10, 1.5}}}));
  picks.AddSet(makeSet("right", 1, 1, {{{20, 0.5}, {20, 1.5}}}));
  picks.AddSet(makeSet("far", 1, 1, {{{40, 1.0}}}));
  // Trace 15 lies 5 from both vertical lines: the first set wins.
  EXPECT_EQ(picks.FindNearest(1.4, 15, 1, 1), 0);
  EXPECT_EQ(picks.FoundLine(), 0);
  EXPECT_EQ(picks.FoundPoint(), 1);  // (10, 1.5) is the nearer point of that line
  EXPECT_EQ(picks.FoundTrace(), 10);
  EXPECT_EQ(picks.FoundTime(), 1.5);
  // Trace 38 is 2 from the single point at 40 and 18 from the line at 20, so the third set wins
  // and the found values of the earlier search are replaced.
  EXPECT_EQ(picks.FindNearest(1.0, 38, 1, 1), 2);
  EXPECT_EQ(picks.FoundTrace(), 40);
}

// Sets and lines point back to their owners, so a copy must also redirect these pointers. If they
// kept the old values, a copied set would refer to the original container, which may be gone
// before the copy.
TEST(PickSetTest, CopiesAreDeep) {
  TPickSet picks;
  picks.AddSet(makeSet("A", 0.5, 1, {{{1, 0.1}, {2, 0.2}}}));
  TPickSet copy(picks);
  copy.GetSet(0).GetLine(0).AddPoint(0.3, 3);
  copy.GetSet(0).SetName("copy");
  EXPECT_EQ(picks.GetSet(0).GetLine(0).Count(), 2);
  EXPECT_EQ(picks.GetSet(0).Name(), "A");
  EXPECT_EQ(copy.GetSet(0).Owner(), &copy);
  EXPECT_EQ(copy.GetSet(0).GetLine(0).Owner(), &copy.GetSet(0));
  // Assignment needs the same care in the other direction: the sets come from copy, but their
  // owner must be picks.
  picks = copy;
  EXPECT_EQ(picks.GetSet(0).Name(), "copy");
  EXPECT_EQ(picks.GetSet(0).Owner(), &picks);
}

// ----- the picks file -------------------------------------------------------------------------------

TEST(PicksFileTest, WritesTheFixedLayout) {
  test::TempDir dir;
  TPickSet picks;
  picks.AddSet(makeSet("Horizon A", 0.6, 1, {{{10, 0.25}, {12, 0.5}}, {{30, 1.0}}}));
  picks.AddSet(makeSet("", 1.25, 12, {{{3.5, 0.002}}}));
  const std::string path = dir.file("picks.txt");
  ASSERT_EQ(picks.SavePicks(path), 0);
  // A header has two characters for the arrow, 15 for the name and 11 for each number, and with
  // its line end makes 40. A point has 11 for the trace, 12 for the time, then a blank and a flag:
  // 0 starts a line, 1 continues it.
  const std::string expected =
      "->Horizon A              0.6          1\n"
      "         10        0.25 0\n"
      "         12         0.5 1\n"
      "         30           1 0\n"
      "->                      1.25         12\n"
      "        3.5       0.002 0\n";
  EXPECT_EQ(readText(path), expected);
  EXPECT_EQ(TPickSet::HeaderLine(picks.GetSet(0)).size(), 40u);
}

TEST(PicksFileTest, RoundTripKeepsSetsLinesAndPoints) {
  test::TempDir dir;
  TPickSet picks;
  picks.AddSet(makeSet("Horizon A", 0.6, 1, {{{10, 0.25}, {12, 0.5}, {14, 0.625}}, {{30, 1.0}}}));
  picks.AddSet(makeSet("first break", 0.3, 5, {{{1, 0.1}}, {{2, 0.2}}, {{3, 0.3}, {4, 0.4}}}));
  const std::string path = dir.file("picks.txt");
  ASSERT_EQ(picks.SavePicks(path), 0);

  TPickSet loaded;
  loaded.AddSet(makeSet("old", 1, 1, {{{1, 1}}}));  // replaced by the load
  ASSERT_EQ(loaded.LoadPicks(path), 0) << loaded.LastError();
  ASSERT_EQ(loaded.Count(), 2);
  // The loader leaves the last set of the file current, as adding the sets one by one would.
  EXPECT_EQ(loaded.CurrentIndex(), 1);
  for (int s = 0; s < 2; ++s) {
    const TPicks& a = picks.GetSet(s);
    const TPicks& b = loaded.GetSet(s);
    EXPECT_EQ(b.Name(), a.Name());
    // The exact comparison holds for 0.6 and 0.3 because their short decimal text is read back to
    // the same double.
    EXPECT_EQ(b.Width(), a.Width());
    EXPECT_EQ(b.Colour(), a.Colour());
    ASSERT_EQ(b.Count(), a.Count());
    for (int l = 0; l < a.Count(); ++l) EXPECT_EQ(points(b.GetLine(l)), points(a.GetLine(l)));
  }
}

TEST(PicksFileTest, LongNamesSurviveSaveAndLoad) {
  test::TempDir dir;
  TPickSet picks;
  // The names sit around the 15 characters of the name field: exactly 15, 16, and 23 for the
  // first. Two contain numbers of their own, so the parser must not mistake the digits in "Horizon
  // 2016 pass 3" or "base 12 34" for the width and colour.
  const std::vector<std::string> names = {"Top reservoir sandstone", "Horizon 2016 pass 3", "exactly15chars!",
                                          "sixteen chars ab", "base 12 34"};
  for (size_t i = 0; i < names.size(); ++i)
    picks.AddSet(makeSet(names[i], 0.5 + static_cast<double>(i), static_cast<int>(i) + 2,
                         {{{1.0 + static_cast<double>(i), 0.5}, {8, 0.75}}}));
  const std::string path = dir.file("long.txt");
  ASSERT_EQ(picks.SavePicks(path), 0);
  // A name of 23 characters is not cut. It pushes both number columns 8 places to the right, and
  // each number keeps its field of 11.
  EXPECT_NE(readText(path).find("->Top reservoir sandstone        0.5          2\n"), std::string::npos);

  TPickSet loaded;
  ASSERT_EQ(loaded.LoadPicks(path), 0) << loaded.LastError();
  ASSERT_EQ(loaded.Count(), static_cast<int>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) {
    const TPicks& set = loaded.GetSet(static_cast<int>(i));
    EXPECT_EQ(set.Name(), names[i]);
    EXPECT_EQ(set.Width(), 0.5 + static_cast<double>(i));
    EXPECT_EQ(set.Colour(), static_cast<int>(i) + 2);
    ASSERT_EQ(set.Count(), 1);
    EXPECT_EQ(set.GetLine(0).Count(), 2);
  }
}

TEST(PicksFileTest, HeaderLinesInTheFixedLayoutReadAsBefore) {
  const struct {
    std::string line;
    bool ok;
    std::string name;
    double width;
    int colour;
  } cases[] = {
      {"->Horizon A              0.6          1\n", true, "Horizon A", 0.6, 1},
      {"->Horizon A              0.6          1\r\n", true, "Horizon A", 0.6, 1},
      {"->\tTabbed name           2.5         -3\n", true, "Tabbed name", 2.5, -3},
      {"->                         1         15\n", true, "", 1, 15},
      // Text after the colour: the fixed layout still reads the two numbers at position 17.
      {"->Horizon B              0.6          7 checked\n", true, "Horizon B", 0.6, 7},
      // Shorter than 40 characters with its line end.
      {"->Horizon A 0.6 1\n", false, "", 0, 0},
      {"->Horizon A              abc          1\n", false, "", 0, 0},
      {"  Horizon A              0.6          1\n", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The starting values differ from what the accepted lines should give, so an output left
    // unwritten is noticed. For refused lines just the result is checked.
    std::string name = "unchanged";
    double width = -1;
    int colour = -1;
    EXPECT_EQ(TPickSet::ParseHeaderLine(c.line, name, width, colour), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(colour, c.colour);
  }
}

TEST(PicksFileTest, BadDataKeepsTheSetsReadBefore) {
  test::TempDir dir;
  // The blank line and the line of white space between the sets are skipped. A blank first line is
  // bad data, though, because the file must open with a header.
  const std::string good =
      "->first                  0.6          1\n"
      "          1         0.1 0\n"
      "          2         0.2 1\n"
      "\n"
      " \t \r\n"
      "->second                 0.6          2\n"
      "          3         0.3 0\n";
  const struct {
    std::string name;
    std::string text;
    int result;
    int sets;
  } cases[] = {
      {"good", good, 0, 2},
      {"first line is a point", "          1         0.1 0\n" + good, -1, 0},
      {"first line is blank", "\n" + good, -1, 0},
      {"short point line", good + "1 0.5 1\n", -1, 1},
      {"unreadable point", good + "          x         0.1 0\n", -1, 1},
      {"bad header later", good + "->third\n          1         0.1 0\n", -1, 1},
      {"set without points", "->empty                  0.6          1\n" + good, 0, 2},
      {"only a header", "->empty                  0.6          1\n", 0, 0},
      {"empty file", "", 0, 0},
  };
  // A set joins the result when the next header has been accepted or the file ends. An error after
  // "second" therefore leaves one set, even if the bad line is the header that follows it. Sets
  // without points are dropped without an error.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("p.txt");
    writeText(path, c.text);
    // A new recorder per case means that describe() lists the alerts of this load alone: exactly
    // one after a failure and none after a success.
    RecordingMessageServices messages;
    TPickSet picks;
    EXPECT_EQ(picks.LoadPicks(path, &messages), c.result);
    EXPECT_EQ(picks.Count(), c.sets);
    if (c.result < 0) {
      EXPECT_EQ(picks.LastError(), "Bad data in picks file: " + path);
      EXPECT_EQ(messages.describe(),
                std::vector<std::string>{"ShowAlert(\"Bad data in picks file: " + path + "\")"});
    } else {
      EXPECT_TRUE(messages.calls().empty());
    }
  }
  // A point flagged 1 joins the line before it; 0 starts a new line.
  TPickSet picks;
  // The added points continue the last set, "second": 4/0.4 extends the line of 3/0.3, and 5/0.5
  // opens another line.
  writeText(dir.file("p.txt"), good + "          4         0.4 1\n          5         0.5 0\n");
  ASSERT_EQ(picks.LoadPicks(dir.file("p.txt")), 0);
  ASSERT_EQ(picks.GetSet(1).Count(), 2);
  EXPECT_EQ(points(picks.GetSet(1).GetLine(0)), (std::vector<std::string>{"3/0.3", "4/0.4"}));
  EXPECT_EQ(points(picks.GetSet(0).GetLine(0)), (std::vector<std::string>{"1/0.1", "2/0.2"}));
}

TEST(PicksFileTest, FilesThatCannotBeOpenedOrCreated) {
  test::TempDir dir;
  RecordingMessageServices messages;
  TPickSet picks;
  picks.AddSet(makeSet("A", 1, 1, {{{1, 1}}}));
  // The directory in this path does not exist, so the same name fails both for creating and for
  // opening a file.
  const std::string missing = dir.file("missing/picks.txt");
  EXPECT_EQ(picks.SavePicks(missing, &messages), -1);
  EXPECT_EQ(picks.LastError(), "Cannot create text file: " + missing);
  EXPECT_EQ(picks.LoadPicks(missing, &messages), -1);
  EXPECT_EQ(picks.LastError(), "Cannot open text file: " + missing);
  EXPECT_EQ(picks.Count(), 0);  // a load clears the sets first
  EXPECT_EQ(messages.describe(),
            (std::vector<std::string>{"ShowAlert(\"Cannot create text file: " + missing + "\")",
                                      "ShowAlert(\"Cannot open text file: " + missing + "\")"}));
}

TEST(PicksFileTest, TooManyLinesInOneSetIsBadData) {
  test::TempDir dir;
  std::string text = "->many                   0.6          1\n";
  // The flag 0 makes each point start its own line, so the 1001st point asks for one line more
  // than a set can hold. The loader turns that error into its bad-data result and drops the whole
  // set, keeping "ok".
  for (int i = 0; i < 1001; ++i) text += "          1         0.1 0\n";
  writeText(dir.file("many.txt"),
            "->ok                     0.6          1\n          1         0.1 0\n" + text);
  TPickSet picks;
  EXPECT_EQ(picks.LoadPicks(dir.file("many.txt")), -1);
  ASSERT_EQ(picks.Count(), 1);
  EXPECT_EQ(picks.GetSet(0).Name(), "ok");
}

// ----- GfxLinesObj ----------------------------------------------------------------------------------

class LinesObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 10 traces of 200 samples at 4 ms; 1 pixel per mm, 10 pixels per trace, 100 per second.
    test::openFixture(file_, dir_, 10, 200, 4000, [](int64_t, int) { return 0.0; });
    // With this geometry a pick at trace t and time s falls on pixel (10t, 100s): (2, 0.1) gives
    // (20, 10) and (5, 0.4) gives (50, 40). Colour index 3 is what the pixel checks look for.
    picks_.AddSet(makeSet("h", 1.0, 3, {{{2, 0.1}, {5, 0.4}}}));
    lines_.SetPicks(&picks_);
    lines_.SetFile(&file_);
    lines_.SetGeometry(0, 100, 0, 10, 1, 1);
    canvas_.SetViewPort(0, 0, 120, 90);
  }
  int at(int x, int y) const { return canvas_.PixelAt(x, y); }
  int countOf(int index) const {
    int n = 0;
    for (int y = 0; y < canvas_.Height(); ++y)
      for (int x = 0; x < canvas_.Width(); ++x) n += canvas_.PixelAt(x, y) == index;
    return n;
  }

  test::TempDir dir_;
  test::CountingFile file_;
  TPickSet picks_;
  // The object is given pointers to picks_ and file_. Both are declared before it, so they are
  // destroyed after it.
  GfxLinesObj lines_;
  Gfx canvas_;
};

TEST_F(LinesObjTest, LaidOutLikeTheTracePanel) {
  EXPECT_EQ(lines_.TraceCount(), 10);
  EXPECT_EQ(lines_.SampleCount(), 200);
  EXPECT_DOUBLE_EQ(lines_.EndTime(), 0.8);
  EXPECT_EQ(lines_.TraceExtent(), 110);  // (10 + 1) traces of 10 pixels
  // 200 samples of 4 ms make 0.8 s, which is 80 pixels at 100 per second.
  EXPECT_EQ(lines_.TimeExtent(), 80);
  // Both ends of the window are included: traces 1 to 3 cover the columns 10 to 30, 21 of them,
  // and 0.1 to 0.2 s the rows 10 to 20, which are 11.
  EXPECT_EQ(lines_.WindowRect(0.1, 0.2, 1, 3), (PixelRect{10, 10, 21, 11}));
}

TEST_F(LinesObjTest, DrawsPolylinesWithAnXAtEveryPoint) {
  lines_.Draw(canvas_);
  // Points at (20, 10) and (50, 40), in colour 3, one pixel wide.
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {20, 10}, {16, 6}, {24, 14}, {16, 14}, {24, 6}, {50, 40}, {46, 36}, {54, 44}, {35, 25}})
    EXPECT_EQ(at(x, y), 3) << x << "," << y;
  // The segment falls one row per column, so at column 30 it is on row 20. The pixel (30, 10) is
  // also beyond the arms of the X, which reach 4 pixels from the point.
  EXPECT_EQ(at(30, 10), 0);
  EXPECT_EQ(at(80, 80), 0);

  // Wider sets draw wider lines: 3 mm at 1 pixel per mm.
  canvas_.SetViewPort(0, 0, 120, 90);
  picks_.GetSet(0).SetWidth(3);
  lines_.Draw(canvas_);
  // At column 35 the centre of the line is on row 25. A width of 3 pixels has to cover the rows
  // next to it, 24 and 26.
  EXPECT_EQ(at(35, 24), 3);
  EXPECT_EQ(at(35, 26), 3);
}

TEST_F(LinesObjTest, ReversedOrderDrawsOnTheColumnOfTheSameTrace) {
  lines_.SetFlags(GfxSeisObj::kTraceReversed);
  lines_.Draw(canvas_);
  // With 10 traces reversed, data trace coordinate 2 is shown at coordinate 9 and 5 at 6.
  EXPECT_EQ(at(90, 10), 3);
  EXPECT_EQ(at(60, 40), 3);
  // The column where the pick falls in normal order must now be empty. Coordinate c is shown at 11
  // - c for 10 traces, so 2 moves to 9, pixel column 90.
  EXPECT_EQ(at(20, 10), 0);
}

TEST_F(LinesObjTest, DrawsNothingTransposedOrWithoutPicks) {
  const auto nothingDrawn = [&] {
    // Setting the viewport again clears the canvas. Without it, pixels of an earlier picture would
    // be counted with the new one.
    canvas_.SetViewPort(0, 0, 120, 90);
    lines_.Draw(canvas_);
    return countOf(3) == 0;
  };
  lines_.SetFlags(GfxSeisObj::kTransposed);
  EXPECT_TRUE(nothingDrawn());
  lines_.SetFlags(0);
  TPickSet empty;
  lines_.SetPicks(&empty);
  EXPECT_TRUE(nothingDrawn());
  lines_.SetPicks(nullptr);
  EXPECT_TRUE(nothingDrawn());
  lines_.SetPicks(&picks_);
  lines_.SetFile(nullptr);
  EXPECT_TRUE(nothingDrawn());
  lines_.SetFile(&file_);
  // With the picks and the file restored the line must appear again, which proves that the empty
  // pictures came from the settings tested and not from a fixture that draws nothing.
  EXPECT_FALSE(nothingDrawn());
}

TEST_F(LinesObjTest, DrawsThroughAScrolledViewport) {
  canvas_.SetViewPort(30, 20, 40, 40);
  // The first point, (20, 10), lies outside this viewport, so the segment has to be clipped and
  // not dropped. Pixel (16, 16) is (46, 36) of the page, the end of an arm of the second X.
  lines_.Draw(canvas_);
  // The segment's point (35, 25) of the page is canvas pixel (5, 5); the X at (50, 40) is (20, 20).
  EXPECT_EQ(at(5, 5), 3);
  EXPECT_EQ(at(20, 20), 3);
  EXPECT_EQ(at(16, 16), 3);
}

}  // namespace
}  // namespace lumbra
