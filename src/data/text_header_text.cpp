/*
 * Converts the 3200-byte header block to and from lists of strings, and those lists to and from
 * plain text files. Going out, the block is cut at fixed offsets into trimmed lines or untouched
 * rows; coming back, the editor's text is split, compared with the loaded lines and laid out as a
 * block again. trimHeaderLine gives the common form for comparing, loading and saving, so blanks
 * around a line do not count as a change. No function keeps state between calls.
 */
#include "data/text_header_text.h"

#include "util/file_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumbra {

// The casts to unsigned char keep bytes of 128 and above from comparing as negative numbers and
// being trimmed. A line of blanks only ends with b equal to e and gives an empty string.
std::string trimHeaderLine(std::string_view line) {
  size_t b = 0, e = line.size();
  while (b < e && static_cast<unsigned char>(line[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(line[e - 1]) <= 32) --e;
  return std::string(line.substr(b, e - b));
}

std::vector<std::string> textHeaderLines(const uint8_t* text3200) {
  std::vector<std::string> lines;
  lines.reserve(kTextHeaderLines);
  for (int i = 0; i < kTextHeaderLines; ++i) {
    const char* p = reinterpret_cast<const char*>(text3200) + i * kTextHeaderColumns;
    // A full row has no terminator, so the search for a NUL stops at the row's end; a plain strlen
    // would run on into the next row, and from the last row past the block.
    const size_t len = strnlen(p, kTextHeaderColumns);
    lines.push_back(trimHeaderLine(std::string_view(p, len)));
  }
  return lines;
}

bool textHeaderChanged(const std::vector<std::string>& editorLines,
                       const std::vector<std::string>& loadedLines) {
  for (size_t i = 0; i < static_cast<size_t>(kTextHeaderLines); ++i) {
    const std::string a = i < editorLines.size() ? trimHeaderLine(editorLines[i]) : std::string();
    const std::string b = i < loadedLines.size() ? trimHeaderLine(loadedLines[i]) : std::string();
    if (a != b) return true;
  }
  return false;
}

std::vector<std::string> textHeaderRows(const uint8_t* text3200) {
  std::vector<std::string> rows;
  rows.reserve(kTextHeaderLines);
  // The explicit length keeps a NUL inside the row instead of ending the string there.
  for (int i = 0; i < kTextHeaderLines; ++i)
    rows.emplace_back(reinterpret_cast<const char*>(text3200) + static_cast<size_t>(i) * kTextHeaderColumns,
                      kTextHeaderColumns);
  return rows;
}

void composeTextHeader(const std::vector<std::string>& editorLines, uint8_t* text3200) {
  // Filling everything first means that short and missing lines need no padding of their own. The
  // caller's buffer must hold all 3200 bytes.
  std::memset(text3200, ' ', static_cast<size_t>(kTextHeaderLines) * kTextHeaderColumns);
  const size_t count = std::min(editorLines.size(), static_cast<size_t>(kTextHeaderLines));
  for (size_t i = 0; i < count; ++i) {
    const std::string& line = editorLines[i];
    const size_t n = std::min(line.size(), static_cast<size_t>(kTextHeaderColumns));
    uint8_t* dst = text3200 + i * kTextHeaderColumns;
    for (size_t c = 0; c < n; ++c) {
      // Compared unsigned, bytes of 128 and above are kept here, while textHeaderPieces blanks
      // them.
      const auto b = static_cast<uint8_t>(line[c]);
      dst[c] = b < 32 ? ' ' : b;
    }
  }
}

std::vector<std::string> textHeaderPieces(std::string_view text) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < text.size() && pieces.size() < static_cast<size_t>(kTextHeaderLines)) {
    size_t end = text.find('\n', at);
    // Taken before end is replaced below, as npos + 1 would wrap to 0 and read the text again. A
    // line feed at the very end adds no empty piece: "a\n" gives one piece.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // An empty line is one empty piece; a long one continues as the next pieces.
    size_t from = 0;
    // A line of 200 characters gives pieces from 0, 80 and 160; one of exactly 80 stops after the
    // first, since 80 < 80 fails.
    do {
      std::string piece(line.substr(from, kTextHeaderColumns));
      for (char& c : piece) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b >= 128) c = ' ';
      }
      pieces.push_back(trimHeaderLine(piece));
      from += kTextHeaderColumns;
    } while (from < line.size() && pieces.size() < static_cast<size_t>(kTextHeaderLines));
    at = next;
  }
  return pieces;
}

TextHeaderFileResult loadTextHeaderFile(const std::string& path) {
  TextHeaderFileResult result;
  // Only a regular file is read: a FIFO or a device is refused, never waited on.
  std::unique_ptr<FILE, int (*)(FILE*)> f(fopenRegularForReading(path), &std::fclose);
  if (!f) {
    result.message = "Cannot open text file: " + path;
    return result;
  }
  // 40 lines of a header fit well within this; a huge file is not read to its end.
  std::string text;
  char buffer[8192];
  constexpr size_t kEnough = size_t{1} << 20;
  size_t got = 0;
  // The size is tested before the read, so nothing more is taken from the file once the limit is
  // reached.
  while (text.size() < kEnough && (got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0)
    text.append(buffer, got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells a complete text
  // from a broken one.
  if (std::ferror(f.get())) {
    result.message = "Cannot open text file: " + path;
    return result;
  }
  result.ok = true;
  result.lines = textHeaderPieces(text);
  return result;
}

bool saveTextHeaderFile(const std::string& path, const std::vector<std::string>& editorLines,
                        std::string& message) {
  std::string text;
  for (size_t i = 0; i < static_cast<size_t>(kTextHeaderLines); ++i) {
    if (i < editorLines.size()) text += trimHeaderLine(editorLines[i]);
    text += '\n';
  }
  // Written beside the file and renamed over it once complete.
  ReplacementFile out;
  FILE* f = out.create(path) ? out.stream() : nullptr;
  if (!f) {
    message = "Cannot create text file: " + path;
    return false;
  }
  const bool written = ioFwrite(text.data(), text.size(), f) == text.size();
  // After a short write the commit is skipped, so an incomplete text does not replace an existing
  // file.
  if (!written || !out.commit()) {
    message = "Cannot create text file: " + path;
    return false;
  }
  return true;
}

std::vector<std::string> splitEditorLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // Unlike textHeaderPieces, this keeps the empty line after a final line feed: "a\n" gives "a"
  // and "", and an empty text gives one empty line.
  while (true) {
    size_t end = text.find('\n', at);
    std::string_view line = text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return lines;
}

}  // namespace lumbra
