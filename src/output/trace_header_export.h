#pragma once

#include <string>
#include <vector>

#include "output/output_result.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

struct ExportParams {
  std::string path;
  // Catalogue indexes of the exported headers, in column order; at most kMaxColumns are taken.
  std::vector<int> columns;
  bool writeInfo = true;  // "&Write Column Info": the column block before the data lines
  bool reverse = false;   // the seismic view shows the traces in reverse order
};

// Writing the values of chosen trace headers for every trace of the file's selection into a
// trace-header text file, the layout the import reads back and the header update journals in:
//
//   column block (optional):
//     "P  0 F 0 Trace index in file"         the trace-number column
//     "P%3d F%2d %s"                          a stored header: first byte, type code, description
//     "EXPR    %s = %s"                       a header defined by an expression (one line)
//     "+----------" once per column and once more
//   one data line per trace: "%11d" the 1-based trace number in the file, then "% 11.10g" per
//   column.
//
// All lines end with a line feed alone. A value is always set off from the one before by a blank
// (a negative value as wide as its field gets one more), and a value of a floating-point header
// that ten significant digits would not give back exactly gets as many digits as it needs, so that
// an import of the file writes back exactly what was exported.
class TraceHeaderExport {
 public:
  static constexpr int kMaxColumns = 512;

  // progress is called before every trace; false aborts (the partial file stays).
  static OutputResult Export(SeisFile& file, const ExportParams& params,
                             const Progress& progress = {});

  // The column block (with its separator line) for catalogue columns.
  static std::string ColumnBlock(const std::vector<int>& columns);
  // A column line of a stored field, and the separator for count columns (the trace-number column
  // not counted).
  static std::string ColumnLine(int position, int typeCode, const std::string& description);
  static std::string SeparatorLine(int count);
  // The text of one value field: "% 11.10g" (exact: with the digits a double needs to be read back
  // as itself), set off by a blank from whatever comes before.
  static std::string ValueField(double value, bool exact);
};

}  // namespace lumbra
