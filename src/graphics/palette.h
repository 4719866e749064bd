#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/pal_entry.h"

namespace lumbra {

// Density palettes are defined by control points: a colour value (red in the low byte) placed at a
// position 0 ... 238 on the density ramp (119 is amplitude zero, canvas index 136).
struct PalettePoints {
  std::vector<uint32_t> colours;
  std::vector<int32_t> positions;

  int32_t Count() const { return static_cast<int32_t>(colours.size()); }
  void Add(uint32_t colour, int32_t position) {
    colours.push_back(colour);
    positions.push_back(position);
  }
  bool operator==(const PalettePoints&) const = default;
};

// Name of the built-in velocity palette; the seismic default is stored and chosen by the empty name
// and listed under kSeismicPaletteLabel.
inline constexpr const char* kVelocityPaletteName = "Velocity (Default)";
inline constexpr const char* kSeismicPaletteLabel = "Seismic - R/Wh/B(Default)";

PalettePoints VelocityPalette();        // 13 points
PalettePoints SeismicDefaultPalette();  // red, white, blue
PalettePoints GreyPalette();            // white at 0, black at 255

// Expands count control points into out (256 entries): sorted by position (stable), repeated
// positions keep the first given, the first position becomes 0 and the last 239, and every entry
// between two points is interpolated per channel (truncated toward zero). Entries 0 ... 238 are
// what a canvas receives (Gfx::SetPalette); entry 255 gets the last colour computed; entries
// 240 ... 254 and the fourth bytes are left as they were. count is limited to 0 ... 256.
void CreatePalette(const uint32_t* colours, const int32_t* positions, PalEntry* out, int32_t count);
inline void CreatePalette(const PalettePoints& points, PalEntry* out) {
  CreatePalette(points.colours.data(), points.positions.data(), out, points.Count());
}

// Integer hue-lightness-saturation conversion: hue, lightness and saturation on 0 ... 240,
// channels on 0 ... 255, undefined hue 160.
void rgb2hls(int32_t red, int32_t green, int32_t blue, int32_t& hue, int32_t& lightness, int32_t& saturation);
// Returns the colour value; the channels are also given back.
uint32_t hls2rgb(int32_t hue, int32_t lightness, int32_t saturation, int32_t& red, int32_t& green,
                 int32_t& blue);
uint32_t hls2rgb(int32_t hue, int32_t lightness, int32_t saturation);
int32_t HueToRGB(int32_t p, int32_t q, int32_t hue);
// Channel-wise mean of two colour values, rounded down.
uint32_t midrgb(uint32_t a, uint32_t b);

}  // namespace lumbra
