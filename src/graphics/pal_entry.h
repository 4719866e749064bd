#pragma once

#include <cstdint>

namespace lumbra {

// One entry of a 256-colour table as a device-independent bitmap stores it: blue, green, red and a
// reserved byte that is always written as 0.
struct PalEntry {
  uint8_t blue = 0;
  uint8_t green = 0;
  uint8_t red = 0;
  uint8_t reserved = 0;

  // From and to a colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23.
  static constexpr PalEntry FromColour(uint32_t colour) {
    return PalEntry{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                    static_cast<uint8_t>(colour), 0};
  }
  constexpr uint32_t ToColour() const {
    return uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16);
  }
  friend constexpr bool operator==(const PalEntry&, const PalEntry&) = default;
};
static_assert(sizeof(PalEntry) == 4);

// A colour value from its three channels.
constexpr uint32_t MakeColour(int red, int green, int blue) {
  return (static_cast<uint32_t>(red) & 0xFF) | ((static_cast<uint32_t>(green) & 0xFF) << 8) |
         ((static_cast<uint32_t>(blue) & 0xFF) << 16);
}

}  // namespace lumbra
