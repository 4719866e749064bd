#pragma once

#include <string>

#include "bench_data.h"

namespace lumbra::bench {

// Writing trace headers in place: an update of one header of every trace by an expression
// (TraceHeaderUpdate, with its undo journal) and an import of one column of a trace-header text
// file (TraceHeaderImport), each against segyio reading and writing that field trace by trace.
// The section file (geometry g) is changed at bytes 181-184 only, which no other measurement reads.
void measureHdrWrite(const std::string& sectionPath, const SectionGeometry& g, const std::string& dir,
                     int reps);

}  // namespace lumbra::bench
