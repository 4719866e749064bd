#pragma once

#include <string>

#include "bench_data.h"

namespace lumbra::bench {

// The trace-headers list: one screenful of the table read and formatted as the list's model does it
// when it paints, on a sparse 10 GiB file; a forward search for the last trace's value of the
// section file against segyio reading the field of every trace and searching the array; the headers
// a binary search reads. sectionPath is the benchmark's section file (of geometry g); the sparse file
// is written into dir and removed.
void measureHdrList(const std::string& sectionPath, const SectionGeometry& g, const std::string& dir,
                    int reps);

}  // namespace lumbra::bench
