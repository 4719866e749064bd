#include "util/string_grid_rules.h"

#include "util/error.h"
#include "util/text_util.h"

namespace lumbra {

int widthRequestValue(const std::string& text) {
  if (trimText(text).empty()) return 0;
  try {
    return parseInt(text);
  } catch (const Error&) {
    return 0;
  }
}

std::vector<int> layoutColumnWidths(const std::vector<std::string>& requests, int colCount, int clientWidth,
                                    int defaultColWidth) {
  if (colCount <= 0) return {};
  const size_t n = static_cast<size_t>(colCount);
  std::vector<double> w(n, 0.0);
  double fixedSum = 0;
  int unfixed = 0;
  for (size_t i = 0; i < n; ++i) {
    w[i] = i < requests.size() ? widthRequestValue(requests[i]) : 0;
    if (w[i] != 0)
      fixedSum += w[i] + 1;
    else
      ++unfixed;
  }
  if (unfixed > 0) {
    double share = (clientWidth - fixedSum) / unfixed - 1;
    if (defaultColWidth > share) share = defaultColWidth;
    for (double& v : w)
      if (v == 0) v = share;
  }
  std::vector<int> widths(n);
  double c = 0;
  long long previousEdge = 0;
  for (size_t i = 0; i < n; ++i) {
    c += w[i] + 1;
    // Truncated toward zero; the nudge keeps a sum that is whole on paper (the last edge at the
    // client width) from dropping a pixel to a binary rounding error.
    const long long edge = static_cast<long long>(c >= 0 ? c + 1e-7 : c - 1e-7);
    widths[i] = static_cast<int>(edge - previousEdge - 1);
    previousEdge = edge;
  }
  return widths;
}

void sortRowRange(int lo, int hi, const std::function<int(int, int)>& compare,
                  const std::function<void(int, int)>& swap) {
  while (lo < hi) {
    swap((lo + hi) / 2, lo);
    int i = hi;
    int j = lo + 1;
    while (i >= j) {
      while (j <= hi && compare(j, lo) <= 0) ++j;
      // The pivot compares equal to itself, so i stops at lo; stopping there and stepping past a
      // swapped pair change nothing for a consistent comparison but end the loop for any other.
      while (i > lo && compare(i, lo) > 0) --i;
      if (j < i) swap(j++, i--);
    }
    swap(lo, i);
    // The two parts are independent: the smaller one by a nested call, the larger one here.
    if (i - lo < hi - i) {
      sortRowRange(lo, i - 1, compare, swap);
      lo = i + 1;
    } else {
      sortRowRange(i + 1, hi, compare, swap);
      hi = i - 1;
    }
  }
}

}  // namespace lumbra
