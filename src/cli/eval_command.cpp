// lumbra-cli eval [--strict] [--file FILE [--trace N]] EXPRESSION: evaluates one expression, over
// a trace header when a file is given.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "expr/expr_eval.h"
#include "expr/expr_language.h"
#include "headers/segy_hdr_descr.h"
#include "codec/byte_order.h"

namespace lumbra::cli {

namespace {

// The header an expression reads in strict mode.
struct BoundHeader {
  // Stays null when no file is given. H then ends with the null pointer error and trc_hdr_addr is
  // 0.
  const uint8_t* data = nullptr;
  int length = 0;
  bool bigEndian = true;
};

// H(p, s) of the strict evaluator: the signed integer of s bytes (1, 2 or 4) at 1-based byte p of
// the bound header, with the same checks as the header-bound expressions of the program.
int strictHeaderFunction(ExprObj* obj, ExprNode* nodes, int nodecount, double** refs, int refcount,
                         double* val) {
  if (nodecount != 2 || refcount != 0) return kExprErrorArgCount;
  double p = 0.0;
  double s = 0.0;
  // Both arguments are expressions themselves. They are evaluated in order, and the first error is
  // passed on before anything is written to *val.
  int code = exprEvalNode(obj, nodes, 0, &p);
  if (code != kExprOk) return code;
  code = exprEvalNode(obj, nodes, 1, &s);
  if (code != kExprOk) return code;
  // Written as a negated range so that NaN, which fails every comparison, is refused too. The
  // check must precede the casts below, because converting a double outside the range of int is
  // undefined.
  if (!(p >= 1.0 && p < ExprEval::kMaxHeaderByte + 1.0)) return kExprErrorRange;
  // Fractions are cut off by the cast, so 4.9 reads as 4 bytes. A value such as 3.5 passes here
  // and is refused as size 3 below.
  if (!(s >= 1.0 && s < 5.0)) return kExprErrorRange;
  const int pos = static_cast<int>(p);
  const int size = static_cast<int>(s);
  if (size != 1 && size != 2 && size != 4) return kExprErrorRange;
  const auto* header = static_cast<const BoundHeader*>(exprGetUserData(obj));
  if (header == nullptr || header->data == nullptr) return kExprErrorNullPointer;
  // The last byte read must lie within the header. With a length of 240, H(237, 4) ends at byte
  // 240 and passes, while H(238, 4) would end at 241 and is a range error.
  if (int64_t{pos} + size - 1 > header->length) return kExprErrorRange;
  switch (size) {
    case 1: *val = readInt8At(header->data, pos); break;
    case 2: *val = readInt16At(header->data, pos, header->bigEndian); break;
    default: *val = readInt32At(header->data, pos, header->bigEndian); break;
  }
  return kExprOk;
}

// The language as it is, soft errors off, with H, N, L and trc_hdr_addr as the header-bound
// expressions have them. Returns the language's result code.
int evaluateStrict(const std::string& text, const BoundHeader& header, int64_t traceNumber,
                   int64_t traceCount, double* value) {
  ExprFuncList* funcs = nullptr;
  int code = exprFuncListCreate(&funcs);
  if (code != kExprOk) return code;
  // From here on the list is freed on every return path, so the early returns below need no
  // cleanup of their own.
  const ExprFuncListPtr funcsOwner(funcs);
  if ((code = exprFuncListInit(funcs)) != kExprOk) return code;
  if ((code = exprFuncListAdd(funcs, &strictHeaderFunction, "H", 2, 2, 0, 0)) != kExprOk) return code;

  ExprValList* consts = nullptr;
  if ((code = exprValListCreate(&consts)) != kExprOk) return code;
  const ExprValListPtr constsOwner(consts);
  if ((code = exprValListInit(consts)) != kExprOk) return code;

  ExprValList* vars = nullptr;
  if ((code = exprValListCreate(&vars)) != kExprOk) return code;
  const ExprValListPtr varsOwner(vars);
  // A flag and not an address: 1 when a header is bound, 0 when there is none.
  const double bound = header.data != nullptr ? 1.0 : 0.0;
  if ((code = exprValListAddValue(vars, "trc_hdr_addr", bound)) != kExprOk) return code;
  if ((code = exprValListAddValue(vars, "N", static_cast<double>(traceNumber))) != kExprOk) return code;
  if ((code = exprValListAddValue(vars, "L", static_cast<double>(traceCount))) != kExprOk) return code;

  ExprObj* obj = nullptr;
  // The cast only fits the non-const user data parameter. strictHeaderFunction turns the pointer
  // back into a const one and just reads through it, so the caller's header has to live until
  // evaluation ends.
  if ((code = exprCreate(&obj, funcs, vars, consts, nullptr, const_cast<BoundHeader*>(&header))) != kExprOk)
    return code;
  const ExprObjPtr objOwner(obj);  // freed before the lists it refers to
  if ((code = exprSetSoftErrors(obj, false)) != kExprOk) return code;
  if ((code = exprParseText(obj, std::string_view(text))) != kExprOk) return code;
  return exprEvaluate(obj, value);
}

// Reads the options, loads one trace header if a file is given, and evaluates through
// evaluateStrict or ExprEval. The value goes to stdout and error texts go to stderr, so a failed
// run prints no number.
int runEval(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--file", "--trace"}, {"--strict"});
  const std::string& text = args.require(0, "EXPRESSION");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const bool strict = args.has("--strict");
  const auto path = args.value("--file");
  const auto traceOption = args.value("--trace");
  if (traceOption && !path) throw UsageError{"--trace needs --file"};
  const long long number = traceOption ? parseInt64Option("--trace", *traceOption) : 1;

  std::unique_ptr<SeisFile> file;
  // Strict mode keeps a pointer into this buffer through bound, so it is declared at function
  // level and not inside the block that fills it.
  uint8_t header[SeisFile::kHeaderCopySize] = {};
  BoundHeader bound;
  int64_t traceNumber = 0;
  int64_t traceCount = 0;
  if (path) {
    CliFile opened = openCliFile("eval", *path, CatalogueUse::OfKind);
    if (opened.exitCode) return *opened.exitCode;
    // Taken out of opened, which ends with this block, because the evaluation below still needs
    // the file.
    file = std::move(opened.file);
    const int64_t count = file->traceCount();
    // A file without traces fails here even for the default trace 1, as count is then 0.
    if (number < 1 || number > count) {
      std::fprintf(stderr, "lumbra-cli eval: trace %lld is outside the file (traces 1 to %lld)\n", number,
                   static_cast<long long>(count));
      return kExitUsage;
    }
    // Traces count from 1 on the command line and from 0 in SeisFile, so trace 1 is read as index
    // 0. The read is done in both modes, so an unreadable header ends the command either way.
    if (!file->readTraceHeader(number - 1, header)) {
      std::fprintf(stderr, "lumbra-cli eval: cannot read the header of trace %lld of %s\n", number,
                   path->c_str());
      return kExitFailed;
    }
    bound = {header, file->headerRecordSize(), file->isBigEndian()};
    traceNumber = number;
    traceCount = count;
  }

  double value = 0.0;
  if (strict) {
    const int code = evaluateStrict(text, bound, traceNumber, traceCount, &value);
    if (code != kExprOk) {
      std::fprintf(stderr, "error %d: %s\n", code, exprErrorText(code));
      return kExitFailed;
    }
  } else {
    // Names are the file's headers; without a file, those of the built-in SEG-Y catalogue.
    SegyHdrDescr builtin;
    // Declared after builtin and therefore destroyed before it, since expr is handed a pointer to
    // those names.
    ExprEval expr;
    expr.setHeaderNames(file ? &file->hdrDescr() : &builtin);
    expr.setExp(text);
    if (file)
      value = file->evalFromFile(number - 1, expr);
    else
      value = expr.Eval();
    // This evaluator reports failure through its error text and not a code, so the value counts
    // only when that text is empty.
    if (!expr.getErr().empty()) {
      std::fprintf(stderr, "%s\n", expr.getErr().c_str());
      return kExitFailed;
    }
  }
  // Seventeen significant digits let a double be read back exactly; 0.1 therefore prints as
  // 0.10000000000000001.
  std::printf("%.17g\n", value);
  // Output is buffered, so a failed write may show only at the flush; it then becomes the exit
  // code.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

const CliRegistration registration(
    {"eval", "eval [--strict] [--file FILE [--trace N]] EXPRESSION",
     "evaluate an expression (over trace N's header, default 1, with --file); --strict: the bare "
     "language, statements end with ';', no soft errors",
     runEval});

}  // namespace

}  // namespace lumbra::cli
