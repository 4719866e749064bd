#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra {

class SeisFile;
class SeisHdrDescr;

// What the trace header and trace data panels (and `lumbra-cli header`) show of one trace: the
// catalogue fields of its header, a raw dump of the header as 2- or 4-byte integers, and the
// samples with index and time.

// "%3d-%3d " of a field's first and last byte (the size is the last decimal digit of the type
// code); empty for a type code below 1 (a computed field).
std::string traceFieldBytesText(int typeCode, int position);
// A header value cut toward zero and written with "%d"; values beyond the int range are written in
// full rather than wrapped, a value that is no number as "nan".
std::string traceFieldValueText(double value);

// The "1st byte" choices of the dump: 1 .. headerLength - width + 1 (width 2 or 4).
int dumpPositionCount(int headerLength, int width);
// Rows of the dump from first byte b: (headerLength - b + 1) / width (0 when b lies outside).
int dumpRowCount(int headerLength, int first, int width);
// "%3d-%3d " of row r.
std::string dumpBytesText(int first, int width, int row);
// The signed integer of row r, in the file's byte order.
int32_t dumpValue(const uint8_t* header, int first, int width, int row, bool bigEndian);

// One sample as listed: "%g" below 0.000001 in magnitude (zero included), "%10.3f" from 0.001
// on, "%10.7f" in between.
std::string sampleValueText(double value);
// Time of row j in ms: (j + delay) * interval * 1000, with "%g".
std::string sampleTimeText(int row, int delay, double intervalSeconds);
// The delay of a trace record in samples: 0, unless the file applies the header delay and is a
// SEG-Y file; then the delay recording time (trace header bytes 109-110, ms) over the interval,
// plus one half, cut toward zero.
int traceDelaySamples(const SeisFile& file, const uint8_t* record);

// The bytes of file index k's header record and of the header extensions after it
// (file.sampleOffset() bytes), read from the file; empty when they cannot be read.
std::vector<uint8_t> traceHeaderBytes(SeisFile& file, int64_t k);

// The value texts of every catalogue field for a header of trace index k (0-based number in the
// file): what the "&Items" page lists.
std::vector<std::string> traceFieldValueTexts(SeisFile& file, const SeisHdrDescr& descr, int64_t k,
                                              const uint8_t* header);

}  // namespace lumbra
