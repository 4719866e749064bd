#include "data/processing_check.h"

#include <cmath>

#include "util/error.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

ProcessingCheck fail(ProcessingCheck r, int field, std::string error) {
  r.ok = false;
  r.field = field;
  r.error = std::move(error);
  r.filterOn = false;
  r.agcOn = false;
  return r;
}

}  // namespace

FilterCornersCheck CheckFilterCorners(const double corners[4]) {
  FilterCornersCheck r;
  for (int i = 0; i < 4; ++i) {
    if (!(corners[i] >= 0)) {
      r.field = i;
      r.error = "F" + std::to_string(i + 1) + " should be > 0!";
      return r;
    }
  }
  if (!(corners[0] < corners[1] && corners[1] < corners[2] && corners[2] < corners[3])) {
    r.field = 0;
    r.error = "Condition F1 < F2 < F3 < F4 must be true!";
    return r;
  }
  r.ok = true;
  return r;
}

ProcessingCheck CheckProcessing(const ProcessingInput& input) {
  ProcessingCheck r;
  double values[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    const std::string& text = i < 4 ? input.corners[i] : input.agcWindow;
    try {
      values[i] = parseReal(text);
    } catch (const Error& e) {
      return fail(r, i, e.what());
    }
    // the view keeps them as floats
    if (!std::isfinite(static_cast<float>(values[i]))) {
      const std::string name = i < 4 ? "F" + std::to_string(i + 1) : std::string("AGC window");
      return fail(r, i, name + " should be a finite number!");
    }
    if (i < 4) r.corners[i] = values[i];
  }
  r.agcWindow = values[4];

  // Corners matter only to a filter that is on: stored corners that do not rise never block an AGC
  // or inversion change (the display controls check them again when they switch the filter on).
  if (input.useFilter) {
    const FilterCornersCheck corners = CheckFilterCorners(r.corners);
    if (!corners.ok) return fail(r, corners.field, corners.error);
  }
  r.filterOn = input.useFilter;

  if (input.useAgc) {
    if (!(r.agcWindow > 0)) return fail(r, 4, "AGC window should be > 0!");
    if (input.traceLengthMs > 0 && r.agcWindow > input.traceLengthMs)
      return fail(r, 4,
                  "AGC window should not be longer than the traces (" +
                      formatText("%g", input.traceLengthMs) + " ms)!");
    r.agcOn = true;
  }
  r.ok = true;
  return r;
}

}  // namespace lumbra
