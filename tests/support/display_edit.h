#pragma once

// Tests change a view's display state as the windows do: a copy, edited, handed back. (The state's
// types come with the view's header.)

#include <vector>

namespace lumbra {
struct HeaderLabel;
}

namespace lumbra::test {

template <class View, class Edit>
void editDisplay(View& view, Edit edit) {
  auto d = view.Display();
  edit(d);
  view.SetDisplay(d);
}

// count label rows from parallel arrays (null when count is 0).
template <class Label = HeaderLabel>
std::vector<Label> labelRows(int count, const int* headers, const int* from, const int* step) {
  std::vector<Label> rows;
  for (int i = 0; i < count; ++i) rows.push_back(Label{headers[i], from[i], step[i]});
  return rows;
}

}  // namespace lumbra::test
