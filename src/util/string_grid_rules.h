#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumbra {

// The rules of the string grid that need no window: column layout from width requests and the
// row sort.

// The value of one width request: its decimal integer, 0 for an empty or unreadable text.
int widthRequestValue(const std::string& text);

// Column widths for colCount columns in a client area clientWidth pixels wide. A column whose
// request (requests[i], 0 when beyond the list) is not 0 gets that width, negative ones included;
// the other columns share what is left, each at least defaultColWidth. Every column is counted
// with its 1-pixel grid line, and the edges are accumulated in floating point and truncated, so
// that fractional shares do not add up rounding errors across the row.
std::vector<int> layoutColumnWidths(const std::vector<std::string>& requests, int colCount, int clientWidth,
                                    int defaultColWidth);

// Sorts the rows lo..hi (inclusive) by quicksort with the middle row as pivot, moved to the front
// first. compare(a, b) is negative, zero or positive as row a sorts before, with or after row b;
// swap(a, b) exchanges two rows. Not stable: with a comparison that always answers 0 rows still
// move. The smaller part is sorted first and the larger one in the same call, so the depth of
// nested calls stays below log2 of the row count.
void sortRowRange(int lo, int hi, const std::function<int(int, int)>& compare,
                  const std::function<void(int, int)>& swap);

}  // namespace lumbra
