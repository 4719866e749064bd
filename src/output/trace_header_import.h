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
  std::string message;  // "Done", "Error!", "Couldn't open the file", ...
  int64_t written = 0;    // data lines whose trace header was written
  int64_t unchanged = 0;  // data lines that changed nothing
  int64_t skipped = 0;    // data lines naming no trace of the file, or whose header was unreadable
  bool finished() const { return status == OutputResult::Status::Finished; }
};

// Writing the values of a trace-header text file (the export's layout) into the trace headers of
// the open file, in place. Columns are matched to header fields by the byte position and type code
// of the file's column block, lines to traces by their first number (the 1-based trace number in
// the file); the header catalogue and the selection play no part.
//
// A checking pass reads the whole file first, so that a file not in the layout, or with a bad data
// line, is refused before anything is written. Values equal to those present are not rewritten.
class TraceHeaderImport {
 public:
  // One column of the block: 1-based byte position and type code; an EXPR column has position 0
  // and type -1 (it is read, never written).
  struct Column {
    int position = 0;
    int type = -1;
  };

  // Both passes. progress gets the percentage done; an import cannot be aborted, so its result is
  // not consulted. The file's trace cache is reset at the end.
  static ImportResult Import(SeisFile& file, const ImportParams& params,
                             const Progress& progress = {});

  // Reads the column block from in up to and including the separator line. False when the block is
  // not in the layout: a line shorter than 8 characters, the end of the file, a line of another
  // kind, an unknown type code, a negative position, a field that would end beyond byte 240, a
  // first column that is not the trace number or a later one that is, or no column at all.
  static bool ReadColumnBlock(std::FILE* in, std::vector<Column>& columns);

  // Splits a data line (fields separated by runs of blanks, tabs, carriage returns and line feeds)
  // and reads its first count fields as numbers into values. False when it has fewer fields or one
  // of them does not start with a number. The line is modified.
  static bool ParseDataLine(char* line, size_t length, size_t count, std::vector<double>& values);
  // Whether a line holds nothing but blanks, tabs, carriage returns and line feeds.
  static bool BlankLine(const char* line, size_t length);
};

}  // namespace lumbra
