#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "expr/expr_eval.h"
#include "codec/byte_order.h"
#include "util/error.h"

namespace lumbra {
namespace {

const std::string kRangeError = "Eval Error: A parameter passed was out of range or result to big ";

// A small trace header in a given byte order: bytes 9-12 hold 1001, bytes 29-30 hold -2, byte 1
// holds -3, byte 240 holds 7 and bytes 237-240 as a whole 0x01020307 in big-endian order.
std::vector<uint8_t> sampleHeader(bool bigEndian, size_t length = 240) {
  std::vector<uint8_t> h(length, 0);
  storeUInt32(&h[8], 1001u, bigEndian);
  storeUInt16(&h[28], static_cast<uint16_t>(-2), bigEndian);
  h[0] = 0xFD;
  h[236] = 0x01;
  h[237] = 0x02;
  h[238] = 0x03;
  h[239] = 0x07;
  return h;
}

TEST(ExprEvalTest, TextIsTrimmedAndKeptWithoutItsSemicolon) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"H(9,4)", "H(9,4)"},
      {"H(9,4);", "H(9,4)"},
      {" \t H(9,4)\r\n", "H(9,4)"},
      {"a = 1; a + 1", "a = 1; a + 1"},
      {"", ""},
      {"  \n ", ""},
  };
  for (const auto& [text, expected] : cases) {
    ExprEval e;
    e.setExp(text);
    EXPECT_EQ(e.getExp(), expected) << "'" << text << "'";
  }
}

// Values and error texts of single evaluations over the sample header, in both byte orders.
TEST(ExprEvalTest, EvaluatesOverTheBoundHeader) {
  struct Case {
    std::string text;
    double value;
    std::string error;  // after the evaluation
  };
  const std::vector<Case> cases = {
      {"H(9,4)", 1001, ""},
      {"H(29,2)", -2, ""},
      {"H(1,1)", -3, ""},
      {"H(240,1)", 7, ""},
      {"H(9.9, 4.5)", 1001, ""},  // arguments are truncated
      {"H(9,4) + N * 1000 + L", 1001 + 5000 + 1200, ""},
      {"N + 1", 6, ""},
      {"L", 1200, ""},
      {"trc_hdr_addr", 1, ""},
      {"1/0", 0, ""},  // soft errors
      {"sqrt(0-1) + 2", 2, ""},
      {"H(9,3)", 0, kRangeError},
      {"H(9,0)", 0, kRangeError},
      {"H(9,8)", 0, kRangeError},
      {"H(241,1)", 0, kRangeError},
      {"H(0,1)", 0, kRangeError},
      {"H(0-1,2)", 0, kRangeError},
      {"H(239,4)", 0, kRangeError},  // would end beyond byte 240
      {"H(240,2)", 0, kRangeError},
      {"H(pow(10, 300), 4)", 0, kRangeError},
      {"H(9,4,1)", 0, "Bad number of arguments in a function call "},
      {"H(9)", 0, "Bad number of arguments in a function call "},
      {"h(9,4)", 0, "Function does not exist in function list "},
      {"1+", 0, "Syntax error in expression "},
      {"", 0, "Empty Expression"},
  };
  for (bool big : {true, false}) {
    const std::vector<uint8_t> header = sampleHeader(big);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text + (big ? " big-endian" : " little-endian"));
      ExprEval e;
      e.setExp(c.text);
      e.setHdr(header.data(), ExprEval::kDefaultRecordLength, big);
      e.setTraceNumber(5);
      e.setTraceCount(1200);
      EXPECT_EQ(e.Eval(), c.value);
      EXPECT_EQ(e.getErr(), c.error);
    }
  }
}

TEST(ExprEvalTest, RecordLengthBoundsTheHeaderFunction) {
  const bool big = true;
  const std::vector<uint8_t> header = sampleHeader(true, 256);
  ExprEval e;
  e.setExp("H(237,4)");
  e.setHdr(header.data(), 256, big);
  EXPECT_EQ(e.Eval(), double(0x01020307));
  e.setExp("H(240,4)");  // inside a 256-byte record
  e.setHdr(header.data(), 256, big);
  EXPECT_EQ(e.Eval(), double(0x07000000));
  EXPECT_EQ(e.getErr(), "");
  e.setExp("H(241,1)");  // the first byte stays within 1 .. 240 whatever the record
  e.setHdr(header.data(), 256, big);
  EXPECT_EQ(e.Eval(), 0.0);
  EXPECT_EQ(e.getErr(), kRangeError);
  e.setExp("H(9,4)");
  e.setHdr(header.data(), 10, big);
  EXPECT_EQ(e.Eval(), 0.0);
  EXPECT_EQ(e.getErr(), kRangeError);
}

TEST(ExprEvalTest, WithoutAHeaderTheHeaderFunctionFails) {
  ExprEval e;
  e.setExp("N + H(1,4)");
  e.setTraceNumber(3);
  EXPECT_EQ(e.Eval(), 0.0);
  EXPECT_EQ(e.getErr(), "Eval Error: Null pointer passed to function ");
  ExprEval f;
  f.setExp("N * 2");  // no header needed
  f.setTraceNumber(3);
  EXPECT_EQ(f.Eval(), 6.0);
  EXPECT_EQ(f.getErr(), "");
}

TEST(ExprEvalTest, ErrorsStickUntilTheNextText) {
  const bool big = true;
  const std::vector<uint8_t> header = sampleHeader(true);
  ExprEval e;
  e.setExp("H(N,4)");
  e.setHdr(header.data(), ExprEval::kDefaultRecordLength, big);
  e.setTraceNumber(300);
  EXPECT_EQ(e.Eval(), 0.0);
  EXPECT_EQ(e.getErr(), kRangeError);
  e.setTraceNumber(9);  // a valid place now, but the object failed
  EXPECT_EQ(e.Eval(), 0.0);
  EXPECT_EQ(e.getErr(), kRangeError);
  e.setExp("H(N,4)");
  e.setHdr(header.data(), ExprEval::kDefaultRecordLength, big);
  EXPECT_EQ(e.Eval(), 1001.0);

  ExprEval bad;
  bad.setExp("(1");
  EXPECT_EQ(bad.getErr(), "Unmatched parenthesis ");
  EXPECT_EQ(bad.Eval(), 0.0);
  EXPECT_EQ(bad.getErr(), "Unmatched parenthesis ");

  ExprEval empty;
  empty.setExp("");
  EXPECT_EQ(empty.getErr(), "Empty expression string passed to parse ");
  EXPECT_EQ(empty.Eval(), 0.0);
  EXPECT_EQ(empty.getErr(), "Empty Expression");
}

TEST(ExprEvalTest, VariablesLastUntilTheNextText) {
  const bool big = true;
  ExprEval e;
  e.setExp("s = s + H(1,4)");
  std::vector<double> results;
  for (uint32_t v : {1u, 2u, 3u}) {
    std::vector<uint8_t> h(240, 0);
    storeUInt32(&h[0], v, true);
    e.setHdr(h.data(), ExprEval::kDefaultRecordLength, big);
    results.push_back(e.Eval());
  }
  EXPECT_EQ(results, (std::vector<double>{1, 3, 6}));
  e.setExp("s = s + 1");
  EXPECT_EQ(e.Eval(), 1.0);  // a new text starts from 0

  // N and L are set before every evaluation, whatever the expression assigned to them.
  ExprEval n;
  n.setExp("N = N + 100");
  n.setTraceNumber(1);
  EXPECT_EQ(n.Eval(), 101.0);
  n.setTraceNumber(2);
  EXPECT_EQ(n.Eval(), 102.0);

  // Assigning to the binding variable cannot point the header function elsewhere.
  std::vector<uint8_t> h = sampleHeader(true);
  ExprEval t;
  t.setExp("trc_hdr_addr = 123456789; H(9,4)");
  t.setHdr(h.data(), ExprEval::kDefaultRecordLength, big);
  EXPECT_EQ(t.Eval(), 1001.0);
  EXPECT_EQ(t.Eval(), 1001.0);
}

TEST(ExprEvalTest, CopiesAndClear) {
  const bool big = true;
  const std::vector<uint8_t> header = sampleHeader(true);
  ExprEval a;
  a.setExp("c = c + 1; c * 10000 + H(9,4) + N");
  a.setHdr(header.data(), ExprEval::kDefaultRecordLength, big);
  a.setTraceNumber(4);
  a.setTraceCount(9);
  EXPECT_EQ(a.Eval(), 11005.0);

  ExprEval b(a);  // same text, binding and trace values; fresh variables
  EXPECT_EQ(b.getExp(), a.getExp());
  EXPECT_EQ(b.getHdr(), header.data());
  EXPECT_EQ(b.getTraceNumber(), 4);
  EXPECT_EQ(b.getTraceCount(), 9);
  EXPECT_EQ(b.Eval(), 11005.0);
  EXPECT_EQ(a.Eval(), 21005.0);

  ExprEval c;
  c = a;
  a.setExp("1");
  EXPECT_EQ(c.Eval(), 11005.0);
  c.Assign(c);
  EXPECT_EQ(c.Eval(), 21005.0);

  ExprEval never;  // a copy of an object that never had a text is just as empty
  ExprEval copy(never);
  EXPECT_EQ(copy.getErr(), "");
  EXPECT_EQ(copy.getExp(), "");

  c.Clear();
  EXPECT_EQ(c.getExp(), "");
  EXPECT_EQ(c.getHdr(), nullptr);
  EXPECT_EQ(c.getErr(), "");
  EXPECT_EQ(c.Eval(), 0.0);
  EXPECT_EQ(c.getErr(), "Empty Expression");
}

}  // namespace
}  // namespace lumbra
