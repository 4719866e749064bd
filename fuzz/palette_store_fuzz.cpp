// libFuzzer target: arbitrary bytes as the settings file holding named palettes. Every listed
// palette must load into a usable definition (at least two points, the last at 238) and build a
// colour table without crashing.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "graphics/palette.h"
#include "graphics/palette_store.h"
#include "platform/settings_store.h"

using namespace lumbra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::emptyTempFolder();
  const std::string path = fuzz::tempFile("settings.json");
  if (!fuzz::writeFile(path, data, size)) return 0;
  auto store = std::make_shared<SettingsStore>(path);
  PaletteStore palettes(store);
  std::vector<std::string> names;
  std::string error;
  if (!palettes.ListPalettes(names, &error)) return 0;
  names.push_back("");  // the seismic default
  for (const std::string& name : names) {
    const PalettePoints points = palettes.LoadPalette(name);
    if (points.Count() < 2 || points.positions.size() != points.colours.size()) std::abort();
    if (points.positions.back() != 238) std::abort();
    PalEntry table[256];
    CreatePalette(points, table);
  }
  return 0;
}
