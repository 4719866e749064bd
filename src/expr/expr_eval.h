#pragma once

#include <cstdint>
#include <string>

#include "expr/expr_func_list.h"
#include "expr/expr_obj.h"
#include "expr/expr_val_list.h"

namespace lumbra {

// An expression bound to a trace header: the form in which custom headers, trace selections and
// header updates hold their formulas.
//
// Besides the language's built-in functions and constants, an expression sees
//   H(p, s)  the signed integer of s bytes (1, 2 or 4) at 1-based byte p of the bound header,
//            2- and 4-byte values in file byte order; p must lie in 1 .. 240 and the s bytes
//            inside the bound record, else the evaluation fails with code 19 (even with soft
//            errors on); no bound header fails with code 2;
//   N        the 1-based trace number, L the trace count (both set by the caller before Eval);
//   trc_hdr_addr  a variable naming the binding (1 while a header is bound, else 0); H never
//            takes the header from it, so an expression cannot point H elsewhere.
//
// Parse and evaluation errors never raise: they leave the error text set, and Eval then gives 0
// until the next setExp. Building the evaluator's lists raises Error ("ExprEval Error: ...") only
// when memory runs out.
class ExprEval {
 public:
  ExprEval();
  ExprEval(const ExprEval& other);
  ExprEval& operator=(const ExprEval& other);
  virtual ~ExprEval();

  // setExp with other's text, then other's binding, trace number and trace count.
  void Assign(const ExprEval& other);

  // Trims blanks and control characters at both ends, appends ";" unless the text is empty or
  // ends with one, rebuilds the evaluator from scratch (variables restart at 0) and parses.
  // The error text is the parse error's message, or empty when it parsed; soft errors are on.
  void setExp(const std::string& text);

  // The text without its final ";" (empty stays empty).
  std::string getExp() const;

  // Binds the header record the next evaluations read. recordLength is the number of bytes that
  // may be read from it (240 for SEG-Y and SU, 256 for CST); H never reads beyond it. H reads
  // multi-byte values in the given byte order (the file's, SeisFile::bigEndian()).
  void setHdr(const void* header, int recordLength, bool bigEndian);
  const void* getHdr() const { return header_; }
  int getHdrLength() const { return headerLength_; }

  // Evaluates with the bound header, N and L. An empty text gives 0 and the error text
  // "Empty Expression"; a text that failed to parse or evaluate before gives 0.
  double Eval();

  // Empties text and error text, unbinds the header and frees the evaluator and its lists.
  void Clear();

  // The last parse or evaluation error text, empty when there is none.
  const std::string& getErr() const { return error_; }

  void setTraceNumber(int64_t n) { traceNumber_ = n; }
  int64_t getTraceNumber() const { return traceNumber_; }
  void setTraceCount(int64_t n) { traceCount_ = n; }
  int64_t getTraceCount() const { return traceCount_; }

  // Highest first byte H accepts, and the record length assumed when none is given.
  static constexpr int kMaxHeaderByte = 240;
  static constexpr int kDefaultRecordLength = 240;

 private:
  static int headerFunction(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount,
                            double* val);

  const void* header_ = nullptr;
  bool headerBigEndian_ = true;
  int headerLength_ = kDefaultRecordLength;
  std::string text_;
  std::string error_;
  int64_t traceNumber_ = 0;
  int64_t traceCount_ = 0;
  // The lists must outlive the evaluator: declared first, destroyed last.
  ExprFuncListPtr funcs_;
  ExprValListPtr vars_;
  ExprValListPtr consts_;
  ExprObjPtr obj_;
};

}  // namespace lumbra
