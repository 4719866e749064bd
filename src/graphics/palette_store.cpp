/*
 * Keeps each palette as a run of numbered colour and position values under its own key, and reads
 * the run back until the first missing colour. Every method opens its own registry object on the
 * shared store, so no call depends on an earlier one having left a key open. Saving, checking,
 * listing and deleting turn a store error into false and a message, while loading answers it with
 * the seismic default. A caller that must tell a stored palette from that fallback therefore asks
 * CheckPalette.
 */
#include "graphics/palette_store.h"

#include "platform/t_my_registry.h"

namespace lumbra {

namespace {

// Loading and checking both stop here, so they look at the same indices, 0 to 238.
constexpr int32_t kMaxStoredPoints = 239;

std::string indexed(const char* name, int32_t i) { return std::string(name) + "[" + std::to_string(i) + "]"; }

void setError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

}  // namespace

PaletteStore::PaletteStore(std::shared_ptr<SettingsStore> store) : store_(std::move(store)) {}

bool PaletteStore::SavePalette(const std::string& name, const uint32_t* colours, int32_t count,
                               const int32_t* positions, std::string* error) {
  const std::string key = KeyOf(name);
  try {
    TMyRegistry reg(store_);
    // One write of the settings file for the whole palette.
    SettingsStore::Batch batch(reg.Store());
    try {
      // Old values have to go first because loading reads up to the first missing colour. Saving 3
      // points over 5 would otherwise leave color[3] and color[4] behind, and 5 points would load.
      reg.DeleteKey(key);
    } catch (const SettingsError&) {
      // A palette that cannot be removed first is simply overwritten.
    }
    if (!reg.OpenKey(key, true)) return true;
    for (int32_t i = 0; i < count && colours && positions; ++i) {
      // The cast keeps all 32 bits, and LoadPalette casts back, so a colour with its top bit set
      // survives the round trip.
      reg.WriteInteger(indexed("color", i), static_cast<int32_t>(colours[i]));
      reg.WriteInteger(indexed("value", i), positions[i]);
    }
    reg.CloseKey();
    batch.commit();
  } catch (const SettingsError& e) {
    setError(error, e.what());
    return false;
  }
  return true;
}

int32_t PaletteStore::LoadPalette(const std::string& name, std::vector<uint32_t>& colours,
                                  std::vector<int32_t>& positions) {
  PalettePoints p = LoadPalette(name);
  colours = std::move(p.colours);
  positions = std::move(p.positions);
  return static_cast<int32_t>(colours.size());
}

PalettePoints PaletteStore::LoadPalette(const std::string& name) {
  // The built-in name is answered before the store is touched, so a key of that name has no effect
  // on the result.
  if (name == kVelocityPaletteName) return VelocityPalette();
  PalettePoints p;
  try {
    TMyRegistry reg(store_);
    if (reg.OpenKey(KeyOf(name), true)) {
      for (int32_t i = 0; i < kMaxStoredPoints; ++i) {
        const std::string colourName = indexed("color", i);
        if (!reg.ValueExists(colourName)) break;
        const auto colour = static_cast<uint32_t>(reg.ReadInt(colourName));
        p.Add(colour, reg.ReadInt(indexed("value", i)));
      }
      reg.CloseKey();
    }
  } catch (const SettingsError&) {
    // Points read before the error are dropped, so a half-read palette is not returned.
    return SeismicDefaultPalette();
  }
  // This test must come before the next line, which needs at least one point for back().
  if (p.Count() < 2) return SeismicDefaultPalette();
  // A palette ending at 200 gets its last colour again at 238, which keeps the ramp flat from 200
  // on.
  if (p.positions.back() != 238) p.Add(p.colours.back(), 238);
  return p;
}

bool PaletteStore::CheckPalette(const std::string& name, std::string* error) {
  if (name == kVelocityPaletteName) return true;
  try {
    TMyRegistry reg(store_);
    // Opened without creating, unlike in LoadPalette. A key that loading left empty passes this
    // step and is reported below with the same message, as its count is 0.
    if (!reg.OpenKey(KeyOf(name), false)) {
      setError(error, "no stored points");
      return false;
    }
    int32_t count = 0;
    for (; count < kMaxStoredPoints; ++count) {
      const std::string colourName = indexed("color", count);
      // A missing colour is the normal end of the run; a missing position for a colour that exists
      // is an error.
      if (!reg.ValueExists(colourName)) break;
      reg.ReadInt(colourName);  // raises for a value of another kind
      const std::string valueName = indexed("value", count);
      if (!reg.ValueExists(valueName)) {
        setError(error, colourName + " has no " + valueName);
        return false;
      }
      const int32_t position = reg.ReadInt(valueName);
      if (position < 0 || position > 238) {
        setError(error, valueName + " = " + std::to_string(position) + " lies outside 0 ... 238");
        return false;
      }
    }
    reg.CloseKey();
    if (count < 2) {
      setError(error, count == 0 ? "no stored points" : "a single stored point");
      return false;
    }
  } catch (const SettingsError& e) {
    setError(error, e.what());
    return false;
  }
  return true;
}

bool PaletteStore::ListPalettes(std::vector<std::string>& list, std::string* error) {
  try {
    TMyRegistry reg(store_);
    if (reg.OpenKey(kPalettesKey, true)) {
      // If opening the key or reading the names raises an error, the list keeps its earlier
      // contents.
      list = reg.GetKeyNames();
      reg.CloseKey();
    } else {
      list.clear();
    }
  } catch (const SettingsError& e) {
    setError(error, e.what());
    return false;
  }
  return true;
}

bool PaletteStore::DeletePalette(const std::string& name, std::string* error) {
  try {
    TMyRegistry reg(store_);
    reg.DeleteKey(KeyOf(name));
  } catch (const SettingsError& e) {
    setError(error, e.what());
    return false;
  }
  return true;
}

}  // namespace lumbra
