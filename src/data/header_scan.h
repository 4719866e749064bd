#pragma once

#include <cstdint>
#include <vector>

#include "util/bit_array.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

// One pass over the trace headers of a file, in file order, gathering what the view needs from
// every trace: which traces carry a label mark, and the range of the delay recording times
// (2-byte integer at byte 109).
//
// A label with step >= 1 marks file index k when the value of its header field (headerValueOf,
// catalogue field index) is `from` plus a whole multiple of step. Its marks are reset to one bit
// per trace (at most INT_MAX - 8: later traces are never marked) before the pass. Traces whose
// header cannot be read are left out of both the marks and the delay range.
class HeaderScan {
 public:
  // Adds a label whose marks go to `marks` (owned by the caller, which keeps it alive for Run);
  // labels with step < 1 are ignored.
  void AddLabel(int header, int from, int step, bitArray* marks);
  int LabelCount() const { return static_cast<int>(labels_.size()); }

  // Runs the pass. progress gets the percentage done whenever it changes; when it returns false
  // the pass stops there and Run returns false (what was gathered so far stays).
  bool Run(SeisFile& file, const Progress& progress = {});

  // Whether any header was read, and the smallest and largest delay of those read.
  bool DelayFound() const { return delayFound_; }
  int DelayMin() const { return delayMin_; }
  int DelayMax() const { return delayMax_; }

 private:
  struct Label {
    int header;
    int from;
    int step;
    bitArray* marks;
  };
  std::vector<Label> labels_;
  bool delayFound_ = false;
  int delayMin_ = 0;
  int delayMax_ = 0;
};

}  // namespace lumbra
