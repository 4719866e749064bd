/*
 * Turns one trace's header bytes and samples into the texts of a listing. traceHeaderBytes reads
 * the bytes from the file; traceFieldValueTexts then formats them by catalogue field, and the dump
 * functions as a table of equal-width integers. Byte positions count from 1 throughout, rows from
 * 0.
 */
#include "data/trace_dump.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "codec/byte_order.h"

namespace lumbra {

std::string traceFieldBytesText(int typeCode, int position) {
  if (typeCode < 1) return {};
  char text[64];
  // A type code ending in 4 at position 5 gives bytes 5 to 8.
  std::snprintf(text, sizeof text, "%3lld-%3lld ", static_cast<long long>(position),
                static_cast<long long>(position) + typeCode % 10 - 1);
  return text;
}

std::string traceFieldValueText(double v) {
  if (std::isnan(v)) return "nan";
  char text[512];
  const double t = std::trunc(v);
  // The range is tested before the cast because converting a double outside the int range is
  // undefined. Infinities take the other branch; the buffer holds the 309 digits of the largest
  // double.
  if (t >= INT_MIN && t <= INT_MAX)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(t));
  else
    std::snprintf(text, sizeof text, "%.0f", t);
  return text;
}

int dumpPositionCount(int headerLength, int width) {
  return headerLength >= width ? headerLength - width + 1 : 0;
}

int dumpRowCount(int headerLength, int first, int width) {
  if (width <= 0 || first < 1 || first > headerLength) return 0;
  // Only whole rows count: 240 bytes from byte 3 with width 4 give 238 / 4 = 59 rows, and the last
  // two bytes are not listed.
  return (headerLength - first + 1) / width;
}

std::string dumpBytesText(int first, int width, int row) {
  char text[32];
  const int b = first + width * row;
  std::snprintf(text, sizeof text, "%3d-%3d ", b, b + width - 1);
  return text;
}

int32_t dumpValue(const uint8_t* header, int first, int width, int row, bool bigEndian) {
  const int b = first + width * row;
  return width == 2 ? readInt16At(header, b, bigEndian) : readInt32At(header, b, bigEndian);
}

std::string sampleValueText(double v) {
  char text[64];
  const double a = std::fabs(v);
  if (a < 0.000001)
    std::snprintf(text, sizeof text, "%g", v);
  else if (a >= 0.001)
    std::snprintf(text, sizeof text, "%10.3f", v);
  else
    std::snprintf(text, sizeof text, "%10.7f", v);
  return text;
}

std::string sampleTimeText(int row, int delay, double interval) {
  char text[64];
  // Row 10 with delay 5 at 0.002 s gives 15 * 0.002 * 1000 = 30.
  std::snprintf(text, sizeof text, "%g", (static_cast<double>(row) + delay) * interval * 1000.0);
  return text;
}

int traceDelaySamples(const SeisFile& file, const uint8_t* record) {
  const double dt = file.sampleInterval();
  // Written as !(dt > 0) so that a NaN interval is refused too, before the division.
  if (!file.headerDelayOn() || file.typeName() != "SEG-Y" || !(dt > 0)) return 0;
  const double d = readInt16At(record, 109, file.isBigEndian());
  // 103 ms at 0.004 s gives 25.75 + 0.5, cut to 26 samples.
  return static_cast<int>(std::trunc(d / (dt * 1000.0) + 0.5));
}

std::vector<uint8_t> traceHeaderBytes(SeisFile& file, int64_t k) {
  // A record shorter than the header part is refused, as the resize below would otherwise lengthen
  // it with zeros.
  if (!file.isOpen() || file.recordSize() < file.sampleOffset()) return {};
  // readTrace gets room for the whole record; the samples are cut off afterwards.
  std::vector<uint8_t> record(static_cast<size_t>(file.recordSize()));
  if (!file.readTrace(k, record.data())) return {};
  record.resize(static_cast<size_t>(file.sampleOffset()));
  return record;
}

std::vector<std::string> traceFieldValueTexts(SeisFile& file, const SeisHdrDescr& descr, int64_t k,
                                              const uint8_t* header) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(descr.fieldCount()));
  for (int i = 0; i < descr.fieldCount(); ++i)
    out.push_back(traceFieldValueText(file.headerValueOf(k, i, header)));
  return out;
}

}  // namespace lumbra
