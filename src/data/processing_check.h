#pragma once

#include <string>

namespace lumbra {

// What the processing dialog's edits and switches hold.
struct ProcessingInput {
  std::string corners[4];  // F1 ... F4 in Hz
  std::string agcWindow;   // ms
  bool useFilter = false;
  bool useAgc = false;
  // Length of the open file's traces in ms (samples x interval); 0 when no file is open.
  double traceLengthMs = 0;
};

// The checked values. On failure error holds the message (without the "Error : " prefix) and
// field the edit to focus: 0 ... 3 for F1 ... F4, 4 for the AGC window.
struct ProcessingCheck {
  bool ok = false;
  std::string error;
  int field = -1;
  double corners[4] = {0, 0, 0, 0};
  double agcWindow = 0;
  bool filterOn = false;
  bool agcOn = false;
};

// The band-pass corners a filter can run with: each 0 or more ("F1 should be > 0!", ...) and
// strictly rising ("Condition F1 < F2 < F3 < F4 must be true!"); field is the corner to focus.
struct FilterCornersCheck {
  bool ok = false;
  std::string error;
  int field = -1;
};
FilterCornersCheck CheckFilterCorners(const double corners[4]);

// The processing dialog's rules. The five texts are parsed in order F1 ... F4, window; each must be
// a finite number within the range of a float (the view keeps floats). With the filter on the
// corners must pass CheckFilterCorners; with it off they are stored as they are (switching the
// filter on later checks them). With AGC on the window must be above 0 and, when a file is open,
// no longer than its traces. The filter and AGC switches of the result are on when asked for and
// valid.
ProcessingCheck CheckProcessing(const ProcessingInput& input);

}  // namespace lumbra
