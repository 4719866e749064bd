#pragma once

#include <string>

namespace lumbra::bench {

// Lists a folder of 10 000 small SEG-Y files written below parent, reps times, next to plain reads
// of each file's first 3600 bytes, and prints both times and their ratio.
void measureDirListing(const std::string& parent, int reps);

}  // namespace lumbra::bench
