/*
 * Keeps a tree of keys and typed values in a JSON file that several processes may share. Public
 * calls take the mutex of an Impl shared by the stores of one path; reads then go through
 * current(), which parses the file again when it seems changed, and writes through modify(), which
 * takes a file lock, re-reads, applies the change and replaces the file in one rename. A batch
 * holds that file lock over many changes and writes them together. The mutex comes first, the file
 * lock second. A file that does not parse is moved aside, and the settings start empty.
 */
#include "platform/settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "util/file_io.h"

namespace lumbra {

namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxDepth = 512;                           // names in one key path
constexpr int64_t kMaxFileSize = int64_t{64} << 20;         // a larger file is not a settings file
// Two writes close together can leave the same time stamp and size. A file changed less than three
// seconds before it was read is therefore read again next time, not judged by its stamps.
constexpr int64_t kRacyWindowNs = int64_t{3} * 1000000000;  // see Snapshot::racy

// ---------------------------------------------------------------------------------------------
// The tree of keys and values as held in memory.

struct Value {
  // Names keep the spelling first written, while lookups ignore ASCII case. Fields that do not
  // belong to the kind stay at their defaults, which Impl::write relies on when it compares two
  // values.
  std::string name;
  SettingsKind kind = SettingsKind::Int;
  int32_t integer = 0;  // Int and Bool
  double real = 0;      // Float
  std::string text;     // Text
};

// A node owns its sub-keys by value, so adding or erasing one can move its siblings and end
// pointers to them.
struct Node {
  std::string name;
  std::vector<Node> keys;
  std::vector<Value> values;
};

// Folds A to Z alone, whatever the locale; bytes of multi-byte UTF-8 characters pass unchanged.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = fold(c);
  return r;
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// The parser refuses names that differ just in case and makeKey looks before it adds, so at most
// one key matches.
Node* findKey(Node& node, const std::string& name) {
  for (Node& k : node.keys)
    if (sameName(k.name, name)) return &k;
  return nullptr;
}

const Node* findKey(const Node& node, const std::string& name) {
  for (const Node& k : node.keys)
    if (sameName(k.name, name)) return &k;
  return nullptr;
}

const Value* findValue(const Node& node, const std::string& name) {
  for (const Value& v : node.values)
    if (sameName(v.name, name)) return &v;
  return nullptr;
}

// Empty parts are dropped, so "\A\\B" and "A\B" both give A, B, and an empty path gives no parts,
// which means the root.
std::vector<std::string> splitPath(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  // After the last part start is size + 1, which ends the loop.
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The path in one form for messages: "A\\B" is shown as "\A\B", the root as "\".
std::string shownKey(const std::string& key) {
  std::string r;
  for (const std::string& p : splitPath(key)) r += "\\" + p;
  return r.empty() ? "\\" : r;
}

// An empty key gives the root itself; the first missing name ends the walk with null.
const Node* walk(const Node& root, const std::string& key) {
  const Node* n = &root;
  for (const std::string& p : splitPath(key)) {
    n = findKey(*n, p);
    if (!n) return nullptr;
  }
  return n;
}

// The JSON library raises when it writes text that is not UTF-8, so names and texts are checked
// before they enter the tree. For example, E2 82 AC passes as a three-byte character, while C0 80
// fails at its first byte.
bool validUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // no overlong forms
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // Checked before the following bytes are looked at, so a character cut off at the end is
    // refused without reading past it.
    if (n - i < len) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (size_t k = 2; k < len; ++k)
      if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
    i += len;
  }
  return true;
}

const char* kindWord(SettingsKind k) {
  switch (k) {
    case SettingsKind::Int: return "an integer";
    case SettingsKind::Bool: return "a boolean";
    case SettingsKind::Float: return "a float";
    case SettingsKind::Text: return "text";
  }
  return "?";
}

const char* kindTag(SettingsKind k) {
  switch (k) {
    case SettingsKind::Int: return "int";
    case SettingsKind::Bool: return "bool";
    case SettingsKind::Float: return "float";
    case SettingsKind::Text: return "text";
  }
  return "?";
}

std::string sysError(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

// ---------------------------------------------------------------------------------------------
// JSON form. A file that does not have the shape below is damaged.

struct Damage {
  std::string reason;
};

// The library holds parsed non-negative numbers as unsigned, so these are tested first. 2147483647
// fits, 2147483648 is refused, and so is 3.0, which is a floating-point number in JSON.
bool int32Of(const Json& j, int32_t& out) {
  if (j.is_number_unsigned()) {
    const uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(u);
    return true;
  }
  if (j.is_number_integer()) {
    const int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(v);
    return true;
  }
  return false;
}

Value valueFromJson(const Json& j) {
  if (!j.is_object()) throw Damage{"a value is not a JSON object"};
  // The members may come in any order, so they are gathered first and checked after the loop. The
  // pointers lead into j.
  const Json* name = nullptr;
  const Json* kind = nullptr;
  const Json* value = nullptr;
  for (const auto& [k, v] : j.items()) {
    if (k == "name")
      name = &v;
    else if (k == "kind")
      kind = &v;
    else if (k == "value")
      value = &v;
    else
      throw Damage{"a value has the unknown member \"" + k + "\""};
  }
  if (!name || !name->is_string()) throw Damage{"a value has no name"};
  Value r;
  r.name = name->get<std::string>();
  if (!kind || !kind->is_string()) throw Damage{"the value \"" + r.name + "\" has no kind"};
  if (!value) throw Damage{"the value \"" + r.name + "\" has no value"};
  const std::string tag = kind->get<std::string>();
  bool ok = false;
  if (tag == "int" || tag == "bool") {
    // A boolean is stored as a number; JSON true or false does not fit and counts as damage.
    r.kind = tag == "int" ? SettingsKind::Int : SettingsKind::Bool;
    ok = int32Of(*value, r.integer);
  } else if (tag == "float") {
    r.kind = SettingsKind::Float;
    // JSON has no number for NaN or the infinities, so nodeToJson writes them as these three
    // strings.
    if (value->is_number()) {
      r.real = value->get<double>();
      ok = true;
    } else if (value->is_string()) {
      const std::string s = value->get<std::string>();
      ok = true;
      if (s == "NaN")
        r.real = std::numeric_limits<double>::quiet_NaN();
      else if (s == "Infinity")
        r.real = std::numeric_limits<double>::infinity();
      else if (s == "-Infinity")
        r.real = -std::numeric_limits<double>::infinity();
      else
        ok = false;
    }
  } else if (tag == "text") {
    r.kind = SettingsKind::Text;
    ok = value->is_string();
    if (ok) r.text = value->get<std::string>();
  } else {
    throw Damage{"the value \"" + r.name + "\" has the unknown kind \"" + tag + "\""};
  }
  if (!ok) throw Damage{"the value \"" + r.name + "\" does not fit its kind \"" + tag + "\""};
  return r;
}

// Fills a node from its JSON object and raises Damage at the first thing out of shape, unknown
// members included. The root has depth 0, so a key at depth 512 may not have a "keys" member,
// which matches the limit of checkedKeyPath.
void nodeFromJson(const Json& j, size_t depth, Node& out) {
  if (!j.is_object()) throw Damage{"a key is not a JSON object"};
  for (const auto& [member, content] : j.items()) {
    if (member == "keys") {
      if (!content.is_object()) throw Damage{"\"keys\" is not a JSON object"};
      if (depth >= kMaxDepth) throw Damage{"keys are nested too deep"};
      std::unordered_set<std::string> seen;
      for (const auto& [name, sub] : content.items()) {
        if (name.empty() || name.find('\\') != std::string::npos)
          throw Damage{"the key name \"" + name + "\" is not allowed"};
        // Compared in folded form, since "View" and "view" would be one key to the lookups.
        if (!seen.insert(folded(name)).second) throw Damage{"the key \"" + name + "\" is doubled"};
        out.keys.push_back(Node{name, {}, {}});
        // The reference to the new key stays valid during the call, because the call adds to that
        // key's own lists and not to out.keys.
        nodeFromJson(sub, depth + 1, out.keys.back());
      }
    } else if (member == "values") {
      if (!content.is_array()) throw Damage{"\"values\" is not a JSON array"};
      std::unordered_set<std::string> seen;
      for (const Json& v : content) {
        out.values.push_back(valueFromJson(v));
        if (!seen.insert(folded(out.values.back().name)).second)
          throw Damage{"the value \"" + out.values.back().name + "\" is doubled"};
      }
    } else {
      throw Damage{"a key has the unknown member \"" + member + "\""};
    }
  }
}

// Errors of the JSON library become Damage, so callers handle bad syntax and a wrong shape in the
// same way.
Node parseTree(const std::string& bytes) {
  Node root;
  if (bytes.empty()) return root;  // an empty file holds no settings
  Json j;
  try {
    j = Json::parse(bytes);
  } catch (const Json::exception& e) {
    throw Damage{std::string("not JSON: ") + e.what()};
  }
  nodeFromJson(j, 0, root);
  return root;
}

// The reverse of nodeFromJson. Empty lists are left out, so a key with nothing in it is written as
// {} and is still there after the next load. The ordered JSON type keeps the order of the tree.
Json nodeToJson(const Node& node) {
  Json j = Json::object();
  if (!node.values.empty()) {
    Json values = Json::array();
    for (const Value& v : node.values) {
      Json item = Json::object();
      item["name"] = v.name;
      item["kind"] = kindTag(v.kind);
      switch (v.kind) {
        case SettingsKind::Int:
        case SettingsKind::Bool: item["value"] = v.integer; break;
        case SettingsKind::Text: item["value"] = v.text; break;
        case SettingsKind::Float:
          if (std::isnan(v.real))
            item["value"] = "NaN";
          else if (std::isinf(v.real))
            item["value"] = v.real > 0 ? "Infinity" : "-Infinity";
          else
            item["value"] = v.real;
          break;
      }
      values.push_back(std::move(item));
    }
    j["values"] = std::move(values);
  }
  if (!node.keys.empty()) {
    Json keys = Json::object();
    for (const Node& k : node.keys) keys[k.name] = nodeToJson(k);
    j["keys"] = std::move(keys);
  }
  return j;
}

std::string serializeTree(const Node& root) {
  try {
    return nodeToJson(root).dump(2) + "\n";
  } catch (const Json::exception& e) {
    throw SettingsError(std::string("Cannot store the settings: ") + e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// Files.

int64_t nanos(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// The wall clock, because the result is compared with file modification times.
int64_t nowNanos() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return nanos(t);
}

// Tells whether a path still leads to the same unchanged file. A replacement by rename shows in
// the inode, a rewrite in place in the size or times. The ordering lets it be kept in a set.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime = 0;
  int64_t ctime = 0;

  static Identity of(const struct stat& st) {
    return Identity{st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
  }
  auto tie() const { return std::tie(dev, ino, size, mtime, ctime); }
  bool operator==(const Identity& o) const { return tie() == o.tie(); }
  bool operator<(const Identity& o) const { return tie() < o.tie(); }
};

// Owns a descriptor and closes it at the end of its scope, also when an error is raised. release()
// hands the descriptor over without closing it.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// What one look at the file found.
struct FileRead {
  bool exists = false;
  Identity id;
  std::string bytes;
  bool tooLarge = false;
};

// Reads the whole file; raises when it exists but cannot be read.
FileRead readFile(const std::string& path) {
  FileRead r;
  // Only a regular file is opened: a FIFO or a device named by $LUMBRA_SETTINGS is refused below.
  Fd fd(openRegularForReading(path));
  if (fd.get() < 0) {
    // A missing file is not an error: exists stays false and the settings are empty.
    if (errno == ENOENT) return r;
    if (errno == EINVAL || errno == EISDIR)
      throw SettingsError("Cannot read the settings file " + path + ": it is not a regular file");
    throw SettingsError(sysError("Cannot read the settings file", path, errno));
  }
  struct stat st {};
  // Asked of the open descriptor, not the path, so the identity belongs to the file whose bytes
  // are read even if another one is renamed over the path meanwhile.
  if (::fstat(fd.get(), &st) != 0)
    throw SettingsError(sysError("Cannot read the settings file", path, errno));
  if (!S_ISREG(st.st_mode))
    throw SettingsError("Cannot read the settings file " + path + ": it is not a regular file");
  r.exists = true;
  r.id = Identity::of(st);
  if (st.st_size > kMaxFileSize) {
    r.tooLarge = true;
    return r;
  }
  r.bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ioRead(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SettingsError(sysError("Cannot read the settings file", path, errno));
    }
    if (n == 0) break;
    // The file may grow after its size was taken, so the limit is checked again before each piece
    // is added.
    if (static_cast<int64_t>(r.bytes.size()) + n > kMaxFileSize) {
      r.tooLarge = true;
      r.bytes.clear();
      return r;
    }
    r.bytes.append(buf, static_cast<size_t>(n));
  }
  return r;
}

// "/a/b.json" gives "/a", "/b.json" gives "/" and "b.json" gives ".".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Creates the folder and every missing parent (mode 0700).
void makeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    throw SettingsError("Cannot create the settings folder " + folder + ": a file of that name exists");
  }
  // Takes the path one slash further each time: "/home/u/x" tries "/home", "/home/u" and then the
  // whole. A part that exists already is accepted, since another process may be creating the same
  // folders; the check at the end makes sure that the result is a folder.
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    const std::string part = folder.substr(0, pos);
    if (part.empty() || part == "/") continue;
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      throw SettingsError(sysError("Cannot create the settings folder", folder, errno));
  }
  if (::stat(folder.c_str(), &st) != 0)
    throw SettingsError(sysError("Cannot create the settings folder", folder, errno));
  if (!S_ISDIR(st.st_mode))
    throw SettingsError(sysError("Cannot create the settings folder", folder, ENOTDIR));
}

void syncFolder(const std::string& folder, const std::string& path) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) throw SettingsError(sysError("Cannot write the settings file", path, errno));
  // Flushing the folder makes a rename in it last through a crash. EINVAL is let pass, as a file
  // system may not support this for folders.
  if (::fsync(dir.get()) != 0 && errno != EINVAL)
    throw SettingsError(sysError("Cannot write the settings file", path, errno));
}

// Writes the bytes to a temporary file beside the path, flushes it and renames it over the path.
void writeAtomically(const std::string& path, const std::string& bytes, mode_t mode) {
  ReplacementFile out;
  if (!out.create(path, mode)) throw SettingsError(sysError("Cannot write the settings file", path, errno));
  // The error number is passed by value, so it is kept even if discarding the temporary file
  // changes errno.
  auto fail = [&](int err) {
    out.discard();
    throw SettingsError(sysError("Cannot write the settings file", path, err));
  };
  // The mode exactly, whatever the umask.
  if (::fchmod(out.fd(), mode) != 0) fail(errno);
  if (!ioWriteAll(out.fd(), bytes.data(), bytes.size())) fail(errno);
  // Synced, renamed over the path and the folder synced.
  if (!out.commit()) throw SettingsError(sysError("Cannot write the settings file", path, errno));
}

// The advisory lock beside the file, held while the object lives.
class FileLock {
 public:
  // Waits until the lock is free. The lock is on a file of its own because the settings file is
  // replaced by rename: a lock on the old file would not hold off a process that opens the new
  // one. The lock file is left in place.
  explicit FileLock(const std::string& path) {
    const std::string lockPath = path + ".lock";
    fd_ = Fd(openRegularFile(lockPath, O_RDWR | O_CREAT, 0600)).release();
    if (fd_ < 0) throw SettingsError(sysError("Cannot lock the settings file", lockPath, errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // Saved before the close, which may change errno. The destructor does not run when a
      // constructor raises, so the descriptor is closed by hand.
      const int err = errno;
      ::close(fd_);
      throw SettingsError(sysError("Cannot lock the settings file", lockPath, err));
    }
  }
  ~FileLock() {
    ::flock(fd_, LOCK_UN);  // also for a copy of the descriptor a child process may hold
    ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

std::string timeStamp() {
  const time_t t = ::time(nullptr);
  struct tm tmv {};
  localtime_r(&t, &tmv);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tmv);
  return buf;
}

// Renames without replacing an existing file; false with errno set on failure.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the flag is not supported; others, such as EEXIST, are the answer
  // the caller needs.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // The file system cannot refuse to replace; the caller holds the lock, so look first.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Damaged files this process has already warned about and could not move aside.
std::mutex warnedMutex;
// Keyed by identity, so a file that was changed and is still damaged is reported anew.
std::set<Identity> warned;

// Moves a damaged file aside and warns once. Call with the lock held. Returns false when the file
// stays where it is.
bool quarantine(const std::string& path, const Identity& id, const std::string& reason) {
  const std::string base = path + ".damaged-" + timeStamp();
  std::string target = base;
  bool moved = false;
  int err = 0;
  // A taken name is followed by the same name with "-1", "-2" and so on, so an earlier damaged
  // copy is not overwritten. Errors other than a taken name end the tries, as another name would
  // not help.
  for (int n = 1; n <= 1000; ++n) {
    if (renameNoReplace(path, target)) {
      moved = true;
      break;
    }
    err = errno;
    if (err != EEXIST) break;
    target = base + "-" + std::to_string(n);
  }
  std::string message;
  if (moved) {
    try {
      syncFolder(folderOf(path), path);
    } catch (const SettingsError&) {
      // the rename is done; its flush to disk is not needed for the warning
    }
    message = "lumbra: the settings file " + path + " is damaged (" + reason + "); it was moved to " +
              target + " and the settings start empty\n";
  } else {
    const std::lock_guard<std::mutex> guard(warnedMutex);
    // A file reported before is passed over in silence, or each re-read of it would print the
    // message again.
    if (!warned.insert(id).second) return false;
    message = "lumbra: the settings file " + path + " is damaged (" + reason +
              ") and could not be moved aside (" + std::strerror(err) + "); the settings start empty\n";
  }
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  return moved;
}

void checkName(const std::string& name, const char* what) {
  if (!validUtf8(name))
    throw SettingsError(std::string("The settings ") + what + " name is not valid UTF-8 text");
}

// Used where a key may be created; the limits here are those the file has to meet when it is read
// back. It needs no lock, so bad names are refused before the file is touched.
std::vector<std::string> checkedKeyPath(const std::string& key) {
  std::vector<std::string> parts = splitPath(key);
  if (parts.size() > kMaxDepth)
    throw SettingsError("The settings key " + shownKey(key) + " is nested too deep");
  for (const std::string& p : parts) checkName(p, "key");
  return parts;
}

// Walks down the path and adds what is missing. It sets changed to true when it adds a key and
// otherwise leaves it alone, so the caller has to start it at false.
Node& makeKey(Node& root, const std::vector<std::string>& parts, bool& changed) {
  Node* n = &root;
  for (const std::string& p : parts) {
    Node* next = findKey(*n, p);
    if (!next) {
      n->keys.push_back(Node{p, {}, {}});
      next = &n->keys.back();
      changed = true;
    }
    n = next;
  }
  return *n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct SettingsStore::Impl {
  // Guards the members below. It is not recursive, so a change function run by modify() must not
  // call the store again.
  std::mutex mutex;
  // An open batch: the lock is held and `tree` holds the changes not yet written.
  int batchDepth = 0;
  // Held from the first beginBatch to the last endBatch, which keeps other processes that use this
  // lock from writing in between.
  std::unique_ptr<FileLock> batchLock;
  bool batchDirty = false;

  // The last parsed contents and the file they came from.
  bool have = false;
  bool exists = false;
  bool racy = true;  // modified so recently that a later change might keep the same time stamp
  Identity id;
  std::string bytes;
  Node tree;

  // Stores the tree with the file state it came from. Modified at second 10 and read at second 12,
  // a file counts as racy, since 10 + 3 is above 12; read at second 14 it does not. A missing file
  // counts as racy too.
  void remember(const FileRead& r, Node t, int64_t readAt) {
    have = true;
    exists = r.exists;
    id = r.id;
    bytes = r.bytes;
    tree = std::move(t);
    racy = !r.exists || r.id.mtime + kRacyWindowNs > readAt;
  }

  // Reads the file under the lock; a damaged file is moved aside and reads as empty.
  Node loadLocked(const std::string& path, bool forWriting) {
    // Taken before the read, so a write that happens during it is still judged as recent.
    const int64_t readAt = nowNanos();
    FileRead r = readFile(path);
    Node t;
    if (r.exists) {
      try {
        if (r.tooLarge) throw Damage{"larger than 64 MiB"};
        t = parseTree(r.bytes);
      } catch (const Damage& d) {
        // Once moved, the file counts as missing and a new one may be written. If it stays, a
        // write is refused so that its contents are not overwritten, while a read goes on with an
        // empty tree.
        if (quarantine(path, r.id, d.reason)) {
          r = FileRead{};
        } else if (forWriting) {
          throw SettingsError("The settings file " + path +
                              " is damaged and cannot be moved aside, so it is not written");
        }
        t = Node{};
      }
    }
    remember(r, t, readAt);
    return t;
  }

  // The current contents for reading: re-read only when the file changed.
  const Node& current(const std::string& path) {
    // Within a batch the tree in memory is ahead of the file; reading the file would lose the
    // changes not yet written.
    if (batchDepth > 0) return tree;
    // Without a path the store reads as empty, while modify() and beginBatch() raise.
    if (path.empty()) {
      tree = Node{};
      have = false;
      return tree;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist; both
      // cases read as empty.
      if (errno != ENOENT && errno != ENOTDIR)
        throw SettingsError(sysError("Cannot read the settings file", path, errno));
      have = true;
      exists = false;
      racy = true;
      bytes.clear();
      tree = Node{};
      return tree;
    }
    // The usual quick way: the stamps are unchanged and old enough to rely on, so the file is not
    // opened.
    if (have && exists && !racy && id == Identity::of(st)) return tree;

    const int64_t readAt = nowNanos();
    FileRead r = readFile(path);
    if (have && exists && r.exists && !r.tooLarge && r.bytes == bytes) {
      id = r.id;  // same contents: keep the parsed tree
      racy = r.id.mtime + kRacyWindowNs > readAt;
      return tree;
    }
    // The file was removed between the stat and the read.
    if (!r.exists) {
      FileRead none;
      remember(none, Node{}, readAt);
      return tree;
    }
    try {
      if (r.tooLarge) throw Damage{"larger than 64 MiB"};
      Node t = parseTree(r.bytes);
      remember(r, std::move(t), readAt);
      return tree;
    } catch (const Damage&) {
    }
    {
      const std::lock_guard<std::mutex> guard(warnedMutex);
      if (warned.count(r.id)) {  // already reported and left in place
        remember(r, Node{}, readAt);
        return tree;
      }
    }
    // Damaged: look again under the lock (a writer may just have replaced it) and move it aside.
    try {
      // Under the lock the file is read afresh. If a writer has repaired it in the meantime, the
      // good contents are taken and nothing is moved. The result reaches the caller through tree,
      // which loadLocked sets.
      FileLock lock(path);
      loadLocked(path, false);
    } catch (const SettingsError& e) {
      // No lock, so the file is left in place and not touched.
      const std::lock_guard<std::mutex> guard(warnedMutex);
      if (warned.insert(r.id).second) {
        const std::string message = "lumbra: the settings file " + path +
                                    " is damaged and was left in place (" + e.what() +
                                    "); the settings start empty\n";
        std::fputs(message.c_str(), stderr);
        std::fflush(stderr);
      }
      remember(r, Node{}, readAt);
    }
    return tree;
  }

  // Applies a change to the file's current contents under the lock and saves when it changed.
  void modify(const std::string& path, const std::function<bool(Node&)>& change) {
    if (path.empty())
      throw SettingsError("Cannot write the settings: no settings file (set LUMBRA_SETTINGS or HOME)");
    // In a batch the change is made in memory alone and marked for the commit; the lock is already
    // held.
    if (batchDepth > 0) {
      if (change(tree)) batchDirty = true;
      return;
    }
    // The lock file lies in the same folder, so the folder has to exist first.
    makeFolders(folderOf(path));
    FileLock lock(path);
    // Read again under the lock, so that what another process wrote since the last read is kept
    // and not replaced by the cached tree.
    Node t = loadLocked(path, true);
    if (change(t)) save(path, std::move(t));
  }

  // Starts or nests a batch.
  void beginBatch(const std::string& path) {
    // A nested batch just counts. A second lock would be a separate open of the lock file, and
    // flock would then wait for the one this process already holds.
    if (batchDepth > 0) {
      ++batchDepth;
      return;
    }
    if (path.empty())
      throw SettingsError("Cannot write the settings: no settings file (set LUMBRA_SETTINGS or HOME)");
    makeFolders(folderOf(path));
    // Kept in a local until the load has worked: if loadLocked raises, the lock is released and no
    // batch is left half open.
    auto lock = std::make_unique<FileLock>(path);
    tree = loadLocked(path, true);
    batchLock = std::move(lock);
    batchDirty = false;
    batchDepth = 1;
  }

  // Writes what has been gathered so far, from nested batches too, and keeps the batch and its
  // lock open.
  void commitBatch(const std::string& path) {
    if (batchDepth == 0 || !batchDirty) return;
    // A commit that failed is not tried again at the end of the batch: the caller was told the
    // changes were not saved, and so they stay.
    batchDirty = false;
    save(path, tree);
  }

  void endBatch(const std::string& path) {
    if (batchDepth == 0) return;
    // Inner batches leave the writing to the outermost one.
    if (batchDepth > 1) {
      --batchDepth;
      return;
    }
    try {
      commitBatch(path);
    } catch (const SettingsError&) {
      // dropped: callers who need to know call commit()
    }
    // The lock is released after the write. Forgetting the cache also drops changes that could not
    // be saved, so later reads show what the file holds.
    batchDepth = 0;
    batchDirty = false;
    batchLock.reset();
    have = false;  // look at the file again next time
  }

  // Writes the tree to the file; call with the lock held.
  void save(const std::string& path, Node t) {
    // Turned into text before the file is touched, so a failure here leaves the old file as it
    // was.
    const std::string out = serializeTree(t);
    mode_t mode = 0600;
    struct stat st {};
    // An existing file keeps its permission bits; a new one can be read and written by its owner
    // alone.
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 0777;
    writeAtomically(path, out, mode);
    FileRead r;
    // The rename put a new file at the path, so its identity is taken afresh. The bytes are kept
    // as well, which spares the next read a parse if the contents are still the same.
    if (::stat(path.c_str(), &st) == 0) {
      r.exists = true;
      r.id = Identity::of(st);
      r.bytes = out;
    }
    remember(r, std::move(t), nowNanos());
  }

  // Writes one value, creating its key; an equal value already there is not written again.
  void write(const std::string& path, const std::string& key, const Value& value) {
    // Names and text are checked before the mutex and the file lock are taken, so bad input costs
    // no file access.
    const std::vector<std::string> parts = checkedKeyPath(key);
    checkName(value.name, "value");
    if (value.kind == SettingsKind::Text && !validUtf8(value.text))
      throw SettingsError("The settings value \"" + value.name + "\" is not valid UTF-8 text");
    const std::lock_guard<std::mutex> guard(mutex);
    modify(path, [&](Node& root) {
      bool changed = false;
      Node& n = makeKey(root, parts, changed);
      for (Value& v : n.values) {
        if (!sameName(v.name, value.name)) continue;
        // The real number is compared by its bits: a NaN equals the same NaN and is not written
        // again, while 0.0 and -0.0 count as different.
        const bool same = v.kind == value.kind && v.integer == value.integer && v.text == value.text &&
                          std::memcmp(&v.real, &value.real, sizeof(double)) == 0;
        if (same) return changed;
        const std::string keptName = v.name;  // the case first written stays
        v = value;
        v.name = keptName;
        return true;
      }
      n.values.push_back(value);
      return true;
    });
  }

  // Finds a value and checks that it reads as the wanted kind; nullptr when missing. Call with the
  // mutex held.
  const Value* lookup(const std::string& path, const std::string& key, const std::string& name,
                      SettingsKind want) {
    // The result points into the cached tree, so callers copy what they need before they release
    // the mutex.
    const Node* n = walk(current(path), key);
    const Value* v = n ? findValue(*n, name) : nullptr;
    if (!v) return nullptr;
    // Integers and booleans can be read as each other; floats and texts have to match exactly, so
    // an integer is not read as a float.
    const bool integerLike = v->kind == SettingsKind::Int || v->kind == SettingsKind::Bool;
    const bool ok = (want == SettingsKind::Int || want == SettingsKind::Bool) ? integerLike : v->kind == want;
    if (!ok)
      throw SettingsError("The settings value \"" + v->name + "\" in key " + shownKey(key) + " is " +
                          kindWord(v->kind) + ", not " + kindWord(want));
    return v;
  }
};

// LUMBRA_SETTINGS is used as it stands, then XDG_CONFIG_HOME if it is an absolute path, then the
// home folder from HOME or, when that is empty, from the user database. An empty result means that
// no place was found.
std::string SettingsStore::defaultPath() {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  const std::string explicitPath = env("LUMBRA_SETTINGS");
  if (!explicitPath.empty()) return explicitPath;
  const std::string xdg = env("XDG_CONFIG_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg + "/lumbra/settings.json";
  std::string home = env("HOME");
  if (home.empty()) {
    struct passwd pw {};
    struct passwd* found = nullptr;
    // The entry's strings lie in this buffer, so the home folder is copied out while the buffer
    // still exists.
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && pw.pw_dir)
      home = pw.pw_dir;
  }
  if (home.empty()) return "";
  return home + "/.config/lumbra/settings.json";
}

// Stores with the same path share one Impl, and with it the cache, the mutex and an open batch.
// Paths are compared as text, so two spellings of one file get separate states. The map holds weak
// pointers, so an Impl goes away with its last user and its entry is erased at a later
// construction.
SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {
  static std::mutex implsMutex;
  static std::map<std::string, std::weak_ptr<Impl>> impls;
  const std::lock_guard<std::mutex> guard(implsMutex);
  for (auto it = impls.begin(); it != impls.end();)
    it = it->second.expired() ? impls.erase(it) : std::next(it);
  std::weak_ptr<Impl>& slot = impls[path_];
  impl_ = slot.lock();
  if (!impl_) {
    impl_ = std::make_shared<Impl>();
    slot = impl_;
  }
}

// The mutex is held for the start alone, not for the life of the batch. Writes by other threads
// through the same path therefore join the open batch.
SettingsStore::Batch::Batch(SettingsStore& store) : impl_(store.impl_), path_(store.path_) {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->beginBatch(path_);
}

// Saves what is left if this is the outermost batch. A failed save is swallowed in endBatch, since
// a destructor must not raise.
SettingsStore::Batch::~Batch() {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->endBatch(path_);
}

// Raises when the save fails; this is the way for a caller to learn of it.
void SettingsStore::Batch::commit() {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  impl_->commitBatch(path_);
}

bool SettingsStore::keyExists(const std::string& key) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  return walk(impl_->current(path_), key) != nullptr;
}

void SettingsStore::createKey(const std::string& key) {
  const std::vector<std::string> parts = checkedKeyPath(key);
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  // An existing key leaves changed at false, so the file is not written.
  impl_->modify(path_, [&](Node& root) {
    bool changed = false;
    makeKey(root, parts, changed);
    return changed;
  });
}

bool SettingsStore::deleteKey(const std::string& key) {
  const std::vector<std::string> parts = splitPath(key);
  if (parts.empty()) return false;  // the root stays
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  // Checked against the cached contents first, so deleting a missing key takes no file lock and
  // creates no folder.
  if (!walk(impl_->current(path_), key)) return false;
  bool removed = false;
  impl_->modify(path_, [&](Node& root) {
    Node* parent = &root;
    // Stops one short of the end: for A, B, C the parent is B. The search is repeated on the
    // freshly read tree, where another process may have removed the key since the check above.
    for (size_t i = 0; i + 1 < parts.size() && parent; ++i) parent = findKey(*parent, parts[i]);
    if (!parent) return false;
    auto it = std::find_if(parent->keys.begin(), parent->keys.end(),
                           [&](const Node& k) { return sameName(k.name, parts.back()); });
    if (it == parent->keys.end()) return false;
    // Removes the key with its values and everything below it.
    parent->keys.erase(it);
    removed = true;
    return true;
  });
  return removed;
}

std::vector<std::string> SettingsStore::subKeyNames(const std::string& key) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  std::vector<std::string> names;
  if (const Node* n = walk(impl_->current(path_), key))
    for (const Node& k : n->keys) names.push_back(k.name);
  // Sorted without regard to ASCII case; the exact bytes decide between names that fold alike.
  // valueNames, in contrast, keeps the order of the file.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string fa = folded(a), fb = folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

std::vector<std::string> SettingsStore::valueNames(const std::string& key) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  std::vector<std::string> names;
  if (const Node* n = walk(impl_->current(path_), key))
    for (const Value& v : n->values) names.push_back(v.name);
  return names;
}

bool SettingsStore::valueExists(const std::string& key, const std::string& name) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Node* n = walk(impl_->current(path_), key);
  return n && findValue(*n, name);
}

bool SettingsStore::deleteValue(const std::string& key, const std::string& name) {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Node* seen = walk(impl_->current(path_), key);
  // As in deleteKey, a value that is not there ends the call before the file is locked.
  if (!seen || !findValue(*seen, name)) return false;
  bool removed = false;
  impl_->modify(path_, [&](Node& root) {
    Node* n = &root;
    for (const std::string& p : splitPath(key))
      if (!(n = findKey(*n, p))) return false;
    auto it = std::find_if(n->values.begin(), n->values.end(),
                           [&](const Value& v) { return sameName(v.name, name); });
    if (it == n->values.end()) return false;
    n->values.erase(it);
    removed = true;
    return true;
  });
  return removed;
}

// A missing value raises here, since there is no kind to return; valueExists answers without
// raising.
SettingsKind SettingsStore::valueKind(const std::string& key, const std::string& name) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Node* n = walk(impl_->current(path_), key);
  const Value* v = n ? findValue(*n, name) : nullptr;
  if (!v) throw SettingsError("The settings value \"" + name + "\" is missing in key " + shownKey(key));
  return v->kind;
}

void SettingsStore::writeInt(const std::string& key, const std::string& name, int32_t value) {
  impl_->write(path_, key, Value{name, SettingsKind::Int, value, 0, {}});
}

void SettingsStore::writeBool(const std::string& key, const std::string& name, bool value) {
  impl_->write(path_, key, Value{name, SettingsKind::Bool, value ? 1 : 0, 0, {}});
}

void SettingsStore::writeFloat(const std::string& key, const std::string& name, double value) {
  impl_->write(path_, key, Value{name, SettingsKind::Float, 0, value, {}});
}

void SettingsStore::writeString(const std::string& key, const std::string& name, const std::string& value) {
  impl_->write(path_, key, Value{name, SettingsKind::Text, 0, 0, value});
}

namespace {

// Marked as not returning, so the read functions below may end with it without a return statement.
[[noreturn]] void missing(const std::string& key, const std::string& name) {
  throw SettingsError("The settings value \"" + name + "\" is missing in key " + shownKey(key));
}

}  // namespace

// Missing gives an empty result, but a value of an unfitting kind raises in lookup. A stored
// boolean reads as its number. The return value is copied while the mutex is still held.
std::optional<int32_t> SettingsStore::findInt(const std::string& key, const std::string& name) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Value* v = impl_->lookup(path_, key, name, SettingsKind::Int);
  if (!v) return std::nullopt;
  return v->integer;
}

std::optional<bool> SettingsStore::findBool(const std::string& key, const std::string& name) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Value* v = impl_->lookup(path_, key, name, SettingsKind::Bool);
  if (!v) return std::nullopt;
  // A value stored as an integer is accepted too: 0 reads as false, 5 as true.
  return v->integer != 0;
}

std::optional<double> SettingsStore::findFloat(const std::string& key, const std::string& name) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Value* v = impl_->lookup(path_, key, name, SettingsKind::Float);
  if (!v) return std::nullopt;
  return v->real;
}

std::optional<std::string> SettingsStore::findString(const std::string& key, const std::string& name) const {
  const std::lock_guard<std::mutex> guard(impl_->mutex);
  const Value* v = impl_->lookup(path_, key, name, SettingsKind::Text);
  if (!v) return std::nullopt;
  return v->text;
}

// Turns a missing value into an error. findInt takes and releases the mutex itself, so it must not
// be held here.
int32_t SettingsStore::readInt(const std::string& key, const std::string& name) const {
  if (auto v = findInt(key, name)) return *v;
  missing(key, name);
}

bool SettingsStore::readBool(const std::string& key, const std::string& name) const {
  if (auto v = findBool(key, name)) return *v;
  missing(key, name);
}

double SettingsStore::readFloat(const std::string& key, const std::string& name) const {
  if (auto v = findFloat(key, name)) return *v;
  missing(key, name);
}

std::string SettingsStore::readString(const std::string& key, const std::string& name) const {
  if (auto v = findString(key, name)) return *v;
  missing(key, name);
}

}  // namespace lumbra
