/*
 * Checks that a time slice, one sample from the first trace of each grid cell, comes out the same
 * whether it is read straight from the seismic file, read in steps or taken from a slice cache.
 * Tests that read slices write a synthetic file, make a grid from the same trace keys and compare
 * each cell with the expected sample. The cache tests follow its states through building,
 * reopening, aborting, failing and making room under a budget. The rest covers the budget setting
 * and the conversion between times and samples.
 */
#include "survey/time_slice.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/file_io.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;
using test::TempDir;

// An inline-major cube of ni x nx cells, inlines from 1 and crosslines from 1, with the cell (2, 3)
// left out and the cell (1, 2) written twice (its second trace last); every sample value names its
// trace and sample, so a value from the wrong place shows.
struct Cube {
  int ni = 4, nx = 5;
  // Keys in file order: entry t belongs to trace t in both vectors, so grid() and fixture()
  // describe the same traces.
  std::vector<int32_t> il, xl;
  Cube(int i, int x) : ni(i), nx(x) {
    for (int a = 1; a <= ni; ++a)
      for (int b = 1; b <= nx; ++b) {
        if (a == 2 && b == 3) continue;
        il.push_back(a);
        xl.push_back(b);
      }
    il.push_back(1);
    xl.push_back(2);
  }
  SeismicFixture fixture(int samples, int format = 5) const {
    SeismicFixture f;
    f.traces = static_cast<int64_t>(il.size());
    f.samples = samples;
    f.format = format;
    // Whole numbers from -100 to 99, which 16-bit integers can hold too. In a 4 x 5 cube the cell
    // (1, 2) holds traces 1 and 19: at sample 4 they give 7 + 12 - 100 = -81 and 133 + 12 - 100 =
    // 45, so taking the wrong one fails.
    f.value = [](int64_t t, int s) { return static_cast<double>((t * 7 + s * 3) % 200 - 100); };
    // The callback holds a pointer to this Cube, not a copy of the keys, so the Cube must outlive
    // the fixture.
    f.traceFields = [this](int64_t t, std::vector<FixtureField>& h) {
      h.push_back({189, 4, static_cast<double>(il[static_cast<size_t>(t)])});
      h.push_back({193, 4, static_cast<double>(xl[static_cast<size_t>(t)])});
    };
    return f;
  }
  SurveyGrid grid() const { return SurveyGrid::FromKeys(il, xl); }
};

std::unique_ptr<SeisFile> openFile(const std::string& path) {
  OpenedSeisFile o = openSeisFile(path, CatalogueUse::OfKind);
  // ASSERT_TRUE cannot be used here, because it returns without a value. A failure is recorded and
  // the pointer is still handed on.
  EXPECT_TRUE(o.file && o.file->isOpen()) << o.message;
  return std::move(o.file);
}

// The slice holds the stored sample of each cell's first trace, and holes where no trace is.
void expectSlice(const TimeSlice& s, const SurveyGrid& g, const SeismicFixture& f, int64_t sample) {
  ASSERT_EQ(s.rows, g.inlineAxis().count);
  ASSERT_EQ(s.columns, g.crosslineAxis().count);
  EXPECT_EQ(s.sample, sample);
  for (int64_t r = 0; r < s.rows; ++r)
    for (int64_t c = 0; c < s.columns; ++c) {
      const int64_t t = g.cellTrace(r, c);
      if (t < 0) {
        EXPECT_TRUE(s.hole(r, c)) << r << "," << c;
        EXPECT_EQ(s.at(r, c), 0.0f);
      } else {
        EXPECT_FALSE(s.hole(r, c)) << r << "," << c;
        EXPECT_EQ(s.at(r, c), static_cast<float>(f.stored(t, static_cast<int>(sample)))) << r << "," << c;
      }
    }
}

int64_t filesIn(const std::string& folder) {
  std::error_code ec;
  // A folder that was never made counts as empty, so a build that failed before making it can be
  // checked for leftovers too.
  if (!fs::is_directory(folder, ec)) return 0;
  int64_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

TEST(TimeSliceTest, DirectAndCachedSlicesHoldEachCellsSampleInEveryLayout) {
  struct Case {
    const char* name;
    FixtureLayout layout;
    bool bigEndian;
    int format;
  };
  const std::vector<Case> cases = {
      {"SEG-Y IBM", FixtureLayout::Segy, true, 1},
      {"SEG-Y little-endian IEEE", FixtureLayout::Segy, false, 5},
      {"SEG-Y 16-bit integers", FixtureLayout::Segy, true, 3},
      {"record-framed", FixtureLayout::CggStage, true, 2},
      {"SU", FixtureLayout::Su, false, 5},
  };
  const Cube cube(4, 5);
  const SurveyGrid g = cube.grid();
  ASSERT_TRUE(g.valid()) << g.reason();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SeismicFixture f = cube.fixture(9, c.format);
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    const std::string path = dir.file("cube.sgy");
    f.write(path);
    auto file = openFile(path);
    ASSERT_EQ(sliceCount(*file), 9);
    SliceCache cache(*file, dir.file("slices"), int64_t{1} << 30);
    EXPECT_EQ(cache.state(), SliceCache::State::Missing);
    ASSERT_TRUE(cache.build()) << cache.message();
    for (int64_t k : {0, 4, 8}) {
      TimeSlice direct, cached;
      ASSERT_TRUE(readTimeSlice(*file, g, k, direct));
      expectSlice(direct, g, f, k);
      ASSERT_TRUE(cache.read(g, k, cached));
      expectSlice(cached, g, f, k);
      // In steps of 3 cells, as a window reads between its events: the same slice, the per cents
      // rising to 100.
      TimeSliceReader reader(*file, g, k);
      ASSERT_FALSE(reader.failed());
      int steps = 0, percent = 0;
      // step(3) says whether cells are left, so the call that reads the last ones returns false
      // and is not counted. In the body the per cent must rise with each call.
      while (reader.step(3)) {
        ++steps;
        EXPECT_GT(reader.percent(), percent);
        percent = reader.percent();
      }
      // Division rounded up gives the calls needed, less the last one, which returned false: 20
      // cells take (20 + 2) / 3 = 7 calls, and 6 are counted.
      EXPECT_EQ(steps, (reader.cellCount() + 2) / 3 - 1);
      EXPECT_EQ(reader.percent(), 100);
      EXPECT_FALSE(reader.step(3));
      expectSlice(reader.slice(), g, f, k);
    }
    // Nine samples have the indexes 0 to 8. The step reader, the direct read and the cache must
    // each refuse 9, one past the end.
    EXPECT_TRUE(TimeSliceReader(*file, g, 9).failed());
    EXPECT_TRUE(TimeSliceReader(*file, g, -1).failed());
    TimeSlice none;
    EXPECT_FALSE(readTimeSlice(*file, g, 9, none));
    EXPECT_FALSE(cache.read(g, 9, none));
    EXPECT_FALSE(cache.read(g, -1, none));
  }
}

TEST(TimeSliceTest, ACacheOfManyBlocksOrOfBlocksTurnedByFourThreadsReadsEachBlocksRow) {
  struct Case {
    const char* name;
    int ni, nx, samples, format;
    int steps;                            // buildStep calls that said more was to come
    std::vector<int64_t> samplesChecked;  // empty: every sample
  };
  const std::vector<Case> cases = {
      // 60000 samples make blocks of 34 traces; the 7 x 6 cube without one cell and with one
      // duplicate has 42 traces: two blocks, the second one short, the first turned by two threads.
      {"many blocks", 7, 6, 60000, 3, 1, {0, 1, 33, 59999}},
      // 600 traces of 40 samples: one block, read and turned in four pieces of whole 16-trace
      // groups (the last one short) while the block is written.
      {"four threads", 30, 20, 40, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Cube cube(c.ni, c.nx);
    const SeismicFixture f = cube.fixture(c.samples, c.format);
    TempDir dir;
    const std::string path = dir.file("cube.sgy");
    f.write(path);
    auto file = openFile(path);
    const SurveyGrid g = cube.grid();
    SliceCache cache(*file, dir.file("slices"), int64_t{1} << 30);
    int steps = 0;
    // beginBuild() has to come before the first buildStep(). With 42 traces in blocks of 34 the
    // first step leaves 8 traces and returns true, the second finishes them and returns false, so
    // the count is 1; a single block gives 0.
    ASSERT_TRUE(cache.beginBuild()) << cache.message();
    while (cache.buildStep()) ++steps;
    ASSERT_TRUE(cache.ready()) << cache.message();
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(cache.builtTraces(), file->traceCount());
    // The budget test takes cacheBytes() from a cache that was never built, so the figure has to
    // equal the size really written to disk.
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(cache.path())), cache.cacheBytes());
    std::vector<int64_t> checked = c.samplesChecked;
    if (checked.empty())
      for (int64_t k = 0; k < c.samples; ++k) checked.push_back(k);
    for (int64_t k : checked) {
      SCOPED_TRACE(k);
      TimeSlice s;
      ASSERT_TRUE(cache.read(g, k, s));
      expectSlice(s, g, f, k);
    }
  }
}

TEST(TimeSliceTest, TheCacheIsKeptForTheFileAsItWasAndBuiltAnewAfterAChange) {
  const Cube cube(3, 4);
  const SeismicFixture f = cube.fixture(6);
  TempDir dir;
  const std::string path = dir.file("cube.sgy");
  const std::string folder = dir.file("slices");
  f.write(path);
  {
    // The inner scopes close the file and its cache before the next pair is made, so the second
    // cache can know of the first only from the disk.
    auto file = openFile(path);
    SliceCache cache(*file, folder, int64_t{1} << 30);
    ASSERT_TRUE(cache.build());
  }
  {
    auto file = openFile(path);
    SliceCache again(*file, folder, int64_t{1} << 30);
    EXPECT_TRUE(again.ready());
  }
  // Another modification time: the cache no longer belongs to the file.
  struct timespec times[2] = {{1000, 0}, {1000, 0}};
  // Only the file's times change, not its bytes, and this happens before the file is opened again
  // for the stale cache.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto file = openFile(path);
  SliceCache stale(*file, folder, int64_t{1} << 30);
  EXPECT_EQ(stale.state(), SliceCache::State::Missing);
  ASSERT_TRUE(stale.build());
  EXPECT_EQ(filesIn(folder), 1);

  // An abort, at once or midway, leaves no cache and no temporary file behind.
  ASSERT_GT(clearSliceCaches(folder), 0);
  EXPECT_EQ(filesIn(folder), 0);
  SliceCache aborted(*file, folder, int64_t{1} << 30);
  // A progress callback that returns false asks for a stop, here on its first call. An abort ends
  // in Missing, not Failed, and the same object can begin another build below.
  EXPECT_FALSE(aborted.build(Progress{[](int) { return false; }}));
  EXPECT_EQ(aborted.state(), SliceCache::State::Missing);
  ASSERT_TRUE(aborted.beginBuild());
  aborted.abortBuild();
  EXPECT_EQ(filesIn(folder), 0);
}

TEST(TimeSliceTest, AFailingCacheStopsAndLeavesDirectReadingWorking) {
  const Cube cube(4, 5);
  const SeismicFixture f = cube.fixture(7);
  const SurveyGrid g = cube.grid();
  TempDir dir;
  const std::string path = dir.file("cube.sgy");
  f.write(path);
  // A plain file where the folder would go: the folder cannot be made (whoever runs the test).
  std::ofstream(dir.file("blocked")) << "x";
  struct Case {
    const char* name;
    std::string folder;
    int64_t budget;
    int64_t faultAt;  // write call made to fail with a full disk; 0: none
    const char* message;
  };
  const std::vector<Case> cases = {
      {"unwritable folder", dir.file("blocked") + "/slices", int64_t{1} << 30, 0,
       "The slice cache folder cannot be made"},
      {"over the budget", dir.file("small"), 100, 0, "more than the cache budget of"},
      {"full disk at the head", dir.file("full1"), int64_t{1} << 30, 1, "No space left on device"},
      {"full disk at the samples", dir.file("full2"), int64_t{1} << 30, 2, "No space left on device"},
      {"full disk when syncing", dir.file("full3"), int64_t{1} << 30, 3, "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = openFile(path);
    SliceCache cache(*file, c.folder, c.budget);
    // Armed once the file is open and the cache constructed, so the count starts with the writes
    // of build(): the head is the first, the samples the second, the sync the third.
    if (c.faultAt > 0) ioArmFault(IoKind::Write, c.faultAt, IoFault::NoSpace);
    EXPECT_FALSE(cache.build());
    const bool struck = ioFaultStruck();
    ioDisarmFault();
    // An armed fault that was never reached fails here, so a case cannot pass because the build
    // broke for some other reason. The first two cases must fail with no fault armed.
    EXPECT_EQ(struck, c.faultAt > 0);
    EXPECT_EQ(cache.state(), SliceCache::State::Failed);
    EXPECT_NE(cache.message().find(c.message), std::string::npos) << cache.message();
    EXPECT_EQ(filesIn(c.folder), 0);
    TimeSlice s;
    ASSERT_TRUE(timeSlice(*file, g, &cache, 3, s));
    expectSlice(s, g, f, 3);
  }
}

TEST(TimeSliceTest, TheBudgetMakesRoomByRemovingTheCachesUsedLeast) {
  const Cube cube(3, 4);
  const SeismicFixture f = cube.fixture(50);
  TempDir dir;
  const std::string folder = dir.file("slices");
  std::vector<std::string> paths;
  for (const char* name : {"a.sgy", "b.sgy", "c.sgy"}) {
    paths.push_back(dir.file(name));
    f.write(paths.back());
  }
  int64_t one = 0;
  {
    auto file = openFile(paths[0]);
    one = SliceCache(*file, folder, 0).cacheBytes();
  }
  // Room for two caches: the third removes the one used least recently (a, once b was used after).
  std::vector<std::string> cachePaths;
  // The budget is two and a half caches: a and b fit, and c would make three, so one has to go. a
  // is stamped 2000 and b 2001, but a is then opened again, which leaves b as the one used least
  // recently and the one removed.
  for (int i = 0; i < 3; ++i) {
    auto file = openFile(paths[static_cast<size_t>(i)]);
    SliceCache cache(*file, folder, 2 * one + one / 2);
    ASSERT_TRUE(cache.build()) << cache.message();
    cachePaths.push_back(cache.path());
    // The order of use is taken from the times of the cache files; fixed times put a before b
    // without a pause between the builds.
    struct timespec times[2] = {{2000 + i, 0}, {2000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, cache.path().c_str(), times, 0), 0);
    if (i == 1) {
      // Opening a's cache again counts as a use, after b's.
      auto first = openFile(paths[0]);
      EXPECT_TRUE(SliceCache(*first, folder, 2 * one + one / 2).ready());
    }
  }
  EXPECT_TRUE(fs::exists(cachePaths[0]));
  EXPECT_FALSE(fs::exists(cachePaths[1]));
  EXPECT_TRUE(fs::exists(cachePaths[2]));
  // The result counts bytes, not files: a and c are left, each of the same size.
  EXPECT_EQ(clearSliceCaches(folder), 2 * one);
  EXPECT_EQ(clearSliceCaches(dir.file("nothing")), 0);
}

TEST(TimeSliceTest, TheBudgetIsASettingInWholeMebibytes) {
  TempDir dir;
  // The old value is copied because the setenv() below may invalidate the text getenv() points to.
  // The optional keeps an unset variable apart from an empty one, so the end of the test can
  // restore either.
  std::optional<std::string> saved;
  if (const char* old = std::getenv("LUMBRA_SETTINGS")) saved = old;
  setenv("LUMBRA_SETTINGS", dir.file("settings.json").c_str(), 1);
  // No settings file exists in the new folder yet, so this is the default, 20480 MiB. The checks
  // are EXPECTs, since a failing ASSERT would leave the test before the variable is restored.
  EXPECT_EQ(sliceCacheBudget(), int64_t{20480} << 20);
  setSliceCacheBudget(int64_t{3} << 30);
  EXPECT_EQ(sliceCacheBudget(), int64_t{3} << 30);
  setSliceCacheBudget(1);  // rounds up
  EXPECT_EQ(sliceCacheBudget(), int64_t{1} << 20);
  if (saved)
    setenv("LUMBRA_SETTINGS", saved->c_str(), 1);
  else
    unsetenv("LUMBRA_SETTINGS");
}

TEST(TimeSliceTest, TimesAndSampleIndexesFollowTheFirstTracesDelay) {
  SeismicFixture f;
  f.traces = 2;
  f.samples = 11;
  f.intervalUs = 4000;
  f.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({109, 2, 100}); };
  TempDir dir;
  f.write(dir.file("a.sgy"));
  auto file = openFile(dir.file("a.sgy"));
  struct Case {
    double ms;
    int64_t sample;
  };
  // Samples lie 4 ms apart from 100 to 140 ms, and a time goes to the nearest one. 101.9 is 0.475
  // intervals past sample 0 and stays there; 102.1 is 0.525 past it and goes to 1. 142.1 is
  // nearest to an index of 11, outside the trace, and gives -1.
  const std::vector<Case> cases = {{100, 0},    {101.9, 0},  {102.1, 1}, {140, 10},
                                   {141.9, 10}, {142.1, -1}, {97.9, -1}, {98.1, 0}};
  for (const Case& c : cases) EXPECT_EQ(sliceSampleAt(*file, c.ms), c.sample) << c.ms;
  EXPECT_DOUBLE_EQ(sliceTimeMs(*file, 3), 112.0);
}

// python3-segyio's depth_slice[k] of regular cubes, inline-major and crossline-major, IBM and IEEE:
// every cell agrees with the direct and the cached slice.
TEST(TimeSliceTest, SlicesAgreeWithSegyioDepthSlices) {
  const std::string python = test::peerPython("segyio");
  if (python.empty()) GTEST_SKIP() << "python3-segyio absent";
  struct Case {
    const char* name;
    bool crosslineMajor;
    int format;
  };
  const std::vector<Case> cases = {
      {"inline-major IBM", false, 1}, {"inline-major IEEE", false, 5}, {"crossline-major IEEE", true, 5}};
  TempDir dir;
  const std::string script = dir.file("slices.py");
  {
    // The slice as il-major rows whatever the sorting: segyio gives fast-by-slow.
    std::ofstream(script) << "import segyio, sys\n"
                             "with segyio.open(sys.argv[1], iline=189, xline=193) as f:\n"
                             "  xmajor = f.sorting == segyio.TraceSortingFormat.CROSSLINE_SORTING\n"
                             "  for k in map(int, sys.argv[2:]):\n"
                             "    s = f.depth_slice[k]\n"
                             "    if xmajor: s = s.T\n"
                             "    print(k, ' '.join(repr(float(v)) for v in s.flatten()))\n";
  }
  const int ni = 5, nx = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.traces = ni * nx;
    f.samples = 12;
    f.format = c.format;
    // Quarters from -13.75 to 110.5, which IBM and IEEE floats both hold exactly, so the
    // comparisons below need no tolerance.
    f.value = [](int64_t t, int s) { return 0.25 * static_cast<double>(t * 13 - s * 5); };
    f.traceFields = [&](int64_t t, std::vector<FixtureField>& h) {
      // slow changes once a line, fast with each trace. With inlines major trace 8 has slow 8 / 7
      // = 1 and fast 8 % 7 = 1, so inline 101, crossline 22; with crosslines major slow is 8 / 5 =
      // 1 and fast 8 % 5 = 3, so inline 103, crossline 22.
      const int64_t slow = t / (c.crosslineMajor ? ni : nx), fast = t % (c.crosslineMajor ? ni : nx);
      h.push_back({189, 4, static_cast<double>(100 + (c.crosslineMajor ? fast : slow))});
      h.push_back({193, 4, static_cast<double>(20 + 2 * (c.crosslineMajor ? slow : fast))});
    };
    // The cases share one folder and two of them have format 5, so the first letter of the case
    // name keeps the paths apart: cube1i, cube5i, cube5c.
    const std::string path = dir.file(std::string("cube") + std::to_string(c.format) + c.name[0] + ".sgy");
    f.write(path);
    const test::CommandResult r = test::runCommand(python + " " + script + " " + path + " 0 5 11");
    ASSERT_EQ(r.status, 0) << r.err;
    auto file = openFile(path);
    std::vector<int32_t> il, xl;
    for (int64_t t = 0; t < f.traces; ++t) {
      // These sums must match those in traceFields, or the grid would place a trace in another
      // cell than its headers do.
      const int64_t slow = t / (c.crosslineMajor ? ni : nx), fast = t % (c.crosslineMajor ? ni : nx);
      il.push_back(static_cast<int32_t>(100 + (c.crosslineMajor ? fast : slow)));
      xl.push_back(static_cast<int32_t>(20 + 2 * (c.crosslineMajor ? slow : fast)));
    }
    const SurveyGrid g = SurveyGrid::FromKeys(il, xl);
    ASSERT_TRUE(g.valid());
    SliceCache cache(*file, dir.file("slices"), int64_t{1} << 30);
    ASSERT_TRUE(cache.build()) << cache.message();
    std::istringstream lines(r.out);
    int seen = 0;
    for (std::string line; std::getline(lines, line); ++seen) {
      std::istringstream in(line);
      int64_t k = 0;
      in >> k;
      TimeSlice direct, cached;
      ASSERT_TRUE(readTimeSlice(*file, g, k, direct));
      ASSERT_TRUE(cache.read(g, k, cached));
      ASSERT_EQ(direct.rows * direct.columns, ni * nx);
      for (int64_t cell = 0; cell < ni * nx; ++cell) {
        double want = 0;
        ASSERT_TRUE(in >> want);
        EXPECT_EQ(direct.values[static_cast<size_t>(cell)], static_cast<float>(want)) << k << " " << cell;
        EXPECT_EQ(cached.values[static_cast<size_t>(cell)], static_cast<float>(want)) << k << " " << cell;
      }
    }
    // Three indexes were asked for; without this count a script that printed nothing would pass.
    EXPECT_EQ(seen, 3);
  }
}

}  // namespace
}  // namespace lumbra
