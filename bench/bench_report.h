#pragma once

#include <cstdio>
#include <string>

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

}  // namespace lumbra::bench
