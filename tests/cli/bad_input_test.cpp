// Bad command-line input to lumbra-cli: missing files, folders, FIFOs, devices, empty files,
// numbers that overflow, reversed ranges, and operands that begin with a dash after "--". Every
// case ends within its time with the documented exit status and one line on stderr, never a
// crash or a hang.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

struct BadInput {
  const char* args;  // after "lumbra-cli"; run in the test's folder
  int status;
  const char* err;  // the first words of the one line on stderr ("" for a success)
  const char* out;  // stdout ("" when nothing)
};

TEST(CliBadInputTest, OneLineAndTheDocumentedStatusNeverAHang) {
  test::TempDir dir;
  test::SeismicFixture f;
  f.traces = 3;
  f.samples = 4;
  f.write(dir.file("a.sgy"));
  test::writeFileBytes(dir.file("empty.sgy"), {});
  test::writeFileBytes(dir.file("-dash.sgy"), f.bytes());
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);

  const BadInput cases[] = {
      {"info missing.sgy", 2, "Cannot open file: missing.sgy", ""},
      {"info folder", 2, "Cannot open file: folder", ""},
      {"info fifo", 2, "Cannot open file: fifo", ""},
      {"info /dev/null", 2, "Cannot open file: /dev/null", ""},
      {"info empty.sgy", 2, "Invalid file (too short): empty.sgy", ""},
      {"trace a.sgy 99999999999999999999", 2, "lumbra-cli trace: option N: bad integer", ""},
      {"trace a.sgy 0", 2, "lumbra-cli trace: trace 0 is outside the file", ""},
      {"select a.sgy --traces 3:1", 2, "Parameter error : ", ""},
      {"select a.sgy --traces 1:99999999999999999999", 2, "Parameter error : ", ""},
      {"select a.sgy --header FFID --range 200:100", 2, "Parameter error : ", ""},
      {"render a.sgy -o x.png --dpi 99999999999", 2, "lumbra-cli render: option --dpi: value out of range",
       ""},
      {"import-headers a.sgy fifo", 1, "Couldn't open the file", ""},
      {"import-headers a.sgy folder", 1, "Couldn't open the file", ""},
      {"undo-headers a.sgy --journal fifo", 1, "Nothing to undo", ""},
      {"update-headers a.sgy --set FFID=1 --journal folder", 1, "Cannot create file: folder", ""},
      {"update-headers a.sgy --set FFID=1 --journal fifo", 1, "Cannot create file: fifo", ""},
      {"update-headers a.sgy --set FFID=1 --journal j --traces 1:99999999999999999999", 2,
       "Parameter error : ", ""},
      {"nosuchcommand", 2, "lumbra-cli: unknown command 'nosuchcommand'", ""},
      {"eval --bogus 1", 2, "lumbra-cli eval: unknown option --bogus", ""},
      // "--" ends the options: an expression or a file name may begin with a dash.
      {"eval --strict -- '--3;'", 0, "", "3\n"},
      // an expression (minus minus help), not the option; help is no header and never assigned
      {"eval -- '--help'", 1, "Unknown name: help", ""},
      {"eval -- '--3'", 0, "", "3\n"},
      {"info -- -dash.sgy", 0, "", nullptr},
  };
  for (const BadInput& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CommandResult r =
        test::runCommand("cd '" + dir.path().string() + "' && LUMBRA_SETTINGS='" + dir.file("settings.json") +
                         "' timeout 30 '" + test::cliPath() + "' " + c.args);
    ASSERT_NE(r.status, 124) << "hangs";
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      const auto lines = test::linesOf(r.err);
      ASSERT_EQ(lines.size(), 1u) << r.err;
      EXPECT_EQ(lines[0].rfind(c.err, 0), 0u) << lines[0];
    }
    if (c.out) {
      EXPECT_EQ(r.out, c.out);
    }
  }
}

}  // namespace
}  // namespace lumbra
