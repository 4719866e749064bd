/*
 * Evaluates a text formula against one trace header record. setExp rebuilds the lists and the
 * evaluator, parses the text and ties variables to header fields; Eval then writes the bound
 * header's data, trace number and count into those variables and runs the parsed nodes. H reaches
 * the record through the evaluator's user data, which is the ExprEval itself. A parse or
 * evaluation failure stays in error_ and keeps Eval at 0. setExp also drops the header binding, so
 * setHdr has to follow it.
 */
#include "expr/expr_eval.h"

#include <atomic>
#include <set>

#include "expr/expr_error.h"
#include "codec/byte_order.h"
#include "util/error.h"

namespace lumbra {

namespace {

// These three names enter the variable list before parsing and are skipped when header names are
// bound, so a catalogue field called N cannot displace the trace number.
constexpr const char* kHeaderVar = "trc_hdr_addr";
constexpr const char* kTraceNumberVar = "N";
constexpr const char* kTraceCountVar = "L";

// Blanks and control characters, as trimmed from both ends of an expression text.
bool isTrimmed(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::string trimmed(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && isTrimmed(text[b])) ++b;
  while (e > b && isTrimmed(text[e - 1])) --e;
  return text.substr(b, e - b);
}

void check(int code, const char* what) {
  if (code != kExprOk) throw Error(std::string("ExprEval Error: ") + what);
}

std::atomic<uint64_t> namesGeneration{1};

// How deep header names may lead into expressions of other fields (a custom field whose
// expression names itself would never end).
constexpr int kMaxNameDepth = 16;
// Number of Eval calls on this thread that are busy fetching header values, nested in one another.
// Being per thread, it keeps parallel evaluations from using up each other's depth.
thread_local int nameDepth = 0;

// The variables a parsed expression reads, and those it assigns (or hands on by reference).
void collectVariables(const ExprNode& node, std::set<const double*>& read,
                      std::set<const double*>& assigned) {
  // Statement order plays no part: in "y = x; x = 2;" x lands in both sets and so counts as
  // assigned.
  if (node.type == ExprNodeType::Variable) read.insert(node.var);
  if (node.type == ExprNodeType::Assign) assigned.insert(node.var);
  for (const double* ref : node.refs) assigned.insert(ref);
  for (const ExprNode& child : node.nodes) collectVariables(child, read, assigned);
}

}  // namespace

uint64_t headerNamesGeneration() { return namesGeneration.load(); }

void noteHeaderNamesChanged() { namesGeneration.fetch_add(1); }

ExprEval::ExprEval() = default;

ExprEval::ExprEval(const ExprEval& other) { Assign(other); }

ExprEval& ExprEval::operator=(const ExprEval& other) {
  if (this != &other) Assign(other);
  return *this;
}

ExprEval::~ExprEval() { Clear(); }

// Copies by parsing the text again, since the source's nodes point at doubles in its own variable
// list and its evaluator carries the source as user data. names_ goes first because setExp
// resolves against it; the binding goes last because setExp clears it.
void ExprEval::Assign(const ExprEval& other) {
  if (this == &other) return;
  names_ = other.names_;
  const std::string text = other.getExp();
  const void* header = other.header_;
  const int length = other.headerLength_;
  const bool bigEndian = other.headerBigEndian_;
  const int64_t number = other.traceNumber_;
  const int64_t count = other.traceCount_;
  // A copy of an object that never had a text stays without an evaluator, as the source.
  if (text.empty() && !other.obj_)
    Clear();
  else
    setExp(text);
  header_ = header;
  headerLength_ = length;
  headerBigEndian_ = bigEndian;
  traceNumber_ = number;
  traceCount_ = count;
}

// names_, the trace number and the trace count are left alone, so setExp, which calls this, still
// has its catalogue afterwards.
void ExprEval::Clear() {
  // The evaluator refers to the lists: free it first.
  obj_.reset();
  vars_.reset();
  consts_.reset();
  funcs_.reset();
  text_.clear();
  error_.clear();
  header_ = nullptr;
  headerLength_ = kDefaultRecordLength;
  headerBigEndian_ = true;
  namedHeaders_.clear();
  boundNames_ = nullptr;
  boundGeneration_ = 0;
}

void ExprEval::setExp(const std::string& text) {
  std::string t = trimmed(text);
  if (!t.empty() && t.back() != ';') t.push_back(';');

  Clear();
  text_ = std::move(t);

  ExprFuncList* funcs = nullptr;
  check(exprFuncListCreate(&funcs), "exprFuncListCreate");
  funcs_.reset(funcs);
  check(exprFuncListInit(funcs), "exprFuncListInit");
  check(exprFuncListAdd(funcs, &ExprEval::headerFunction, "H", 2, 2, 0, 0), "exprFuncListAdd");

  ExprValList* consts = nullptr;
  check(exprValListCreate(&consts), "exprValListCreate");
  consts_.reset(consts);
  check(exprValListInit(consts), "exprValListInit");

  ExprValList* vars = nullptr;
  check(exprValListCreate(&vars), "exprValListCreate");
  vars_.reset(vars);
  double* headerVar = nullptr;
  if (exprValListAddValue(vars, kHeaderVar, 0.0) != kExprOk ||
      exprValListGetAddress(vars, kHeaderVar, &headerVar) != kExprOk || headerVar == nullptr)
    throw Error("ExprEval Error: exprValListGetAddress");
  check(exprValListAddValue(vars, kTraceNumberVar, 0.0), "exprValListGetAddress");
  check(exprValListAddValue(vars, kTraceCountVar, 0.0), "exprValListGetAddress");

  ExprObj* obj = nullptr;
  check(exprCreate(&obj, funcs, vars, consts, nullptr, this), "exprCreate");
  obj_.reset(obj);

  const int code = exprParseText(obj, std::string_view(text_));
  if (code != kExprOk) {
    error_ = exprErrorText(code);
  } else {
    exprSetSoftErrors(obj, true);
    bindHeaderNames();
  }
}

void ExprEval::bindHeaderNames() {
  namedHeaders_.clear();
  std::set<const double*> read, assigned;
  collectVariables(obj_->root, read, assigned);
  HeaderNames* names = names_;
  boundNames_ = names;
  boundGeneration_ = headerNamesGeneration();
  // Variables are matched by address, as that is what the nodes hold. If no field has the name, "x
  // = 2; x * N;" passes because x is assigned, while "y + 1;" stops with "Unknown name: y".
  for (auto& [name, value] : vars_->values) {
    if (name == kHeaderVar || name == kTraceNumberVar || name == kTraceCountVar) continue;
    const int index = names != nullptr ? names->headerIndex(name) : -1;
    if (index >= 0) {
      namedHeaders_.push_back({name, &value, index});
    } else if (read.count(&value) != 0 && assigned.count(&value) == 0) {
      error_ = "Unknown name: " + name;
      return;
    }
  }
}

// The catalogue pointer is compared as well as the generation, because setHeaderNames can swap the
// catalogue without a new parse. The lookup covers just the names bound at the parse; other
// variables stay ordinary ones until setExp.
bool ExprEval::refreshHeaderNames() {
  HeaderNames* names = names_;
  if (names == boundNames_ && boundGeneration_ == headerNamesGeneration()) return true;
  boundNames_ = names;
  boundGeneration_ = headerNamesGeneration();
  for (NamedHeader& h : namedHeaders_) {
    h.index = names != nullptr ? names->headerIndex(h.name) : -1;
    if (h.index < 0) {
      error_ = "Unknown name: " + h.name;
      return false;
    }
  }
  return true;
}

std::string ExprEval::getExp() const {
  if (!text_.empty() && text_.back() == ';') return text_.substr(0, text_.size() - 1);
  return text_;
}

void ExprEval::setHdr(const void* header, int recordLength, bool bigEndian) {
  header_ = header;
  headerLength_ = recordLength;
  headerBigEndian_ = bigEndian;
}

double ExprEval::Eval() {
  if (text_.empty()) {
    error_ = "Empty Expression";
    return 0.0;
  }
  if (!error_.empty()) return 0.0;

  // N, L and the binding flag are rewritten on each run, so a formula that assigns to N does not
  // change the trace number seen by the next evaluation.
  double* headerVar = nullptr;
  double* numberVar = nullptr;
  double* countVar = nullptr;
  if (!vars_ || exprValListGetAddress(vars_.get(), kHeaderVar, &headerVar) != kExprOk ||
      exprValListGetAddress(vars_.get(), kTraceNumberVar, &numberVar) != kExprOk ||
      exprValListGetAddress(vars_.get(), kTraceCountVar, &countVar) != kExprOk)
    throw Error("ExprEval Error: exprValListGetAddress");
  *headerVar = header_ != nullptr ? 1.0 : 0.0;
  *numberVar = static_cast<double>(traceNumber_);
  *countVar = static_cast<double>(traceCount_);

  // Header names take the bound header's values, as H would read them.
  if (!namedHeaders_.empty()) {
    if (!refreshHeaderNames()) return 0.0;
    // An expression without header names skips this block and may run with no header bound. With
    // names, depths 0 to 15 may enter; a call that finds 16 fetches open gets the range error,
    // which ends a field whose expression leads back to itself.
    if (header_ == nullptr || nameDepth >= kMaxNameDepth) {
      error_ = std::string("Eval Error: ") +
               exprErrorText(header_ == nullptr ? kExprErrorNullPointer : kExprErrorRange);
      return 0.0;
    }
    // The destructor lowers the count on the early return inside the loop too.
    struct Depth {
      Depth() { ++nameDepth; }
      ~Depth() { --nameDepth; }
    } depth;
    std::string why;
    for (const NamedHeader& h : namedHeaders_) {
      if (!boundNames_->headerValue(h.index, header_, headerLength_, traceNumber_, traceCount_,
                                    headerBigEndian_, *h.variable, why)) {
        error_ = "Eval Error: " + h.name + ": " + why;
        return 0.0;
      }
    }
  }

  double value = 0.0;
  const int code = exprEvaluate(obj_.get(), &value);
  if (code != kExprOk) {
    error_ = std::string("Eval Error: ") + exprErrorText(code);
    return 0.0;
  }
  return value;
}

// Both arguments are evaluated first, so their own error codes win over range and missing-header
// errors. The field's last byte is p + s - 1: in a 240-byte record H(237, 4) ends at 240 and
// passes, while H(238, 4) ends at 241 and fails.
int ExprEval::headerFunction(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount,
                             double* val) {
  if (nodecount != 2 || refcount != 0) return kExprErrorArgCount;
  double p = 0.0;
  double s = 0.0;
  int code = exprEvalNode(obj, nodes, 0, &p);
  if (code != kExprOk) return code;
  code = exprEvalNode(obj, nodes, 1, &s);
  if (code != kExprOk) return code;

  // Range checks on the doubles first, so that the integer conversions below are defined.
  if (!(p >= 1.0 && p < kMaxHeaderByte + 1.0)) return kExprErrorRange;
  // The negated form makes NaN fail too. Fractions are cut off below: p = 240.9 means byte 240 and
  // s = 2.7 means 2 bytes, while s = 3.5 becomes 3 and is refused.
  if (!(s >= 1.0 && s < 5.0)) return kExprErrorRange;
  const int pos = static_cast<int>(p);
  const int size = static_cast<int>(s);
  if (size != 1 && size != 2 && size != 4) return kExprErrorRange;

  const auto* self = static_cast<const ExprEval*>(exprGetUserData(obj));
  if (self == nullptr || self->header_ == nullptr) return kExprErrorNullPointer;
  // The field must lie inside the bound record, whatever its first byte.
  if (static_cast<int64_t>(pos) + size - 1 > self->headerLength_) return kExprErrorRange;

  switch (size) {
    case 1: *val = readInt8At(self->header_, pos); break;
    case 2: *val = readInt16At(self->header_, pos, self->headerBigEndian_); break;
    default: *val = readInt32At(self->header_, pos, self->headerBigEndian_); break;
  }
  return kExprOk;
}

// The prefix must stand at the very start. An error met while fetching a field, such as "Eval
// Error: A: Unknown name: B", begins differently and gives an empty string.
std::string unknownNameOf(const ExprEval& expression) {
  const std::string& error = expression.getErr();
  return error.rfind("Unknown name: ", 0) == 0 ? " (" + error + ")" : std::string();
}

}  // namespace lumbra
