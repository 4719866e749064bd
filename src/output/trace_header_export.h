#pragma once

#include <string>
#include <vector>

#include "output/output_result.h"
#include "util/progress.h"

namespace lumbra {

class SeisHdrDescr;

class SeisFile;

struct ExportParams {
  std::string path;
  // Catalogue indexes of the exported headers, in column order; at most kMaxColumns are taken.
  std::vector<int> columns;
  bool writeInfo = true;  // "&Write Column Info": the column block before the data lines
  bool reverse = false;   // the seismic view shows the traces in reverse order
};

// Writing the values of chosen trace headers for every trace of the file's selection into a
// trace-header text file (the format of TraceHeaderText), which the import reads back and the header
// update journals in. Stored headers are written with the digits their values need to be read back
// exactly, so that an import of the file writes back exactly what was exported.
class TraceHeaderExport {
 public:
  static constexpr int kMaxColumns = 512;

  // progress is called before every trace; false aborts (the partial file stays).
  static OutputResult Export(SeisFile& file, const ExportParams& params, const Progress& progress = {});

  // The column block (with its separator line) for columns of a catalogue.
  static std::string ColumnBlock(const SeisHdrDescr& catalogue, const std::vector<int>& columns);
};

}  // namespace lumbra
