/*
 * Scans the trace once for its peak absolute value; a null pointer or a non-positive count gives
 * 1.
 */
#include "data/auto_gain.h"

#include <cmath>

namespace lumbra {

double AutoGainFor(const float* samples, int count) {
  double a = 0;
  for (int i = 0; samples && i < count; ++i) {
    const double v = std::fabs(static_cast<double>(samples[i]));
    if (v > a) a = v;  // NaN never wins
  }
  return (a > 0 && std::isfinite(a)) ? 2.0 / a : 1.0;
}

}  // namespace lumbra
