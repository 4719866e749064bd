/*
 * Gives registry-style access to a SettingsStore by remembering one current key. Key arguments
 * pass through resolve(), which turns them into a full path, while value calls go straight to the
 * store with the current key, so OpenKey() must come first unless the root is meant. The TRegistry
 * reads raise on a missing value, whereas the TMyRegistry reads substitute a default.
 */
#include "platform/t_my_registry.h"

#include <limits>

namespace lumbra {

namespace {

// Backslash-joined names of the path, without empty names.
std::string joined(const std::string& key, std::string out) {
  size_t start = 0;
  // A trailing backslash leaves start equal to the size, which yields one empty name that is
  // skipped. With out "a\b", key "c\\d\" gives "a\b\c\d".
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) {
      if (!out.empty()) out += '\\';
      out.append(key, start, end - start);
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

// A null store is replaced by one on the default settings path.
TRegistry::TRegistry(std::shared_ptr<SettingsStore> store)
    : store_(store ? std::move(store) : std::make_shared<SettingsStore>()) {}

// A leading backslash starts from the root, otherwise the key extends the current one. An empty
// key therefore means the current key itself, also for DeleteKey().
std::string TRegistry::resolve(const std::string& key) const {
  const bool absolute = !key.empty() && key[0] == '\\';
  return joined(key, absolute ? std::string() : current_);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = resolve(key);
  if (canCreate)
    store_->createKey(path);
  else if (!store_->keyExists(path))
    return false;
  // Reached only on success, so a missing key or a raised error keeps the previous key current.
  current_ = path;
  return true;
}

void TRegistry::CloseKey() { current_.clear(); }

bool TRegistry::KeyExists(const std::string& key) const { return store_->keyExists(resolve(key)); }

// The current key stays set even when it is deleted, and a later write creates it again.
bool TRegistry::DeleteKey(const std::string& key) { return store_->deleteKey(resolve(key)); }

bool TRegistry::ValueExists(const std::string& name) const { return store_->valueExists(current_, name); }

bool TRegistry::DeleteValue(const std::string& name) { return store_->deleteValue(current_, name); }

std::vector<std::string> TRegistry::GetKeyNames() const { return store_->subKeyNames(current_); }

std::vector<std::string> TRegistry::GetValueNames() const { return store_->valueNames(current_); }

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  store_->writeInt(current_, name, value);
}

void TRegistry::WriteBool(const std::string& name, bool value) { store_->writeBool(current_, name, value); }

void TRegistry::WriteFloat(const std::string& name, double value) {
  store_->writeFloat(current_, name, value);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  store_->writeString(current_, name, value);
}

int32_t TRegistry::ReadInteger(const std::string& name) const { return store_->readInt(current_, name); }

bool TRegistry::ReadBool(const std::string& name) const { return store_->readBool(current_, name); }

double TRegistry::ReadFloat(const std::string& name) const { return store_->readFloat(current_, name); }

std::string TRegistry::ReadString(const std::string& name) const {
  return store_->readString(current_, name);
}

std::string TMyRegistry::ReadStr(const std::string& name) const {
  return store_->findString(current_, name).value_or(std::string());
}

// A missing value gives 2147483647, which a stored value of that number looks just like. A value
// of another kind still raises.
int32_t TMyRegistry::ReadInt(const std::string& name) const {
  return store_->findInt(current_, name).value_or(std::numeric_limits<int32_t>::max());
}

bool TMyRegistry::ReadBool(const std::string& name) const {
  return store_->findBool(current_, name).value_or(false);
}

double TMyRegistry::ReadFloat(const std::string& name) const {
  return store_->findFloat(current_, name).value_or(0.0);
}

}  // namespace lumbra
