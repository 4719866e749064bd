/*
 * Builds 256-entry colour tables by interpolating between colour points, and converts between RGB
 * and hue, lightness and saturation in whole numbers. The three palette functions return only
 * points; CreatePalette takes points as parallel arrays and fills a ramp from entry 0 to 239 plus
 * entry 255. Both conversion directions use scales of 0 to 240, so 256 grey levels share 241
 * lightness steps and a round trip is not exact.
 */
#include "graphics/palette.h"

#include <algorithm>
#include <array>

namespace lumbra {

PalettePoints VelocityPalette() {
  // The repeated dark blue keeps positions 0 to 125 flat when neighbours are interpolated.
  PalettePoints p;
  p.Add(MakeColour(0, 0, 64), 0);
  p.Add(MakeColour(0, 0, 64), 119);
  p.Add(MakeColour(0, 0, 64), 125);
  p.Add(MakeColour(0, 0, 128), 131);
  p.Add(MakeColour(0, 64, 64), 137);
  p.Add(MakeColour(0, 128, 0), 143);
  p.Add(MakeColour(0, 200, 0), 149);
  p.Add(MakeColour(0, 255, 128), 155);
  p.Add(MakeColour(255, 255, 0), 161);
  p.Add(MakeColour(255, 0, 0), 167);
  p.Add(MakeColour(128, 0, 64), 173);
  p.Add(MakeColour(128, 0, 128), 178);
  p.Add(MakeColour(64, 0, 0), 238);
  return p;
}

PalettePoints SeismicDefaultPalette() {
  PalettePoints p;
  p.Add(MakeColour(255, 0, 0), 0);
  p.Add(MakeColour(255, 255, 255), 119);
  p.Add(MakeColour(0, 0, 255), 238);
  return p;
}

PalettePoints GreyPalette() {
  PalettePoints p;
  p.Add(MakeColour(255, 255, 255), 0);
  p.Add(MakeColour(0, 0, 0), 255);
  return p;
}

void CreatePalette(const uint32_t* colours, const int32_t* positions, PalEntry* out, int32_t count) {
  if (!out) return;
  count = std::clamp(count, 0, 256);
  // Without input the table still gets written: both ends of the ramp are then black.
  if (!colours || !positions) count = 0;
  std::array<uint32_t, 256> col{};
  std::array<int32_t, 256> pos{};
  for (int32_t i = 0; i < count; ++i) {
    col[static_cast<size_t>(i)] = colours[i];
    pos[static_cast<size_t>(i)] = positions[i];
  }
  // Stable exchange sort by position.
  for (int32_t pass = 0; pass + 1 < count; ++pass) {
    for (int32_t i = 0; i + 1 < count - pass; ++i) {
      // Only a strictly smaller position moves forward, so equal ones keep their order, on which
      // the choice of the first below depends.
      if (pos[static_cast<size_t>(i + 1)] < pos[static_cast<size_t>(i)]) {
        std::swap(pos[static_cast<size_t>(i)], pos[static_cast<size_t>(i + 1)]);
        std::swap(col[static_cast<size_t>(i)], col[static_cast<size_t>(i + 1)]);
      }
    }
  }
  // Of repeated positions the first survives.
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    // kept never runs ahead of i, so the arrays can be compacted in place.
    if (kept == 0 || pos[static_cast<size_t>(i)] > pos[static_cast<size_t>(kept - 1)]) {
      pos[static_cast<size_t>(kept)] = pos[static_cast<size_t>(i)];
      col[static_cast<size_t>(kept)] = col[static_cast<size_t>(i)];
      ++kept;
    }
  }
  // A segment needs two ends. A single point gets the zeroed next slot as its partner and fades to
  // black.
  kept = std::max(kept, 2);
  pos[0] = 0;
  // The ends are moved to 0 and 239 whatever they were. White at 0 and black at 255 thus reach
  // black at 239, and entry 120 gets 126.
  pos[static_cast<size_t>(kept - 1)] = 239;

  PalEntry last{};
  for (int32_t s = 0; s + 1 < kept; ++s) {
    const int32_t p = pos[static_cast<size_t>(s)];
    const int32_t q = pos[static_cast<size_t>(s + 1)];
    const uint32_t c1 = col[static_cast<size_t>(s)];
    const uint32_t c2 = col[static_cast<size_t>(s + 1)];
    const double r1 = c1 & 0xFF, g1 = (c1 >> 8) & 0xFF, b1 = (c1 >> 16) & 0xFF;
    const double r2 = c2 & 0xFF, g2 = (c2 >> 8) & 0xFF, b2 = (c2 >> 16) & 0xFF;
    // Both ends are included, so an inner point is written again by the next segment, with its
    // exact colour. The 64-bit counter cannot overflow at the largest position.
    for (int64_t t = p; t <= q; ++t) {
      PalEntry e{};
      // Avoids dividing by a span of zero, as when an inner point already sits at 239.
      if (p == q) {
        e = PalEntry::FromColour(c1);
      } else {
        const double f = static_cast<double>(t - p);
        const double span = static_cast<double>(q - p);
        e.red = static_cast<uint8_t>(static_cast<int32_t>(r1 + (r2 - r1) / span * f));
        e.green = static_cast<uint8_t>(static_cast<int32_t>(g1 + (g2 - g1) / span * f));
        e.blue = static_cast<uint8_t>(static_cast<int32_t>(b1 + (b2 - b1) / span * f));
      }
      last = e;
      // Positions out of the table's range are computed but not written.
      if (t >= 0 && t < 256) {
        out[t].red = e.red;
        out[t].green = e.green;
        out[t].blue = e.blue;
      }
    }
  }
  // The highest index repeats the last colour computed, the end of the ramp.
  out[255].red = last.red;
  out[255].green = last.green;
  out[255].blue = last.blue;
}

void rgb2hls(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& lightness,
             int32_t& saturation) {
  const int32_t mx = std::max({red, green, blue});
  const int32_t mn = std::min({red, green, blue});
  lightness = ((mx + mn) * 240 + 255) / 510;
  if (mx == mn) {
    saturation = 0;
    // Greys have no hue; hls2rgb ignores the value when saturation is 0.
    hue = 160;
    return;
  }
  const int32_t d = mx - mn;
  // Neither divisor can be zero, because the channels differ here.
  if (lightness <= 120)
    saturation = (d * 240 + (mx + mn) / 2) / (mx + mn);
  else
    saturation = (d * 240 + (510 - mx - mn) / 2) / (510 - mx - mn);
  // Each channel's distance from the largest, scaled to 0-40. Pure green gives 40, 0 and 40, so
  // hue is 80 + 40 - 40 = 80.
  const int32_t rd = ((mx - red) * 40 + d / 2) / d;
  const int32_t gd = ((mx - green) * 40 + d / 2) / d;
  const int32_t bd = ((mx - blue) * 40 + d / 2) / d;
  if (red == mx)
    hue = bd - gd;
  else if (green == mx)
    hue = 80 + rd - bd;
  else
    hue = 160 + gd - rd;
  // Hues just below red wrap round: (255, 0, 128) gives 20 - 40 = -20, stored as 220.
  if (hue < 0) hue += 240;
  if (hue > 240) hue -= 240;
}

int32_t HueToRGB(int32_t p, int32_t q, int32_t hue) {
  // Compared as unsigned, so a negative hue counts as above 240 and ends as p.
  auto h = static_cast<uint32_t>(hue);
  if (h > 240) h -= 240;
  // Rising edge, rounded to nearest: p = 0, q = 240 and h = 20 give 120.
  if (h < 40) return p + ((q - p) * static_cast<int32_t>(h) + 20) / 40;
  if (h < 120) return q;
  if (h < 160) return p + ((q - p) * (160 - static_cast<int32_t>(h)) + 20) / 40;
  return p;
}

uint32_t hls2rgb(int32_t hue, int32_t lightness, int32_t saturation, int32_t& red, int32_t& green,
                 int32_t& blue) {
  if (saturation == 0) {
    red = green = blue = lightness * 255 / 240;
  } else {
    // m2 and m1 are the highest and lowest channel levels, centred on lightness. Hue 0, lightness
    // 120, saturation 240 give 240 and 0, hence pure red.
    const int32_t m2 = lightness <= 120 ? (lightness * (240 + saturation) + 120) / 240
                                        : lightness + saturation - (lightness * saturation + 120) / 240;
    const int32_t m1 = 2 * lightness - m2;
    red = (HueToRGB(m1, m2, hue + 80) * 255 + 120) / 240;
    green = (HueToRGB(m1, m2, hue) * 255 + 120) / 240;
    blue = (HueToRGB(m1, m2, hue - 80) * 255 + 120) / 240;
  }
  return static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) +
         65536u * static_cast<uint32_t>(blue);
}

uint32_t hls2rgb(int32_t hue, int32_t lightness, int32_t saturation) {
  int32_t r = 0, g = 0, b = 0;
  return hls2rgb(hue, lightness, saturation, r, g, b);
}

// Channels are averaged apart so that no carry reaches the next one; halves round down, so 255 and
// 0 give 127.
uint32_t midrgb(uint32_t a, uint32_t b) {
  const uint32_t r = ((a & 0xFF) + (b & 0xFF)) / 2;
  const uint32_t g = (((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) / 2;
  const uint32_t bl = (((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) / 2;
  return r | (g << 8) | (bl << 16);
}

}  // namespace lumbra
