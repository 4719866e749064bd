// The string grid's column layout and row sort, without a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "util/string_grid_rules.h"

namespace lumbra {
namespace {

// Leading blanks are skipped and a sign is kept, while empty, blank or unreadable text gives 0,
// the request that makes a column share the free width.
TEST(StringGridRules, WidthRequests) {
  const std::vector<std::pair<std::string, int>> cases = {{"45", 45},   {"0", 0},    {"", 0},   {"  ", 0},
                                                          {"-12", -12}, {" 30", 30}, {"abc", 0}};
  for (const auto& [text, value] : cases) EXPECT_EQ(widthRequestValue(text), value) << '"' << text << '"';
}

TEST(StringGridRules, ColumnWidths) {
  struct Case {
    const char* what;
    // A column without an entry here shares the free width as if it had asked for 0.
    std::vector<std::string> requests;
    int cols, client, defaultWidth;
    std::vector<int> widths;
  };
  // Each column gives one pixel to its grid line. In the first case 200 - 45 - 2 leaves 153 for
  // the sharing column; a request of -5 adds to the free width instead, so 200 + 5 - 2 gives 203.
  const std::vector<Case> cases = {
      {"one fixed, one sharing", {"0", "45"}, 2, 200, 64, {153, 45}},
      // 200 / 3 - 1 per column: edges at 66, 133 and 200 absorb the fractions.
      {"three sharing", {}, 3, 200, 10, {65, 66, 66}},
      {"the default width is the least share", {"0"}, 3, 100, 64, {64, 64, 64}},
      {"a negative request is fixed too", {"-5", "0"}, 2, 200, 10, {-5, 203}},
      {"all fixed", {"20", "30"}, 2, 500, 64, {20, 30}},
      {"requests beyond the columns are ignored", {"0", "45", "99"}, 1, 200, 64, {199}},
      {"an unreadable request shares", {"x", "50"}, 2, 151, 10, {99, 50}},
      {"no columns", {}, 0, 200, 64, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layoutColumnWidths(c.requests, c.cols, c.client, c.defaultWidth), c.widths) << c.what;
  }
  // Shared columns fill the client area exactly, grid lines included, for any width.
  for (int client = 50; client < 400; client += 7) {
    // The default width of 1 stays below the smallest share, (50 - 13 - 4) / 3 = 11. A larger
    // minimum could push the sum past the client width. The 4 added below is one grid line per
    // column.
    const std::vector<int> w = layoutColumnWidths({"0", "13", "0", "0"}, 4, client, 1);
    EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0) + 4, client) << client;
  }
}

// The sort exactly as the grid's description gives it, recursing on both parts in order.
void literalQuicksort(std::vector<int>& v, int lo, int hi, const std::function<int(int, int)>& cmp) {
  if (lo >= hi) return;
  auto swap = [&](int a, int b) {
    if (a != b) std::swap(v[a], v[b]);
  };
  // The middle element becomes the pivot and stays at lo during the partition, since the swaps in
  // the loop touch higher positions.
  swap((lo + hi) / 2, lo);
  int i = hi, j = lo + 1;
  while (i >= j) {
    while (j <= hi && cmp(v[j], v[lo]) <= 0) ++j;
    while (i >= lo && cmp(v[i], v[lo]) > 0) --i;
    if (j < i) swap(j, i);
  }
  // Here i is the last position whose value is not greater than the pivot, so this swap puts the
  // pivot in its final place between the two parts.
  swap(lo, i);
  literalQuicksort(v, lo, i - 1, cmp);
  literalQuicksort(v, i + 1, hi, cmp);
}

std::vector<int> sorted(std::vector<int> v, int lo, int hi, const std::function<int(int, int)>& byValue) {
  // The callbacks receive positions, not values, and look them up in v at call time, so a
  // comparison sees the swaps already made.
  sortRowRange(
      lo, hi, [&](int a, int b) { return byValue(v[a], v[b]); },
      [&](int a, int b) { std::swap(v[a], v[b]); });
  return v;
}

TEST(StringGridRules, SortMovesRowsExactlyAsTheDescribedQuicksort) {
  std::mt19937 random(20);
  // Ties (values compared by a tenth) show that the unstable result is the described one.
  const auto byTenth = [](int a, int b) { return a / 10 - b / 10; };
  const auto plain = [](int a, int b) { return (a > b) - (a < b); };
  for (int n : {0, 1, 2, 3, 7, 50, 1000}) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int& x : v) x = static_cast<int>(random() % 200);
    for (const auto& cmp : {std::function<int(int, int)>(byTenth), std::function<int(int, int)>(plain)}) {
      std::vector<int> expected = v;
      // For n of 0 or 1 the range runs from 1 to -1 or 0, which is empty and must leave the vector
      // alone.
      literalQuicksort(expected, 1, n - 1, cmp);  // row 0 is a title row
      const std::vector<int> got = sorted(v, 1, n - 1, cmp);
      EXPECT_EQ(got, expected) << n;
      if (n > 0) {
        EXPECT_EQ(got[0], v[0]);
      }
      // std::min(n, 1) skips the title row and still gives a valid iterator for the empty vector.
      EXPECT_TRUE(std::is_sorted(got.begin() + std::min(n, 1), got.end(),
                                 [&](int a, int b) { return cmp(a, b) < 0; }));
    }
  }
}

TEST(StringGridRules, SortWithAnAlwaysEqualComparisonStillMovesRows) {
  // Traced: the middle swap gives 1,0,2, placing the pivot gives 2,0,1, and the left part 2,0 then
  // becomes 0,2.
  EXPECT_EQ(sorted({0, 1, 2}, 0, 2, [](int, int) { return 0; }), (std::vector<int>{0, 2, 1}));
}

TEST(StringGridRules, SortEndsForAComparisonThatIsNotAnOrder) {
  for (int answer : {1, -1}) {
    std::vector<int> v(300);
    std::iota(v.begin(), v.end(), 0);
    // With 1 even the pivot counts as greater than itself, so no order can be expected, just an
    // end and the same 300 values.
    const std::vector<int> got = sorted(v, 0, 299, [answer](int, int) { return answer; });
    std::vector<int> check = got;
    std::sort(check.begin(), check.end());
    EXPECT_EQ(check, v) << "still a permutation, answer " << answer;
  }
}

}  // namespace
}  // namespace lumbra
