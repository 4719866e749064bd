#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra::bench {

// The same work as the program's operations, done through segyio's C interface (the peer). Each
// raises std::runtime_error when segyio reports a failure, so a failed run never gives a time.

// Every trace read with segy_readtrace and converted to native floats with segy_to_native, in file
// order. Returns the sum, over the traces, of sample (k mod samples) of trace k.
double peerDecodeAll(const std::string& path);

// The 4-byte field at 1-based byte position pos of every trace header, with segy_field_forall.
// Returns the sum of the values.
int64_t peerHeaderScan(const std::string& path, int pos);
// The values themselves, in trace order.
std::vector<int> peerHeaderValues(const std::string& path, int pos);

// The file written as a SEG-Y file with IEEE samples (format 5): the text header, the binary header
// with the new format code, then for every trace its header and its samples read, converted to
// native floats, converted to IEEE and written.
void peerSaveAsIeee(const std::string& source, const std::string& target);

// segy_open, the binary header and the trace count. Returns the trace count.
int64_t peerOpen(const std::string& path);

}  // namespace lumbra::bench
