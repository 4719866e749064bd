#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/palette.h"
#include "platform/settings_store.h"

namespace lumbra {

// The user's named palettes in the settings store, one key per palette below
// "\software\VEK\lumbra\1\Palettes\" holding the integer values "color[0]", "value[0]",
// "color[1]", ... (colour value and position of each control point).
//
// Store errors while saving, listing or deleting are returned as false with the error's message
// in *error, for the caller to show. A palette is saved in one write of the settings file.
class PaletteStore {
 public:
  static constexpr const char* kPalettesKey = "\\software\\VEK\\lumbra\\1\\Palettes\\";

  // null: the default settings store ($LUMBRA_SETTINGS or the user's settings file).
  explicit PaletteStore(std::shared_ptr<SettingsStore> store = nullptr);

  static std::string KeyOf(const std::string& name) { return kPalettesKey + name; }

  // Replaces the palette of that name with count points.
  bool SavePalette(const std::string& name, const uint32_t* colours, int32_t count, const int32_t* positions,
                   std::string* error = nullptr);
  bool SavePalette(const std::string& name, const PalettePoints& points, std::string* error = nullptr) {
    return SavePalette(name, points.colours.data(), points.Count(), points.positions.data(), error);
  }

  // The control points of a palette (colours and positions resized to the count, which is
  // returned). "Velocity (Default)" is the built-in velocity palette; a name with fewer than two
  // stored points, a damaged entry or an unreadable store gives the seismic default; a palette
  // whose last position is not 238 gets one more point at 238 with its last colour. A name that
  // was never stored is created as an empty key.
  int32_t LoadPalette(const std::string& name, std::vector<uint32_t>& colours,
                      std::vector<int32_t>& positions);
  PalettePoints LoadPalette(const std::string& name);

  // Whether the stored palette of that name loads as it was stored: false, with the reason in
  // *error, when the store cannot be read, a value has the wrong kind, a colour lacks its position,
  // a position lies outside 0 ... 238 or fewer than two points are stored (LoadPalette would then
  // give the seismic default or a repaired palette). Creates nothing.
  bool CheckPalette(const std::string& name, std::string* error = nullptr);

  // The names of the stored palettes (replaces the list's contents).
  bool ListPalettes(std::vector<std::string>& list, std::string* error = nullptr);
  bool DeletePalette(const std::string& name, std::string* error = nullptr);

 private:
  std::shared_ptr<SettingsStore> store_;
};

}  // namespace lumbra
