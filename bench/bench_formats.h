#pragma once

#include <string>

namespace lumbra::bench {

// [F] The sample formats of SEG-Y revision 2.1: the time per sample of each format's decoder over
// a buffer far larger than the processor's caches, against the IEEE single decoder in the same byte
// order (target: within 1.5x), and the opening of a little-endian IBM file including the vote on
// its IBM byte order (target: under 5 ms).
void measureFormats(const std::string& dir, int reps);

}  // namespace lumbra::bench
