// Header names in expressions: the catalogue's short names (and custom header names) read the
// bound trace header; a name read, never assigned and no header is an error naming it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/byte_order.h"
#include "expr/expr_eval.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"

namespace lumbra {
namespace {

class HeaderNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    descr_.addField(4, 181, "Scaled CDP", "CDP10", "CDP*10");             // an expression field
    descr_.addField(4, 37, "Offset again", "OFFS", "");                   // a stored custom field
    descr_.addField(4, 181, "Loops", "LOOP", "LOOP+1");                   // names itself
    storeUInt32(header_.data() + 20, 875, true);                          // CDP
    storeUInt32(header_.data() + 8, 12, true);                            // FFID
    storeUInt32(header_.data() + 36, static_cast<uint32_t>(-250), true);  // offset
  }

  double eval(ExprEval& e, int64_t trace = 7) {
    e.setHdr(header_.data(), 240, true);
    e.setTraceNumber(trace);
    e.setTraceCount(100);
    return e.Eval();
  }

  std::vector<uint8_t> header_ = std::vector<uint8_t>(240, 0);
  // The catalogue the expressions name.
  SegyHdrDescr descr_;
};

TEST_F(HeaderNamesTest, NamesReadTheBoundHeader) {
  const struct {
    const char* text;
    double value;
    const char* error;
  } cases[] = {
      {"CDP", 875, ""},
      {"CDP*2", 1750, ""},
      {"FFID*1000+CDP", 12875, ""},
      {"equal(CDP,875)", 1, ""},
      {"TRCIDX + N", 14, ""},  // the trace-number field
      {"CDP10 + 1", 8751, ""},
      {"OFFS", -250, ""},
      {"OFFSET", 0, "Unknown name: OFFSET"},  // no such short name
      {"x = 3; x * CDP", 2625, ""},
      {"if(0, y = 1, 2) + y", 2, ""},  // assigned somewhere: a variable
      {"CDP = CDP + 1; CDP", 876, ""},
      {"cdp", 0, "Unknown name: cdp"},  // names are case-sensitive
      {"M_PI * 0 + CDP", 875, ""},
      {"H(21,4) - CDP", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ExprEval e;
    e.setHeaderNames(&descr_);
    e.setExp(c.text);
    EXPECT_EQ(e.getErr(), c.error);
    EXPECT_EQ(eval(e), c.value);
    EXPECT_EQ(e.getErr(), c.error);
  }
}

// Names, and the expressions of expression fields they reach, read in the order bound with the
// header.
TEST_F(HeaderNamesTest, NamesReadInTheBoundByteOrder) {
  std::vector<uint8_t> little(240, 0);
  storeUInt32(little.data() + 20, 875, false);
  storeUInt32(little.data() + 8, 12, false);
  for (const char* text : {"FFID*1000+CDP", "CDP10 / 10 + FFID*1000", "H(21,4) + FFID*1000"}) {
    SCOPED_TRACE(text);
    ExprEval e;
    e.setHeaderNames(&descr_);
    e.setExp(text);
    ASSERT_EQ(e.getErr(), "");
    e.setHdr(little.data(), 240, false);
    EXPECT_EQ(e.Eval(), 12875);
    e.setHdr(little.data(), 240, true);
    EXPECT_NE(e.Eval(), 12875);
  }
}

TEST_F(HeaderNamesTest, EveryEvaluationReadsItsOwnHeader) {
  ExprEval e;
  e.setHeaderNames(&descr_);
  e.setExp("CDP = CDP + 1; s = s + CDP");
  ASSERT_EQ(e.getErr(), "");
  EXPECT_EQ(eval(e), 876);
  storeUInt32(header_.data() + 20, 100, true);
  EXPECT_EQ(eval(e), 876 + 101);  // CDP starts from the header again, s goes on

  // A custom field that names itself ends with an error instead of recursing without end, and so
  // does every expression that names it.
  ExprEval loop;
  loop.setHeaderNames(&descr_);
  loop.setExp("LOOP");
  eval(loop);
  EXPECT_FALSE(loop.getErr().empty());

  // No header bound: nothing to read.
  ExprEval unbound;
  unbound.setHeaderNames(&descr_);
  unbound.setExp("CDP");
  EXPECT_EQ(unbound.Eval(), 0);
  EXPECT_EQ(unbound.getErr(), "Eval Error: Null pointer passed to function ");
}

TEST_F(HeaderNamesTest, NamesFollowTheCatalogue) {
  ExprEval e;
  e.setHeaderNames(&descr_);
  e.setExp("OFFS + CDP");
  ASSERT_EQ(e.getErr(), "");
  EXPECT_EQ(eval(e), 625);
  // The custom field moves to another position: the next evaluation reads it there.
  const int offs = descr_.findByName("OFFS");
  descr_.modifyField(offs, 4, 9, "FFID again", "OFFS", "");
  EXPECT_EQ(eval(e), 887);
  // Bound to a catalogue without it: the name is unknown from then on.
  SegyHdrDescr builtin;
  e.setHeaderNames(&builtin);
  EXPECT_EQ(eval(e), 0);
  EXPECT_EQ(e.getErr(), "Unknown name: OFFS");

  // Other names give other fields.
  SegyHdrDescr own;
  own.addField(4, 21, "CDP by another name", "BIN", "");
  ExprEval named;
  named.setHeaderNames(&own);
  named.setExp("BIN + 1");
  ASSERT_EQ(named.getErr(), "");
  EXPECT_EQ(eval(named), 876);
  ExprEval copy(named);
  EXPECT_EQ(eval(copy), 876);
}

}  // namespace
}  // namespace lumbra
