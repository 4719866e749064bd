// lumbra-cli slice, slice-cache and the line choice of render and save-as, run as separate
// programs; their outputs are read back byte by byte.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Runs lumbra-cli with a settings store and a cache folder of the test's own.
class SliceCommandTest : public ::testing::Test {
 protected:
  test::CommandResult run(const std::string& args) const {
    return test::runCommand("LUMBRA_SETTINGS='" + dir_.file("settings.json") + "' XDG_CACHE_HOME='" +
                            dir_.file("cache") + "' '" + test::cliPath() + "' " + args);
  }
  std::string file(const std::string& name) const { return dir_.file(name); }

  test::TempDir dir_;
};

// A 4 x 6 inline-major cube (inlines 10, 12, 14, 16; crosslines 1-6) without the cell 12/3 and
// with a second trace for 14/5; sample s of trace k is k * 10 + s (format 5, exact).
struct Cube {
  struct Cell {
    int il, xl;
  };
  std::vector<Cell> cells;
  SeismicFixture f;
  explicit Cube(int ilPos = 189, int xlPos = 193) {
    for (int i = 0; i < 4; ++i)
      for (int x = 1; x <= 6; ++x) {
        if (i == 1 && x == 3) continue;
        cells.push_back({10 + 2 * i, x});
        if (i == 2 && x == 5) cells.push_back({14, 5});
      }
    f.traces = static_cast<int64_t>(cells.size());
    f.samples = 10;
    f.format = 5;
    f.value = [](int64_t k, int s) { return static_cast<double>(k * 10 + s); };
    f.traceFields = [this, ilPos, xlPos](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({ilPos, 4, static_cast<double>(cells[static_cast<size_t>(k)].il)});
      h.push_back({xlPos, 4, static_cast<double>(cells[static_cast<size_t>(k)].xl)});
    };
  }
};

// The traces of a big-endian SEG-Y output: the trace number each header keeps (bytes 1-4) and the
// samples (IEEE or IBM as the binary header says).
struct SegyOut {
  std::vector<int> numbers;
  std::vector<std::vector<float>> samples;
};
SegyOut readSegy(const std::string& path) {
  SegyOut o;
  const std::vector<uint8_t> b = test::readFileBytes(path);
  if (b.size() < 3600) return o;
  const int ns = static_cast<int>(test::fixtureLoad16(b.data() + 3220, true));
  const int format = static_cast<int>(test::fixtureLoad16(b.data() + 3224, true));
  const size_t record = 240 + 4 * static_cast<size_t>(ns);
  for (size_t at = 3600; at + record <= b.size(); at += record) {
    o.numbers.push_back(static_cast<int>(test::fixtureLoad32(b.data() + at, true)));
    std::vector<float> s;
    for (int i = 0; i < ns; ++i) {
      const uint32_t w = test::fixtureLoad32(b.data() + at + 240 + 4 * i, true);
      if (format == 5) {
        float v;
        std::memcpy(&v, &w, 4);
        s.push_back(v);
      } else {  // IBM
        const double m = static_cast<double>(w & 0xffffff) / 16777216.0;
        const int e = static_cast<int>((w >> 24) & 0x7f) - 64;
        s.push_back(static_cast<float>((w >> 31 ? -m : m) * std::pow(16.0, e)));
      }
    }
    o.samples.push_back(s);
  }
  return o;
}

TEST_F(SliceCommandTest, LinesAreWrittenInTheirOrderWithDuplicatesAndWithoutHoles) {
  const Cube cube;
  const std::string path = file("cube.sgy");
  cube.f.write(path);
  // Trace numbers (1-based) of the cube: 10/x are 1-6, 12/x 7-11 (no 12/3), 14/x 12-18 with 14/5 at
  // 16 and 17, 16/x 19-24.
  struct Case {
    const char* args;
    std::vector<int> numbers;
  };
  const std::vector<Case> cases = {
      {"--inline 12", {7, 8, 9, 10, 11}},
      {"--inline 14", {12, 13, 14, 15, 16, 17, 18}},
      {"--crossline 3", {3, 14, 21}},
      {"--crossline 5", {5, 10, 16, 17, 23}},
      {"--ensemble 1 --ensemble-key 9", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // field record 1 + k / 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = file("line.sgy");
    const test::CommandResult r = run("slice " + path + " " + c.args + " -o " + out);
    ASSERT_EQ(r.status, 0) << r.err;
    const SegyOut o = readSegy(out);
    EXPECT_EQ(o.numbers, c.numbers);
    for (size_t t = 0; t < o.numbers.size(); ++t)
      EXPECT_EQ(o.samples[t][3], static_cast<float>((o.numbers[t] - 1) * 10 + 3));
    // save-as takes the same choice and writes the same traces.
    const std::string saved = file("saved.sgy");
    const test::CommandResult s = run("save-as " + path + " " + saved + " --format ieee " + c.args);
    ASSERT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(readSegy(saved).numbers, c.numbers);
  }
  // Text: the traces in the same order.
  const test::CommandResult t = run("slice " + path + " --crossline 3 -o " + file("line.txt"));
  ASSERT_EQ(t.status, 0) << t.err;
  std::ifstream in(file("line.txt"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t a = text.find("-> Trace # 3\n"), b = text.find("-> Trace # 14\n"),
               c = text.find("-> Trace # 21\n");
  ASSERT_NE(c, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(text.find("-> Trace # 15\n"), std::string::npos);
}

TEST_F(SliceCommandTest, TimeSlicesAsTextSegyAndPicture) {
  const Cube cube;
  const std::string path = file("cube.sgy");
  cube.f.write(path);
  // 4 ms samples: 12 ms is sample 3; each cell's first trace k holds k * 10 + 3.
  for (const char* cache : {"", " --cache"}) {
    SCOPED_TRACE(cache);
    const test::CommandResult r = run("slice " + path + " --time 12 -o " + file("slice.txt") + cache);
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream in(file("slice.txt"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("# inline crossline amplitude at 12", 0), 0u) << line;
    int rows = 0;
    for (int il, xl; in >> il >> xl >> line; ++rows) {
      if (il == 12 && xl == 3) {
        EXPECT_EQ(line, "NaN");
        continue;
      }
      // The first trace of the cell.
      size_t k = 0;
      while (k < cube.cells.size() && !(cube.cells[k].il == il && cube.cells[k].xl == xl)) ++k;
      ASSERT_LT(k, cube.cells.size()) << il << "/" << xl;
      EXPECT_EQ(std::stod(line), static_cast<double>(k * 10 + 3)) << il << "/" << xl;
    }
    EXPECT_EQ(rows, 24);
  }
  // The cache was built in the cache folder, and slice-cache --clear removes it.
  const std::string slices = file("cache") + "/lumbra/slices";
  ASSERT_TRUE(std::filesystem::is_directory(slices));
  EXPECT_FALSE(std::filesystem::is_empty(slices));
  const test::CommandResult cleared = run("slice-cache --clear");
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  EXPECT_NE(cleared.out.find("Slice caches cleared"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(slices));

  // SEG-Y: one one-sample trace per filled cell, inline-major, the cell's first trace.
  const test::CommandResult s = run("slice " + path + " --time 12 -o " + file("slice.sgy"));
  ASSERT_EQ(s.status, 0) << s.err;
  const SegyOut o = readSegy(file("slice.sgy"));
  ASSERT_EQ(o.numbers.size(), 23u);
  for (size_t t = 0; t < o.numbers.size(); ++t) {
    ASSERT_EQ(o.samples[t].size(), 1u);
    EXPECT_EQ(o.samples[t][0], static_cast<float>((o.numbers[t] - 1) * 10 + 3));
  }
  EXPECT_EQ(o.numbers[15], 16);  // 14/5's first trace, its duplicate 17 left out
  EXPECT_EQ(o.numbers[16], 18);

  // A picture: 6 crosslines across, 4 inlines down.
  const test::CommandResult p = run("slice " + path + " --time 12 --cell-pixels 3 -o " + file("slice.png"));
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_NE(p.out.find("18 x 12 pixels"), std::string::npos) << p.out;
  const std::vector<uint8_t> png = test::readFileBytes(file("slice.png"));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
}

TEST_F(SliceCommandTest, RenderDrawsOneLine) {
  const Cube cube;
  const std::string path = file("cube.sgy");
  cube.f.write(path);
  const test::CommandResult line =
      run("render " + path + " --inline 14 --traces-per-cm 1 -o " + file("il.png"));
  ASSERT_EQ(line.status, 0) << line.err;
  const test::CommandResult all = run("render " + path + " --traces-per-cm 1 -o " + file("all.png"));
  ASSERT_EQ(all.status, 0) << all.err;
  // Widths in mm: 7 traces plus the margins against 24.
  auto width = [](const std::string& out) { return std::stod(out.substr(out.find(": ") + 2)); };
  EXPECT_NEAR(width(all.out) - width(line.out), 10 * (24 - 7), 0.5) << line.out << all.out;
  // The same through slice with a picture name.
  const test::CommandResult viaSlice =
      run("slice " + path + " --inline 14 --traces-per-cm 1 -o " + file("s.png"));
  EXPECT_EQ(viaSlice.status, 2);  // slice takes no render options
  const test::CommandResult plain = run("slice " + path + " --inline 14 -o " + file("s.png"));
  ASSERT_EQ(plain.status, 0) << plain.err;
}

TEST_F(SliceCommandTest, KeysNamedOnceAreRememberedForTheFile) {
  // Keys at the source coordinates 73 and 77: no candidate pair, so only named keys find the grid.
  const Cube cube(73, 77);
  const std::string path = file("odd.sgy");
  cube.f.write(path);
  auto geometry = [&](const std::string& args) { return run("geometry --no-index " + path + args); };
  EXPECT_NE(geometry("").out.find("No survey geometry found"), std::string::npos);
  const test::CommandResult named = geometry(" --inline-byte 73 --crossline-byte 77");
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find("Inlines: 10 to 16 step 2 (4)"), std::string::npos) << named.out;
  EXPECT_NE(geometry("").out.find("Inlines: 10 to 16 step 2 (4)"), std::string::npos);
  // slice takes them as well.
  const test::CommandResult line = run("slice " + path + " --inline 12 -o " + file("l.sgy"));
  ASSERT_EQ(line.status, 0) << line.err;
  EXPECT_EQ(readSegy(file("l.sgy")).numbers, (std::vector<int>{7, 8, 9, 10, 11}));
  ASSERT_EQ(geometry(" --forget-keys").status, 0);
  EXPECT_NE(geometry("").out.find("No survey geometry found"), std::string::npos);
}

TEST_F(SliceCommandTest, ChoicesThatCannotBeMetSayWhy) {
  const Cube cube;
  const std::string path = file("cube.sgy");
  cube.f.write(path);
  SeismicFixture flat;
  flat.traces = 5;
  flat.samples = 4;
  // No field record numbers: no key pair makes a grid.
  flat.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({9, 4, 0}); };
  const std::string flatPath = file("flat.sgy");
  flat.write(flatPath);
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  const std::string out = " -o " + file("x.sgy");
  const std::vector<Case> cases = {
      {"slice " + path + out, 2, "give one of --inline N, --crossline N, --ensemble V and --time MS"},
      {"slice " + path + " --inline 10 --crossline 2" + out, 2,
       "give one of --inline, --crossline and --ensemble"},
      {"slice " + path + " --inline 10 -o " + file("x.jpg"), 2, "the name must end in"},
      {"slice " + path + " --inline 10 --format ibm -o " + file("x.txt"), 2,
       "--format goes with a SEG-Y output"},
      {"slice " + path + " --inline 11" + out, 1, "Inline 11 is not on the grid (inlines 10 to 16 step 2)"},
      {"slice " + path + " --ensemble 5" + out, 1, "No ensemble has the value 5"},
      {"slice " + path + " --time 40" + out, 1, "40 ms lies outside the traces (0 to 36 ms)"},
      {"slice " + flatPath + " --time 4" + out, 1, "No survey geometry found"},
      {"slice " + path + " --inline 10 --inline-byte 189" + out, 2,
       "--inline-byte and --crossline-byte go together"},
      {"render " + path + " --crossline 9 -o " + file("x.png"), 1, "Crossline 9 is not on the grid"},
      {"save-as " + path + " " + file("y.sgy") + " --format ieee --inline 10 --traces 1:3", 2,
       "a line goes with none of --traces, --header and --expr"},
  };
  for (const Case& c : cases) {
    const test::CommandResult r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(file("x.sgy")));
}

TEST_F(SliceCommandTest, TheDemoCubeHasHolesAndDuplicates) {
  const std::string path = file("demo.sgy");
  const test::CommandResult d = run("demo " + path + " --cube 20x30 --samples 100");
  ASSERT_EQ(d.status, 0) << d.err;
  const test::CommandResult g = run("geometry --json " + path);
  ASSERT_EQ(g.status, 0) << g.err;
  EXPECT_NE(g.out.find("\"count\": 20"), std::string::npos) << g.out;
  EXPECT_NE(g.out.find("\"count\": 30"), std::string::npos) << g.out;
  // A block of 2 x 3 cells and the last cell are holes; what the writer says the file holds.
  EXPECT_NE(d.out.find(", 7 holes, 2 duplicates"), std::string::npos) << d.out;
  EXPECT_NE(run("geometry " + path).out.find("Holes: 7, duplicates: 2"), std::string::npos);
  const test::CommandResult regular = run("demo " + file("r.sgy") + " --cube 20x30 --samples 100 --regular");
  ASSERT_EQ(regular.status, 0) << regular.err;
  EXPECT_NE(regular.out.find("0 holes, 0 duplicates"), std::string::npos) << regular.out;
  EXPECT_NE(run("geometry " + file("r.sgy")).out.find("Holes: 0, duplicates: 0"), std::string::npos);
}

}  // namespace
}  // namespace lumbra
