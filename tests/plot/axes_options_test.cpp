/*
 * Exercises an ordered list of labels, each a header id with a start and a step, and two helpers
 * that turn numbers into text and typed text into a checked step. List entries are added,
 * reordered, given typed values and copied out as three parallel int vectors, or loaded from such
 * arrays. Refused calls must return false and leave the data as it was, so the tests check both
 * the result and the state afterwards. Each test builds its own list.
 */
#include "plot/axes_options.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumbra {
namespace {

// Reduces the list to its header ids in order, so that one vector comparison shows both the order
// and the length.
std::vector<int> headersOf(const LabelEntries& e) {
  std::vector<int> out;
  for (const LabelEntry& x : e.All()) out.push_back(x.header);
  return out;
}

TEST(LabelEntriesTest, AddStopsAt99Entries) {
  LabelEntries e;
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(e.Add(i)) << i;
  EXPECT_FALSE(e.Add(5));  // the 100th is refused
  EXPECT_EQ(e.Count(), 99);
  EXPECT_EQ(e.At(98), (LabelEntry{98, 0, 0}));
  // The list is empty here, so this refusal comes from the negative header and not from the limit.
  EXPECT_FALSE(LabelEntries().Add(-1));
}

TEST(LabelEntriesTest, MovesAndRemovals) {
  LabelEntries e;
  for (int h : {10, 20, 30}) e.Add(h);
  EXPECT_FALSE(e.MoveUp(0));  // the first up and the last down change nothing
  EXPECT_FALSE(e.MoveDown(2));
  EXPECT_EQ(headersOf(e), (std::vector<int>{10, 20, 30}));
  EXPECT_TRUE(e.MoveUp(2));
  EXPECT_EQ(headersOf(e), (std::vector<int>{10, 30, 20}));
  EXPECT_TRUE(e.MoveDown(0));
  EXPECT_EQ(headersOf(e), (std::vector<int>{30, 10, 20}));
  EXPECT_FALSE(e.Remove(3));
  // Index 1 of {30, 10, 20} is header 10; the entries behind it close up.
  EXPECT_TRUE(e.Remove(1));
  EXPECT_EQ(headersOf(e), (std::vector<int>{30, 20}));
  e.Clear();
  EXPECT_EQ(e.Count(), 0);
  EXPECT_FALSE(e.MoveUp(0));
  EXPECT_FALSE(e.Remove(0));
}

TEST(LabelEntriesTest, ValuesAreTakenOnlyWhenBothParseAndAreTruncatedForTheView) {
  LabelEntries e;
  e.Add(7);
  struct Case {
    const char* start;
    const char* step;
    bool taken;
  };
  // The range applies after truncation: 2147483647.9 becomes 2147483647 and is taken, while 1e10
  // and -3e9 do not fit a 32-bit int.
  const Case cases[] = {
      {"2.5", "10", true},
      {"-3.9", "0", true},
      {"", "10", false},
      {"5", "abc", false},
      {"nan", "1", false},
      {"1", "inf", false},
      {"1e10", "1", false},
      {"1", "-3e9", false},
      {"  12x", "5", true},  // trailing text is ignored as everywhere numbers are typed
      {"2147483647.9", "-2147483648", true},
  };
  for (const Case& c : cases) {
    // Restoring 1/1 before each case lets the check below show that one bad text leaves both
    // values alone.
    e.SetValues(0, "1", "1");
    EXPECT_EQ(e.SetValues(0, c.start, c.step), c.taken) << c.start << " / " << c.step;
    if (!c.taken) {
      EXPECT_EQ(e.At(0), (LabelEntry{7, 1, 1})) << c.start;
    }
  }
  e.SetValues(0, "2.5", "10");
  std::vector<int> h, from, step;
  e.CopyTo(h, from, step);
  EXPECT_EQ(h, std::vector<int>{7});
  EXPECT_EQ(from, std::vector<int>{2});
  EXPECT_EQ(step, std::vector<int>{10});
  // Truncation goes toward zero: -3.9 gives -3, where rounding down would give -4.
  e.SetValues(0, "-3.9", "2147483647.9");
  e.CopyTo(h, from, step);
  EXPECT_EQ(from, std::vector<int>{-3});
  EXPECT_EQ(step, std::vector<int>{2147483647});
}

TEST(LabelEntriesTest, CopiesTheViewsLabels) {
  const int headers[] = {4, 9};
  const int from[] = {-1, 100};
  const int step[] = {0, 25};
  LabelEntries e;
  e.Add(1);
  // Loading replaces the list, so the entry for header 1 is gone and the count is 2, not 3.
  e.CopyFrom(2, headers, from, step);
  ASSERT_EQ(e.Count(), 2);
  EXPECT_EQ(e.At(0), (LabelEntry{4, -1, 0}));
  EXPECT_EQ(e.At(1), (LabelEntry{9, 100, 25}));
}

TEST(AxesOptionsTest, ShortestNumberText) {
  // A fixed 17 digits would print 0.1 as 0.10000000000000001, and six digits would cut 2147483647
  // and 1/3 short.
  for (auto [v, text] :
       std::initializer_list<std::pair<double, const char*>>{{0, "0"},
                                                             {10, "10"},
                                                             {2.5, "2.5"},
                                                             {-3, "-3"},
                                                             {0.1, "0.1"},
                                                             {1e20, "1e+20"},
                                                             {2147483647, "2147483647"},
                                                             {1.0 / 3, "0.3333333333333333"}})
    EXPECT_EQ(ShortestNumberText(v), text);
}

TEST(AxesOptionsTest, TimeAxisStep) {
  struct Case {
    const char* text;
    const char* error;  // empty: valid
    double ms;
  };
  // NaN gets the range message, infinity its own. 1e400 is beyond the range of a double and is
  // reported like infinity.
  const Case cases[] = {
      {"100", "", 100},
      {"0.01", "", 0.01},
      {" 250ms", "", 250},
      {"0.005", "Time Axis Step should be >= 0.01", 0},
      {"0", "Time Axis Step should be >= 0.01", 0},
      {"-100", "Time Axis Step should be >= 0.01", 0},
      {"nan", "Time Axis Step should be >= 0.01", 0},
      {"inf", "Time Axis Step should be a finite number", 0},
      {"1e400", "Time Axis Step should be a finite number", 0},
      {"ten", "bad floating point number: ten", 0},
  };
  for (const Case& c : cases) {
    double ms = -1;
    EXPECT_EQ(CheckTimeAxisStep(c.text, ms), c.error) << c.text;
    if (*c.error == 0) {
      EXPECT_EQ(ms, c.ms) << c.text;
    } else {
      EXPECT_EQ(ms, -1) << c.text;  // untouched
    }
  }
}

}  // namespace
}  // namespace lumbra
