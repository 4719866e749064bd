#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
//
// The file holds one object per key: {"values": [{"name": "Gain", "kind": "float", "value": 1.5},
// ...], "keys": {"software": {...}}}, both members left out when empty. Kinds are "int", "bool"
// (0 or 1), "float" and "text"; a float that is not finite is written as "NaN", "Infinity" or
// "-Infinity". Reads stat the file and re-read it only when it changed. Key paths are at most 512
// names deep; names and texts must be UTF-8.
//
// A change that cannot be saved (no folder, no lock, no write) raises SettingsError naming the file.
// An empty path (no home folder) gives an empty store whose changes all raise. Stores made with the
// same path in one process share what they read and their batches.
class SettingsStore {
  struct Impl;

 public:
  // Groups many changes into one write: while a batch lives, changes through any store of this
  // path in this process are kept in memory under the file's lock (other programs that change the
  // store wait), and reads see them. commit() writes them now (raises SettingsError); the end of
  // the batch writes what is left and drops a failure. Batches may nest; the outermost one ends it.
  // Do not open a batch and then change the same file through a store made with another spelling
  // of its path: that store would wait for the lock this batch holds.
  class Batch {
   public:
    explicit Batch(SettingsStore& store);  // raises SettingsError when the file cannot be locked
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void commit();

   private:
    std::shared_ptr<Impl> impl_;
    std::string path_;
  };

  // $LUMBRA_SETTINGS, else $XDG_CONFIG_HOME/lumbra/settings.json, else ~/.config/lumbra/settings.json.
  static std::string defaultPath();

  explicit SettingsStore(std::string path = defaultPath());

  const std::string& path() const { return path_; }

  bool keyExists(const std::string& key) const;
  void createKey(const std::string& key);  // with every missing parent
  bool deleteKey(const std::string& key);  // with its subtree; false when missing
  // Sorted by name without regard to case, as a registry lists them; empty when missing.
  std::vector<std::string> subKeyNames(const std::string& key) const;
  std::vector<std::string> valueNames(const std::string& key) const;  // in write order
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

  // As the reads above, but a missing value gives nothing; a value of another kind still raises.
  std::optional<int32_t> findInt(const std::string& key, const std::string& name) const;
  std::optional<bool> findBool(const std::string& key, const std::string& name) const;
  std::optional<double> findFloat(const std::string& key, const std::string& name) const;
  std::optional<std::string> findString(const std::string& key, const std::string& name) const;

 private:
  std::string path_;
  std::shared_ptr<Impl> impl_;  // the file's last parsed contents; shared by copies of the store
};

}  // namespace lumbra
