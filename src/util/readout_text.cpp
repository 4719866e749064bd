/*
 * Formats the cursor read-outs, and gets the widest trace and time texts by passing negated
 * extremes to the same formatters.
 */
#include "util/readout_text.h"

#include <cmath>
#include <cstdio>

namespace lumbra {

std::string TraceReadoutText(long long trace) {
  char text[40];
  std::snprintf(text, sizeof text, "Trc=%lld", trace);
  return text;
}

std::string TimeReadoutText(double seconds) {
  char text[400];
  std::snprintf(text, sizeof text, "Time=%.1f", seconds * 1000.0);
  return text;
}

std::string SampleReadoutText(double value) {
  char text[400];
  // Magnitudes below 0.001, zero included, get seven decimals: 0.00025 shows as 0.0002500.
  std::snprintf(text, sizeof text, std::fabs(value) >= 0.001 ? "Smp=%10.3f" : "Smp=%10.7f", value);
  return text;
}

WidestReadouts WidestReadoutTexts(int64_t traceCount, double durationSeconds) {
  WidestReadouts out;
  // 100 traces give "Trc=-101"; a count of zero or less gives "Trc=-1".
  const long long last = traceCount > 0 ? static_cast<long long>(traceCount) + 1 : 1;
  out.trace = TraceReadoutText(-last);
  const double duration = std::isfinite(durationSeconds) ? std::fabs(durationSeconds) : 0.0;
  out.time = TimeReadoutText(-duration);
  return out;
}

}  // namespace lumbra
