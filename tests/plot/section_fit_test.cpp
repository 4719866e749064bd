#include "plot/section_fit.h"

#include <gtest/gtest.h>

#include <climits>

namespace lumbra {
namespace {

// A file opened after another keeps the scales unless its section would be a sliver: less than a
// quarter of the window in either direction.
TEST(SectionFitTest, FitsOnlyWhatWouldFillLessThanAQuarter) {
  struct Case {
    int sectionW, sectionH, pageW, pageH;
    bool fit;
  } cases[] = {
      {1200, 800, 1000, 700, false},                // larger than the window: scrolled, scales kept
      {250, 175, 1000, 700, false},                 // exactly a quarter both ways
      {249, 700, 1000, 700, true},                  // too narrow
      {1000, 174, 1000, 700, true},                 // too short
      {12, 3000, 1000, 700, true},                  // a sliver of a few traces
      {1, 1, 3, 3, false},                          // 4 * 1 > 3
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX, false},  // no overflow
      {INT_MAX / 4, INT_MAX, INT_MAX, INT_MAX, true},
      {300, 300, 0, 700, false},   // a window not laid out yet
      {0, 300, 1000, 700, false},  // nothing to show
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SectionWantsFit(c.sectionW, c.sectionH, c.pageW, c.pageH), c.fit)
        << c.sectionW << "x" << c.sectionH << " in " << c.pageW << "x" << c.pageH;
  }
}

}  // namespace
}  // namespace lumbra
