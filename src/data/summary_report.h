#pragma once

#include <string>
#include <vector>

namespace lumbra {

class SeisFile;

// The plain-text summary of an open seismic file shown on the main window's "&Summary" page and
// printed by `lumbra-cli info`: name, kind, encodings, geometry, the SP, CDP and FFID of the first
// and last displayed trace, and a warning about bytes after the last whole trace.
//
// The lines come without line ends; the window joins them with "\r\n", the batch program with "\n".
// The byte-order line is the file's own (SeisFile::isBigEndian()). Reading the first and last
// displayed trace header goes through the file's trace cache, hence the non-const file.
std::vector<std::string> summaryReport(SeisFile& file);

// The name of a sample format code: SEG-Y names for a file whose type name is "SEG-Y", CST names
// for any other; "Unknown" for a code without a name.
std::string sampleFormatName(const std::string& typeName, int code);

// The lines joined, each followed by eol.
std::string joinReportLines(const std::vector<std::string>& lines, const std::string& eol);

}  // namespace lumbra
