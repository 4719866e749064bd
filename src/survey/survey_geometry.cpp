/*
 * Finds the header fields that number a file's traces by inline and crossline, and builds the
 * survey grid from them. A search first looks for a saved index beside the data file, then in the
 * cache folder; failing both, it samples the headers to drop hopeless key pairs and reads every
 * header for the remaining ones until a pair gives a valid grid, which is then saved as an index.
 * Keys remembered per file live apart in the settings store: the search does not look there and
 * takes chosen keys from its options only. Ensemble keys use the same window reading but have no
 * index.
 */
#include "survey/survey_geometry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "codec/byte_order.h"
#include "codec/header_field.h"
#include "data/seis_file.h"
#include "platform/settings_store.h"
#include "survey/header_windows.h"
#include "util/file_io.h"

namespace lumbra {

// The order matters: the search keeps the first pair that gives a valid grid. The list also
// decides which saved indexes are accepted when no keys are named, so removing a pair makes its
// indexes unused. Each field is a byte position counted from 1 and a type.
const std::vector<SurveyKeys>& surveyKeyCandidates() {
  static const std::vector<SurveyKeys> candidates = {
      {{189, 4}, {193, 4}}, {{9, 4}, {21, 4}}, {{5, 4}, {17, 4}}, {{13, 4}, {17, 4}}, {{181, 4}, {185, 4}}};
  return candidates;
}

namespace {

std::string keysName(const SurveyKeys& k) {
  return std::to_string(k.inlineKey.position) + "/" + std::to_string(k.crosslineKey.position);
}

// The bytes of the header records a pass over some key fields reads: from the first byte of the
// first field to the last byte of the last, of the fields that lie inside the record (a field
// beyond its end reads as 0).
struct KeyWindow {
  // An offset counted from 0, unlike the key positions, which count from 1.
  int from = 0;
  int length = 1;
};

// A 4-byte field at position 237 just fits a 240-byte record, since 236 + 4 = 240; at 238 it lies
// outside. A type without a size counts as outside too.
bool insideRecord(const SurveyKeyField& key, int recordSize) {
  const int size = headerTypeSize(key.type);
  return size > 0 && key.position >= 1 && key.position - 1 + size <= recordSize;
}

// Keys at 189 and 193, both of type 4, give from = 188 and to = 196, a window of 8 bytes.
KeyWindow keyWindow(const std::vector<SurveyKeyField>& keys, int recordSize) {
  int from = recordSize, to = 0;
  for (const SurveyKeyField& k : keys)
    if (insideRecord(k, recordSize)) {
      from = std::min(from, k.position - 1);
      to = std::max(to, k.position - 1 + headerTypeSize(k.type));
    }
  // With no field inside the record a window of one byte is still asked for, because
  // readHeaderWindows calls take for no trace when the length is 0. The fields then read as 0
  // through insideRecord.
  if (to <= from) return {0, 1};
  return {from, to - from};
}

// The value of a key field in a window of its record, as readField reads it from the record.
double fieldValue(const SurveyKeyField& key, const KeyWindow& w, const uint8_t* window, int recordSize,
                  bool bigEndian) {
  if (!insideRecord(key, recordSize)) return 0.0;
  // The cast to int32_t keeps the sign of negative numbers. For position 193 in a window from 188
  // the offset is 193 - 1 - 188 = 4.
  if (key.type == 4) return static_cast<int32_t>(loadUInt32(window + (key.position - 1 - w.from), bigEndian));
  // readField is given a position counted from 1, so nothing is subtracted beyond the window's
  // start: 193 - 188 = 5 is the window's fifth byte.
  return readField(key.type, window, key.position - w.from, w.length, bigEndian);
}

int32_t keyValue(const SurveyKeyField& key, const KeyWindow& w, const uint8_t* window, int recordSize,
                 bool bigEndian) {
  const double v = fieldValue(key, w, window, recordSize, bigEndian);
  // NaN and infinity become 0, the same value as a field outside the record.
  if (!std::isfinite(v)) return 0;
  const double r = std::round(v);
  // Converting a double beyond the range of int32_t is undefined in C++, so such values are held
  // at the limits. Halves were rounded away from zero before: 2.5 gives 3 and -2.5 gives -3.
  if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// The traces looked at to pick a key pair: the first block and an even spread over the rest.
std::vector<int64_t> sampleTraces(int64_t n) {
  std::vector<int64_t> out;
  const int64_t block = std::min<int64_t>(n, 4096);
  for (int64_t k = 0; k < block; ++k) out.push_back(k);
  const int64_t rest = n - block;
  // For 100000 traces the block takes 0 to 4095 and rest is 95904. The spread then starts at trace
  // 4096 and ends at 4096 + 95903 = 99999, so the last trace is always among those looked at.
  const int64_t spread = std::min<int64_t>(rest, 4096);
  for (int64_t s = 0; s < spread; ++s)
    out.push_back(block + (rest - 1) * s / std::max<int64_t>(spread - 1, 1));
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Why a key pair cannot carry the grid of n traces, judged from the sampled headers; empty when it
// may.
std::string implausible(const SurveyKeys& keys, const std::vector<int32_t>& il,
                        const std::vector<int32_t>& xl, int64_t n) {
  auto allZero = [](const std::vector<int32_t>& v) {
    return std::all_of(v.begin(), v.end(), [](int32_t x) { return x == 0; });
  };
  // all_of is true for an empty list, so a pair is also turned down here when no sampled header
  // could be read, and surveyAxisOf below never gets an empty list.
  if (allZero(il))
    return "byte " + std::to_string(keys.inlineKey.position) + " is 0 in every trace looked at";
  if (allZero(xl))
    return "byte " + std::to_string(keys.crosslineKey.position) + " is 0 in every trace looked at";
  const SurveyAxis a = surveyAxisOf(il);
  const SurveyAxis b = surveyAxisOf(xl);
  // One constant key alone is allowed, as a single line has; only two constant keys are refused.
  if (a.count == 1 && b.count == 1) return "both keys hold one value in every trace looked at";
  // The counts come from the sample but are measured against all n traces. With n = 1000 the limit
  // is 4064 cells: 100 x 40 passes, 100 x 41 does not. The 64 leaves small files some room.
  const int64_t limit = 4 * n + 64;
  // Each count is compared alone first, so the product is formed only from counts within the
  // limit.
  if (a.count > limit || b.count > limit || a.count * b.count > limit)
    return "the keys would spread " + std::to_string(n) + " traces over " + std::to_string(a.count) + " x " +
           std::to_string(b.count) + " cells";
  return {};
}

// --- the index beside the file -------------------------------------------------------------------

constexpr char kIndexMagic[] = "LUMBRA GEOMETRY INDEX 1\n";
// Stored in the machine's own byte order: an index written on a machine of the other order reads
// back as 0x04030201 and is refused instead of giving swapped numbers.
constexpr uint32_t kOrderMark = 0x01020304u;

// The start of an index file, written and read as raw memory, followed by all inline numbers and
// then all crossline numbers as int32_t. Changing a field or its order changes the file format, so
// kIndexMagic must change with it or older files could be misread. The magic text is stored
// without its closing zero.
struct IndexHead {
  char magic[sizeof kIndexMagic - 1];
  uint32_t orderMark;
  int32_t key[4];  // inline position, type, crossline position, type
  int64_t fileSize;
  int64_t mtimeNs;
  int64_t traces;
};

// Size and modification time together stand for the content of the data file. When stat fails the
// outputs stay as they were and no index is read or written.
bool fileStamp(const std::string& path, int64_t& size, int64_t& mtimeNs) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  size = st.st_size;
  mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Accepts an index only when its head fits this data file as it is now, its keys are admissible
// and its length is exact. keys, il and xl may already be overwritten when the answer is false, so
// callers use them only after true.
bool readIndex(const std::string& indexPath, const std::string& dataPath, int64_t traces,
               const std::optional<SurveyKeys>& wanted, SurveyKeys& keys, std::vector<int32_t>& il,
               std::vector<int32_t>& xl) {
  std::FILE* f = fopenRegularForReading(indexPath);
  if (!f) return false;
  IndexHead h{};
  int64_t size = 0, mtime = 0;
  bool ok = std::fread(&h, sizeof h, 1, f) == 1 && std::memcmp(h.magic, kIndexMagic, sizeof h.magic) == 0 &&
            h.orderMark == kOrderMark && fileStamp(dataPath, size, mtime) && h.fileSize == size &&
            h.mtimeNs == mtime && h.traces == traces;
  if (ok) {
    keys = {{h.key[0], h.key[1]}, {h.key[2], h.key[3]}};
    // Without keys named, only an index of a pair the search itself would try: an index of keys
    // the user chose once (and has forgotten since) must not bring them back.
    const std::vector<SurveyKeys>& usual = surveyKeyCandidates();
    ok = wanted ? *wanted == keys : std::find(usual.begin(), usual.end(), keys) != usual.end();
  }
  if (ok) {
    // The head's trace count was found equal to the caller's above, so a damaged head cannot set
    // these sizes.
    il.resize(static_cast<size_t>(traces));
    xl.resize(static_cast<size_t>(traces));
    // The read for one more byte must meet the end of the file: an index that is too long is
    // refused just like one that is too short.
    ok = std::fread(il.data(), sizeof(int32_t), il.size(), f) == il.size() &&
         std::fread(xl.data(), sizeof(int32_t), xl.size(), f) == xl.size() && std::fgetc(f) == EOF;
  }
  std::fclose(f);
  return ok;
}

// Writes the head and both arrays, which must be of equal length, since the head stores only the
// count of il.
bool writeIndexAt(const std::string& indexPath, const std::string& dataPath, const SurveyKeys& keys,
                  const std::vector<int32_t>& il, const std::vector<int32_t>& xl) {
  IndexHead h{};
  std::memcpy(h.magic, kIndexMagic, sizeof h.magic);
  h.orderMark = kOrderMark;
  h.key[0] = keys.inlineKey.position;
  h.key[1] = keys.inlineKey.type;
  h.key[2] = keys.crosslineKey.position;
  h.key[3] = keys.crosslineKey.type;
  if (!fileStamp(dataPath, h.fileSize, h.mtimeNs)) return false;
  h.traces = static_cast<int64_t>(il.size());
  ReplacementFile out;
  std::FILE* f = out.create(indexPath) ? out.stream() : nullptr;
  if (!f) return false;
  const bool written = ioFwrite(&h, sizeof h, f) == sizeof h &&
                       ioFwrite(il.data(), il.size() * sizeof(int32_t), f) == il.size() * sizeof(int32_t) &&
                       ioFwrite(xl.data(), xl.size() * sizeof(int32_t), f) == xl.size() * sizeof(int32_t);
  // commit is reached only when every part was written in full; after a short write the answer is
  // false.
  return written && out.commit();
}

void writeIndex(const std::string& dataPath, const std::string& cacheFolder, const SurveyKeys& keys,
                const std::vector<int32_t>& il, const std::vector<int32_t>& xl) {
  // The place beside the data comes first; the cache folder serves when that cannot be written, as
  // in a read-only folder. readIndex is tried in the same order.
  if (writeIndexAt(surveyIndexBeside(dataPath), dataPath, keys, il, xl)) return;
  std::error_code ec;
  const std::string cached = surveyIndexInCache(dataPath, cacheFolder);
  // A failure goes into ec instead of being thrown; the write below then fails and is ignored.
  std::filesystem::create_directories(std::filesystem::path(cached).parent_path(), ec);
  // A cache that cannot be written only costs the next open a pass.
  (void)writeIndexAt(cached, dataPath, keys, il, xl);
}

}  // namespace

// A variable that is set but empty counts as unset. An empty result means there is no cache
// folder, and the search then skips looking there.
std::string surveyCacheFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return std::string(x) + "/lumbra";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/lumbra";
  return {};
}

// "/data/a.sgy" gives "/data/.a.sgy.lumbra-geometry"; the leading dot hides the index in usual
// folder listings.
std::string surveyIndexBeside(const std::string& dataPath) {
  const std::filesystem::path p(dataPath);
  return (p.parent_path() / ("." + p.filename().string() + ".lumbra-geometry")).string();
}

// The key depends on the path's text alone, not on the content: "/d/x/../a.sgy" and "/d/a.sgy"
// share one key, while a symbolic link has a key of its own. Changing the hash would orphan all
// cached indexes and remembered keys.
std::string surveyFileKey(const std::string& dataPath) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(dataPath, ec).lexically_normal().string();
  if (ec) absolute = dataPath;
  // FNV-1a of the absolute path.
  uint64_t hash = 1469598103934665603ull;
  // The product wraps modulo 2^64, as the hash requires; the exclusive or must come before the
  // multiplication.
  for (unsigned char c : absolute) hash = (hash ^ c) * 1099511628211ull;
  char name[24];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::string surveyIndexInCache(const std::string& dataPath, const std::string& cacheFolder) {
  const std::string folder = cacheFolder.empty() ? surveyCacheFolder() : cacheFolder;
  return folder + "/geometry/" + surveyFileKey(dataPath) + ".lumbra-geometry";
}

namespace {

constexpr const char* kFilesKey = "\\software\\VEK\\lumbra\\1\\Survey\\Files\\";

// Must form the path just as surveyFileKey does, since the stored text is compared with it before
// remembered keys are used.
std::string absolutePath(const std::string& path) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
  return ec ? path : absolute;
}

// The settings key of a file, when the store names that file (a hash may be shared).
std::optional<std::string> fileKeyIn(const SettingsStore& store, const std::string& dataPath) {
  const std::string key = kFilesKey + surveyFileKey(dataPath);
  const auto named = store.findString(key, "Path");
  // When two paths share a hash, the one stored last owns the entry and the other is treated as
  // having nothing remembered.
  if (!named || *named != absolutePath(dataPath)) return std::nullopt;
  return key;
}

// what is the start of the value names, so "Inline" reads "InlineByte" and "InlineType". A field
// lacking one of them, or with a position below 1 or a type without a size, counts as not
// remembered.
std::optional<SurveyKeyField> fieldIn(const SettingsStore& store, const std::string& key,
                                      const std::string& what) {
  const auto position = store.findInt(key, what + "Byte");
  const auto type = store.findInt(key, what + "Type");
  if (!position || !type || *position < 1 || headerTypeSize(*type) == 0) return std::nullopt;
  return SurveyKeyField{*position, *type};
}

// Writes (or with nullopt deletes) the fields named in what, under the file's key.
bool rememberFields(const std::string& dataPath, const std::vector<std::string>& what,
                    const std::vector<std::optional<SurveyKeyField>>& fields) {
  try {
    SettingsStore store;
    SettingsStore::Batch batch(store);
    const std::string key = kFilesKey + surveyFileKey(dataPath);
    // Stored on every call, deletions included, because fileKeyIn accepts the entry only when this
    // path matches.
    store.writeString(key, "Path", absolutePath(dataPath));
    // fields is indexed alongside what, so both must have the same length.
    for (size_t i = 0; i < what.size(); ++i) {
      if (fields[i]) {
        store.writeInt(key, what[i] + "Byte", fields[i]->position);
        store.writeInt(key, what[i] + "Type", fields[i]->type);
      } else {
        store.deleteValue(key, what[i] + "Byte");
        store.deleteValue(key, what[i] + "Type");
      }
    }
    // A SettingsError thrown by a call above jumps past this commit, and the caller gets false.
    batch.commit();
    return true;
  } catch (const SettingsError&) {
    return false;
  }
}

}  // namespace

std::optional<SurveyKeys> rememberedSurveyKeys(const std::string& dataPath) {
  try {
    const SettingsStore store;
    const auto key = fileKeyIn(store, dataPath);
    if (!key) return std::nullopt;
    const auto il = fieldIn(store, *key, "Inline");
    const auto xl = fieldIn(store, *key, "Crossline");
    // Half a pair is no use for a grid, so both fields must be readable.
    if (!il || !xl) return std::nullopt;
    return SurveyKeys{*il, *xl};
  } catch (const SettingsError&) {
    return std::nullopt;
  }
}

// Without keys both fields are deleted, while an ensemble key remembered for the same file stays.
bool rememberSurveyKeys(const std::string& dataPath, const std::optional<SurveyKeys>& keys) {
  return rememberFields(dataPath, {"Inline", "Crossline"},
                        {keys ? std::optional(keys->inlineKey) : std::nullopt,
                         keys ? std::optional(keys->crosslineKey) : std::nullopt});
}

std::optional<SurveyKeyField> rememberedEnsembleKey(const std::string& dataPath) {
  try {
    const SettingsStore store;
    const auto key = fileKeyIn(store, dataPath);
    return key ? fieldIn(store, *key, "Ensemble") : std::nullopt;
  } catch (const SettingsError&) {
    return std::nullopt;
  }
}

bool rememberEnsembleKey(const std::string& dataPath, const std::optional<SurveyKeyField>& key) {
  return rememberFields(dataPath, {"Ensemble"}, {key});
}

// Fills one entry per trace, indexed by trace number. A trace whose header cannot be read keeps
// the 0 set at the start. False means that progress asked to stop, and the lists may then be only
// partly filled.
bool readSurveyKeys(SeisFile& file, const SurveyKeys& keys, std::vector<int32_t>& inlines,
                    std::vector<int32_t>& crosslines, const Progress& progress) {
  const int64_t n = file.isOpen() ? file.traceCount() : 0;
  inlines.assign(static_cast<size_t>(n), 0);
  crosslines.assign(static_cast<size_t>(n), 0);
  const int recordSize = file.headerRecordSize();
  const bool big = file.isBigEndian();
  // Both fields in one read of each record.
  const KeyWindow w = keyWindow({keys.inlineKey, keys.crosslineKey}, recordSize);
  int32_t* il = inlines.data();
  int32_t* xl = crosslines.data();
  // take may run on several threads at once. It needs no lock because each call writes only the
  // entries of its own trace k, and the vectors are not resized while the pass runs.
  return readHeaderWindows(
      file, 0, n, w.from, w.length,
      [&](int64_t, int64_t k, const uint8_t* window) {
        il[k] = keyValue(keys.inlineKey, w, window, recordSize, big);
        xl[k] = keyValue(keys.crosslineKey, w, window, recordSize, big);
      },
      progress);
}

// nullopt means only that progress asked to stop. A search that finds nothing still returns a
// geometry, with found left unset and the reason for each rejected pair.
std::optional<SurveyGeometry> findSurveyGeometry(SeisFile& file, const SurveyGeometryOptions& options,
                                                 const Progress& progress) {
  SurveyGeometry g;
  const int64_t n = file.isOpen() ? file.traceCount() : 0;
  std::vector<int32_t> il, xl;
  const std::string& path = file.fullPath();
  const std::string cache = options.cacheFolder.empty() ? surveyCacheFolder() : options.cacheFolder;
  if (options.useIndex && n > 0) {
    SurveyKeys keys;
    if (readIndex(surveyIndexBeside(path), path, n, options.keys, keys, il, xl) ||
        (!cache.empty() && readIndex(surveyIndexInCache(path, cache), path, n, options.keys, keys, il, xl))) {
      g.keys = keys;
      // The last argument must stay the same as in the full pass below, so that an index gives the
      // grid that reading the headers would give.
      g.grid = SurveyGrid::FromKeys(il, xl, options.keys ? 0.0 : 0.5);
      g.found = g.grid.valid();
      g.fromIndex = true;
      if (g.found) return g;
    }
  }

  std::vector<SurveyKeys> tries;
  if (options.keys) {
    // Named keys skip the sampling, so a poor choice is judged by the grid itself and gets the
    // grid's own reason.
    tries.push_back(*options.keys);
  } else {
    // A look at a sample of the headers leaves out pairs that cannot be a grid: the bytes of every
    // candidate field read once per sampled trace.
    const std::vector<int64_t> sample = sampleTraces(n);
    const int recordSize = file.headerRecordSize();
    const bool big = file.isBigEndian();
    std::vector<SurveyKeyField> fields;
    for (const SurveyKeys& c : surveyKeyCandidates()) {
      fields.push_back(c.inlineKey);
      fields.push_back(c.crosslineKey);
    }
    // One window spans the fields of all candidates: in a 240-byte record, from position 5 to byte
    // 196, which makes 192 bytes.
    const KeyWindow w = keyWindow(fields, recordSize);
    // At most 8192 traces are sampled, so with 192 bytes each this stays at 1.5 MiB.
    std::vector<uint8_t> windows(sample.size() * static_cast<size_t>(w.length));
    // char rather than bool: vector<bool> packs several entries into one byte, and threads marking
    // neighbouring traces would then race.
    std::vector<char> read(sample.size(), 0);
    (void)readHeaderWindows(file, sample, w.from, w.length, [&](int64_t i, int64_t, const uint8_t* window) {
      std::memcpy(windows.data() + i * w.length, window, static_cast<size_t>(w.length));
      read[static_cast<size_t>(i)] = 1;
    });
    for (const SurveyKeys& c : surveyKeyCandidates()) {
      std::vector<int32_t> a, b;
      // Traces that were not read are left out instead of counting as 0, which would add a false
      // value to the axes.
      for (size_t i = 0; i < sample.size(); ++i)
        if (read[i]) {
          const uint8_t* window = windows.data() + i * static_cast<size_t>(w.length);
          a.push_back(keyValue(c.inlineKey, w, window, recordSize, big));
          b.push_back(keyValue(c.crosslineKey, w, window, recordSize, big));
        }
      if (std::string why = implausible(c, a, b, n); !why.empty())
        g.rejected.push_back({c, why});
      else
        tries.push_back(c);
    }
  }
  // Each pair left costs a pass over every header, and progress starts again from 0 for each.
  for (const SurveyKeys& keys : tries) {
    if (!readSurveyKeys(file, keys, il, xl, progress)) return std::nullopt;
    SurveyGrid grid = SurveyGrid::FromKeys(il, xl, options.keys ? 0.0 : 0.5);
    if (!grid.valid()) {
      g.rejected.push_back({keys, grid.reason()});
      continue;
    }
    g.found = true;
    g.keys = keys;
    g.grid = std::move(grid);
    // Saved only once the grid is valid; a failed write does not affect the result, as writeIndex
    // reports nothing.
    if (options.useIndex) writeIndex(path, cache, keys, il, xl);
    break;
  }
  // The last call may still turn a finished search into nullopt, even though its index has been
  // saved by then.
  if (!progress(100)) return std::nullopt;
  return g;
}

std::string SurveyGeometry::summary() const {
  if (found) {
    const SurveyAxis& a = grid.inlineAxis();
    const SurveyAxis& b = grid.crosslineAxis();
    std::string s = "Survey grid from bytes " + keysName(keys) + ": inlines " + std::to_string(a.first) +
                    "-" + std::to_string(a.last) + " step " + std::to_string(a.step) + ", crosslines " +
                    std::to_string(b.first) + "-" + std::to_string(b.last) + " step " +
                    std::to_string(b.step) + ", sorted by " + surveySortingName(grid.sorting()) + "; " +
                    std::to_string(grid.holeCount()) + " holes, " +
                    std::to_string(grid.duplicateTraces().size()) + " duplicates, " +
                    std::to_string(grid.offGridTraces().size()) + " traces off the grid";
    return s;
  }
  std::string s = "No survey geometry found";
  // Lists the pairs in the order they were rejected, for example "No survey geometry found:
  // 189/193 byte 189 is 0 in every trace looked at; 9/21 ...".
  for (size_t i = 0; i < rejected.size(); ++i)
    s += (i == 0 ? ": " : "; ") + keysName(rejected[i].keys) + " " + rejected[i].reason;
  return s;
}

// Works as readSurveyKeys does, one slot per trace without a lock, but keeps the values as double,
// so fractions are neither rounded nor clamped. Traces that cannot be read count as 0, and nullopt
// means that progress asked to stop.
std::optional<SurveyEnsembles> findSurveyEnsembles(SeisFile& file, const SurveyKeyField& key,
                                                   const Progress& progress) {
  const int64_t n = file.isOpen() ? file.traceCount() : 0;
  std::vector<double> values(static_cast<size_t>(n), 0.0);
  const int recordSize = file.headerRecordSize();
  const bool big = file.isBigEndian();
  const KeyWindow w = keyWindow({key}, recordSize);
  double* v = values.data();
  if (!readHeaderWindows(
          file, 0, n, w.from, w.length,
          [&](int64_t, int64_t k, const uint8_t* window) {
            v[k] = fieldValue(key, w, window, recordSize, big);
          },
          progress))
    return std::nullopt;
  return ensemblesOf(values);
}

}  // namespace lumbra
