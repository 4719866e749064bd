#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/settings_store.h"

namespace lumbra {

// The registry-style handle the program's readers and writers use: open one key (paths starting with
// a backslash are absolute, others relative to the key open now), then read and write named values
// in it. Base reads raise SettingsError for a missing value or a value of another kind.
class TRegistry {
 public:
  // Null: a store at SettingsStore::defaultPath(), which every handle of that path in this
  // process shares.
  explicit TRegistry(std::shared_ptr<SettingsStore> store = nullptr);
  virtual ~TRegistry() = default;

  // False when missing and !canCreate (the open key stays as it was); raises SettingsError when the
  // key must be created and the store cannot be written.
  bool OpenKey(const std::string& key, bool canCreate);
  void CloseKey();  // back to the root
  // The open key as backslash-joined names without a leading backslash ("software\VEK").
  const std::string& CurrentPath() const { return current_; }

  bool KeyExists(const std::string& key) const;  // relative to the open key, or absolute
  bool DeleteKey(const std::string& key);        // relative to the open key, or absolute; with subtree
  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  std::vector<std::string> GetKeyNames() const;    // subkeys of the open key
  std::vector<std::string> GetValueNames() const;  // values of the open key, in write order

  void WriteInteger(const std::string& name, int32_t value);
  void WriteBool(const std::string& name, bool value);
  void WriteFloat(const std::string& name, double value);
  void WriteString(const std::string& name, const std::string& value);

  int32_t ReadInteger(const std::string& name) const;
  bool ReadBool(const std::string& name) const;
  double ReadFloat(const std::string& name) const;
  std::string ReadString(const std::string& name) const;

  // The store behind this handle; `SettingsStore::Batch batch(reg.Store());` groups many writes
  // into one write of the file.
  SettingsStore& Store() { return *store_; }

 protected:
  std::string resolve(const std::string& key) const;

  std::shared_ptr<SettingsStore> store_;
  std::string current_;  // the open key, "" when none (the root)
};

// The reader every part of the program uses: a missing value reads as a fixed default
// (text "", integer 2147483647, boolean false, float 0.0); a value of another kind still raises.
class TMyRegistry : public TRegistry {
 public:
  using TRegistry::TRegistry;

  std::string ReadStr(const std::string& name) const;
  int32_t ReadInt(const std::string& name) const;
  bool ReadBool(const std::string& name) const;
  double ReadFloat(const std::string& name) const;
};

}  // namespace lumbra
