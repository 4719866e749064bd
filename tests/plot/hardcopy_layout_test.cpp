// The hardcopy page's arithmetic: the region check with its messages, fitting a region to a file,
// page tiling and band order.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plot/hardcopy_layout.h"

namespace lumbra {
namespace {

// 1001 samples at 2 ms (T = 2002 ms), 120 traces.
const HardcopyLimits kFile{120, 1001, 0.002};

TEST(HardcopyRegion, ChecksRunInOrderWithTheirMessages) {
  struct Case {
    HardcopyRegionTexts texts;
    const char* message;  // empty: accepted
  };
  const Case cases[] = {
      {{"0", "2000", "1", "120", "300"}, ""},
      {{"0", "2002", "1", "1", "1"}, ""},  // the last time may reach T; one trace is a region
      {{"500", "500", "1", "120", "300"}, "Tmax should be greater then Tmin"},
      {{"0", "2100", "1", "120", "300"}, "Tmax should be >=  0 and < 2002 ms"},
      {{"-10", "100", "1", "120", "300"}, "Tmin should be >= 0 and <= 2002 ms"},
      {{"0", "100", "1", "121", "300"}, "'From tr.' should be > 0 and < 121"},
      {{"0", "100", "30", "20", "300"}, "'To tr.' should be > 'From tr.'"},
      // A first trace of 0 would be stored as -1: refused with the message that names the limit.
      {{"0", "100", "0", "20", "300"}, "'From tr.' should be > 0 and < 121"},
      {{"0", "100", "1", "20", "0"}, "Value Bitmap Dpi should be > 0"},
      // The resolution is checked first, before the times.
      {{"500", "500", "1", "121", "0"}, "Value Bitmap Dpi should be > 0"},
      {{"abc", "100", "1", "20", "300"}, "bad floating point number: abc"},
      {{"0", "100", "1", "20", ""}, "bad integer: "},
  };
  for (const Case& c : cases) {
    const HardcopyRegionCheck r = CheckHardcopyRegion(c.texts, kFile);
    EXPECT_EQ(r.ok, std::string(c.message).empty()) << c.texts.tmin << " " << c.texts.tmax;
    EXPECT_EQ(r.message, c.message);
  }
  const HardcopyRegionCheck ok = CheckHardcopyRegion({"100", "1500.5", "3", "40", "150"}, kFile);
  ASSERT_TRUE(ok.ok);
  EXPECT_DOUBLE_EQ(ok.region.t0, 0.1);
  EXPECT_DOUBLE_EQ(ok.region.t1, 1.5005);
  EXPECT_DOUBLE_EQ(ok.region.k0, 2);  // 0-based display indices
  EXPECT_DOUBLE_EQ(ok.region.k1, 39);
  EXPECT_EQ(ok.dpi, 150);
}

TEST(HardcopyRegion, FittingToAFileKeepsWhatFitsAndReplacesTheRest) {
  struct Case {
    HardcopyRegion current;
    HardcopyRegion want;
  };
  const Case cases[] = {
      {{-1, -1, -1, -1}, {0, 2.0, 0, 119}},        // unset: the whole file
      {{0.5, 1.0, 10, 20}, {0.5, 1.0, 10, 20}},    // inside: kept
      {{0.5, 3.0, 10, 500}, {0.5, 2.0, 10, 119}},  // beyond the end: the last sample and trace
      {{2.5, 3.0, 200, 500}, {0, 2.0, 0, 119}},    // the first beyond the new end starts again
  };
  for (const Case& c : cases) {
    const HardcopyRegion r = LimitHardcopyRegion(c.current, kFile);
    EXPECT_DOUBLE_EQ(r.t0, c.want.t0);
    EXPECT_DOUBLE_EQ(r.t1, c.want.t1);
    EXPECT_DOUBLE_EQ(r.k0, c.want.k0);
    EXPECT_DOUBLE_EQ(r.k1, c.want.k1);
  }
}

TEST(HardcopyPages, PagesNeededCoverThePicture) {
  struct Case {
    double size, area;
    int64_t pages;
  };
  const Case cases[] = {{250, 200, 2},   {200, 200, 1}, {200.01, 200, 2}, {10, 200, 1},     {4724, 2362, 2},
                        {4725, 2362, 3}, {0, 200, 1},   {100, 0, 1},      {1e12, 1e-300, 1}};
  for (const Case& c : cases) EXPECT_EQ(PagesNeeded(c.size, c.area), c.pages) << c.size << "/" << c.area;
}

TEST(HardcopyPages, BandsCoverThePictureRowsOuterColumnsInner) {
  const std::vector<PictureBand> bands = PictureBands(2500, 1100, 1024, 1024);
  ASSERT_EQ(bands.size(), 6u);
  const int32_t want[6][4] = {{0, 0, 1024, 1024},  {1024, 0, 1024, 1024},  {2048, 0, 452, 1024},
                              {0, 1024, 1024, 76}, {1024, 1024, 1024, 76}, {2048, 1024, 452, 76}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(bands[i].x, want[i][0]) << i;
    EXPECT_EQ(bands[i].y, want[i][1]) << i;
    EXPECT_EQ(bands[i].width, want[i][2]) << i;
    EXPECT_EQ(bands[i].height, want[i][3]) << i;
  }
  EXPECT_TRUE(PictureBands(0, 100, 1024, 1024).empty());
  EXPECT_EQ(PictureBands(1, 1, 2048, 2048).size(), 1u);
  // Near the largest sides the positions do not overflow.
  const auto wide = PictureBands(2147483647, 1, 1 << 30, 2048);
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[1].x, 1 << 30);
  EXPECT_EQ(wide[1].width, 2147483647 - (1 << 30));
}

}  // namespace
}  // namespace lumbra
