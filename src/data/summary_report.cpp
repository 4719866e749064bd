#include "data/summary_report.h"

#include <cinttypes>
#include <cstdio>

#include "data/segy_file.h"
#include "data/seis_file.h"
#include "codec/byte_order.h"
#include "codec/sample_codec.h"

namespace lumbra {

namespace {

const char* const kRule = "------------------------------------------";  // 42 hyphens

// Shortest general text with up to 15 significant digits; integers print without a point.
std::string numberText(double v) {
  if (v == 0) v = 0;  // no "-0" for an empty geometry
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

std::string integerText(int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, v);
  return text;
}

std::string pairLine(const char* label, int32_t first, int32_t last) {
  char text[64];
  std::snprintf(text, sizeof text, "%-7s%11d %11d", label, static_cast<int>(first), static_cast<int>(last));
  return text;
}

// Shot point (17-20), CDP (21-24) and field record (9-12) of one trace header.
struct TraceNumbers {
  int32_t sp = 0;
  int32_t cdp = 0;
  int32_t ffid = 0;
};

TraceNumbers numbersOf(const uint8_t* header, bool bigEndian) {
  return {readInt32At(header, 17, bigEndian), readInt32At(header, 21, bigEndian),
          readInt32At(header, 9, bigEndian)};
}

}  // namespace

std::string sampleFormatName(const std::string& typeName, int code) {
  static const char* const segy[] = {
      "IBM Float (32 bit)", "Integer   (32 bit)",
      "Integer   (16 bit)", "Fixed point with gain (obsolete)(16 bit) - Not supported",
      "IEEE Float(32 bit)", "Integer   (8 bit) - Non standard",
      "Not used",           "Integer   (8 bit)"};
  static const char* const cst[] = {"Integer   (16 bit)",
                                    "BGN (16-bit)      ",
                                    "Native - Use IEEE folat 32 bit",
                                    "SEGD8022 format",
                                    "SEGD8042 format",
                                    "INT8 format",
                                    "VAX format",
                                    "IEEE format (32-bit floating point)",
                                    "I3EV format",
                                    "CVX format (Convex)"};
  if (typeName == "SEG-Y") {
    if (code >= 1 && code <= 8) return segy[code - 1];
  } else if (code >= 1 && code <= 10) {
    return cst[code - 1];
  }
  return "Unknown";
}

std::vector<std::string> summaryReport(SeisFile& file) {
  std::vector<std::string> out;
  const std::string& type = file.typeName();
  const bool isSegy = type == "SEG-Y";  // SU files included
  const bool isCst = type == "CST";

  out.push_back("Summary information");
  out.push_back(kRule);
  out.push_back("File : " + file.fullPath());
  if (file.isReadOnly()) out.push_back("Read Only");
  out.push_back(" ");

  const char* byteOrder = file.bigEndian() ? "Big Endian byte order" : "Little Endian (PC) byte order";
  if (isCst) {
    out.push_back("CGG CST File");
  } else {
    if (file.isSu()) {
      out.push_back("CWP/SU File");
      out.push_back(" ");
    } else {
      out.push_back("SEG-Y File");
      out.push_back(" ");
      out.push_back(file.isEbcdic() ? "EBCDIC Text Header Encoding" : "ASCII Text Header Encoding");
      out.push_back(" ");
      const auto* segy = dynamic_cast<const SegyFile*>(&file);
      if (segy && segy->extendedTextHeaders() > 0) {
        out.push_back("Extended Text Headers: " + integerText(segy->extendedTextHeaders()));
        out.push_back(" ");
      }
    }
    out.push_back(byteOrder);
    if (file.isCggStage()) {
      out.push_back("CGG STG1 Format");
      out.push_back(" ");
    }
    if (file.hasExtendedCount()) {
      out.push_back("SSC Co SEG-Y format");
      out.push_back(" ");
    }
  }
  out.push_back(" ");

  const int64_t shown = file.displayCount();
  const int samples = file.sampleCount(true);
  const double interval = file.sampleInterval();
  out.push_back("# Traces            : " + integerText(shown));
  out.push_back("# Trace Samples     : " + integerText(samples));
  out.push_back("Sample Format       : " + integerText(file.formatCode()));
  out.push_back("                    : " + sampleFormatName(type, file.formatCode()));
  // Little-endian files store IBM words in one of two orders; the one the samples showed.
  if (isSegy && !file.isSu() && file.formatCode() == 1 && !file.bigEndian())
    out.push_back(std::string("                    : ") + (file.ibmSamplesLittleEndian()
                                                               ? "IBM words least significant byte first"
                                                               : "IBM words most significant byte first"));
  out.push_back("Sample Interval (uS): " + numberText(interval * 1000000));
  out.push_back("Time Length         : " + numberText(interval * (samples - 1) * 1000));
  out.push_back(kRule);

  if (isSegy && shown > 0) {
    // The two headers live in cache slots; the first one's values are taken before the second read.
    const uint8_t* first = file.traceHeader(0);
    const TraceNumbers a = first ? numbersOf(first, file.bigEndian()) : TraceNumbers{};
    const uint8_t* last = first ? file.traceHeader(-1) : nullptr;
    if (last) {  // a trace that cannot be read leaves the block out
      const TraceNumbers b = numbersOf(last, file.bigEndian());
      out.push_back("Header First trace Last trace");
      out.push_back(pairLine("SP", a.sp, b.sp));
      out.push_back(pairLine("CDP", a.cdp, b.cdp));
      out.push_back(pairLine("FFID", a.ffid, b.ffid));
    }
  }
  if (file.junkBytes() != 0)
    out.push_back("Warning: " + integerText(file.junkBytes()) + " bytes of junk at EOF");
  return out;
}

std::string joinReportLines(const std::vector<std::string>& lines, const std::string& eol) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += eol;
  }
  return text;
}

}  // namespace lumbra
