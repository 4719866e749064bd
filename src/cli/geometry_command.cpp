// lumbra-cli geometry FILE [--inline-byte B --crossline-byte B | --ensemble FIELD] [--json]: the
// survey grid (keys, ranges, steps, sorting, fold, holes, duplicates) or the ensembles of a file.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "cli/cli_line.h"
#include "codec/header_field.h"
#include "survey/survey_geometry.h"

#include <nlohmann/json.hpp>

namespace lumbra::cli {

namespace {

// Finds the inline/crossline grid of a file, or its ensembles by one header field, and prints the
// result as text or JSON. The command first rejects options that exclude each other, then opens
// the file and drops remembered keys if asked. The ensemble branch returns early through its own
// printer; otherwise the keys are settled, the geometry is searched and empty cells are collected
// before printing. Small helpers format keys and axes for each output form. Trace indexes are
// zero-based inside and printed from 1.
std::string axisText(const SurveyAxis& a) {
  return std::to_string(a.first) + " to " + std::to_string(a.last) + " step " + std::to_string(a.step) +
         " (" + std::to_string(a.count) + ")";
}

std::string keyText(const SurveyKeyField& k) {
  return "byte " + std::to_string(k.position) + " (" + headerTypeName(k.type) + ")";
}

// The ordered JSON type keeps members in the order written here, where the plain type would sort
// them by name.
nlohmann::ordered_json keyJson(const SurveyKeyField& k) {
  return {{"byte", k.position}, {"type", headerTypeName(k.type)}};
}

nlohmann::ordered_json axisJson(const SurveyAxis& a) {
  return {{"first", a.first}, {"last", a.last}, {"step", a.step}, {"count", a.count}};
}

// At most this many entries of a list in the text output; --json lists all.
constexpr size_t kListed = 20;

// Calls item(i) only for the entries it prints, and prints nothing at all for an empty list. With
// 25 entries it shows 20 and then "... and 5 more".
template <typename F>
void printList(const char* what, size_t count, F item) {
  if (count == 0) return;
  std::printf("%s:", what);
  for (size_t i = 0; i < count && i < kListed; ++i) std::printf(" %s", item(i).c_str());
  if (count > kListed) std::printf(" ... and %zu more", count - kListed);
  std::printf("\n");
}

// Prints one entry per run of traces. A header value that comes back later in the file has several
// runs, which splitValues reports.
int printEnsembles(const std::string& path, const SurveyKeyField& key, const SurveyEnsembles& e, bool json) {
  if (json) {
    nlohmann::ordered_json doc;
    doc["file"] = shownName(path);
    doc["key"] = keyJson(key);
    doc["ensembles"] = e.runs.size();
    doc["split_values"] = e.splitValues;
    // Starting from an explicit array makes an empty result print as [] and not as null.
    nlohmann::ordered_json runs = nlohmann::json::array();
    for (const SurveyEnsemble& r : e.runs)
      runs.push_back({{"value", r.value}, {"first_trace", r.first + 1}, {"traces", r.count}});
    doc["runs"] = runs;
    std::fputs((doc.dump(2) + "\n").c_str(), stdout);
  } else {
    std::printf("Ensembles by %s: %zu\n", keyText(key).c_str(), e.runs.size());
    if (e.splitValues > 0)
      std::printf("Not grouped: %lld ensembles repeat a value seen before\n",
                  static_cast<long long>(e.splitValues));
    // first is zero-based, so first + count is already the one-based number of the last trace:
    // first 10 and count 5 give traces 11-15.
    for (const SurveyEnsemble& r : e.runs)
      std::printf("%.10g\ttraces %lld-%lld (%lld)\n", r.value, static_cast<long long>(r.first + 1),
                  static_cast<long long>(r.first + r.count), static_cast<long long>(r.count));
  }
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

int runGeometry(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--inline-byte", "--crossline-byte", "--ensemble"},
                     {"--json", "--no-index", "--forget-keys"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  // True when either grid option is present, so the exclusion checks also catch a half-given pair.
  const bool grid = args.has("--inline-byte") || args.has("--crossline-byte");
  if (grid && args.has("--ensemble"))
    throw UsageError{"--ensemble goes with neither --inline-byte nor --crossline-byte"};
  // Differs only when exactly one of the two is given; both or neither pass.
  if (args.has("--inline-byte") != args.has("--crossline-byte"))
    throw UsageError{"--inline-byte and --crossline-byte go together"};
  if (args.has("--forget-keys") && (grid || args.has("--ensemble")))
    throw UsageError{"--forget-keys goes with neither --inline-byte nor --ensemble"};

  const CliFile opened = openCliFile("geometry", path, CatalogueUse::OfKind);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile& file = *opened.file;
  const bool json = args.has("--json");
  TerminalProgress progress("Reading the trace headers");

  // Done before any key is looked up, so that this run no longer takes the remembered ones.
  // Failing to forget only gives a warning and the command goes on.
  if (args.has("--forget-keys") && (!rememberSurveyKeys(file.fullPath(), std::nullopt) ||
                                    !rememberEnsembleKey(file.fullPath(), std::nullopt)))
    std::fprintf(stderr, "lumbra-cli geometry: the keys remembered for the file could not be forgotten\n");

  if (args.has("--ensemble")) {
    // The value can be dereferenced because has() was tested just above. The file is passed along
    // since the field may be a catalogue name.
    const SurveyKeyField key = parseHeaderField("--ensemble", *args.value("--ensemble"), file);
    (void)rememberEnsembleKey(file.fullPath(), key);
    const std::optional<SurveyEnsembles> e = findSurveyEnsembles(file, key, progress.progress());
    progress.finish();
    // An empty optional means there is no result to print, unlike a result with no runs, which is
    // printed as zero ensembles.
    if (!e) return kExitFailed;
    return printEnsembles(path, key, *e, json);
  }

  SurveyGeometryOptions options;
  options.useIndex = !args.has("--no-index");
  // The keys given are remembered for the file; without them the remembered ones are taken.
  options.keys = gridKeysFor(args, file);
  // Kept for the exit code at the end, where a grid that was not found counts as a failure only if
  // keys were set here.
  const bool named = options.keys.has_value();
  const std::optional<SurveyGeometry> found = findSurveyGeometry(file, options, progress.progress());
  progress.finish();
  // No result at all is a failure. A result whose found flag is false is still printed below, with
  // its summary.
  if (!found) return kExitFailed;
  const SurveyGeometry& g = *found;
  const SurveyGrid& s = g.grid;

  // The cells without a trace, as inline/crossline pairs.
  std::vector<std::pair<int64_t, int64_t>> holes;
  // Visits every cell of the grid, inline by inline, so the cost grows with the product of both
  // axis counts. A negative cellTrace marks an empty cell, and valueAt turns the cell indexes into
  // the key values that are shown.
  if (g.found)
    for (int64_t i = 0; i < s.inlineAxis().count; ++i)
      for (int64_t j = 0; j < s.crosslineAxis().count; ++j)
        if (s.cellTrace(i, j) < 0) holes.push_back({s.inlineAxis().valueAt(i), s.crosslineAxis().valueAt(j)});

  if (json) {
    nlohmann::ordered_json doc;
    doc["file"] = shownName(path);
    doc["found"] = g.found;
    doc["summary"] = g.summary();
    // The grid members exist only when a grid was found, so a reader of the JSON has to test
    // "found" first.
    if (g.found) {
      doc["inline_key"] = keyJson(g.keys.inlineKey);
      doc["crossline_key"] = keyJson(g.keys.crosslineKey);
      doc["inlines"] = axisJson(s.inlineAxis());
      doc["crosslines"] = axisJson(s.crosslineAxis());
      doc["sorting"] = surveySortingName(s.sorting());
      doc["traces"] = s.traceCount();
      doc["cells"] = s.cellCount();
      doc["filled_cells"] = s.filledCells();
      doc["max_fold"] = s.maxFold();
      nlohmann::ordered_json h = nlohmann::json::array();
      // Two integers in braces become a JSON array, so the hole at inline 100, crossline 205 is
      // written as [100, 205].
      for (const auto& [il, xl] : holes) h.push_back({il, xl});
      doc["holes"] = h;
      nlohmann::ordered_json d = nlohmann::json::array();
      for (int64_t t : s.duplicateTraces()) d.push_back(t + 1);
      doc["duplicate_traces"] = d;
      nlohmann::ordered_json o = nlohmann::json::array();
      for (int64_t t : s.offGridTraces()) o.push_back(t + 1);
      doc["off_grid_traces"] = o;
      doc["from_index"] = g.fromIndex;
    }
    // Written whether or not a grid was found. The text output does not list the rejected keys.
    nlohmann::ordered_json rejected = nlohmann::json::array();
    for (const SurveyKeyVerdict& r : g.rejected)
      rejected.push_back({{"inline_byte", r.keys.inlineKey.position},
                          {"crossline_byte", r.keys.crosslineKey.position},
                          {"reason", r.reason}});
    doc["rejected_keys"] = rejected;
    // Written with fputs and not as a printf format, since names and reasons may contain percent
    // signs.
    std::fputs((doc.dump(2) + "\n").c_str(), stdout);
  } else if (!g.found) {
    std::printf("%s\n", g.summary().c_str());
  } else {
    std::printf("Inline key: %s\n", keyText(g.keys.inlineKey).c_str());
    std::printf("Crossline key: %s\n", keyText(g.keys.crosslineKey).c_str());
    std::printf("Inlines: %s\n", axisText(s.inlineAxis()).c_str());
    std::printf("Crosslines: %s\n", axisText(s.crosslineAxis()).c_str());
    std::printf("Sorting: %s\n", surveySortingName(s.sorting()));
    std::printf("Traces: %lld in %lld of %lld cells, fold up to %d\n", static_cast<long long>(s.traceCount()),
                static_cast<long long>(s.filledCells()), static_cast<long long>(s.cellCount()), s.maxFold());
    // These are the full counts, while the lists below may be cut short by printList.
    std::printf("Holes: %zu, duplicates: %zu, off the grid: %zu\n", holes.size(), s.duplicateTraces().size(),
                s.offGridTraces().size());
    printList("Holes (inline/crossline)", holes.size(), [&](size_t i) {
      return std::to_string(holes[i].first) + "/" + std::to_string(holes[i].second);
    });
    printList("Duplicate traces", s.duplicateTraces().size(),
              [&](size_t i) { return std::to_string(s.duplicateTraces()[i] + 1); });
    printList("Traces off the grid", s.offGridTraces().size(),
              [&](size_t i) { return std::to_string(s.offGridTraces()[i] + 1); });
  }
  // A failed write takes precedence over the answer, as the caller may have received only part of
  // the output.
  if (std::fflush(stdout) != 0) return kExitFailed;
  // No geometry is an answer, not a failure, unless the user named the keys.
  return g.found || !named ? kExitOk : kExitFailed;
}

// Constructed during static initialisation, which hands the command's name, usage and help texts
// and runGeometry to the registration before main runs.
const CliRegistration registration(
    {"geometry",
     "geometry FILE [--inline-byte B[:TYPE] --crossline-byte B[:TYPE] | --ensemble FIELD] [--json] [--no-index] "
     "[--forget-keys]",
     "print the survey grid of a file (keys, ranges, steps, sorting, fold, holes, duplicates, traces off the "
     "grid), or its ensembles by a header (a catalogue name or a byte position); the keys given are remembered "
     "for the file and taken when none are given, until --forget-keys",
     runGeometry});

}  // namespace

}  // namespace lumbra::cli
