// libFuzzer target: expressions bound to trace headers, as selections and header updates take
// them. The input is a header record (its first byte gives the record length, up to 240 bytes
// follow) and then the expression text. The expression is evaluated over that record, used to
// select traces of a small file, and used to update a header of that file; undoing the update
// must give back the file byte for byte.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "expr/expr_eval.h"
#include "fuzz/fuzz_input.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_header_update.h"
#include "output/trace_selection.h"

using namespace lumbra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> original = fuzz::smallSegy();
  // The expressions name the fields of the built-in SEG-Y catalogue.
  static SegyHdrDescr names;
  if (size < 1) return 0;
  const int length = data[0] % 241;
  if (size < 1 + static_cast<size_t>(length)) return 0;
  // The record is exactly as long as said: a read beyond it is caught by AddressSanitizer.
  std::vector<uint8_t> record(data + 1, data + 1 + length);
  const std::string text(reinterpret_cast<const char*>(data) + 1 + length, size - 1 - length);

  ExprEval eval;
  eval.setHeaderNames(&names);
  eval.setExp(text);
  eval.setHdr(record.data(), length, (data[0] & 1) == 0);
  eval.setTraceNumber(3);
  eval.setTraceCount(7);
  (void)eval.Eval();
  (void)eval.Eval();
  ExprEval copy(eval);
  (void)copy.Eval();
  if (!eval.getErr().empty()) return 0;

  const std::string path = fuzz::tempFile("expr.sgy");
  if (!fuzz::writeFile(path, original.data(), original.size())) return 0;
  SegyFile file;
  if (file.open(path) < 0) std::abort();
  SelectionParams params;
  params.expressionPage = true;
  params.expression = text;
  const SelectionResult selected = TraceSelection::DoSelect(file, params);
  for (int i = 0; i < selected.list.Count(); ++i)
    if (selected.list[i] < 0 || selected.list[i] >= file.traceCount()) std::abort();

  // FFID (byte 9) set by the expression, then undone.
  const int field = file.hdrDescr().findByName("FFID");
  if (field < 0) std::abort();
  TraceHeaderUpdate update(fuzz::tempFile("expr.journal"));
  const OutputResult result = update.Update(file, {field}, std::vector<std::string>{text});
  if (result.message.empty()) std::abort();
  if (update.JournalRecordCount() > 0) {
    const OutputResult undone = update.Undo(file);
    if (!undone.finished()) std::abort();
  }
  file.close();
  if (fuzz::readFile(path) != original) std::abort();
  return 0;
}
