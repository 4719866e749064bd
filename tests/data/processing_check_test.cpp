#include "data/processing_check.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

ProcessingInput input(const char* f1, const char* f2, const char* f3, const char* f4, const char* agc,
                      bool filter, bool useAgc, double traceMs = 0) {
  ProcessingInput in;
  in.corners[0] = f1;
  in.corners[1] = f2;
  in.corners[2] = f3;
  in.corners[3] = f4;
  in.agcWindow = agc;
  in.useFilter = filter;
  in.useAgc = useAgc;
  in.traceLengthMs = traceMs;
  return in;
}

TEST(ProcessingCheckTest, Table) {
  struct Case {
    ProcessingInput in;
    const char* error;  // empty: valid
    int field;
    bool filterOn, agcOn;
  };
  const Case cases[] = {
      {input("10", "20", "100", "150", "500", true, true), "", -1, true, true},
      {input("0", "20", "100", "150", "500", true, false), "", -1, true, false},   // F1 = 0 accepted
      {input("10", "20", "100", "150", "0", false, false), "", -1, false, false},  // AGC off: 0 kept
      {input("-1", "20", "100", "150", "500", true, false), "F1 should be > 0!", 0, false, false},
      {input("1", "20", "-100", "150", "500", true, false), "F3 should be > 0!", 2, false, false},
      {input("20", "20", "100", "150", "500", true, false), "Condition F1 < F2 < F3 < F4 must be true!", 0,
       false, false},
      {input("10", "20", "200", "150", "500", true, false), "Condition F1 < F2 < F3 < F4 must be true!", 0,
       false, false},
      // corners that do not rise block nothing while the filter stays off (AGC changes included)
      {input("50", "20", "100", "150", "500", false, false), "", -1, false, false},
      {input("50", "20", "100", "150", "100", false, true, 200), "", -1, false, true},
      {input("-1", "20", "100", "150", "500", false, false), "", -1, false, false},
      {input("10", "x", "100", "150", "500", false, false), "bad floating point number: x", 1, false, false},
      {input("10", "20", "100", "150", "", false, false), "bad floating point number: ", 4, false, false},
      {input("nan", "20", "100", "150", "500", false, false), "F1 should be a finite number!", 0, false,
       false},
      {input("10", "20", "100", "inf", "500", true, false), "F4 should be a finite number!", 3, false, false},
      {input("10", "20", "100", "1e300", "500", true, false), "F4 should be a finite number!", 3, false,
       false},
      {input("10", "20", "100", "150", "-inf", false, false), "AGC window should be a finite number!", 4,
       false, false},
      {input("10", "20", "100", "150", "0", true, true), "AGC window should be > 0!", 4, false, false},
      {input("10", "20", "100", "150", "-5", false, true), "AGC window should be > 0!", 4, false, false},
      {input("10", "20", "100", "150", "3000", false, true, 2000),
       "AGC window should not be longer than the traces (2000 ms)!", 4, false, false},
      {input("10", "20", "100", "150", "2000", false, true, 2000), "", -1, false, true},
      {input("10", "20", "100", "150", "3000", false, false, 2000), "", -1, false, false},
      {input("10", "20", "100", "150", "3000", false, true, 0), "", -1, false, true},  // no file open
  };
  for (const Case& c : cases) {
    const ProcessingCheck r = CheckProcessing(c.in);
    const std::string what = c.in.corners[0] + "," + c.in.corners[1] + "," + c.in.corners[2] + "," +
                             c.in.corners[3] + " / " + c.in.agcWindow;
    EXPECT_EQ(r.ok, *c.error == 0) << what;
    EXPECT_EQ(r.error, c.error) << what;
    EXPECT_EQ(r.field, c.field) << what;
    EXPECT_EQ(r.filterOn, c.filterOn) << what;
    EXPECT_EQ(r.agcOn, c.agcOn) << what;
  }
}

TEST(ProcessingCheckTest, ParsedValuesAreKept) {
  const ProcessingCheck r = CheckProcessing(input(" 5", "12.5", "80", "120Hz", "250", false, false));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.corners[0], 5);
  EXPECT_EQ(r.corners[1], 12.5);
  EXPECT_EQ(r.corners[2], 80);
  EXPECT_EQ(r.corners[3], 120);
  EXPECT_EQ(r.agcWindow, 250);
}

}  // namespace
}  // namespace lumbra
