// lumbra-cli header FILE N, run as a separate program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "platform/settings_store.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// Lists one trace's header fields through the header subcommand and checks the rows against the
// field catalogues, values computed by hand and, for header extensions, bytes read straight from
// the file. The fixture gives each test its own settings file; addCustom must fill it before run
// starts the command, which reads its custom headers from there. The helpers split the output into
// lines and index them by description, so tests can look rows up by meaning or check them by
// position. SEG-Y and CST files use separate catalogues and separate custom header sets.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A newline at the end of the output adds no empty entry, so line counts can be exact; blank
  // lines in the middle are kept, and the extension test relies on that.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A listed line without its last column, the short name.
std::string withoutName(const std::string& line) { return line.substr(0, line.rfind('\t')); }

// The listed lines by description (the second column), without the short name.
std::map<std::string, std::string> byDescription(const std::vector<std::string>& listed) {
  std::map<std::string, std::string> out;
  for (const std::string& line : listed) {
    const size_t a = line.find('\t');
    const size_t b = line.find('\t', a + 1);
    // Lines with fewer than two tabs, such as blank ones, are left out. The column title row has
    // its tabs and is kept under the key "Description", so the map holds one entry more than there
    // are fields.
    if (a == std::string::npos || b == std::string::npos) continue;
    // A later line with the same description would replace the earlier one, so lookups work only
    // for distinct descriptions.
    out[line.substr(a + 1, b - a - 1)] = withoutName(line);
  }
  return out;
}

// One settings key per file kind. Each test that adds custom headers also puts one under the other
// kind's key, to show that it stays out of the listing.
const std::string kSegyKey = "\\software\\VEK\\lumbra\\1\\CustomHeaders";
const std::string kCstKey = "\\software\\VEK\\lumbra\\1\\CstCustomHeaders";

class HeaderCommandTest : public ::testing::Test {
 protected:
  // One custom header in the settings file the command is pointed at.
  void addCustom(const std::string& setKey, int n, const std::string& description, int format, int position,
                 const std::string& expression = "") {
    // The store is local, so it is gone by the time the command opens the same file.
    SettingsStore s(settings());
    // Each header is a numbered subkey, Header1, Header2 and so on, and its short name is C plus
    // the same number, which the tests expect in the last column.
    const std::string key = setKey + "\\Header" + std::to_string(n);
    s.writeString(key, "Name", "C" + std::to_string(n));
    s.writeString(key, "Description", description);
    s.writeString(key, "Expression", expression);
    s.writeInt(key, "Format", format);
    s.writeInt(key, "Position", position);
  }

  std::string settings() const { return dir.file("settings.json"); }

  test::CommandResult run(const std::string& args) const {
    // The settings path is passed for this one command only, so the custom headers listed are
    // those the test itself added.
    return test::runCommand("LUMBRA_SETTINGS='" + settings() + "' '" + test::cliPath() + "' header " + args);
  }

  test::TempDir dir;
};

TEST_F(HeaderCommandTest, ListsEveryFieldAsTheItemsGrid) {
  SeismicFixture f;
  f.bigEndian = false;
  f.traces = 5;
  // The test lists trace 3, where k is 2, so the identification code is -14. The fractional values
  // of both signs show how conversion to an integer rounds: 12.9 must give 12 and -12.9 must give
  // -12, towards zero and not down to -13.
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({29, 2, -7.0 * k});  // trace identification code
    h.push_back({181, 14, 12.9});    // IEEE single
    h.push_back({185, 14, -12.9});
    h.push_back({189, 24, -12.9});  // IBM single
    h.push_back({193, 14, 3e9});    // beyond the int range
    h.push_back({197, 12, 65000});  // unsigned 16-bit
  };
  const std::string path = dir.file("a.sgy");
  f.write(path);
  addCustom(kSegyKey, 1, "ieee plus", 14, 181);
  addCustom(kSegyKey, 2, "ieee minus", 14, 185);
  addCustom(kSegyKey, 3, "ibm minus", 24, 189);
  addCustom(kSegyKey, 4, "big", 14, 193);
  addCustom(kSegyKey, 5, "unsigned", 12, 197);
  // With position 0 the value comes from the expression: the CDP of trace 3 is 102, and 102 * 10 +
  // 3 = 1023. Its Bytes column stays empty.
  addCustom(kSegyKey, 6, "computed", 0, 0, "H(21,4) * 10 + N");
  addCustom(kSegyKey, 7, "eight bytes", 18, 225);
  // A 4-byte field at 239 would run to byte 242, beyond the 240-byte header. The row must still be
  // listed, with value 0, instead of reading into the samples.
  addCustom(kSegyKey, 8, "outside", 4, 239);
  addCustom(kCstKey, 1, "only for CST files", 4, 1);

  const auto r = run("'" + path + "' 3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto listed = lines(r.out);
  // One title row, the built-in fields and the eight SEG-Y custom headers; the CST one must not
  // add a ninth.
  ASSERT_EQ(listed.size(), 1u + SegyHdrDescr::kBuiltinCount + 8);
  EXPECT_EQ(listed[0], "Value\tDescription\tBytes\tName");
  const auto rows = byDescription(listed);

  // Lines are written without the short name, as byDescription stores them. 3000000000 shows that
  // a value above the int range is not cut off, and 65000 that the 16-bit field is read as
  // unsigned.
  const std::vector<std::string> expected = {
      "3\t  Trace index\t",
      "3\t* Trace sequence number within line\t  1-  4 ",
      "1\t* FFID - Original field record number \t  9- 12 ",
      "102\t  CDP ensemble  number \t 21- 24 ",
      "-14\t* Trace identification code\t 29- 30 ",
      "12\tieee plus\t181-184 ",
      "-12\tieee minus\t185-188 ",
      "-12\tibm minus\t189-192 ",
      "3000000000\tbig\t193-196 ",
      "65000\tunsigned\t197-198 ",
      "1023\tcomputed\t",
      "0\teight bytes\t225-232 ",
      "0\toutside\t239-242 ",
  };
  for (const std::string& line : expected) {
    // The description is cut out of the expected line to serve as the lookup key. It is asserted
    // to exist first, because at() would throw and end the test without naming the row.
    const size_t a = line.find('\t');
    const std::string description = line.substr(a + 1, line.find('\t', a + 1) - a - 1);
    ASSERT_TRUE(rows.count(description)) << description;
    EXPECT_EQ(rows.at(description), line);
  }
  EXPECT_FALSE(rows.count("only for CST files"));

  // The rows follow the catalogue's order, custom headers last.
  SegyHdrDescr catalogue;
  for (int i = 0; i < catalogue.fieldCount(); ++i) {
    const std::string& line = listed[static_cast<size_t>(i) + 1];
    EXPECT_EQ(line.substr(line.find('\t') + 1, catalogue.description(i).size() + 1),
              catalogue.description(i) + "\t");
  }
  EXPECT_EQ(listed.back(), "0\toutside\t239-242 \tC8");
  // Each row ends with the field's short name, the one --label and expressions take.
  for (int i = 0; i < catalogue.fieldCount(); ++i) {
    const std::string& line = listed[static_cast<size_t>(i) + 1];
    EXPECT_EQ(line.substr(line.rfind('\t') + 1), catalogue.fieldName(i));
  }
  // INLINE# covers the same bytes 189-192 as the IBM float. The sign is the top bit in both
  // formats, so the negative float read as an integer is negative too; only the minus sign is
  // checked.
  EXPECT_EQ(listed[static_cast<size_t>(catalogue.findByName("INLINE#")) + 1].substr(0, 1),
            "-");  // ibm -12.9 read as int
}

TEST_F(HeaderCommandTest, CstFilesUseTheCstCatalogueAndItsCustomHeaders) {
  SeismicFixture f;
  f.layout = FixtureLayout::Cst;
  f.format = 1;
  f.traces = 4;
  f.samples = 100;
  f.intervalUs = 2000;
  // Bytes 253-256 are the last ones the custom header below reads; trace 4 has k = 3, so the value
  // is 73.
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({253, 4, 70.0 + k}); };
  const std::string path = dir.file("a.cst");
  f.write(path);
  // Both sets define a C1, so the name alone would not show which set was used; the description
  // and the byte range of the last row do.
  addCustom(kSegyKey, 1, "only for SEG-Y files", 4, 1);
  addCustom(kCstKey, 1, "last word", 4, 253);

  const auto r = run("'" + path + "' 4");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto listed = lines(r.out);
  ASSERT_EQ(listed.size(), 1u + CstHdrDescr::kBuiltinCount + 1);
  const auto rows = byDescription(listed);
  EXPECT_EQ(rows.at("Trace Index"), "4\tTrace Index\t");
  EXPECT_EQ(rows.at("Shot Point Number"), "1\tShot Point Number\t  5-  6 ");
  EXPECT_EQ(rows.at("CDP number"), "103\tCDP number\t 13- 16 ");
  EXPECT_EQ(listed.back(), "73\tlast word\t253-256 \tC1");
  EXPECT_FALSE(rows.count("only for SEG-Y files"));
}

TEST_F(HeaderCommandTest, FailuresAreReportedWithTheirExitStatus) {
  SeismicFixture f;
  f.traces = 5;
  const std::string good = dir.file("good.sgy");
  f.write(good);
  const std::string shortFile = dir.file("short.sgy");
  test::writeFileBytes(shortFile, std::vector<uint8_t>(100, 0));
  const std::string missing = dir.file("missing.sgy");

  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"'" + missing + "' 1", 2, "Cannot open file: " + missing + "\n"},
      {"'" + shortFile + "' 1", 2, "Invalid file (too short): " + shortFile + "\n"},
      {"'" + good + "' 0", 2, "lumbra-cli header: trace 0 is outside the file (traces 1 to 5)\n"},
      {"'" + good + "' 6", 2, "lumbra-cli header: trace 6 is outside the file (traces 1 to 5)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }

  // Usage errors: exit 2 with one line saying what is wrong.
  const std::pair<std::string, std::string> usage[] = {
      {"'" + good + "' x", "bad integer"},
      {"'" + good + "'", "missing trace number N"},
      {"'" + good + "' 1 2", "unexpected argument 2"},
  };
  for (const auto& [args, message] : usage) {
    SCOPED_TRACE(args);
    const auto r = run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // A match at position 0 only, so the message must begin with the program's name.
    EXPECT_EQ(r.err.rfind("lumbra-cli ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

TEST_F(HeaderCommandTest, RecoveryModeListsTheFirstHeader) {
  // A binary header without a sample interval or count: the headers cannot be interpreted.
  std::vector<uint8_t> bytes(3600 + 240 + 400, 0);
  // Offset 3600 is where the first trace header starts, right after the 3200-byte text header and
  // the 400-byte binary header. The value 41 differs from the trace index 1, so the two rows
  // checked below cannot be confused.
  test::fixtureStore32(bytes.data() + 3600, 41, true);  // trace sequence number of the first trace
  const std::string path = dir.file("broken.sgy");
  test::writeFileBytes(path, bytes);

  auto r = run("'" + path + "' 1");
  // The header is listed on stdout all the same; status 3 and the warning on stderr tell a script
  // that it is doubtful.
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("(Invalid File Format  - Recovery mode)"), std::string::npos) << r.err;
  const auto rows = byDescription(lines(r.out));
  // The extra entry is the title row. This test adds no custom headers, so only built-in fields
  // are expected.
  ASSERT_EQ(rows.size(), 1u + SegyHdrDescr::kBuiltinCount);
  EXPECT_EQ(rows.at("  Trace index"), "1\t  Trace index\t");
  EXPECT_EQ(rows.at("* Trace sequence number within line"),
            "41\t* Trace sequence number within line\t  1-  4 ");

  // In recovery mode only the first trace can be asked for; trace 2 is refused without printing
  // anything.
  r = run("'" + path + "' 2");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

// The other library's files with trace header extensions: after the fields, every extension byte
// of the trace as the dump shows it, 2- or 4-byte big-endian integers read here from the file.
TEST_F(HeaderCommandTest, HeaderExtensionsFollowTheFieldsAsTheDumpShowsThem) {
  if (!test::haveSegyioRev2TestData()) GTEST_SKIP() << "no segyio-rev2 test data";
  struct Case {
    const char* file;
    int extendedTextHeaders;
    int extensions;
    int traces;
  };
  const Case cases[] = {
      {"trace-header-extension1.sgy", 0, 1, 6},
      {"trace-header-extensions.sgy", 1, 2, 2},
  };
  for (const Case& c : cases) {
    const std::string path = (test::segyioRev2TestData() / c.file).string();
    const std::string bytes = test::readText(path);
    const int samples = 4;  // format 1
    // Bytes per trace: header, extensions and four 4-byte samples. That is 240 + 240 + 16 = 496
    // for the first file and 240 + 480 + 16 = 736 for the second.
    const int64_t record = 240 + 240 * c.extensions + 4 * samples;
    // The offsets below rest on this layout, so it is confirmed from the file size first: 3600 + 6
    // * 496 = 6576 and 3600 + 3200 + 2 * 736 = 8272 bytes.
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), 3600 + 3200 * c.extendedTextHeaders + c.traces * record)
        << c.file;
    // The first and last traces are enough to expose a wrong record length: an error in it leaves
    // trace 1 right and shifts the last one.
    for (int trace : {1, c.traces}) {
      for (int width : {2, 4}) {
        SCOPED_TRACE(std::string(c.file) + " trace " + std::to_string(trace) + " width " +
                     std::to_string(width));
        const size_t start = static_cast<size_t>(3600 + 3200 * c.extendedTextHeaders + (trace - 1) * record);
        auto word = [&](int firstByte) {  // 1-based in the record
          uint32_t v = 0;
          for (int i = 0; i < width; ++i)
            v = (v << 8) | static_cast<uint8_t>(bytes[start + static_cast<size_t>(firstByte - 1 + i)]);
          // The narrowing cast restores the sign: the bytes FF FE at width 2 build 65534, which
          // becomes -2.
          return width == 2 ? static_cast<int64_t>(static_cast<int16_t>(v))
                            : static_cast<int64_t>(static_cast<int32_t>(v));
        };
        const int last = 240 + 240 * c.extensions;
        const std::string args =
            "'" + path + "' " + std::to_string(trace) + " --width " + std::to_string(width);

        auto r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto listed = lines(r.out);
        // The title row plus the built-in fields; it is also the index of the blank line that
        // opens the extension section.
        const size_t fields = 1 + SegyHdrDescr::kBuiltinCount;
        // Two extensions at width 4 give 480 / 4 = 120 rows, as does one extension at width 2. The
        // 3 added to the count below stands for the blank line, the section title and its column
        // titles.
        const size_t rows = static_cast<size_t>(240 * c.extensions / width);
        ASSERT_EQ(listed.size(), fields + 3 + rows);
        EXPECT_EQ(listed[fields], "");
        EXPECT_EQ(listed[fields + 1], "Trace header extensions: " + std::to_string(c.extensions) +
                                          " (bytes 241-" + std::to_string(last) + ")");
        EXPECT_EQ(listed[fields + 2], "Bytes\tValue");
        for (size_t row = 0; row < rows; ++row) {
          const int first = 241 + width * static_cast<int>(row);
          char bytesText[32];
          // The trailing space belongs to the format, as in the Bytes column of the ordinary
          // fields.
          std::snprintf(bytesText, sizeof bytesText, "%3d-%3d ", first, first + width - 1);
          ASSERT_EQ(listed[fields + 3 + row], std::string(bytesText) + "\t" + std::to_string(word(first)));
        }

        r = run(args + " --json");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto doc = nlohmann::json::parse(r.out);
        const auto& ext = doc.at("header_extensions");
        EXPECT_EQ(ext.at("count"), c.extensions);
        EXPECT_EQ(ext.at("first_byte"), 241);
        EXPECT_EQ(ext.at("last_byte"), last);
        EXPECT_EQ(ext.at("width"), width);
        ASSERT_EQ(ext.at("words").size(), rows);
        // The text output was compared row by row above, so the JSON words are sampled at every
        // seventh row, with the total already fixed by the size check.
        for (size_t row = 0; row < rows; row += 7) {
          const auto& w = ext.at("words")[row];
          const int first = 241 + width * static_cast<int>(row);
          EXPECT_EQ(w.at("first_byte"), first);
          EXPECT_EQ(w.at("last_byte"), first + width - 1);
          EXPECT_EQ(w.at("value").get<int64_t>(), word(first));
        }
      }
    }
  }
  // The section is there only for files with extensions, and the width is checked.
  SeismicFixture f;
  const std::string plain = dir.file("plain.sgy");
  f.write(plain);
  auto r = run("'" + plain + "' 1 --json");
  ASSERT_EQ(r.status, 0) << r.err;
  // The key must be absent altogether, not present with a count of 0.
  EXPECT_FALSE(nlohmann::json::parse(r.out).contains("header_extensions"));
  // The width is refused even though this file has no extensions to print with it.
  r = run("'" + plain + "' 1 --width 8");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("option --width: expected 2 or 4"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace lumbra
