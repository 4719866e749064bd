#include "util/readout_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumbra {
namespace {

// The read-outs as the status bar shows them, and the widest ones a file can give, which size its
// panels: never shorter than any read-out of that file.
TEST(ReadoutTextTest, ReadoutsAndTheWidestOfAFile) {
  EXPECT_EQ(TraceReadoutText(199951), "Trc=199951");
  EXPECT_EQ(TimeReadoutText(1.1522), "Time=1152.2");
  EXPECT_EQ(TimeReadoutText(-0.004), "Time=-4.0");
  EXPECT_EQ(SampleReadoutText(12.5), "Smp=    12.500");
  EXPECT_EQ(SampleReadoutText(0.0001), "Smp= 0.0001000");

  struct Case {
    int64_t traces;
    double duration;
    const char* trace;
    const char* time;
  } cases[] = {
      {200000, 1.1522, "Trc=-200001", "Time=-1152.2"},  {9, 0.5, "Trc=-10", "Time=-500.0"},
      {1000000, 12.0, "Trc=-1000001", "Time=-12000.0"}, {0, 0.0, "Trc=-1", "Time=-0.0"},
      {5, -1.0 / 0.0, "Trc=-6", "Time=-0.0"},  // a duration that is no number
  };
  for (const Case& c : cases) {
    const WidestReadouts w = WidestReadoutTexts(c.traces, c.duration);
    EXPECT_EQ(w.trace, c.trace);
    EXPECT_EQ(w.time, c.time);
    // Every read-out the file can give fits.
    if (c.traces > 0) {
      EXPECT_LE(TraceReadoutText(c.traces).size(), w.trace.size());
      EXPECT_LE(TraceReadoutText(c.traces + 1).size(), w.trace.size());
      EXPECT_LE(TimeReadoutText(c.duration).size(), w.time.size());
    }
  }
}

}  // namespace
}  // namespace lumbra
