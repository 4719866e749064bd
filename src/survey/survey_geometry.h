#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "survey/survey_grid.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

// A trace-header field that carries a key: 1-based byte position and header value type code
// (codec/header_field.h: 1, 2, 12, 4, 14, 18, 24).
struct SurveyKeyField {
  int position = 0;
  int type = 4;
  bool operator==(const SurveyKeyField&) const = default;
};

struct SurveyKeys {
  SurveyKeyField inlineKey;
  SurveyKeyField crosslineKey;
  bool operator==(const SurveyKeys&) const = default;
};

// The key pairs tried, in order, when the user names none: the standard inline and crossline
// positions (189/193), then the usual alternatives, then the CDP coordinates (181/185) for files
// without line numbers.
const std::vector<SurveyKeys>& surveyKeyCandidates();

// Why a key pair was not taken, for the summary.
struct SurveyKeyVerdict {
  SurveyKeys keys;
  std::string reason;
};

// The geometry of an open file: the grid of its keys, or why there is none.
struct SurveyGeometry {
  bool found = false;
  SurveyKeys keys;
  SurveyGrid grid;
  // Each pair tried before the one taken (or every pair, when none was), with its reason.
  std::vector<SurveyKeyVerdict> rejected;
  // True when the grid came from the index beside the file or in the cache folder.
  bool fromIndex = false;
  // One line saying what was found, or why no geometry was found.
  std::string summary() const;
};

// How the geometry is looked for.
struct SurveyGeometryOptions {
  std::optional<SurveyKeys> keys;  // the user's fields; none: the candidates in order
  bool useIndex = true;            // read and write the sidecar index
  std::string cacheFolder;         // where the index goes when the file's folder is read-only;
                                   // empty: surveyCacheFolder()
};

// Finds the geometry from the trace headers alone: a look at a sample of the headers picks the key
// pair (the first candidate whose values could form a grid), then one pass over every header reads
// that pair and builds the grid; when the grid is refused the next plausible candidate gets its
// pass. progress hears whole per cents of the passes; when it answers false the search stops and
// the result is empty (nullopt). A valid index of the same keys (file size and modification time
// unchanged) replaces the pass.
std::optional<SurveyGeometry> findSurveyGeometry(SeisFile& file, const SurveyGeometryOptions& options = {},
                                                 const Progress& progress = {});

// The key values of every trace (one pass over the headers); false when progress stopped it.
bool readSurveyKeys(SeisFile& file, const SurveyKeys& keys, std::vector<int32_t>& inlines,
                    std::vector<int32_t>& crosslines, const Progress& progress = {});

// Ensembles of a file by any header field, one pass; nullopt when progress stopped it.
std::optional<SurveyEnsembles> findSurveyEnsembles(SeisFile& file, const SurveyKeyField& key,
                                                   const Progress& progress = {});

// The key fields the user chose for a file, remembered in the settings store by the file's
// absolute path (survey key, "Files\\<surveyFileKey>"), so that the next open takes them again.
// The remember functions take nullopt to forget; they give false when the store cannot be written.
std::optional<SurveyKeys> rememberedSurveyKeys(const std::string& dataPath);
bool rememberSurveyKeys(const std::string& dataPath, const std::optional<SurveyKeys>& keys);
std::optional<SurveyKeyField> rememberedEnsembleKey(const std::string& dataPath);
bool rememberEnsembleKey(const std::string& dataPath, const std::optional<SurveyKeyField>& key);

// The user's cache folder for Lumbra: $XDG_CACHE_HOME/lumbra, else ~/.cache/lumbra.
std::string surveyCacheFolder();

// The name the caches of a data file go by: a hash of its absolute path (16 hex digits).
std::string surveyFileKey(const std::string& dataPath);

// The index files of a data file: beside it (".NAME.lumbra-geometry") and in the cache folder
// (named by a hash of the file's absolute path).
std::string surveyIndexBeside(const std::string& dataPath);
std::string surveyIndexInCache(const std::string& dataPath, const std::string& cacheFolder);

}  // namespace lumbra
