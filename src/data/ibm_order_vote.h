#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra {

// Which byte order the IBM samples (format 1) of a little-endian file are stored in: most
// significant byte first, as IBM words have always been written, or in the file's order.
//
// Each sampled trace votes for the order in which more of its words read as plausible values:
// zeros, or normalised IBM values within the single range whose exponents lie within two of the
// trace's median exponent (recorded data varies smoothly; the bytes of the other order give
// exponents all over the range). A trace whose words are equally plausible both ways (a constant
// trace) votes for the order whose median exponent lies nearer to 16^0, and a trace without a
// difference does not vote. The traces' majority decides; without one the default does. One odd
// sample cannot turn a trace, and a few odd traces cannot turn the file.
struct IbmOrderVote {
  bool fileOrder = false;  // the words are stored in the file's byte order (least significant first)
  int tracesFileOrder = 0;
  int tracesMostSignificantFirst = 0;
  int tracesUndecided = 0;
  std::string reason;  // for the summary
};

// traces: the raw sample bytes of each sampled trace (a multiple of 4 bytes each), as stored in a
// little-endian file. defaultFileOrder: the order taken when the traces do not decide.
IbmOrderVote voteIbmWordOrder(const std::vector<std::vector<uint8_t>>& traces, bool defaultFileOrder);

}  // namespace lumbra
