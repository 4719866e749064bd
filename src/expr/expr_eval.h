#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "expr/expr_func_list.h"
#include "expr/expr_obj.h"
#include "expr/expr_val_list.h"

namespace lumbra {

// The header fields an expression may name: a catalogue of trace-header fields by their short
// names. The header catalogue implements it; expressions only ask it.
class HeaderNames {
 public:
  virtual ~HeaderNames() = default;
  // The field of that name, or -1 when no field has it.
  virtual int headerIndex(const std::string& name) const = 0;
  // The value of field index in a header record (length bytes, multi-byte values in the given byte
  // order), for a trace number and count; false, with a message in error, when it cannot be had (a
  // field's own expression failed).
  virtual bool headerValue(int index, const void* header, int length, int64_t traceNumber, int64_t traceCount,
                           bool bigEndian, double& value, std::string& error) = 0;
};

// Every change of any catalogue's names bumps the generation, so that expressions look their names
// up again.
uint64_t headerNamesGeneration();
void noteHeaderNamesChanged();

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
//            takes the header from it, so an expression cannot point H elsewhere;
//   NAME     every other name that is a header field's short name (HeaderNames) holds that
//            field's value in the bound header, set before every evaluation (an assignment may
//            change it for the rest of that evaluation). A name that is read, never assigned and
//            names no header is a parse error: "Unknown name: " and the name.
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

  // setExp with other's text (under other's header names), then other's binding, trace number and
  // trace count.
  void Assign(const ExprEval& other);

  // The header names the next setExp resolves against (an expression evaluated over a file takes
  // the file's catalogue); null (the default) means no header names at all. The names must outlive
  // the expression.
  void setHeaderNames(HeaderNames* names) { names_ = names; }
  HeaderNames* getHeaderNames() const { return names_; }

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

  // Division by zero and range or domain errors that soft errors turned into 0, counted over the
  // evaluations since setExp.
  int64_t softFailures() const { return obj_ ? obj_->softFailures : 0; }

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
  // After a parse: the variables that name header fields, and the error for a name that is read,
  // never assigned and no header.
  void bindHeaderNames();
  // Looks the bound names up again when the names changed; false (error text set) when one is gone.
  bool refreshHeaderNames();

  // A variable holding a header field's value.
  struct NamedHeader {
    std::string name;
    double* variable = nullptr;
    int index = -1;
  };
  HeaderNames* names_ = nullptr;
  HeaderNames* boundNames_ = nullptr;  // the names the indexes below were looked up in
  uint64_t boundGeneration_ = 0;
  std::vector<NamedHeader> namedHeaders_;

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

// " (Unknown name: NAME)" when the expression failed on a name that is neither a header nor
// assigned, for messages that name the expression's fault; otherwise empty.
std::string unknownNameOf(const ExprEval& expression);

}  // namespace lumbra
