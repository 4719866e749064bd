#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/output_result.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;
class OutputFile;

// The Save As dialog's trace and time boxes as typed.
struct SaveAsEdits {
  bool expressionPage = false;  // "By &Expression" is the active page
  std::string expression;       // the memo text
  bool allTraces = true;        // "&All Traces"
  int header = 0;               // chosen header, 0 = trace numbers
  std::string trMin, trMax, trStep;
  bool wholeTraces = true;   // "&Whole Traces"
  std::string tmMin, tmMax;  // milliseconds
};

// The box a parameter error names.
enum class SaveAsField { None, Expression, TrMin, TrMax, TrStep, TmMin, TmMax };

// Which traces are written and which part of them.
struct SaveAsChoice {
  bool expressionPage = false;
  std::string expression;  // trimmed
  bool allTraces = true;
  int header = 0;
  int64_t min = 1, max = 0, step = 0;
  bool wholeTraces = true;
  double tmin = 0, tmax = 0;  // seconds
  // A list of file indexes instead of the choice above (a survey line: the traces the section
  // shows), written in this order (reversed with "&Reversal order"); ReadSaveParams leaves it off.
  bool listed = false;
  std::vector<int64_t> traces;
};

struct SaveAsParamsResult {
  bool ok = false;
  SaveAsChoice choice;
  std::string message;  // "Parameter error : " followed by the reason
  SaveAsField focus = SaveAsField::None;
};

// Output kinds, in the order of the save dialog's filter.
enum class SaveKind { IbmSegy = 0, IeeeSegy = 1, Su = 2, Text = 3 };

struct SaveAsParams {
  SaveAsChoice choice;
  SaveKind kind = SaveKind::IbmSegy;
  std::string path;
  bool reverse = false;     // "&Reversal order"
  bool processing = false;  // "Apply P&rocessing": the file's display processing chain
  // Text output: write the values of these catalogue fields before each trace's samples.
  bool includeHeaders = false;
  std::vector<int> textHeaders;
  // The text header as the text header panel's lines (cut or padded to 40 lines of 80
  // characters); empty: the file's own text header.
  std::vector<std::string> textHeaderLines;
  // The binary header panel's working copy (400 bytes); empty: the file's own binary header.
  std::vector<uint8_t> binaryHeader;
  // SEG-Y and SU output most significant byte first whatever the open file's byte order; otherwise
  // the output keeps the open file's byte order.
  bool bigEndian = false;
};

// Writing a new file from the open seismic file: SEG-Y with IBM or IEEE samples, CWP/SU, or a text
// file of trace samples, for a choice of traces, a time window, reversed order and optionally the
// display processing. The open file is only read.
class SaveAs {
 public:
  static constexpr int kTraceHeaderSize = 240;

  // The end of the time window in whole milliseconds, as the "max" button puts it into its box:
  // (samples per trace - 1) * interval, rounded.
  static int MaxTimeMs(const SeisFile& file);

  // Reads and checks the dialog's boxes for file.
  static SaveAsParamsResult ReadSaveParams(const SaveAsEdits& edits, const SeisFile& file);

  SaveAs(SeisFile& file, const SaveAsParams& params);

  // Writes the file of params.kind (WriteSegy or WriteText). progress is called before every trace
  // with the percentage done; false aborts.
  // A trace choice that matches no trace writes nothing: Refused, "No trace matches the trace
  // choice; nothing was written".
  OutputResult Save(const Progress& progress = {});
  OutputResult WriteSegy(SaveKind kind, const Progress& progress = {});
  OutputResult WriteText(const Progress& progress = {});

  // The time window in samples from time 0. Whole traces: 0 .. the samples per trace plus the
  // largest delay padding of the file, less one, so that no input sample is cut off.
  int firstSample() const { return first_; }
  int lastSample() const { return last_; }
  // Samples per output trace and bytes per output record.
  int outputSamples() const { return last_ - first_ + 1; }
  int64_t outputRecordSize() const { return kTraceHeaderSize + int64_t{4} * outputSamples(); }

  // Converts one raw record of the file (as readTrace gives it) into an output record of
  // outputRecordSize() bytes for the given kind (not Text).
  void BuildOutputTrace(const uint8_t* record, uint8_t* out, SaveKind kind);

  // The 3200-byte text header written into a SEG-Y file: 40 lines of 80 characters, in EBCDIC when
  // the output is big-endian.
  std::vector<uint8_t> OutputTextHeader();
  // The 400-byte binary header in the output's byte order, with the sample format and samples per
  // trace of the output. A little-endian output says so as revision 2 does: revision 2.0 and the
  // byte-order constant; so does any output of revision 2 or later.
  std::vector<uint8_t> OutputBinaryHeader(SaveKind kind);

  // Whether the output is written most significant byte first.
  bool outputBigEndian() const { return outBig_; }

  // Where the output samples of a trace come from: output sample j is sample j + offset of the
  // file's trace, and the output trace starts at delay milliseconds. A trace whose delay is a whole
  // number of samples lies on the grid of time 0; any other (not a whole number of samples, or
  // negative with whole traces) keeps its own start, so that no sample moves in time.
  struct Placement {
    int64_t offset = 0;
    int delay = 0;     // the delay field: whole milliseconds
    double start = 0;  // the time of output sample 0 in milliseconds
  };
  Placement PlacementOf(int delayMs) const;

 private:
  // Walks the chosen traces, calling write(k) for each trace to write; false from write ends the
  // walk. Returns Finished, Aborted or Failed.
  template <typename Write>
  OutputResult::Status forEachTrace(const Progress& progress, Write write);
  // The largest delay padding of any trace of the file (read from the header records only).
  int largestPadding();
  // The delay recording time of a record (bytes 109-110, the file's byte order).
  int delayOf(const uint8_t* record) const;
  // Delay padding for a delay: the number of zero samples put before the trace's first sample on
  // the grid of time 0, or 0 when the delay is no positive whole number of samples.
  int paddingOf(int delayMs) const;
  // Decodes window samples of a record into out (outputSamples() floats), zero outside the trace.
  void decodeWindow(const uint8_t* record, const Placement& at, float* out) const;
  OutputResult finish(OutputFile& out, OutputResult::Status status);
  bool checkSource(OutputResult& refusal) const;

  SeisFile& file_;
  SaveAsParams params_;
  int ns_ = 0;           // samples per trace (with the delay room)
  int fileSamples_ = 0;  // samples per trace in the file
  int format_ = 0;
  int inputBytes_ = 4;             // bytes per input sample
  double dt_ = 0;                  // seconds
  bool sourceBig_ = true;          // byte order of the open file's headers and samples
  bool sourceIbmLittle_ = false;   // the open file's IBM words least significant byte first
  bool outBig_ = true;             // byte order of the output
  uint16_t binaryIntervalUs_ = 0;  // the binary header's sample interval
  int first_ = 0, last_ = -1;
  std::vector<uint8_t> record_;
  int64_t written_ = 0;  // traces handed to the writer by the last trace walk
  std::vector<float> work_;
};

}  // namespace lumbra
