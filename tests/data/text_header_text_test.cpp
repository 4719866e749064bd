// The text header as 40 trimmed lines: comparison, composition of the 3200 characters, text files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/text_header_text.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

std::vector<uint8_t> headerOf(const std::vector<std::string>& lines) {
  std::vector<uint8_t> h(3200, ' ');
  for (size_t i = 0; i < lines.size() && i < 40; ++i)
    std::memcpy(h.data() + 80 * i, lines[i].data(), std::min<size_t>(80, lines[i].size()));
  return h;
}

TEST(TextHeaderText, LinesAreTrimmedAndEndAtNul) {
  std::vector<uint8_t> h(3200, ' ');
  std::memcpy(h.data(), "  C 1 CLIENT\t ", 14);
  std::memcpy(h.data() + 80, "C 2 AB", 6);
  // Offset 3 is the blank before "AB", so the letters after the NUL must vanish although they are
  // still in the buffer.
  h[80 + 3] = 0;  // a NUL ends the line early
  // The last column of the third line: its 79 leading blanks are trimmed, but the character must
  // not slip into the next line.
  h[160 + 79] = 'Z';
  // The very last byte of the header, 39 * 80 + 79, so a reader that stops one column short fails
  // here.
  h[3199] = 'E';
  const auto lines = textHeaderLines(h.data());
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[0], "C 1 CLIENT");
  EXPECT_EQ(lines[1], "C 2");
  EXPECT_EQ(lines[2], "Z");
  EXPECT_EQ(lines[39], "E");
  EXPECT_EQ(lines[3], "");
}

TEST(TextHeaderText, ChangedComparesFortyTrimmedLines) {
  const std::vector<std::string> loaded = {"C 1 A", "C 2 B"};
  struct Case {
    std::vector<std::string> editor;
    bool changed;
  } cases[] = {
      {{"C 1 A", "C 2 B"}, false},
      {{"C 1 A   ", "  C 2 B"}, false},         // blanks around do not count
      {{"C 1 A", "C 2 B", "", "", ""}, false},  // missing and empty lines are equal
      {{"C 1 A"}, true},                        // a line the editor lacks is empty
      {{"C 1 a", "C 2 B"}, true},
      {{"C 1 A", "C 2 B", "", "x"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(textHeaderChanged(c.editor, loaded), c.changed) << c.editor.size();
  // Line 41 and beyond are not part of the header.
  std::vector<std::string> long41(41);
  // Indexes 2 to 39 stay empty, which equals the lines missing from the loaded header, so index 40
  // is the only difference left.
  long41[0] = "C 1 A";
  long41[1] = "C 2 B";
  long41[40] = "beyond";
  EXPECT_FALSE(textHeaderChanged(long41, loaded));
}

TEST(TextHeaderText, ComposeCutsPadsAndNeverWritesBeyond3200) {
  // Five lines more than a header holds. Without the limit, the 41st would land at byte 3200, in
  // the guard bytes checked below.
  std::vector<std::string> lines(45, "x");
  lines[0] = std::string(100, 'A');  // cut to 80
  lines[1] = "  left blanks stay";
  lines[2] = "tab\there";
  // Ten guard bytes follow the 3200; their value 0xEE differs from both the blank and the 'x' that
  // composing could write.
  std::vector<uint8_t> out(3210, 0xEE);
  composeTextHeader(lines, out.data());
  EXPECT_EQ(std::string(out.begin(), out.begin() + 80), std::string(80, 'A'));
  // 18 characters of text plus 62 blanks fill the 80 columns; composing does not trim.
  EXPECT_EQ(std::string(out.begin() + 80, out.begin() + 160), "  left blanks stay" + std::string(62, ' '));
  // The tab turns into one blank, so the characters after it keep their columns.
  EXPECT_EQ(std::string(out.begin() + 160, out.begin() + 168), "tab here");
  EXPECT_EQ(out[39 * 80], 'x');
  for (int i = 3200; i < 3210; ++i) EXPECT_EQ(out[i], 0xEE);
  // Fewer lines: the rest is blank.
  composeTextHeader({"only"}, out.data());
  EXPECT_EQ(std::string(out.begin() + 80, out.begin() + 3200), std::string(3120, ' '));
}

TEST(TextHeaderText, RowsKeepEveryCharacterAndComposeBackTheSameHeader) {
  std::vector<uint8_t> h(3200, ' ');
  std::memcpy(h.data(), "C 1   CLIENT    ", 16);
  // Columns 70 to 79, so the text ends exactly at the line's edge and any shift would split it
  // over two rows.
  std::memcpy(h.data() + 80 + 70, "right edge", 10);
  std::memcpy(h.data() + 39 * 80, "    C40 END", 11);
  const auto rows = textHeaderRows(h.data());
  ASSERT_EQ(rows.size(), 40u);
  for (const auto& r : rows) EXPECT_EQ(r.size(), 80u);
  EXPECT_EQ(rows[0], "C 1   CLIENT" + std::string(68, ' '));
  EXPECT_EQ(rows[1], std::string(70, ' ') + "right edge");
  EXPECT_EQ(rows[39].substr(0, 12), "    C40 END ");
  // Filled with zeros rather than blanks, so a byte that composing skipped would differ from the
  // header.
  std::vector<uint8_t> back(3200, 0);
  composeTextHeader(rows, back.data());
  EXPECT_EQ(back, h);
  // Unlike the trimmed editor lines, which lose the leading blanks.
  EXPECT_EQ(textHeaderLines(h.data())[39], "C40 END");
}

TEST(TextHeaderText, PiecesOfTextFiles) {
  // Lines wider than 80 are split, 100 characters into 80 and 20. Control characters and bytes
  // above 0x7F each become a blank before trimming, so the final \xff disappears while \xe9 leaves
  // a second blank in front of the "t".
  struct Case {
    std::string text;
    std::vector<std::string> first;  // the first pieces
    size_t count;
  } cases[] = {
      {"a\nb\r\nc", {"a", "b", "c"}, 3},
      {std::string(100, 'x') + "\nnext", {std::string(80, 'x'), std::string(20, 'x'), "next"}, 3},
      // a full-width line is one line, not a line and an empty one
      {std::string(80, 'y') + "\nz\n", {std::string(80, 'y'), "z"}, 2},
      {"t\tab\x01z \xe9t\xff\n", {"t ab z  t"}, 1},
      {"\n\n  x  \n", {"", "", "x"}, 3},
  };
  for (const Case& c : cases) {
    const auto pieces = textHeaderPieces(c.text);
    // Stops the test on a wrong count, since the loop below indexes the pieces without a check of
    // its own.
    ASSERT_EQ(pieces.size(), c.count) << c.text;
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(pieces[i], c.first[i]) << c.text;
  }
  // 50 short lines, ten too many: the pieces stop at 40, and the last one kept is index 39.
  std::string many;
  for (int i = 0; i < 50; ++i) many += "line " + std::to_string(i) + "\n";
  const auto pieces = textHeaderPieces(many);
  ASSERT_EQ(pieces.size(), 40u);
  EXPECT_EQ(pieces.back(), "line 39");
}

TEST(TextHeaderText, SaveWritesFortyLinesAndLoadsBackTheSameHeader) {
  test::TempDir dir;
  // The first line is exactly 80 wide (4 + 76), so loading must not split it or add an empty line
  // after it.
  std::vector<std::string> editor = {"C 1 " + std::string(76, 'W'), "  C 2 indented  ", "", "C 4 end   "};
  std::string message;
  ASSERT_TRUE(saveTextHeaderFile(dir.file("h.txt"), editor, message)) << message;
  const auto saved = test::linesOf(test::readText(dir.file("h.txt")));
  ASSERT_EQ(saved.size(), 40u);
  EXPECT_EQ(saved[1], "C 2 indented");
  EXPECT_EQ(saved[3], "C 4 end");
  EXPECT_EQ(saved[39], "");

  const TextHeaderFileResult back = loadTextHeaderFile(dir.file("h.txt"));
  ASSERT_TRUE(back.ok);
  // Saving dropped the outer blanks, which this comparison ignores.
  EXPECT_FALSE(textHeaderChanged(back.lines, editor));
  uint8_t a[3200], b[3200];
  composeTextHeader(back.lines, a);
  std::vector<std::string> trimmed;
  // Composing keeps leading blanks, so the editor lines are trimmed first as saving does;
  // otherwise "C 2 indented" would sit two columns further right than in the loaded header.
  for (const auto& l : editor) trimmed.push_back(trimHeaderLine(l));
  composeTextHeader(trimmed, b);
  EXPECT_EQ(std::memcmp(a, b, 3200), 0);
}

TEST(TextHeaderText, FilesThatCannotBeOpenedOrCreated) {
  test::TempDir dir;
  const TextHeaderFileResult missing = loadTextHeaderFile(dir.file("none.txt"));
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.message, "Cannot open text file: " + dir.file("none.txt"));
  std::string message;
  // The parent folders do not exist, so the file cannot be created.
  const std::string bad = dir.file("no/such/folder.txt");
  EXPECT_FALSE(saveTextHeaderFile(bad, {"x"}, message));
  EXPECT_EQ(message, "Cannot create text file: " + bad);
}

TEST(TextHeaderText, EditorLines) {
  // CR LF and LF both end a line, and the empty line between "b" and "c" is kept.
  EXPECT_EQ(splitEditorLines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  // Empty text is one empty line, not an empty list.
  EXPECT_EQ(splitEditorLines(""), (std::vector<std::string>{""}));
  (void)headerOf;
}

}  // namespace
}  // namespace lumbra
