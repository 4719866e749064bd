#pragma once

#include <string>

namespace lumbra::bench {

// [S] Surveys, on a regular inline-major cube of 500 x 500 traces of 1000 IBM samples (about
// 1.06 GB) written into dir: the geometry pass against segyio opening the file and inferring its
// geometry (target: 3x faster); the second open with the sidecar index (target: under 50 ms); an
// inline and a crossline against segyio's line reads (target: 2x faster; a plain read of the same
// records printed as the limit); a time slice from the slice cache against segyio's depth slice
// (target: 50x faster), and read directly; the cache build against a plain sequential read of the
// file (target: within 1.5x) and the memory the build takes.
void measureSurvey(const std::string& dir, int reps);

}  // namespace lumbra::bench
