#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_clock.h"

namespace lumbra::bench {

// The report's lines: a label in a column of 50 characters, then the figures.

inline std::string fmt(const char* f, double a, double b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

inline std::string timeText(const Timings& t) {
  return fmt("%9.2f ms (best %.2f", t.median(), t.best()) + fmt(", cpu %.2f)", t.cpuMedian());
}

// The verdict on the wall-time medians, with a note when the processor times would judge otherwise.
inline std::string verdict(bool met, bool metOnCpu) {
  std::string v = met ? "MET" : "MISSED";
  if (met != metOnCpu) v += metOnCpu ? " (MET on processor time)" : " (MISSED on processor time)";
  return v;
}

inline void line(const std::string& label, const std::string& rest) {
  std::printf("  %-50s %s\n", label.c_str(), rest.c_str());
  std::fflush(stdout);
}

// Runs the sides of a measurement reps times in turn, rotating which goes first.
inline void rotateSides(int reps, const std::vector<std::function<void()>>& sides) {
  for (int r = 0; r < reps; ++r)
    for (size_t i = 0; i < sides.size(); ++i) sides[(i + static_cast<size_t>(r)) % sides.size()]();
}

}  // namespace lumbra::bench
