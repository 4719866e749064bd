#pragma once

#include <string>

#include "bench_data.h"

namespace lumbra::bench {

// [R] Files on a web server (lighttpd on a loopback port): opening a sparse 10 GiB file, a header
// scan and the first screen of traces of the section file, each against libcurl fetching the same
// bytes with the same number of requests, and the memory the source holds. Skipped with a line
// when lighttpd is not installed.
void measureRemote(const std::string& dir, const std::string& sectionPath, const SectionGeometry& g,
                   int reps);

}  // namespace lumbra::bench
