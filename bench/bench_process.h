#pragma once

#include <string>

#include "bench_data.h"

namespace lumbra::bench {

// The batch commands as whole processes (start-up, page-cache reads, writes and exit included)
// next to their peers as whole processes: segyio's C library (lumbra_bench_peer), Python with
// numpy, and dd as the limits of reading and writing the same bytes. Every line prints the
// ratio and the target or limit it is judged against.
void measureProcesses(const std::string& dir, const std::string& sectionPath, const SectionGeometry& g,
                      int reps);

}  // namespace lumbra::bench
