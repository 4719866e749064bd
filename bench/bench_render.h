#pragma once

#include <string>
#include <vector>

#include "bench_clock.h"
#include "data/seis_file.h"

namespace lumbra::bench {

// One rendering case: the screen picture of the view (canvas cleared, the trace panel drawn) at a
// trace spacing, in a display mode.
struct RenderOutcome {
  std::string label;
  bool measured = false;
  std::string reason;  // why not, when not measured
  Timings frames;      // one run per frame
};

// Times every rendering case on an open file. Before each case the trace cache is emptied and one
// picture brings the visible traces into it, so the timed frames read no file. frames is the most
// timed frames per case. With a pictures folder, the last frame of every case is written there as
// a PPM file. A non-empty `only` keeps the cases whose label contains it.
std::vector<RenderOutcome> measureRendering(SeisFile& file, int frames, const std::string& pictures,
                                            const std::string& only = {});

// Wheel steps: the wiggle picture with fill, zoomed by the factor of one wheel notch (1.12) about
// the middle of the canvas, step after step out from 2 px per trace; each timed frame is the first
// picture at its new scale, with the trace cache as the step before left it (traces that come into
// view are read and decoded in that frame). One run per step.
Timings measureWheelSteps(SeisFile& file, int steps);

}  // namespace lumbra::bench
