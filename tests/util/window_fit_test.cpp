#include "util/window_fit.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(WindowFitTest, FirstRunWindowGrowsToItsControlsAndStaysOnTheScreen) {
  const WindowBox wanted{80, 80, 720, 520};
  struct Case {
    int needW, needH;
    WindowBox screen;
    WindowBox out;
  };
  const Case cases[] = {
      {600, 400, {0, 0, 1920, 1080}, {80, 80, 720, 520}},         // already large enough
      {1010, 690, {0, 0, 1920, 1080}, {80, 80, 1010, 690}},       // grown
      {1010, 690, {0, 0, 1024, 700}, {14, 10, 1010, 690}},        // moved to fit
      {1300, 900, {0, 0, 1024, 768}, {0, 0, 1024, 768}},          // never larger than the screen
      {1010, 690, {1920, 30, 1280, 994}, {1920, 80, 1010, 690}},  // a second screen to the right
      {1010, 690, {0, 0, 0, 0}, {80, 80, 1010, 690}},             // screen unknown
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitFirstRunWindow(wanted, c.needW, c.needH, c.screen), c.out) << c.needW << "x" << c.needH;
  }
}

}  // namespace
}  // namespace lumbra
