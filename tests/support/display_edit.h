#pragma once

// Tests change a view's display state as the windows do: a copy, edited, handed back.

#include <vector>

#include "plot/display_state.h"

namespace lumbra::test {

template <class View, class Edit>
void editDisplay(View& view, Edit edit) {
  DisplayState d = view.Display();
  edit(d);
  view.SetDisplay(d);
}

// count label rows from parallel arrays (null when count is 0).
inline std::vector<HeaderLabel> labelRows(int count, const int* headers, const int* from, const int* step) {
  std::vector<HeaderLabel> rows;
  for (int i = 0; i < count; ++i) rows.push_back(HeaderLabel{headers[i], from[i], step[i]});
  return rows;
}

}  // namespace lumbra::test
