// libFuzzer target: arbitrary bytes as a text file loaded into the text header editor. Loading an
// existing file always succeeds with at most 40 trimmed lines of at most 80 printable characters;
// they make a header of 3200 printable bytes that reads back as the same lines; saving them and
// loading the saved file gives them back unchanged, and so does the editor's own split of them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/text_header_text.h"
#include "fuzz/fuzz_input.h"

using namespace lumbra;

namespace {

// The lines padded with empty ones to the 40 of a header.
std::vector<std::string> fortyLines(std::vector<std::string> lines) {
  lines.resize(static_cast<size_t>(kTextHeaderLines));
  return lines;
}

void checkLine(const std::string& line) {
  if (line.size() > static_cast<size_t>(kTextHeaderColumns)) std::abort();
  if (trimHeaderLine(line) != line) std::abort();
  for (const char c : line) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 32 || b >= 128) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::tempFile("header.txt");
  const std::string again = fuzz::tempFile("header-again.txt");
  if (!fuzz::writeFile(path, data, size)) return 0;

  const TextHeaderFileResult loaded = loadTextHeaderFile(path);
  if (!loaded.ok || !loaded.message.empty()) std::abort();
  if (loaded.lines.size() > static_cast<size_t>(kTextHeaderLines)) std::abort();
  for (const std::string& line : loaded.lines) checkLine(line);
  // The file read from disk and the same bytes in memory give the same lines.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (textHeaderPieces(text) != loaded.lines) std::abort();
  // A file with any content gives at least one line; an empty one gives none.
  if (loaded.lines.empty() != (size == 0)) std::abort();

  // Into the 3200 bytes of a header: all printable, and the same 40 lines read back.
  uint8_t header[kTextHeaderLines * kTextHeaderColumns];
  composeTextHeader(loaded.lines, header);
  for (const uint8_t b : header)
    if (b < 32 || b >= 128) std::abort();
  const std::vector<std::string> forty = fortyLines(loaded.lines);
  if (textHeaderLines(header) != forty) std::abort();
  if (textHeaderChanged(loaded.lines, textHeaderLines(header))) std::abort();

  // Saved and loaded again: the same 40 lines, and an editor that would show no change.
  std::string message;
  if (!saveTextHeaderFile(again, loaded.lines, message) || !message.empty()) std::abort();
  const TextHeaderFileResult back = loadTextHeaderFile(again);
  if (!back.ok || back.lines != forty) std::abort();
  if (textHeaderChanged(loaded.lines, back.lines)) std::abort();

  // The editor's text of the lines, split again, is the same lines (the editor shows them so); the
  // lines written one per line and read as a text give themselves.
  std::string joined, terminated;
  for (size_t i = 0; i < loaded.lines.size(); ++i) {
    joined += (i ? "\n" : "") + loaded.lines[i];
    terminated += loaded.lines[i] + "\n";
  }
  if (!loaded.lines.empty() && splitEditorLines(joined) != loaded.lines) std::abort();
  if (textHeaderPieces(terminated) != loaded.lines) std::abort();
  return 0;
}
