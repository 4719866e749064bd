/*
 * Builds synthetic cubes in a temporary folder, opens them through openSeisFile and compares the
 * geometry read from their trace headers with the one known from how each cube was laid out. The
 * helpers write the keys, pick the search options and hand over the opened file. An empty result
 * stands for a search stopped by its progress callback, while found tells whether a finished
 * search arrived at a grid, so the optional is checked before the flag. The index test is a chain
 * of opens on one path, and the order of its blocks matters.
 */
#include "survey/survey_geometry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "survey_axis_print.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;
using test::TempDir;

// An inline-major cube of ni x nx traces whose inline and crossline numbers stand at the given
// byte positions (0: not written); both keys start at 1 with step 1, crosslines at 101.
SeismicFixture cubeFixture(int ni, int nx, int ilPos, int xlPos) {
  SeismicFixture f;
  f.traces = ni * nx;
  f.samples = 8;
  // The sample value is the trace's own index in the file, so a reader that returns samples also
  // reveals which trace it read; the segyio comparison relies on this.
  f.value = [](int64_t k, int) { return static_cast<double>(k); };
  // Captured by value because the fixture is returned and calls this later, when the parameters
  // are gone. With nx = 10, trace 23 gets inline 1 + 23 / 10 = 3 and crossline 101 + 23 % 10 =
  // 104.
  f.traceFields = [=](int64_t k, std::vector<FixtureField>& h) {
    if (ilPos) h.push_back({ilPos, 4, static_cast<double>(1 + k / nx)});
    if (xlPos) h.push_back({xlPos, 4, static_cast<double>(101 + k % nx)});
  };
  return f;
}

// Without keys the search has to find the pair itself. Tests that pass false for useIndex get
// their geometry from the headers, whatever an earlier search may have stored.
SurveyGeometryOptions options(bool useIndex, const std::string& cache = {},
                              std::optional<SurveyKeys> keys = std::nullopt) {
  SurveyGeometryOptions o;
  o.useIndex = useIndex;
  o.cacheFolder = cache;
  o.keys = keys;
  return o;
}

std::unique_ptr<SeisFile> openFile(const std::string& path) {
  OpenedSeisFile o = openSeisFile(path, CatalogueUse::OfKind);
  // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in a
  // function that returns one.
  EXPECT_TRUE(o.file && o.file->isOpen()) << o.message;
  // Ownership of the file moves to the caller; the message above has to be read while the opener's
  // result is still whole.
  return std::move(o.file);
}

TEST(SurveyGeometryTest, TheKeysAreFoundWhereverTheFileKeepsThem) {
  struct Case {
    const char* name;
    int ilPos, xlPos;
    int wantIl, wantXl;
  };
  const std::vector<Case> cases = {
      {"standard positions", 189, 193, 189, 193},
      {"field record and CDP", 9, 21, 9, 21},
      {"CDP coordinates only", 181, 185, 181, 185},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file("cube.sgy");
    cubeFixture(6, 10, c.ilPos, c.xlPos).write(path);
    auto file = openFile(path);
    // No keys are passed, so the positions checked below come from the search and not from the
    // test.
    const std::optional<SurveyGeometry> g = findSurveyGeometry(*file, options(false));
    ASSERT_TRUE(g);
    ASSERT_TRUE(g->found) << g->summary();
    EXPECT_EQ(g->keys.inlineKey.position, c.wantIl);
    EXPECT_EQ(g->keys.crosslineKey.position, c.wantXl);
    EXPECT_EQ(g->grid.inlineAxis().count, 6);
    EXPECT_EQ(g->grid.crosslineAxis().first, 101);
    EXPECT_EQ(g->grid.crosslineAxis().count, 10);
    EXPECT_EQ(g->grid.sorting(), SurveySorting::InlineMajor);
    // Inline numbers start at 1, so inline 3 is the third block of ten traces: indexes 2 * 10 to 2
    // * 10 + 9.
    EXPECT_EQ(g->grid.inlineTraces(3), (std::vector<int64_t>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
  }
}

// Files of each irregularity, large enough that the look at a sample of the headers sees only part
// of them: the keys are found, and every cell holds the first trace (in file order) with its keys.
TEST(SurveyGeometryTest, EveryIrregularityOfAFileIsFoundInOnePass) {
  struct Trace {
    int il, xl;
  };
  using Traces = std::vector<Trace>;
  // Lists the keys in file order. The steps may be negative: il0 = 1138, ilStep = -2 and ni = 70
  // run from 1138 down to 1138 - 69 * 2 = 1000.
  auto grid = [](int il0, int ilStep, int ni, int xl0, int xlStep, int nx, bool crosslineMajor = false) {
    Traces t;
    for (int a = 0; a < (crosslineMajor ? nx : ni); ++a)
      for (int b = 0; b < (crosslineMajor ? ni : nx); ++b) {
        // The outer loop counts the slow key, so in a crossline-major file a is the crossline
        // index and b the inline index.
        const int i = crosslineMajor ? b : a, j = crosslineMajor ? a : b;
        t.push_back({il0 + i * ilStep, xl0 + j * xlStep});
      }
    return t;
  };
  // Leaves out 150 cells. The block of inlines 21 to 30 and crosslines 41 to 50 takes 100; il * 70
  // + xl runs over 71 to 4970, which has 51 multiples of 97, and one of them, 1940 (inline 27,
  // crossline 50), already lies in the block.
  Traces holes;
  for (const Trace& t : grid(1, 1, 70, 1, 1, 70))
    if (!(t.il > 20 && t.il <= 30 && t.xl > 40 && t.xl <= 50) && (t.il * 70 + t.xl) % 97 != 0)
      holes.push_back(t);
  Traces adjacent, appended = grid(1, 1, 70, 1, 1, 70);
  for (const Trace& t : grid(1, 1, 70, 1, 1, 70)) {
    adjacent.push_back(t);
    if (t.xl == 7) adjacent.push_back(t);  // a second trace in each cell of crossline 7
  }
  // Ten more traces for inlines 30 to 39 at crossline 5, at indexes 4900 to 4909. The inline falls
  // back from 70 to 30 here, which is why the case expects no sorting although the first 4900
  // traces are in order.
  for (int k = 0; k < 10; ++k) appended.push_back({30 + k, 5});  // reshot at the end
  Traces unsorted, base = grid(1, 1, 70, 1, 1, 70);
  // 7919 shares no factor with the 4900 traces, so the multiplication modulo the size visits each
  // trace exactly once: a full grid with no holes or duplicates, but in jumps. The second trace
  // written is base[3019], inline 44 and crossline 10.
  for (size_t k = 0; k < base.size(); ++k) unsorted.push_back(base[(k * 7919) % base.size()]);
  Traces offGrid = grid(100, 4, 40, 1, 1, 120);
  // Trace 500 belonged to inline 116, crossline 21. Moving it away empties that cell, so it counts
  // once as off the grid and once as a hole; the same holds for trace 900, which leaves inline
  // 128, crossline 61.
  offGrid[500].xl = 1000;  // far off the crosslines
  offGrid[900].il = 102;   // between two inlines
  struct Case {
    const char* name;
    Traces traces;
    int ilPos, xlPos;
    // Each axis is written as first, last, step, count. The expected step is positive and first is
    // the smallest value, even where the file counts down, as in the case with steps -2 and -1.
    SurveyAxis il, xl;
    SurveySorting sorting;
    int64_t holes, duplicates, offGrid;
  };
  const std::vector<Case> cases = {
      {"holes", holes, 189, 193, {1, 70, 1, 70}, {1, 70, 1, 70}, SurveySorting::InlineMajor, 150, 0, 0},
      {"duplicates beside their cell",
       adjacent,
       189,
       193,
       {1, 70, 1, 70},
       {1, 70, 1, 70},
       SurveySorting::InlineMajor,
       0,
       70,
       0},
      {"duplicates appended",
       appended,
       189,
       193,
       {1, 70, 1, 70},
       {1, 70, 1, 70},
       SurveySorting::None,
       0,
       10,
       0},
      {"steps -2 and -1",
       grid(1138, -2, 70, 300, -1, 70),
       189,
       193,
       {1000, 1138, 2, 70},
       {231, 300, 1, 70},
       SurveySorting::InlineMajor,
       0,
       0,
       0},
      {"unsorted", unsorted, 189, 193, {1, 70, 1, 70}, {1, 70, 1, 70}, SurveySorting::None, 0, 0, 0},
      {"crossline-major",
       grid(5, 1, 60, 10, 5, 80, true),
       189,
       193,
       {5, 64, 1, 60},
       {10, 405, 5, 80},
       SurveySorting::CrosslineMajor,
       0,
       0,
       0},
      {"one inline only",
       grid(7, 1, 1, 1, 1, 5000),
       189,
       193,
       {7, 7, 1, 1},
       {1, 5000, 1, 5000},
       SurveySorting::InlineMajor,
       0,
       0,
       0},
      {"keys at 9 and 21, steps 4 and 1, traces off the grid",
       offGrid,
       9,
       21,
       {100, 256, 4, 40},
       {1, 120, 1, 120},
       SurveySorting::InlineMajor,
       2,
       0,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.traces = static_cast<int64_t>(c.traces.size());
    f.samples = 4;
    const Traces& traces = c.traces;
    // Capturing by reference is enough here, because the fixture is written inside the same turn
    // of the loop in which the traces and the case are alive.
    f.traceFields = [&](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({c.ilPos, 4, static_cast<double>(traces[static_cast<size_t>(k)].il)});
      h.push_back({c.xlPos, 4, static_cast<double>(traces[static_cast<size_t>(k)].xl)});
    };
    TempDir dir;
    const std::string path = dir.file("cube.sgy");
    f.write(path);
    auto file = openFile(path);
    const std::optional<SurveyGeometry> g = findSurveyGeometry(*file, options(false));
    // The message must not touch the geometry when the optional is empty, hence the choice between
    // summary and a fixed word.
    ASSERT_TRUE(g && g->found) << (g ? g->summary() : "stopped");
    EXPECT_EQ(g->keys.inlineKey.position, c.ilPos);
    EXPECT_EQ(g->keys.crosslineKey.position, c.xlPos);
    const SurveyGrid& s = g->grid;
    EXPECT_EQ(s.inlineAxis(), c.il);
    EXPECT_EQ(s.crosslineAxis(), c.xl);
    EXPECT_EQ(s.sorting(), c.sorting);
    EXPECT_EQ(s.holeCount(), c.holes);
    EXPECT_EQ(static_cast<int64_t>(s.duplicateTraces().size()), c.duplicates);
    EXPECT_EQ(static_cast<int64_t>(s.offGridTraces().size()), c.offGrid);
    // The first trace of each cell, found here by its keys.
    std::map<std::pair<int, int>, int64_t> first;
    // emplace leaves an existing entry alone, so the lowest trace index wins for repeated keys. In
    // the appended case the cell (30, 5) keeps trace 29 * 70 + 4 = 2034 and not the later 4900.
    for (size_t k = 0; k < traces.size(); ++k) first.emplace(std::pair{traces[k].il, traces[k].xl}, k);
    // Mismatches are summed and checked once, since a check per cell could print thousands of
    // failures for one mistake.
    int64_t wrong = 0;
    for (int64_t i = 0; i < s.inlineAxis().count; ++i)
      for (int64_t j = 0; j < s.crosslineAxis().count; ++j) {
        const auto it = first.find(
            {static_cast<int>(s.inlineAxis().valueAt(i)), static_cast<int>(s.crosslineAxis().valueAt(j))});
        // A cell without a trace must give -1. Off-grid traces are in the map too, but their keys
        // are no values of the axes, so they are not looked up.
        wrong += s.cellTrace(i, j) != (it == first.end() ? -1 : it->second);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SurveyGeometryTest, AFileWithoutKeysSaysWhyNoGridWasFound) {
  TempDir dir;
  const std::string path = dir.file("line.sgy");
  // Position 0 for both keys leaves the fixture's inline and crossline fields unwritten.
  cubeFixture(6, 10, 0, 0).write(path);
  auto file = openFile(path);
  const std::optional<SurveyGeometry> g = findSurveyGeometry(*file, options(false));
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->found);
  // One rejection is kept for each candidate pair, so the summary can say why none of them served.
  EXPECT_EQ(g->rejected.size(), surveyKeyCandidates().size());
  const std::string s = g->summary();
  EXPECT_NE(s.find("No survey geometry found: 189/193 byte 189 is 0"), std::string::npos) << s;
  EXPECT_NE(s.find("9/21 the keys would spread 60 traces"), std::string::npos) << s;
}

TEST(SurveyGeometryTest, TheUsersKeysAreTakenAsGivenAtAnyPositionAndType) {
  TempDir dir;
  const std::string path = dir.file("odd.sgy");
  // Only the counts and samples of the cube are kept; its header fields are replaced below. With
  // five traces to an inline, the 20 traces get inlines 10, 12, 14 and 16 and crosslines 0 to 4.
  SeismicFixture f = cubeFixture(4, 5, 0, 0);
  // Inline as a 2-byte integer at 233, crossline as an IEEE single at 225.
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({233, 2, static_cast<double>(10 + 2 * (k / 5))});
    h.push_back({225, 14, static_cast<double>(k % 5)});
  };
  f.write(path);
  auto file = openFile(path);
  const SurveyKeys keys{{233, 2}, {225, 14}};
  const std::optional<SurveyGeometry> g = findSurveyGeometry(*file, options(false, {}, keys));
  ASSERT_TRUE(g && g->found) << (g ? g->summary() : "stopped");
  EXPECT_EQ(g->keys, keys);
  EXPECT_EQ(g->grid.inlineAxis().first, 10);
  EXPECT_EQ(g->grid.inlineAxis().step, 2);
  EXPECT_EQ(g->grid.inlineAxis().count, 4);
  EXPECT_EQ(g->grid.crosslineAxis().count, 5);
}

TEST(SurveyGeometryTest, TheIndexServesTheSecondOpenUntilTheFileChanges) {
  TempDir dir;
  const std::string path = dir.file("cube.sgy");
  cubeFixture(5, 8, 189, 193).write(path);
  const std::string cache = dir.file("cache");
  {
    // The braces close the file at the end of each step, so the next step starts from a fresh open
    // and from what is on disk.
    auto file = openFile(path);
    const auto g = findSurveyGeometry(*file, options(true, cache));
    ASSERT_TRUE(g && g->found);
    EXPECT_FALSE(g->fromIndex);
  }
  EXPECT_TRUE(std::filesystem::exists(surveyIndexBeside(path)));
  {
    auto file = openFile(path);
    int calls = 0;
    // The callback returns true to let a pass go on; it is here to count calls, and a geometry
    // taken from the index must make none.
    const auto g = findSurveyGeometry(*file, options(true, cache), Progress{[&](int) {
      ++calls;
      return true;
    }});
    ASSERT_TRUE(g && g->found);
    EXPECT_TRUE(g->fromIndex);
    EXPECT_EQ(calls, 0) << "no pass over the headers";
    // Crossline 103 is the third of eight, so its traces start at index 2 and follow 8 apart, one
    // for each of the five inlines.
    EXPECT_EQ(g->grid.crosslineTraces(103), (std::vector<int64_t>{2, 10, 18, 26, 34}));
  }
  // Another modification time: the index no longer speaks for the file.
  struct utimbuf t {
    1000000, 1000000
  };
  ASSERT_EQ(::utime(path.c_str(), &t), 0);
  {
    auto file = openFile(path);
    const auto g = findSurveyGeometry(*file, options(true, cache));
    ASSERT_TRUE(g && g->found);
    EXPECT_FALSE(g->fromIndex);
  }
  // Other keys than the index's: a new pass.
  {
    auto file = openFile(path);
    // The same two fields with their roles exchanged. The inline key now reads the numbers from
    // 101 up, and the key that changes slowest in the file has become the crossline, so the
    // sorting turns to crossline-major.
    const auto g = findSurveyGeometry(*file, options(true, cache, SurveyKeys{{193, 4}, {189, 4}}));
    ASSERT_TRUE(g && g->found);
    EXPECT_FALSE(g->fromIndex);
    EXPECT_EQ(g->grid.inlineAxis().first, 101) << "the keys swapped";
    EXPECT_EQ(g->grid.sorting(), SurveySorting::CrosslineMajor);
  }
  // The index now holds the user's pair; a search without keys (the user forgot them) does not
  // take it but finds the usual pair again.
  {
    auto file = openFile(path);
    const auto g = findSurveyGeometry(*file, options(true, cache));
    ASSERT_TRUE(g && g->found);
    EXPECT_FALSE(g->fromIndex);
    EXPECT_EQ(g->keys, (SurveyKeys{{189, 4}, {193, 4}}));
  }
}

TEST(SurveyGeometryTest, AnIndexThatCannotStandBesideTheFileGoesToTheCacheFolder) {
  TempDir dir;
  // A name so long that the hidden index name beside it exceeds the file system's limit.
  const std::string path = dir.file(std::string(240, 'c') + ".sgy");
  cubeFixture(3, 4, 189, 193).write(path);
  const std::string cache = dir.file("cache");
  {
    auto file = openFile(path);
    ASSERT_TRUE(findSurveyGeometry(*file, options(true, cache))->found);
  }
  std::error_code ec;
  // The overload with an error code is needed: asking about a name that is too long is an error,
  // which the other overload would throw.
  EXPECT_FALSE(std::filesystem::exists(surveyIndexBeside(path), ec));
  EXPECT_TRUE(std::filesystem::exists(surveyIndexInCache(path, cache)));
  auto file = openFile(path);
  // The second open has to find the index in the cache folder by itself, as none stands beside the
  // file.
  EXPECT_TRUE(findSurveyGeometry(*file, options(true, cache))->fromIndex);
}

TEST(SurveyGeometryTest, EnsemblesAndAStopInTheMiddle) {
  TempDir dir;
  const std::string path = dir.file("shots.sgy");
  cubeFixture(6, 10, 0, 0).write(path);  // field record 1 + k / 10 at byte 9
  auto file = openFile(path);
  const auto e = findSurveyEnsembles(*file, {9, 4});
  ASSERT_TRUE(e);
  ASSERT_EQ(e->runs.size(), 6u);
  // Run 4 is the fifth record: value 1 + 40 / 10 = 5, starting at trace 40.
  EXPECT_EQ(e->runs[4].value, 5);
  EXPECT_EQ(e->runs[4].first, 40);
  EXPECT_EQ(e->runs[4].count, 10);
  // Returning false from the callback, here from 50 on, stops the search, and both searches then
  // give an empty optional instead of a partial result.
  EXPECT_FALSE(findSurveyEnsembles(*file, {9, 4}, Progress{[](int p) { return p < 50; }}));
  EXPECT_FALSE(findSurveyGeometry(*file, options(false), Progress{[](int p) { return p < 50; }}));
}

// python3-segyio reads the same cube's lines: the traces of every inline and crossline agree.
TEST(SurveyGeometryTest, LinesAgreeWithSegyio) {
  const std::string python = test::peerPython("segyio");
  // A machine without the peer library skips the comparison; it does not fail.
  if (python.empty()) GTEST_SKIP() << "python3-segyio absent";
  TempDir dir;
  const std::string path = dir.file("cube.sgy");
  SeismicFixture f = cubeFixture(7, 9, 189, 193);
  f.format = 5;
  f.write(path);
  const std::string script = dir.file("lines.py");
  {
    std::FILE* s = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(s);
    // Prints the inline numbers, the crossline numbers, then a row for each line with the first
    // sample of its traces. As samples hold the trace index, the row is a list of file indexes.
    std::fputs(
        "import segyio, sys\n"
        "with segyio.open(sys.argv[1], iline=189, xline=193) as f:\n"
        "  print(' '.join(str(i) for i in f.ilines))\n"
        "  print(' '.join(str(x) for x in f.xlines))\n"
        "  for i in f.ilines: print('i', i, ' '.join(str(int(t[0])) for t in f.iline[i]))\n"
        "  for x in f.xlines: print('x', x, ' '.join(str(int(t[0])) for t in f.xline[x]))\n",
        s);
    // Closing flushes the buffered text, so the script is complete on disk before Python runs it.
    std::fclose(s);
  }
  const test::CommandResult r = test::runCommand(python + " " + script + " " + path);
  ASSERT_EQ(r.status, 0) << r.err;
  auto file = openFile(path);
  const auto g = findSurveyGeometry(*file, options(false));
  ASSERT_TRUE(g && g->found);
  // The expected text is built from the grid in the script's own layout, down to spaces and line
  // ends, because the two are compared as whole strings. The first inline of this 7 x 9 cube gives
  // "i 1 0 1 2 3 4 5 6 7 8".
  std::ostringstream want;
  for (int64_t i = 0; i < g->grid.inlineAxis().count; ++i)
    want << (i ? " " : "") << g->grid.inlineAxis().valueAt(i);
  want << "\n";
  for (int64_t j = 0; j < g->grid.crosslineAxis().count; ++j)
    want << (j ? " " : "") << g->grid.crosslineAxis().valueAt(j);
  want << "\n";
  auto line = [&](char kind, int64_t v, const std::vector<int64_t>& traces) {
    want << kind << " " << v;
    for (size_t t = 0; t < traces.size(); ++t) want << (t ? " " : " ") << traces[t];
    want << "\n";
  };
  for (int64_t i = 0; i < g->grid.inlineAxis().count; ++i) {
    const int64_t v = g->grid.inlineAxis().valueAt(i);
    line('i', v, g->grid.inlineTraces(v));
  }
  for (int64_t j = 0; j < g->grid.crosslineAxis().count; ++j) {
    const int64_t v = g->grid.crosslineAxis().valueAt(j);
    line('x', v, g->grid.crosslineTraces(v));
  }
  EXPECT_EQ(r.out, want.str());
}

}  // namespace
}  // namespace lumbra
