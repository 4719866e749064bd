/*
 * Pins down how a few control points become a table of 256 palette entries, and how the integer
 * colour arithmetic rounds. The expansion tests pass their points through one helper that runs
 * CreatePalette on a prefilled table, then compare chosen entries or whole tables. The other tests
 * feed tables of worked values to the conversions between RGB and hue, lightness and saturation,
 * and to the channel mean. A round trip over a grid of colours bounds the loss of converting there
 * and back.
 */
#include "graphics/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace lumbra {
namespace {

struct Entry {
  int index;
  int r, g, b;
};

std::array<PalEntry, 256> expand(const PalettePoints& p) {
  std::array<PalEntry, 256> out;
  // The fill shows afterwards what CreatePalette did not write: an untouched entry still reads 1,
  // 2, 3 and an untouched fourth byte 99.
  out.fill(PalEntry{1, 2, 3, 99});
  CreatePalette(p, out.data());
  return out;
}

// Compares through ToColour, which leaves the fourth byte out, so the 99 from the fill does not
// disturb the match.
void expectEntries(const std::array<PalEntry, 256>& out, std::initializer_list<Entry> entries,
                   const char* name) {
  for (const auto& e : entries)
    EXPECT_EQ(out[size_t(e.index)].ToColour(), MakeColour(e.r, e.g, e.b))
        << name << " entry " << e.index << " is " << int(out[size_t(e.index)].red) << ","
        << int(out[size_t(e.index)].green) << "," << int(out[size_t(e.index)].blue);
}

TEST(Palette, BuiltInPalettesExpandToTheTabledEntries) {
  // The last point counts as 239, so white to blue takes 120 steps of 255 / 120 = 2.125. Entry 120
  // is 252.875, cut to 252, and entry 238 is 2.125, cut to 2.
  const auto seismic = expand(SeismicDefaultPalette());
  expectEntries(seismic,
                {{0, 255, 0, 0},
                 {1, 255, 2, 2},
                 {118, 255, 252, 252},
                 {119, 255, 255, 255},
                 {120, 252, 252, 255},
                 {238, 2, 2, 255},
                 {239, 0, 0, 255},
                 {255, 0, 0, 255}},
                "seismic");
  const auto grey = expand(GreyPalette());
  expectEntries(grey,
                {{0, 255, 255, 255}, {119, 128, 128, 128}, {238, 1, 1, 1}, {239, 0, 0, 0}, {255, 0, 0, 0}},
                "grey");
  const auto velocity = expand(VelocityPalette());
  expectEntries(velocity,
                {{0, 0, 0, 64},
                 {119, 0, 0, 64},
                 {125, 0, 0, 64},
                 {128, 0, 0, 96},
                 {131, 0, 0, 128},
                 {150, 0, 209, 21},
                 {161, 255, 255, 0},
                 {167, 255, 0, 0},
                 {238, 65, 0, 2},
                 {239, 64, 0, 0},
                 {255, 64, 0, 0}},
                "velocity");
  EXPECT_EQ(VelocityPalette().Count(), 13);
  // Entries 240 ... 254 and every fourth byte are left alone.
  for (const auto* out : {&seismic, &grey, &velocity}) {
    // The loop stops at 254 because entry 255 is written: it takes the colour of the last point,
    // as the tables above expect.
    for (int i = 240; i < 255; ++i) EXPECT_EQ((*out)[size_t(i)], (PalEntry{1, 2, 3, 99})) << i;
    for (const auto& e : *out) EXPECT_EQ(e.reserved, 99);
  }
}

TEST(Palette, ControlPointsAreSortedAndRepeatedPositionsKeepTheFirst) {
  const uint32_t red = MakeColour(255, 0, 0), green = MakeColour(0, 255, 0), blue = MakeColour(0, 0, 255),
                 white = MakeColour(255, 255, 255);
  PalettePoints ascending, descending, repeated;
  ascending.Add(red, 0), ascending.Add(green, 60), ascending.Add(blue, 180), ascending.Add(white, 238);
  descending.Add(white, 238), descending.Add(blue, 180), descending.Add(green, 60), descending.Add(red, 0);
  EXPECT_EQ(expand(ascending), expand(descending));

  // Green and blue share position 100. The one added first has to win, so sorting must not swap
  // points of equal position.
  repeated.Add(red, 0), repeated.Add(green, 100), repeated.Add(blue, 100), repeated.Add(white, 238);
  const auto out = expand(repeated);
  EXPECT_EQ(out[100].ToColour(), green);
  EXPECT_EQ(out[50].ToColour(), MakeColour(127, 127, 0));  // 255 - 2.55 * 50 = 127.5

  // Given in the other order, blue comes first and wins.
  PalettePoints swapped;
  swapped.Add(red, 0), swapped.Add(blue, 100), swapped.Add(green, 100), swapped.Add(white, 238);
  EXPECT_EQ(expand(swapped)[100].ToColour(), blue);

  // The first position becomes 0 and the last 239 whatever they were.
  PalettePoints shifted;
  shifted.Add(red, 20), shifted.Add(blue, 200);
  const auto s = expand(shifted);
  EXPECT_EQ(s[0].ToColour(), red);
  EXPECT_EQ(s[239].ToColour(), blue);

  // Positions beyond the table are computed but only entries 0 ... 255 are written.
  PalettePoints wide;
  wide.Add(red, 0), wide.Add(green, 300), wide.Add(blue, 400);
  const auto w = expand(wide);
  EXPECT_EQ(w[255].ToColour(), green);
  EXPECT_EQ(w[0].ToColour(), red);

  // Fewer than two points still expand without reading past them.
  PalettePoints single;
  single.Add(green, 40);
  EXPECT_EQ(expand(single)[0].ToColour(), green);
  // An empty list gives black at both ends of the ramp, not the fill.
  const auto none = expand(PalettePoints{});
  EXPECT_EQ(none[0].ToColour(), 0u);
  EXPECT_EQ(none[239].ToColour(), 0u);
}

TEST(Palette, HlsConversionsFollowTheIntegerRules) {
  // Serves both directions: toHls reads r, g, b as input and h, l, s as the expected result, toRgb
  // the other way round.
  struct Case {
    int r, g, b, h, l, s;
  };
  // Hue, lightness and saturation all run from 0 to 240. Greys have no hue and report 160 with
  // saturation 0. For (255, 128, 128) the lightness is (255 + 128) * 240 / 510 = 180.2, cut to
  // 180.
  const Case toHls[] = {{255, 0, 0, 0, 120, 240},     {255, 0, 128, 220, 120, 240},
                        {0, 255, 0, 80, 120, 240},    {0, 0, 255, 160, 120, 240},
                        {128, 128, 128, 160, 120, 0}, {255, 255, 255, 160, 240, 0},
                        {0, 0, 0, 160, 0, 0},         {255, 128, 128, 0, 180, 240}};
  for (const auto& c : toHls) {
    // Starting at -1, outside the valid range, shows an output that was never set.
    int h = -1, l = -1, s = -1;
    rgb2hls(c.r, c.g, c.b, h, l, s);
    EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(l, c.l) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
  }
  // With saturation 0 the hue is ignored, hence white from hue 77. Lightness 120 gives 127.5, cut
  // to 127, so the grey 128 above does not come back exactly.
  const Case toRgb[] = {{0, 0, 255, 160, 120, 240},   {0, 0, 0, 0, 0, 0},
                        {255, 0, 0, 0, 120, 240},     {0, 255, 0, 80, 120, 240},
                        {255, 0, 128, 220, 120, 240}, {255, 128, 128, 0, 180, 240},
                        {255, 255, 255, 77, 240, 0},  {127, 127, 127, 160, 120, 0}};
  for (const auto& c : toRgb) {
    int r = -1, g = -1, b = -1;
    const uint32_t v = hls2rgb(c.h, c.l, c.s, r, g, b);
    EXPECT_EQ(v, MakeColour(c.r, c.g, c.b)) << c.h << "," << c.l << "," << c.s;
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    // The overload without channel outputs must return the same packed colour.
    EXPECT_EQ(hls2rgb(c.h, c.l, c.s), v);
  }

  struct Hue {
    int hue, result;
  };
  // Between the low value 10 and the high value 90 the curve climbs over hues 0 ... 40, stays high
  // to 120, falls until 160 and stays low to 240. Hue 39 gives 10 + 80 * 39 / 40 = 88. Hues
  // outside wrap by 240: 241 counts as 1 and gives 12, -80 counts as 160 and gives 10.
  for (const Hue c : {Hue{-80, 10}, Hue{-1, 10}, Hue{0, 10}, Hue{20, 50}, Hue{39, 88}, Hue{40, 90},
                      Hue{119, 90}, Hue{140, 50}, Hue{160, 10}, Hue{240, 10}, Hue{241, 12}, Hue{300, 90}}) {
    EXPECT_EQ(HueToRGB(10, 90, c.hue), c.result) << c.hue;
  }

  // Round trip over a grid of colours: the integer scale loses at most a few steps per channel.
  int worst = 0;
  // 255 is 17 * 15, so the grid includes both 0 and 255 in every channel: 18 values each, 5832
  // colours.
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        int h, l, s, r2, g2, b2;
        rgb2hls(r, g, b, h, l, s);
        ASSERT_GE(h, 0);
        ASSERT_LE(h, 240);
        ASSERT_LE(l, 240);
        ASSERT_LE(s, 240);
        hls2rgb(h, l, s, r2, g2, b2);
        worst = std::max({worst, std::abs(r - r2), std::abs(g - g2), std::abs(b - b2)});
      }
  EXPECT_LE(worst, 4);
}

TEST(Palette, MidRgbIsTheChannelMean) {
  EXPECT_EQ(midrgb(MakeColour(255, 255, 255), 0), MakeColour(127, 127, 127));
  // Each channel is halved and cut by itself, with no carry into the next one: (30 + 255) / 2 =
  // 142.5 gives 142.
  EXPECT_EQ(midrgb(MakeColour(10, 20, 30), MakeColour(11, 21, 255)), MakeColour(10, 20, 142));
  EXPECT_EQ(midrgb(MakeColour(0, 255, 1), MakeColour(255, 0, 2)), MakeColour(127, 127, 1));
}

}  // namespace
}  // namespace lumbra
