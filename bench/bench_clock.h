#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace lumbra::bench {

// Every time is taken with the monotonic clock. The processor time of the calling thread is taken
// beside it: on a busy machine the wall time also counts the time the thread waited for a core.
using Clock = std::chrono::steady_clock;
static_assert(Clock::is_steady, "the benchmark clock must be monotonic");

inline double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Run {
  double wallMs = 0;
  double cpuMs = 0;
};

template <class F>
Run timeRun(F&& work) {
  const double cpu0 = threadCpuMs();
  const Clock::time_point start = Clock::now();
  work();
  const Clock::time_point end = Clock::now();
  return Run{std::chrono::duration<double, std::milli>(end - start).count(), threadCpuMs() - cpu0};
}

template <class F>
double timeMs(F&& work) {
  return timeRun(work).wallMs;
}

// The runs of one measurement.
class Timings {
 public:
  void add(Run r) {
    wall_.push_back(r.wallMs);
    cpu_.push_back(r.cpuMs);
  }
  bool empty() const { return wall_.empty(); }
  int count() const { return static_cast<int>(wall_.size()); }
  double best() const { return wall_.empty() ? 0.0 : *std::min_element(wall_.begin(), wall_.end()); }
  double worst() const { return wall_.empty() ? 0.0 : *std::max_element(wall_.begin(), wall_.end()); }
  double median() const { return medianOf(wall_); }
  double cpuMedian() const { return medianOf(cpu_); }

 private:
  static double medianOf(std::vector<double> s) {
    if (s.empty()) return 0.0;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
  std::vector<double> wall_;
  std::vector<double> cpu_;
};

}  // namespace lumbra::bench
