// Choosing traces by trace numbers, by a header's values or by an expression.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_selection.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Lists hold zero-based trace indices in selection order, one less than the trace numbers that
// users type. An empty list doubles as "all traces", so the tests compare the message as well.
std::vector<int> listOf(const intArray& a) { return std::vector<int>(a.Data(), a.Data() + a.Count()); }

// A file of `traces` traces whose 4-byte header at bytes 189-192 holds value(k).
class SelectionTest : public ::testing::Test {
 protected:
  // Call it once at the start of a test, before anything uses file_. The ASSERT returns from this
  // helper only, so after a failed open the test body would still run on.
  void open(int64_t traces, std::function<double(int64_t)> value) {
    SeismicFixture f;
    f.traces = traces;
    f.samples = 8;
    f.traceFields = [value](int64_t k, std::vector<FixtureField>& h) { h.push_back({189, 4, value(k)}); };
    path_ = dir_.file("a.sgy");
    f.write(path_);
    file_ = std::make_unique<SegyFile>();
    ASSERT_GE(file_->open(path_), 0);
  }
  // Gives the catalogue index of the 4-byte integer header (type code 4) starting at this byte, or
  // -1. The index comes from a fresh default catalogue, so it suits file_ only because open()
  // builds that without custom headers.
  static int fieldAt(int position) {
    const SegyHdrDescr d;
    for (int i = 0; i < d.fieldCount(); ++i)
      if (d.position(i) == position && d.typeCode(i) == 4) return i;
    return -1;
  }

  // Declared first and so destroyed last: file_ is released before the directory that holds its
  // file.
  test::TempDir dir_;
  std::string path_;
  std::unique_ptr<SegyFile> file_;
};

// Pins which complaint wins when several apply, and which input gets the focus. The texts are read
// as numbers first, then min is compared with max, and only then are trace numbers held to 1 up to
// the trace count, here 10.
TEST(TraceSelectionParamsTest, ChecksTheNumberPageInOrder) {
  using F = SelectionField;
  struct Case {
    bool all;
    int header;
    const char* min;
    const char* max;
    const char* step;
    bool ok;
    const char* message;
    F focus;
  } cases[] = {
      {true, 0, "x", "y", "z", true, "", F::None},  // nothing is read
      {false, 0, "1", "10", "3", true, "", F::None},
      {false, 0, "0", "5", "1", false, "Parameter error : 'Hdr min' should be > 0 and < 11", F::Min},
      {false, 0, "5", "3", "1", false, "Parameter error : 'Hdr max' should be >= 'Hdr min.'", F::Min},
      {false, 0, "2", "11", "1", false, "Parameter error : 'Hdr max' should be > 0 and < 11", F::Max},
      {false, 0, "2", "9", "-1", false, "Parameter error : 'Step' should be >= 0", F::Step},
      {false, 0, "abc", "9", "1", false, "Parameter error : bad floating point number: abc", F::Min},
      {false, 0, "1", "", "1", false, "Parameter error : bad floating point number: ", F::Max},
      {false, 0, "1", "9", "q", false, "Parameter error : bad floating point number: q", F::Step},
      // min > max is found before the trace-number range
      {false, 0, "50", "0", "1", false, "Parameter error : 'Hdr max' should be >= 'Hdr min.'", F::Min},
      // a header's range is not limited by the trace count
      {false, 5, "-100", "2000", "0.5", true, "", F::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.min) + ":" + c.max + ":" + c.step);
    const auto r = TraceSelection::ReadParams({c.all, c.header, c.min, c.max, c.step}, 10);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.focus, c.focus);
    // With all traces chosen the texts are never parsed, so the remaining parameters are not
    // compared.
    if (c.ok && !c.all) {
      EXPECT_EQ(r.params.header, c.header);
      EXPECT_FALSE(r.params.allTraces);
    }
  }
  // A leading blank is accepted and the fraction in 9.5 survives: reading does not cut numbers to
  // whole traces, DoSelect does that.
  const auto r = TraceSelection::ReadParams({false, 0, " 2", "9.5", "2"}, 10);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.params.min, 2);
  EXPECT_EQ(r.params.max, 9.5);
  EXPECT_EQ(r.params.step, 2);
}

// Trace numbers count from 1 and the list from 0: 1 to 10 by 3 names traces 1, 4, 7 and 10, hence
// indices 0, 3, 6, 9. From -5 the steps run -5, -2, 1, 4 and so on, and those outside the file are
// dropped. A range that covers the whole file returns an empty list rather than ten entries.
TEST_F(SelectionTest, TraceNumberRangesAndSteps) {
  open(10, [](int64_t k) { return double(k); });
  struct Case {
    double min, max, step;
    std::vector<int> list;
    const char* message;
  } cases[] = {
      {1, 10, 3, {0, 3, 6, 9}, "4 trace(s) selected"},
      {1, 10, 0, {}, "All traces are selected"},  // step 0 walks every trace: all ten
      {1, 10, 1, {}, "All traces are selected"},
      {2, 9, 1.9, {1, 2, 3, 4, 5, 6, 7, 8}, "8 trace(s) selected"},  // the step is cut to 1
      {3.7, 7, 2, {2, 4, 6}, "3 trace(s) selected"},                 // min is cut to 3
      {5, 5, 1, {4}, "1 trace(s) selected"},
      // unchecked parameters: steps before the first trace or after the last name no trace
      {-5, 40, 3, {0, 3, 6, 9}, "4 trace(s) selected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    SelectionParams p;
    p.allTraces = false;
    p.min = c.min;
    p.max = c.max;
    p.step = c.step;
    const auto r = TraceSelection::DoSelect(*file_, p);
    EXPECT_EQ(listOf(r.list), c.list);
    EXPECT_EQ(r.message, c.message);
    EXPECT_FALSE(r.stopped);
  }
  SelectionParams all;
  const auto r = TraceSelection::DoSelect(*file_, all);
  EXPECT_EQ(r.list.Count(), 0);
  EXPECT_EQ(r.message, "All traces are selected");
}

// A header value is kept when it lies in the range and a whole number of steps above min. With
// step 10 from 100, the values 100, 110 ... 200 match, which are the even indices 0 to 20.
TEST_F(SelectionTest, HeaderRangeKeepsValuesOnTheStep) {
  // values 100, 105, 110, ... 195, 200, 205
  open(22, [](int64_t k) { return 100.0 + 5 * k; });
  const int header = fieldAt(189);
  // Index 0 stands for the trace number, so a usable header index must be above it; this also
  // catches the -1 of fieldAt.
  ASSERT_GT(header, 0);
  SelectionParams p;
  p.allTraces = false;
  p.header = header;
  p.min = 100;
  p.max = 200;
  p.step = 10;
  auto r = TraceSelection::DoSelect(*file_, p);
  EXPECT_EQ(listOf(r.list), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(r.message, "11 trace(s) selected");

  // Indices 0 to 20 hold 100 to 200; the last trace holds 205 and stays out, so the list has 21 of
  // 22 traces and is not replaced by the empty one.
  p.step = 0;  // every value in the range
  r = TraceSelection::DoSelect(*file_, p);
  EXPECT_EQ(r.list.Count(), 21);

  p.min = 300;
  p.max = 400;
  r = TraceSelection::DoSelect(*file_, p);
  EXPECT_EQ(r.list.Count(), 0);
  EXPECT_EQ(r.message, "No traces have been found, so selecting all");

  // A header range that holds every trace selects all.
  p.min = 0;
  // The step is still 0 from above, so the range alone decides and all 22 values pass.
  p.max = 1000;
  r = TraceSelection::DoSelect(*file_, p);
  EXPECT_EQ(r.list.Count(), 0);
  EXPECT_EQ(r.message, "All traces are selected");
}

// The expression is evaluated per trace and a nonzero result keeps it. H(189,4) equals 1 at
// indices 1, 5 and 9; index 11 holds 3 and gets in only through its trace number, 12.
TEST_F(SelectionTest, ExpressionPassAndStop) {
  open(12, [](int64_t k) { return double(k % 4); });
  SelectionParams p;
  p.expressionPage = true;
  p.expression = "or(equal(H(189,4), 1), equal(N, 12))";
  int calls = 0;
  // Progress is reported before a trace is tested, so the percentage starts at 0 and does not
  // reach 100.
  Progress counting{[&calls](int percent) {
    EXPECT_GE(percent, 0);
    EXPECT_LT(percent, 100);
    ++calls;
    return true;
  }};
  auto r = TraceSelection::DoSelect(*file_, p, counting);
  EXPECT_EQ(listOf(r.list), (std::vector<int>{1, 5, 9, 11}));
  EXPECT_EQ(r.message, "4 trace(s) selected");
  EXPECT_EQ(calls, 12);  // once before every trace

  p.expression = "0";
  r = TraceSelection::DoSelect(*file_, p);
  EXPECT_EQ(r.list.Count(), 0);
  EXPECT_EQ(r.message, "No traces have been found, so selecting all");

  p.expression = "not(above(N, L))";
  r = TraceSelection::DoSelect(*file_, p);
  EXPECT_EQ(r.list.Count(), 0);
  EXPECT_EQ(r.message, "All traces are selected");

  // A stop request empties the list: all traces.
  p.expression = "1";
  // The callback agrees five times and refuses the sixth, after five traces have already matched.
  // Those are discarded, and since the message equals that of a search without matches, only the
  // stopped flag tells the two apart.
  int left = 5;
  r = TraceSelection::DoSelect(*file_, p, Progress{[&left](int) { return left-- > 0; }});
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.list.Count(), 0);
  EXPECT_EQ(r.message, "No traces have been found, so selecting all");
}

// A label count of 0 means all traces, in line with the empty list. A reference is the text to put
// into an expression: N for the trace number, H(position,type) for a stored header.
TEST(TraceSelectionLabelTest, PresentSelectionAndHeaderReferences) {
  EXPECT_EQ(TraceSelection::SelectionLabel(0), "All traces are selectd");
  EXPECT_EQ(TraceSelection::SelectionLabel(7), "7 trace(s) selected");

  SegyHdrDescr d;
  d.addField(0, 0, "Sum", "SUM", "H(21,4) + H(189,4)");
  EXPECT_EQ(TraceSelection::HeaderReference(d, 0), "N");
  EXPECT_EQ(TraceSelection::HeaderReference(d, d.findByName("INLINE#")), "H(189,4)");
  EXPECT_EQ(TraceSelection::HeaderReference(d, d.findByName("NSMP")), "H(115,12)");
  // A computed header is replaced by its own expression in parentheses, so that it stays one
  // operand: without them, SUM * 2 would double only the second term.
  EXPECT_EQ(TraceSelection::HeaderReference(d, d.findByName("SUM")), "(H(21,4) + H(189,4))");
}

}  // namespace
}  // namespace lumbra
