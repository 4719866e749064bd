#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "output/output_result.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

struct ImportParams {
  std::string path;   // the trace-header text file
  StatusText status;  // shown while it runs: "Checking ...", "Updating ..."
  // The undo journal of the headers changed (the update's layout, so that TraceHeaderUpdate
  // and lumbra-cli undo-headers can undo the import), kept, with the update's marker while the
  // import runs; empty: a temporary file removed at the end.
  std::string journalPath;
};

struct ImportResult {
  OutputResult::Status status = OutputResult::Status::Finished;
  std::string message;     // "Done", "Error!", "Couldn't open the file", ...
  int64_t written = 0;     // data lines whose trace header was written
  int64_t unchanged = 0;   // data lines that changed nothing
  int64_t skipped = 0;     // data lines naming no trace of the file
  int64_t superseded = 0;  // data lines of a trace that a later line names again
  bool finished() const { return status == OutputResult::Status::Finished; }
};

// Writing the values of a trace-header text file (the format of TraceHeaderText) into the trace
// headers of the open file, in place. Columns are matched to header fields by the byte position and
// type code of the file's column block, lines to traces by their first number (the 1-based trace number in
// the file); the header catalogue and the selection play no part.
//
// A checking pass reads the whole file first, so that a file not in the layout, a bad data line
// or a value that does not fit its field (out of its range or sign, NaN, an infinity) is refused
// before anything is written, naming the line and the column. Values equal to those present are
// not rewritten; a trace named on several lines takes the values of the last. An import that
// changes nothing (no line names a trace of the file, or every value is the present one) is
// Refused with the reason.
class TraceHeaderImport {
 public:
  // Both passes. progress gets the percentage done; an import cannot be aborted, so its result is
  // not consulted. The file's trace cache is reset at the end.
  static ImportResult Import(SeisFile& file, const ImportParams& params, const Progress& progress = {});
};

}  // namespace lumbra
