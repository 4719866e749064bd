#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "util/progress.h"

namespace lumbra {

class SeisFile;

// The bytes [from, from + length) of the header record of many traces, for passes that need only
// a few fields of every header (the key fields of a survey). The records are read as the file lies
// (records at a fixed distance): a run of consecutive records with one read when they are close
// together, else each record's bytes from `from` to its end with a read of their own, so that the
// samples between far-apart records are not copied. A pass over many records of a local file is
// shared between several threads, each reading blocks of traces of its own.
//
// take(place, k, window) gets the window (`length` bytes) of trace k, the place-th trace of the pass;
// it is called for every trace whose whole header record could be read, from several threads at
// once but never twice for one place, so it may write to per-place slots without a lock. A trace whose record
// cannot be read (the file ends before it) is left out. progress hears whole per cents from the calling
// thread; when it answers false the pass stops and the result is false.
using HeaderWindowTake = std::function<void(int64_t place, int64_t k, const uint8_t* window)>;

// Every trace from first to first + count - 1 (place i: trace first + i).
bool readHeaderWindows(SeisFile& file, int64_t first, int64_t count, int from, int length,
                       const HeaderWindowTake& take, const Progress& progress = {});

// The traces listed, in the order given (place i: traces[i]).
bool readHeaderWindows(SeisFile& file, const std::vector<int64_t>& traces, int from, int length,
                       const HeaderWindowTake& take, const Progress& progress = {});

}  // namespace lumbra
