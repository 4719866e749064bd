// lumbra-cli save-as FILE OUT, run as a separate program.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::SeismicFixture;

class SaveAsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LUMBRA_SETTINGS", dir_.file("settings.json").c_str(), 1);
    f_.traces = 12;
    f_.samples = 50;
    f_.intervalUs = 2000;
    f_.value = [](int64_t k, int i) { return double(k * 100 + i); };
    path_ = dir_.file("in.sgy");
    f_.write(path_);
  }
  test::CommandResult saveAs(const std::string& out, const std::string& args) {
    return test::runCommand("'" + test::cliPath() + "' save-as '" + path_ + "' '" + out + "' " + args);
  }
  int32_t traceField32(const std::vector<uint8_t>& b, int64_t start, int64_t record, int64_t k, int pos) {
    return static_cast<int32_t>(test::fixtureLoad32(b.data() + start + k * record + pos - 1, true));
  }
  float ieee(const std::vector<uint8_t>& b, int64_t at) {
    const uint32_t w = test::fixtureLoad32(b.data() + at, true);
    float v;
    std::memcpy(&v, &w, 4);
    return v;
  }

  test::TempDir dir_;
  SeismicFixture f_;
  std::string path_;
};

TEST_F(SaveAsCommandTest, WritesTheChosenTracesAndWindow) {
  // The whole file as IBM is the file itself.
  const std::string copy = dir_.file("copy.sgy");
  auto r = saveAs(copy, "--format ibm");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Saving has successfully finished\n");
  EXPECT_EQ(test::readFileBytes(copy), f_.bytes());

  // Traces 3 to 9 every third, reversed, 10 to 20 ms, as IEEE.
  const std::string part = dir_.file("part.sgy");
  r = saveAs(part, "--format ieee --traces 3:9:3 --time 10:20 --reverse");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto b = test::readFileBytes(part);
  const int64_t record = 240 + 4 * 6;
  ASSERT_EQ(b.size(), size_t(3600 + 3 * record));
  const int64_t k0[] = {8, 5, 2};
  for (int64_t j = 0; j < 3; ++j) {
    EXPECT_EQ(traceField32(b, 3600, record, j, 1), k0[j] + 1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ieee(b, 3600 + j * record + 240 + 4 * i), k0[j] * 100 + 5 + i);
  }

  // SU with inverted samples: "Apply Processing" follows the switch.
  const std::string su = dir_.file("out.su");
  r = saveAs(su, "--format su --header CDP --range 110:111 --invert");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = test::readFileBytes(su);
  ASSERT_EQ(s.size(), size_t(2 * (240 + 200)));
  EXPECT_EQ(ieee(s, 240 + 4 * 7), -(10 * 100 + 7));
  EXPECT_EQ(ieee(s, 440 + 240), -(11 * 100));
}

TEST_F(SaveAsCommandTest, TextOutputWithHeaders) {
  const std::string text = dir_.file("t.txt");
  const auto r =
      saveAs(text, "--format text --expr 'equal(N, 7)' --time 0:4 --include-headers --columns TRCIDX,CDP");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(text, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(),
            "-> Trace # 7\n"
            "H:     TRCIDX         CDP \n"
            "H:          7         106 \n"
            "         0          600\n"
            "         2          601\n"
            "         4          602\n");
}

TEST_F(SaveAsCommandTest, RefusalsAndBadArguments) {
  const auto before = test::readFileBytes(path_);
  auto r = saveAs(path_, "--format ieee");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot write into the file that is open for reading: " + path_ + "\n");
  const std::string link = dir_.file("link.sgy");
  ASSERT_EQ(::symlink(path_.c_str(), link.c_str()), 0);
  r = saveAs(link, "--format su");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::readFileBytes(path_), before);

  const std::string nowhere = dir_.file("no/such/dir.sgy");
  r = saveAs(nowhere, "--format ibm");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Cannot create file: " + nowhere + "\n");

  struct Case {
    const char* args;
    const char* err;
  } cases[] = {
      {"--format xyz", "option --format: expected ibm, ieee, su or text, got xyz\n"},
      {"", "missing --format ibm|ieee|su|text\n"},
      {"--format ibm --time 20:10", "Parameter error : Tmax should be greater then Tmin\n"},
      {"--format ibm --time 0:99", "Parameter error : Tmax should be >=  0 and < 98\n"},
      {"--format ibm --traces 0:3", "Parameter error : 'Hdr min' should be > 0 and < 13\n"},
      {"--format ibm --expr ''", "Parameter error : Expression error!\n"},
      {"--format ibm --include-headers --columns CDP", "--include-headers goes with --format text\n"},
      {"--format text --include-headers", "--include-headers and --columns go together\n"},
      {"--format text --include-headers --columns XX", "unknown header: XX\n"},
      {"--format ibm --filter 1,2,3", "option --filter: expected F1,F2,F3,F4 in Hz\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    r = saveAs(dir_.file("x.sgy"), c.args);
    EXPECT_EQ(r.status, 2);
    // Usage messages come after a "lumbra-cli ...: " prefix.
    const std::string expected = c.err;
    EXPECT_GE(r.err.size(), expected.size());
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), expected.size())), expected) << r.err;
  }
}

}  // namespace
}  // namespace lumbra
