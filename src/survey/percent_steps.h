#pragma once

#include <cstdint>

#include "util/progress.h"

namespace lumbra {

// Progress over n items in whole per cents: at(k) before item k calls progress with each per cent
// that k has reached since the last call, and says false once progress asked to stop.
class PercentSteps {
 public:
  PercentSteps(const Progress& progress, int64_t n) : progress_(progress), n_(n) {}
  bool at(int64_t k) {
    while (k >= next_ && percent_ < 100) {
      if (!progress_(percent_)) return false;
      ++percent_;
      next_ = (n_ * percent_ + 99) / 100;
    }
    return true;
  }

 private:
  const Progress& progress_;
  int64_t n_;
  int64_t next_ = 0;
  int percent_ = 0;
};

}  // namespace lumbra
