#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumbra {

// The 3200-character text header as the text header panel and `lumbra-cli text-header` handle it:
// 40 lines of 80 characters, compared and saved trimmed, loaded from and saved to plain text files.
// Characters are single bytes (the file object's ASCII side); windows map them one to one.
inline constexpr int kTextHeaderLines = 40;
inline constexpr int kTextHeaderColumns = 80;

// A line with leading and trailing bytes of code 32 or below removed.
std::string trimHeaderLine(std::string_view line);

// The 40 lines of a text header: line i is bytes 80 i .. 80 i + 79, ended early by a NUL, trimmed.
std::vector<std::string> textHeaderLines(const uint8_t* text3200);

// The 40 rows of a text header exactly as they stand, 80 characters each: nothing trimmed, so
// that writing them again with "%-80s" gives the same 3200 characters (a new file's text header
// made from the text header panel's edited copy keeps its leading blanks and alignment).
std::vector<std::string> textHeaderRows(const uint8_t* text3200);

// Whether the editor's lines differ from the loaded ones: each of the 40 lines compared trimmed, a
// line that either list lacks counting as empty.
bool textHeaderChanged(const std::vector<std::string>& editorLines,
                       const std::vector<std::string>& loadedLines);

// The 3200 characters of the editor's lines: line i cut to 80 characters and padded with blanks;
// missing lines are blank, lines after the 40th are ignored. Control characters (tabs) become
// blanks, so that nothing but printable text reaches the header.
void composeTextHeader(const std::vector<std::string>& editorLines, uint8_t* text3200);

// Reading a text file into editor lines. Each line of the file (ended by LF, CRLF or the end of the
// file) gives one piece per 80 characters, so that a full-width header line stays one line and a
// longer one continues as the next; at most 40 pieces are taken. In each piece bytes below 32 (tabs)
// and of 128 or above become blanks, and the piece is trimmed.
struct TextHeaderFileResult {
  bool ok = false;
  std::string message;  // "Cannot open text file: <path>" when not ok
  std::vector<std::string> lines;
};
TextHeaderFileResult loadTextHeaderFile(const std::string& path);
// The same over text already in memory.
std::vector<std::string> textHeaderPieces(std::string_view text);

// Writes the 40 editor lines, each trimmed and ended by a line feed (missing lines are empty).
// On failure the message is "Cannot create text file: <path>".
bool saveTextHeaderFile(const std::string& path, const std::vector<std::string>& editorLines,
                        std::string& message);

// The editor lines of a text, split at line feeds (a carriage return before one is dropped).
std::vector<std::string> splitEditorLines(std::string_view text);

}  // namespace lumbra
