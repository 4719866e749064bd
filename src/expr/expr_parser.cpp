// Parsing of expression texts into the evaluator's tree.
//
// The text is first cleaned (blanks, control characters and <comments> removed) and checked as a
// whole (characters, parentheses, semicolons, "&"). Each statement is then parsed by splitting its
// character range at operators outside parentheses, loosest first: the first "=", the last binary
// "+" or "-", the last "*" or "/", leading signs, a parenthesised range, a call, a value.
//
// Texts come from users, so the parser bounds its own work: a table of matching parentheses and
// one of word ends let a scan step over groups and names in one move, a chain of equal operators
// is built in one pass instead of one rescan per operator, and the nesting depth (which is also
// the depth of the tree and so of evaluation) is limited to kExprMaxDepth.

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "expr/expr_builtins.h"
#include "expr/expr_error.h"
#include "expr/expr_ident.h"
#include "expr/expr_obj.h"

namespace lumbra {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool isWordChar(char c) { return exprIsIdentChar(c) || c == '.'; }

bool isLanguageChar(char c) {
  if (isWordChar(c)) return true;
  switch (c) {
    case ',':
    case ';':
    case '=':
    case '+':
    case '-':
    case '*':
    case '/':
    case '&':
    case '(':
    case ')': return true;
    default: return false;
  }
}

// Digits with at most one "." and at least one digit.
bool isNumber(std::string_view t) {
  bool digit = false;
  int dots = 0;
  for (char c : t) {
    if (exprIsDigit(c))
      digit = true;
    else if (c == '.')
      ++dots;
    else
      return false;
  }
  return digit && dots <= 1;
}

double numberValue(std::string_view t) {
  double v = 0.0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // too many digits for a double: huge when a non-zero digit stands before the ".", else tiny
    for (char c : t) {
      if (c == '.') break;
      if (c != '0') return std::numeric_limits<double>::infinity();
    }
    return 0.0;
  }
  return v;
}

// Removes blanks, characters 7..13 and nested <comments>. Returns 0 or kExprErrorComment.
int cleanText(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t depth = 0;
  for (char c : text) {
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (depth == 0) return kExprErrorComment;
      --depth;
    } else if (depth == 0 && c != ' ' && !(c >= 7 && c <= 13)) {
      out.push_back(c);
    }
  }
  return depth == 0 ? kExprOk : kExprErrorComment;
}

class Parser {
 public:
  Parser(ExprObj& obj, const std::string& s) : obj_(obj), s_(s) {}

  int run(ExprNode& root);

 private:
  int parse(std::size_t b, std::size_t e, int depth, ExprNode& out);
  int parseUnary(std::size_t b, std::size_t e, int depth, bool hasParen, ExprNode& out);
  int parsePrimary(std::size_t b, std::size_t e, int depth, bool hasParen, ExprNode& out);
  int parseCall(std::size_t b, std::size_t w, std::size_t e, int depth, ExprNode& out);
  int parseChain(std::size_t b, std::size_t e, int depth, const std::vector<std::size_t>& ops, ExprNode& out);
  int variableAddress(std::string_view name, double** addr);

  static void makeCall(ExprFuncType func, ExprNode& out) {
    out.type = ExprNodeType::Function;
    out.func = func;
  }

  ExprObj& obj_;
  const std::string& s_;
  std::vector<std::size_t> match_;    // partner of every parenthesis
  std::vector<std::size_t> wordEnd_;  // end of the run of name or number characters
};

int Parser::run(ExprNode& root) {
  const std::size_t n = s_.size();
  for (char c : s_)
    if (!isLanguageChar(c)) return kExprErrorInvalidChar;

  // parentheses balance
  match_.assign(n, kNone);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < n; ++i) {
    if (s_[i] == '(') {
      open.push_back(i);
    } else if (s_[i] == ')') {
      if (open.empty()) return kExprErrorParenthesis;
      match_[i] = open.back();
      match_[open.back()] = i;
      open.pop_back();
    }
  }
  if (!open.empty()) return kExprErrorParenthesis;

  // ";" only outside parentheses and after a statement; "&" only right after "(" or ","
  int level = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s_[i];
    if (c == '(')
      ++level;
    else if (c == ')')
      --level;
    else if (c == ';' && (level > 0 || i == 0 || s_[i - 1] == ';'))
      return kExprErrorSyntax;
    else if (c == '&' && (i == 0 || (s_[i - 1] != '(' && s_[i - 1] != ',')))
      return kExprErrorSyntax;
  }
  if (s_[n - 1] != ';') return kExprErrorSemicolon;

  wordEnd_.assign(n, kNone);
  for (std::size_t i = n; i-- > 0;)
    if (isWordChar(s_[i])) wordEnd_[i] = (i + 1 < n && isWordChar(s_[i + 1])) ? wordEnd_[i + 1] : i + 1;

  makeCall(exprOpStatements, root);
  std::size_t b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (s_[i] != ';') continue;
    root.nodes.emplace_back();
    int err = parse(b, i, 1, root.nodes.back());
    if (err != kExprOk) return err;
    b = i + 1;
  }
  return kExprOk;
}

// The variable of a name, created with 0 when absent.
int Parser::variableAddress(std::string_view name, double** addr) {
  if (!obj_.vlist) return kExprErrorNoVarList;
  auto it = obj_.vlist->values.find(name);
  if (it == obj_.vlist->values.end()) it = obj_.vlist->values.emplace(std::string(name), 0.0).first;
  *addr = &it->second;
  return kExprOk;
}

int Parser::parse(std::size_t b, std::size_t e, int depth, ExprNode& out) {
  if (b >= e) return kExprErrorSyntax;  // empty operand
  if (depth > kExprMaxDepth) return kExprErrorSyntax;

  // one scan of the top level: the first "=", every binary "+" "-", every "*" "/"
  std::size_t firstEq = kNone;
  bool hasParen = false;
  std::vector<std::size_t> addOps, mulOps;
  for (std::size_t i = b; i < e;) {
    char c = s_[i];
    if (c == '(') {
      hasParen = true;
      i = std::min(match_[i] + 1, e);
      continue;
    }
    if (isWordChar(c)) {
      i = std::min(wordEnd_[i], e);
      continue;
    }
    if (c == '=') {
      firstEq = i;
      break;
    }
    if (c == '+' || c == '-') {
      char p = i > b ? s_[i - 1] : '\0';
      bool unary = i == b || p == '=' || p == '*' || p == '/' || p == '+' || p == '-';
      if (!unary) addOps.push_back(i);
    } else if (c == '*' || c == '/') {
      mulOps.push_back(i);
    }
    ++i;
  }

  if (firstEq != kNone) {
    if (firstEq == b) return kExprErrorSyntax;
    std::string_view name(s_.data() + b, firstEq - b);
    if (!exprValidIdent(name)) return kExprErrorIdentifier;
    double* addr = nullptr;
    int err = variableAddress(name, &addr);
    if (err != kExprOk) return err;
    out.type = ExprNodeType::Assign;
    out.var = addr;
    out.nodes.emplace_back();
    return parse(firstEq + 1, e, depth + 1, out.nodes.back());
  }
  if (!addOps.empty()) return parseChain(b, e, depth, addOps, out);
  if (!mulOps.empty()) return parseChain(b, e, depth, mulOps, out);
  return parseUnary(b, e, depth, hasParen, out);
}

// A left-associative chain a op b op c ...: the tree the splitting at the last operator gives,
// with the operands parsed left to right at the depth that splitting would reach them.
int Parser::parseChain(std::size_t b, std::size_t e, int depth, const std::vector<std::size_t>& ops,
                       ExprNode& out) {
  const std::size_t k = ops.size();
  if (static_cast<std::size_t>(depth) + k > static_cast<std::size_t>(kExprMaxDepth)) return kExprErrorSyntax;
  ExprNode acc;
  int err = parse(b, ops[0], depth + static_cast<int>(k), acc);
  if (err != kExprOk) return err;
  for (std::size_t j = 0; j < k; ++j) {
    std::size_t sb = ops[j] + 1;
    std::size_t se = j + 1 < k ? ops[j + 1] : e;
    ExprNode rhs;
    err = parse(sb, se, depth + static_cast<int>(k - j), rhs);
    if (err != kExprOk) return err;
    ExprNode op;
    switch (s_[ops[j]]) {
      case '+': makeCall(exprOpAdd, op); break;
      case '-': makeCall(exprOpSub, op); break;
      case '*': makeCall(exprOpMul, op); break;
      default: makeCall(exprOpDiv, op); break;
    }
    op.nodes.reserve(2);
    op.nodes.push_back(std::move(acc));
    op.nodes.push_back(std::move(rhs));
    acc = std::move(op);
  }
  out = std::move(acc);
  return kExprOk;
}

// Leading signs: each "-" negates the rest, each "+" is dropped. Past the signs the range holds
// no operator outside parentheses, since one would have split it already.
int Parser::parseUnary(std::size_t b, std::size_t e, int depth, bool hasParen, ExprNode& out) {
  std::size_t i = b;
  int negations = 0;
  while (i < e && (s_[i] == '+' || s_[i] == '-')) {
    if (s_[i] == '-') ++negations;
    ++i;
  }
  if (i == b) return parsePrimary(b, e, depth, hasParen, out);
  const std::size_t signs = i - b;
  if (static_cast<std::size_t>(depth) + signs > static_cast<std::size_t>(kExprMaxDepth))
    return kExprErrorSyntax;
  if (i == e) return kExprErrorUnknown;  // signs with nothing to apply to
  ExprNode acc;
  int err = parsePrimary(i, e, depth + static_cast<int>(signs), hasParen, acc);
  if (err != kExprOk) return err;
  for (int k = 0; k < negations; ++k) {
    ExprNode neg;
    makeCall(exprOpNeg, neg);
    neg.nodes.push_back(std::move(acc));
    acc = std::move(neg);
  }
  out = std::move(acc);
  return kExprOk;
}

int Parser::parsePrimary(std::size_t b, std::size_t e, int depth, bool hasParen, ExprNode& out) {
  if (s_[b] == '(' && match_[b] == e - 1) {
    if (e - b == 2) return kExprErrorSyntax;  // "()"
    return parse(b + 1, e - 1, depth + 1, out);
  }
  if (exprIsIdentStart(s_[b])) {
    std::size_t w = wordEnd_[b];
    if (w < e && s_[w] == '(' && match_[w] == e - 1) return parseCall(b, w, e, depth, out);
  }
  if (hasParen) return kExprErrorSyntax;

  std::string_view t(s_.data() + b, e - b);
  if (exprValidIdent(t)) {
    if (obj_.clist) {
      auto it = obj_.clist->values.find(t);
      if (it != obj_.clist->values.end()) {
        out.type = ExprNodeType::Number;
        out.value = it->second;
        return kExprOk;
      }
    }
    double* addr = nullptr;
    int err = variableAddress(t, &addr);
    if (err != kExprOk) return err;
    out.type = ExprNodeType::Variable;
    out.var = addr;
    return kExprOk;
  }
  if (isNumber(t)) {
    out.type = ExprNodeType::Number;
    out.value = numberValue(t);
    return kExprOk;
  }
  return kExprErrorIdentifier;
}

// name "(" arguments ")": b..w is the name, w the "(", e - 1 its ")".
int Parser::parseCall(std::size_t b, std::size_t w, std::size_t e, int depth, ExprNode& out) {
  std::string_view name(s_.data() + b, w - b);
  if (!exprValidIdent(name)) return kExprErrorIdentifier;
  if (!obj_.flist) return kExprErrorNoFunction;
  auto fit = obj_.flist->entries.find(name);
  if (fit == obj_.flist->entries.end()) return kExprErrorNoFunction;
  const ExprFuncEntry& entry = fit->second;

  // split the arguments at commas outside parentheses
  struct Arg {
    std::size_t b, e;
    bool ref;
  };
  std::vector<Arg> args;
  const std::size_t ab = w + 1, ae = e - 1;
  if (ab < ae) {
    std::size_t start = ab;
    for (std::size_t i = ab; i <= ae;) {
      if (i == ae || s_[i] == ',') {
        if (i == start) return kExprErrorSyntax;  // empty argument
        bool ref = s_[start] == '&';
        if (ref && !exprValidIdent(std::string_view(s_.data() + start + 1, i - start - 1)))
          return kExprErrorIdentifier;
        args.push_back({start, i, ref});
        start = i + 1;
        ++i;
      } else if (s_[i] == '(') {
        i = std::min(match_[i] + 1, ae);
      } else if (isWordChar(s_[i])) {
        i = std::min(wordEnd_[i], ae);
      } else {
        ++i;
      }
    }
  }

  int nargs = 0, nrefs = 0;
  for (const Arg& a : args) (a.ref ? nrefs : nargs)++;
  if (nargs < entry.min || (entry.max >= 0 && nargs > entry.max)) return kExprErrorArgCount;
  if (nrefs < entry.refmin || (entry.refmax >= 0 && nrefs > entry.refmax)) return kExprErrorArgCount;

  makeCall(entry.func, out);
  out.nodes.reserve(static_cast<std::size_t>(nargs));
  out.refs.reserve(static_cast<std::size_t>(nrefs));
  for (const Arg& a : args) {
    if (a.ref) {
      double* addr = nullptr;
      int err = variableAddress(std::string_view(s_.data() + a.b + 1, a.e - a.b - 1), &addr);
      if (err != kExprOk) return err;
      out.refs.push_back(addr);
    } else {
      out.nodes.emplace_back();
      int err = parse(a.b, a.e, depth + 1, out.nodes.back());
      if (err != kExprOk) return err;
    }
  }
  return kExprOk;
}

}  // namespace

int exprParseText(ExprObj* obj, std::string_view text) {
  if (!obj) return kExprErrorNullPointer;
  if (obj->parsedBad) return kExprErrorParsedBad;
  if (obj->parsedGood) return kExprErrorParsedGood;
  int err = kExprOk;
  try {
    std::string clean;
    if (text.empty()) {
      err = kExprErrorEmpty;
    } else if ((err = cleanText(text, clean)) == kExprOk) {
      if (clean.empty()) {
        err = kExprErrorEmpty;
      } else {
        Parser parser(*obj, clean);
        err = parser.run(obj->root);
      }
    }
  } catch (const std::bad_alloc&) {
    err = kExprErrorMemory;
  } catch (const std::length_error&) {
    err = kExprErrorMemory;
  }
  if (err != kExprOk) {
    obj->root = ExprNode{};
    obj->parsedBad = true;
    return err;
  }
  obj->parsedGood = true;
  return kExprOk;
}

int exprParseText(ExprObj* obj, const char* text) {
  if (!obj) return kExprErrorNullPointer;
  if (obj->parsedBad) return kExprErrorParsedBad;
  if (obj->parsedGood) return kExprErrorParsedGood;
  if (!text) {
    obj->parsedBad = true;
    return kExprErrorNullPointer;
  }
  return exprParseText(obj, std::string_view(text));
}

}  // namespace lumbra
