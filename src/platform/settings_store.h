#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/error.h"

namespace lumbra {

// The error the settings store raises: a value of another kind than asked for, a missing value read
// without defaults, a key that cannot be opened, a file that cannot be written. Callers catch it.
class SettingsError : public Error {
 public:
  using Error::Error;
};

enum class SettingsKind { Int, Bool, Float, Text };

// A per-user hierarchical settings store kept in one JSON file.
//
// Keys are backslash paths below the root ("\software\VEK\lumbra\1\Palettes\Sea"); a leading or
// trailing backslash and doubled backslashes do not matter. Key and value names are matched without
// regard to letter case and kept with the case first written. Values have four kinds: 32-bit integer,
// boolean (kept as an integer 0/1), 8-byte double and text. Value names list in the order written.
//
// Every change re-reads the file under an advisory lock, applies the change and writes the file
// atomically (temporary file, fsync, rename), so two running programs do not erase each other's
// writes. A damaged file is renamed aside ("<file>.damaged-<time>"), one warning goes to stderr,
// and the store starts empty.
class SettingsStore {
 public:
  // $LUMBRA_SETTINGS, else $XDG_CONFIG_HOME/lumbra/settings.json, else ~/.config/lumbra/settings.json.
  static std::string defaultPath();

  explicit SettingsStore(std::string path = defaultPath());

  const std::string& path() const { return path_; }

  bool keyExists(const std::string& key) const;
  void createKey(const std::string& key);              // with every missing parent
  bool deleteKey(const std::string& key);              // with its subtree; false when missing
  std::vector<std::string> subKeyNames(const std::string& key) const;  // empty when missing
  std::vector<std::string> valueNames(const std::string& key) const;   // in write order
  bool valueExists(const std::string& key, const std::string& name) const;
  bool deleteValue(const std::string& key, const std::string& name);
  SettingsKind valueKind(const std::string& key, const std::string& name) const;  // raises when missing

  // Writes create the key when missing and replace a value of any kind.
  void writeInt(const std::string& key, const std::string& name, int32_t value);
  void writeBool(const std::string& key, const std::string& name, bool value);
  void writeFloat(const std::string& key, const std::string& name, double value);
  void writeString(const std::string& key, const std::string& name, const std::string& value);

  // Reads raise SettingsError when the value is missing or of another kind. A boolean reads an
  // integer value as well (non-zero is true), as booleans are kept as integers.
  int32_t readInt(const std::string& key, const std::string& name) const;
  bool readBool(const std::string& key, const std::string& name) const;
  double readFloat(const std::string& key, const std::string& name) const;
  std::string readString(const std::string& key, const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace lumbra
