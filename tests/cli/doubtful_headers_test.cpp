// lumbra-cli over files whose headers do not fit their data, and the options that reach a file
// before it opens: the warning names the field and its value on stderr, the exit status is 3 (or
// 2), never 0.

#include <gtest/gtest.h>

#include <string>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(CliDoubtfulHeadersTest, WarningsOnStderrAndAStatusThatIsNotSuccess) {
  test::TempDir dir;
  test::SeismicFixture f;
  f.traces = 4;
  f.samples = 10;
  f.write(dir.file("good.sgy"));
  test::SeismicFixture unknown = f;
  unknown.binaryFields = {{25, 2, 13}};
  unknown.write(dir.file("unknown.sgy"));
  test::SeismicFixture negative = f;
  negative.binaryFields = {{17, 2, -2}};
  negative.write(dir.file("negative.sgy"));
  test::SeismicFixture lying = f;
  lying.binaryFields = {{301, 12, 512}, {313, 4, 0}, {317, 4, 40}};  // revision 2, 40 traces
  lying.write(dir.file("lying.sgy"));
  test::SeismicFixture su = f;
  su.layout = test::FixtureLayout::Su;
  su.format = 5;
  su.intervalUs = 0;
  su.write(dir.file("a.su"));

  struct Case {
    const char* args;
    int status;
    const char* err;  // a part of stderr, or "" for none at all
    const char* out;  // a part of stdout
  };
  const Case cases[] = {
      {"info good.sgy", 0, "", "# Traces            : 4"},
      {"info unknown.sgy", 3, "Unknown sample format code 13 (bytes 3225-3226)",
       "Warning: Unknown sample format code 13 (bytes 3225-3226)"},
      {"trace unknown.sgy 1", 3, "Unknown sample format code 13", ""},
      {"info negative.sgy", 3, "Sample interval -2 in the binary header (bytes 3217-3218)",
       "Sample Interval (uS): 4000"},
      {"trace negative.sgy 1", 3, "Sample interval -2", "0"},
      {"info lying.sgy", 3, "Trace count 40 (bytes 3513-3520) is more than the 4 traces",
       "# Traces            : 4"},
      {"info a.su", 0, "", "Sample Interval (uS): 1000"},
      {"info a.su --su-interval 0.5", 0, "", "Sample Interval (uS): 500"},
      {"info a.su --su-interval 0", 2, "option --su-interval", ""},
      {"info good.sgy --ibm-order sideways", 2, "option --ibm-order: expected auto, msb or lsb", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = test::runCommand("cd " + quoted(dir.path().string()) + " && " + quoted(test::cliPath()) +
                                    " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (std::string(c.err).empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace lumbra
