#pragma once

#include <cstdint>
#include <vector>

namespace lumbra {

// One remembered view of the seismic window: the scroll positions in canvas pixels and the two
// paper scales (millimetres per trace, millimetres per second).
struct ZITEM {
  int hpos = 0;
  int vpos = 0;
  double traceScale = 0;
  double timeScale = 0;
  friend bool operator==(const ZITEM&, const ZITEM&) = default;
};

// The zoom history of the seismic window: views pushed before every zoom and popped by "previous
// zoom". It has no depth limit.
class ZSTACK {
 public:
  void Push(const ZITEM& item) { items_.push_back(item); }
  // Takes the last pushed view into item; false (item untouched) when the stack is empty.
  bool Pop(ZITEM& item);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  const ZITEM& Top() const { return items_.back(); }

 private:
  std::vector<ZITEM> items_;
};

// Size in pixels of a virtual canvas holding count units at pixelsPerUnit: the product plus 0.5,
// truncated, kept within 0 ... INT32_MAX (a NaN gives 0).
int ViewCanvasExtent(double count, double pixelsPerUnit);

// The scroll position kept when the canvas is extent pixels long and the window shows page pixels:
// a position that would show space beyond the canvas end moves back to extent - page, and a
// negative position becomes 0.
int ClampScrollPosition(int position, int extent, int page);

}  // namespace lumbra
