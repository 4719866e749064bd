#pragma once

#include <string>

#include "bench_data.h"

namespace lumbra::bench {

// [6] Spectra: the section spectrum of the whole file against segyio + numpy (the way a user would
// compute it in Python), and the work of one step of the current trace on the header, data and
// spectrum pages.
void measureSpectrum(const std::string& path, const SectionGeometry& g, int reps);

}  // namespace lumbra::bench
