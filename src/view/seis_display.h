#pragma once

#include <string>

#include "plot/display_state.h"
#include "plot/gfx_seis_obj.h"

namespace lumbra {

class SeisFile;
class bitArray;

// What the windows around the seismic view need of it: the display state, read and handed back
// whole, the file it shows with the label marks of its last header scan, its visible area, and its
// own commands that change the state from the data (the fits and the auto gain). The controls
// panel, the option dialogs and the hardcopy page work through this, never the view's class.
class SeisDisplay {
 public:
  // (time, trace) of the visible area's top-left and bottom-right pixels.
  struct WorldRect {
    DataPoint topLeft;
    DataPoint bottomRight;
  };

  virtual ~SeisDisplay() = default;

  virtual const DisplayState& Display() const = 0;
  // Takes a changed copy of Display(): the view shows it and tells that it changed.
  virtual void SetDisplay(const DisplayState& state) = 0;

  virtual bool HasFile() const = 0;
  // The file object (there is one even when no file is shown) and the shown file's path.
  virtual SeisFile* File() const = 0;
  virtual const std::string& FileName() const = 0;
  // One per label row of Display(): the traces (by file index) that may carry a label.
  virtual const bitArray* LabelMarks() const = 0;
  virtual WorldRect VisibleWorldRect() const = 0;

  // Modes: 1 fit, 6 fit time, 7 fit traces, 2 arm the window zoom, 3 previous, 4/5 in/out,
  // 8/9 traces in/out, 10/11 time in/out.
  virtual void Zoom(int mode) = 0;
  // The gain of the current trace (the first without one): which 1 wiggles, 2 colours, 3 both.
  virtual void AutoGain(int which) = 0;
};

}  // namespace lumbra
