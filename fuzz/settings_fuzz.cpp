// libFuzzer target: arbitrary bytes as the settings file. Opening it reads it (a damaged file is
// moved aside and the store starts empty); every key and value must then be listed and read by
// its kind without crashing, and a value read twice reads the same.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/settings_store.h"

using namespace lumbra;

namespace {

void walk(const SettingsStore& store, const std::string& key, int depth) {
  if (depth > 600) std::abort();  // keys are at most 512 names deep
  for (const std::string& name : store.valueNames(key)) {
    if (!store.valueExists(key, name)) std::abort();
    switch (store.valueKind(key, name)) {
      case SettingsKind::Int:
        if (store.readInt(key, name) != store.readInt(key, name)) std::abort();
        (void)store.readBool(key, name);
        break;
      case SettingsKind::Bool: (void)store.readBool(key, name); break;
      case SettingsKind::Float: {
        const double a = store.readFloat(key, name);
        const double b = store.readFloat(key, name);
        if (!(a == b || (std::isnan(a) && std::isnan(b)))) std::abort();
        break;
      }
      case SettingsKind::Text:
        if (store.readString(key, name) != store.readString(key, name)) std::abort();
        break;
    }
  }
  for (const std::string& sub : store.subKeyNames(key)) {
    const std::string child = key + "\\" + sub;
    if (!store.keyExists(child)) std::abort();
    walk(store, child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::emptyTempFolder();
  const std::string path = fuzz::tempFile("settings.json");
  if (!fuzz::writeFile(path, data, size)) return 0;
  try {
    const SettingsStore store(path);
    walk(store, "", 0);
  } catch (const SettingsError&) {
    // an unreadable file is a reported error, not a crash
  }
  return 0;
}
