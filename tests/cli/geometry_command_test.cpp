// lumbra-cli geometry FILE, run as a separate program.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// The keys named are remembered in the settings store: a store of the tests' own.
test::CommandResult runGeometry(const std::string& args) {
  // Being static, one directory serves all calls in this process, so keys remembered by one run
  // can be seen by the next.
  static const test::TempDir settings;
  return test::runCommand("LUMBRA_SETTINGS='" + settings.file("settings.json") + "' '" + test::cliPath() +
                          "' geometry " + args);
}

// A 4 x 6 inline-major cube at 189/193 (inlines 10, 12, 14, 16; crosslines 1-6) without the cell
// 12/3 and with a second trace for 14/5.
void writeCube(const std::string& path) {
  struct Cell {
    int il, xl;
  };
  std::vector<Cell> cells;
  // Traces are numbered in push order: inline 10 takes 1-6, inline 12 takes 7-11, and inline 14
  // starts at 12, which puts its crossline 5 at trace 16 and the repeat at 17. One cell missing
  // and one doubled leaves 24 traces, as many as a full 4 x 6 grid, so the trace count alone
  // cannot reveal either.
  for (int i = 0; i < 4; ++i)
    for (int x = 1; x <= 6; ++x) {
      if (i == 1 && x == 3) continue;
      cells.push_back({10 + 2 * i, x});
      if (i == 2 && x == 5) cells.push_back({14, 5});
    }
  SeismicFixture f;
  f.traces = static_cast<int64_t>(cells.size());
  f.samples = 10;
  // The lambda holds its own copy of the list, so it does not depend on the local vector; k is the
  // zero-based trace index and picks the cell directly.
  f.traceFields = [cells](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({189, 4, static_cast<double>(cells[static_cast<size_t>(k)].il)});
    h.push_back({193, 4, static_cast<double>(cells[static_cast<size_t>(k)].xl)});
  };
  f.write(path);
}

TEST(GeometryCommandTest, PrintsTheGridWithItsHolesAndDuplicates) {
  test::TempDir dir;
  const std::string path = dir.file("cube.sgy");
  writeCube(path);
  const test::CommandResult text = runGeometry("--no-index " + path);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Inlines: 10 to 16 step 2 (4)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Crosslines: 1 to 6 step 1 (6)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Holes: 1, duplicates: 1, off the grid: 0\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Holes (inline/crossline): 12/3\n"), std::string::npos) << text.out;
  // Only the second trace of cell 14/5 counts as the duplicate; trace 16, the first one there, is
  // not listed.
  EXPECT_NE(text.out.find("Duplicate traces: 17\n"), std::string::npos) << text.out;

  const test::CommandResult json = runGeometry("--json --no-index " + path);
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json doc = nlohmann::json::parse(json.out);
  EXPECT_TRUE(doc["found"].get<bool>());
  EXPECT_EQ(doc["inlines"]["step"], 2);
  // Crosslines vary fastest from trace to trace while the inline stays put, which is what this
  // sorting value reports.
  EXPECT_EQ(doc["sorting"], "inline");
  EXPECT_EQ(doc["holes"], nlohmann::json::parse("[[12, 3]]"));
  EXPECT_EQ(doc["duplicate_traces"], nlohmann::json::parse("[17]"));
  // Cell 14/5 holds two traces, the largest number in one cell.
  EXPECT_EQ(doc["max_fold"], 2);
}

TEST(GeometryCommandTest, EnsemblesByNameOrPositionAndUsageErrors) {
  test::TempDir dir;
  const std::string path = dir.file("shots.sgy");
  SeismicFixture f;
  f.traces = 30;  // field record 1 + k / 10
  f.write(path);
  // Three spellings of one field: its short name, its byte position with the default 4-byte
  // integer type, and position with type. All must give the same heading.
  for (const std::string field : {"FFID", "9", "9:4"}) {
    const test::CommandResult r = runGeometry(path + " --ensemble " + field);
    ASSERT_EQ(r.status, 0) << field << ": " << r.err;
    EXPECT_NE(r.out.find("Ensembles by byte 9 (Integer 4): 3\n"), std::string::npos) << r.out;
    // Traces 21-30 are k = 20 to 29, and 1 + k / 10 in integer division gives record 3 for all
    // ten.
    EXPECT_NE(r.out.find("3\ttraces 21-30 (10)\n"), std::string::npos) << r.out;
  }
  const test::CommandResult none = runGeometry(path);
  // Finding no grid when no keys were named is an answer and not a failure, so the status stays 0;
  // the named keys at the end of this test give 1.
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out.rfind("No survey geometry found: ", 0), 0u) << none.out;

  // Ranges are checked with the field's width: a 4-byte field at 239 would end at 242, past byte
  // 240. Overlap is checked the same way, 189-192 against the 2-byte field 191-192.
  const struct {
    const char* args;
    const char* message;
  } bad[] = {
      {"--inline-byte 189", "--inline-byte and --crossline-byte go together"},
      {"--inline-byte 189 --crossline-byte 239",
       "--crossline-byte: byte 239 is not inside the 240-byte trace header"},
      {"--inline-byte 189:3 --crossline-byte 193", "--inline-byte: unknown header type 3"},
      {"--inline-byte 189 --crossline-byte 191:2",
       "--inline-byte and --crossline-byte: the inline and crossline fields share bytes (189-192 and 191-192)"},
      {"--ensemble NOSUCH", "--ensemble: unknown header NOSUCH"},
      {"--ensemble FFID --inline-byte 1 --crossline-byte 5", "--ensemble goes with neither"},
  };
  for (const auto& b : bad) {
    const test::CommandResult r = runGeometry(path + " " + b.args);
    EXPECT_EQ(r.status, 2) << b.args;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << b.args << ": " << r.err;
  }
  // Keys the user names that make no grid: a failure, with the reason.
  const test::CommandResult named = runGeometry(path + " --no-index --inline-byte 1 --crossline-byte 5");
  EXPECT_EQ(named.status, 1);
  // Both fields take 30 different values, so 30 traces would be spread over 900 cells. The reason
  // is expected on stdout, like the other geometry results.
  EXPECT_NE(named.out.find("spread 30 traces over 30 x 30 cells"), std::string::npos) << named.out;
}

}  // namespace
}  // namespace lumbra
