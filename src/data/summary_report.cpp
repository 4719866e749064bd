/*
 * Builds the text report of an open seismic file as a list of lines. summaryReport appends them in
 * reading order: name and kind, encodings and byte order, trace and sample figures, the numbers of
 * the first and last trace, and finally the warnings. It asks the general file object for what the
 * kinds share and the SEG-Y object, where there is one, for details such as the revision fields or
 * the reason for a byte order. The helpers ahead of it format single lines or pick numbers out of
 * a trace header.
 */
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
  // Negative zero compares equal to 0, so the assignment replaces it with plain zero.
  if (v == 0) v = 0;  // no "-0" for an empty geometry
  char text[64];
  // Fifteen digits hide the binary rounding noise of products such as interval * 1000000, which
  // would show at 17 digits.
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
  // The label fills the 7 columns of "Header " in the heading line, and 11 columns hold the
  // longest 32-bit number, -2147483648, so the first value ends under "First trace".
  std::snprintf(text, sizeof text, "%-7s%11d %11d", label, static_cast<int>(first), static_cast<int>(last));
  return text;
}

// Shot point (17-20), CDP (21-24) and field record (9-12) of one trace header.
struct TraceNumbers {
  int32_t sp = 0;
  int32_t cdp = 0;
  int32_t ffid = 0;
};

// The values are listed in the member order of TraceNumbers (sp, cdp, ffid), not in byte order;
// changing the order of the members means changing it here too.
TraceNumbers numbersOf(const uint8_t* header, bool bigEndian) {
  return {readInt32At(header, 17, bigEndian), readInt32At(header, 21, bigEndian),
          readInt32At(header, 9, bigEndian)};
}

// The fields of a later revision the binary header sets, one line each.
void revisionLines(const SegyFile& file, std::vector<std::string>& out) {
  const SegyGeometry& g = file.geometry();
  if (g.byteOrderConstant) out.push_back("Byte-order constant : 16909060 (bytes 3297-3300)");
  // Revisions 0 and 1 get no line, nor does a value above 9.
  if (g.revision >= 2 && g.revision <= 9)
    out.push_back("SEG-Y Revision      : " + integerText(g.revision) + "." + integerText(g.revisionMinor));
  if (g.headerExtensions > 0) out.push_back("Trace Header Extensions: " + integerText(g.headerExtensions));
  // 3600 is the usual start of the traces, after the 3200-byte text header and the 400-byte binary
  // header, so only another offset is worth a line.
  if (g.traceStart != 3600 && !file.isCggStage())
    out.push_back("First Trace Offset  : " + integerText(g.traceStart));
  if (g.declaredTraceCount > 0) out.push_back("Declared Trace Count: " + integerText(g.declaredTraceCount));
}

}  // namespace

std::string sampleFormatName(const std::string& typeName, int code) {
  // Entry code - 1 names the code, so code 5 is "IEEE Float(32 bit)". The null entries hold the
  // places of codes 13 and 14, which have no name; without them 15 and 16 would be misnamed.
  static const char* const segy[] = {"IBM Float (32 bit)",
                                     "Integer   (32 bit)",
                                     "Integer   (16 bit)",
                                     "Fixed point with gain (obsolete)(32 bit)",
                                     "IEEE Float(32 bit)",
                                     "IEEE Float(64 bit)",
                                     "Integer   (24 bit)",
                                     "Integer   (8 bit)",
                                     "Integer   (64 bit)",
                                     "Unsigned Integer (32 bit)",
                                     "Unsigned Integer (16 bit)",
                                     "Unsigned Integer (64 bit)",
                                     nullptr,
                                     nullptr,
                                     "Unsigned Integer (24 bit)",
                                     "Unsigned Integer (8 bit)"};
  // Also indexed by code - 1. The number of entries must agree with the upper limit tested below.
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
  // The same code means different things in the two tables: 3 is a 16-bit integer in SEG-Y but a
  // native float in CST. A SEG-Y code without a name ends at "Unknown" and is not looked up in the
  // CST table.
  if (typeName == "SEG-Y") {
    if (code >= 1 && code <= 16 && segy[code - 1]) return segy[code - 1];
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

  // Null for a file that is not a SegyFile, so each use below tests the pointer first. SU files
  // pass the cast too, hence the extra isSu() tests where a line applies to SEG-Y alone.
  const auto* segy = dynamic_cast<const SegyFile*>(&file);
  // Worked out for every kind but printed only in the branch for SEG-Y and SU files.
  const char* byteOrder = file.isBigEndian() ? "Big Endian byte order" : "Little Endian (PC) byte order";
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
      if (segy && segy->extendedTextHeaders() > 0) {
        out.push_back("Extended Text Headers: " + integerText(segy->extendedTextHeaders()));
        out.push_back(" ");
      }
    }
    out.push_back(byteOrder);
    // The reason when the binary header's byte-order constant or nothing at all decided the order.
    if (segy && !file.isSu() && (segy->geometry().byteOrderConstant || !segy->geometry().usable) &&
        !segy->geometry().byteOrderReason.empty())
      out.push_back("                    : " + segy->geometry().byteOrderReason);
    // SU files are left out because they have no binary header from which these fields could come.
    if (segy && !file.isSu()) revisionLines(*segy, out);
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
  // Little-endian files store IBM words in one of two orders; the one chosen and why.
  if (segy && !file.isSu() && file.formatCode() == 1 && !segy->isBigEndian() &&
      !segy->ibmOrderReason().empty()) {
    // This order is separate from the file's own byte order: the headers can be little-endian
    // while the IBM words are stored most significant byte first.
    out.push_back(std::string("                    : ") + (segy->samplesBigEndian()
                                                               ? "IBM words most significant byte first"
                                                               : "IBM words least significant byte first"));
    out.push_back("                    : " + segy->ibmOrderReason());
  }
  // The interval is in seconds here: 0.002 prints as 2000.
  out.push_back("Sample Interval (uS): " + numberText(interval * 1000000));
  if (segy && file.isSu() && segy->suIntervalFromSetting())
    out.push_back(
        "                    : the traces give none (bytes 117-118): the SU interval setting is used");
  // In milliseconds, from the first sample to the last, hence one interval fewer than samples:
  // 1001 samples at 0.002 s give 2000.
  out.push_back("Time Length         : " + numberText(interval * (samples - 1) * 1000));
  out.push_back(kRule);

  // CST files have no such block, as numbersOf reads SEG-Y header positions. The count test keeps
  // an empty selection from asking for a first trace.
  if (isSegy && shown > 0) {
    // The two headers live in cache slots; the first one's values are taken before the second read.
    const uint8_t* first = file.traceHeader(0);
    const TraceNumbers a = first ? numbersOf(first, file.isBigEndian()) : TraceNumbers{};
    // Index -1 asks for the last displayed trace. It is not requested when the first could not be
    // read, so one null test below covers both.
    const uint8_t* last = first ? file.traceHeader(-1) : nullptr;
    if (last) {  // a trace that cannot be read leaves the block out
      const TraceNumbers b = numbersOf(last, file.isBigEndian());
      out.push_back("Header First trace Last trace");
      out.push_back(pairLine("SP", a.sp, b.sp));
      out.push_back(pairLine("CDP", a.cdp, b.cdp));
      out.push_back(pairLine("FFID", a.ffid, b.ffid));
    }
  }
  if (file.junkBytes() != 0)
    out.push_back("Warning: " + integerText(file.junkBytes()) + " bytes of junk at EOF");
  // The file's own warnings close the report, in the order the file object keeps them.
  for (const std::string& w : file.openWarnings()) out.push_back("Warning: " + w);
  return out;
}

// The text ends with eol after its last line as well, so a caller need not add one; an empty list
// gives an empty text.
std::string joinReportLines(const std::vector<std::string>& lines, const std::string& eol) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += eol;
  }
  return text;
}

}  // namespace lumbra
