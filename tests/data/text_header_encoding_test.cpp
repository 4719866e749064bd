// The text header keeps the encoding it was written in: text written into a file is stored in the
// encoding the file had and detected the same way when the file is opened again.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codec/ebcdic.h"
#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

TEST(TextHeaderEncodingTest, WrittenTextReadsBackInTheFilesEncoding) {
  test::TempDir dir;
  // 40 full lines without a single blank, as the text header panel writes an editor of 80-column
  // lines; the other texts are a usual header and lower-case letters with digits.
  std::string noBlanks;
  for (int i = 0; i < 40; ++i) {
    std::string line = "C" + std::to_string(100 + i) + "LINE";
    noBlanks += line + std::string(80 - line.size(), 'X');
  }
  std::string usual = "C 1 CLIENT LUMBRA        AREA NORTH";
  usual.resize(3200, ' ');
  std::string lower;
  while (lower.size() < 3200) lower += "c01line0001shot12345";
  lower.resize(3200);
  const struct {
    const char* name;
    const std::string* text;
  } texts[] = {{"no blanks", &noBlanks}, {"usual", &usual}, {"lower case", &lower}};
  for (const bool ebcdic : {true, false}) {
    for (const auto& t : texts) {
      SCOPED_TRACE(std::string(ebcdic ? "EBCDIC file, " : "ASCII file, ") + t.name);
      test::SeismicFixture f;
      f.traces = 2;
      f.samples = 10;
      f.ebcdic = ebcdic;
      f.bigEndian = ebcdic;
      f.text = "C 1 ORIGINAL";
      const std::string path = dir.file("text.sgy");
      f.write(path);
      {
        SegyFile file;
        ASSERT_GE(file.open(path), 0);
        ASSERT_EQ(file.isEbcdic(), ebcdic);
        std::memcpy(file.textHeader(), t.text->data(), 3200);
        ASSERT_TRUE(file.writeTextHeader());
      }
      const auto bytes = test::readFileBytes(path);
      // Stored in the file's own encoding.
      const auto first = static_cast<uint8_t>((*t.text)[0]);
      EXPECT_EQ(bytes[0], ebcdic ? kAsciiToEbcdic[first] : first);
      SegyFile again;
      ASSERT_GE(again.open(path), 0);
      EXPECT_EQ(again.isEbcdic(), ebcdic);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.textHeader()), 3200), *t.text);
    }
  }
}

}  // namespace
}  // namespace lumbra
