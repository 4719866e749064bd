// lumbra-cli text-header FILE [--load TEXTFILE]: the text header as the text header panel shows it,
// or a text file written into it after the panel's checks.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/header_write_back.h"
#include "data/text_header_text.h"

namespace lumbra::cli {

namespace {

// Prints the header, or with --load compares, checks and writes a replacement. The current lines
// are fetched first in both cases, since they are the output of one and the comparison base of the
// other.
int runTextHeader(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--load"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // In recovery mode the header can still be read and repaired, as in the panel.
  CliFile opened = openCliFile("text-header", path, CatalogueUse::OfKind, true);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile& file = *opened.file;
  // Success in recovery mode is reported as kExitRecovery, so a caller can tell it from a normal
  // open; failures below return kExitFailed in either mode.
  const int done = opened.recovery() ? kExitRecovery : kExitOk;
  if (opened.kind != SeisFileKind::Segy) {
    std::fprintf(stderr, "lumbra-cli text-header: %s has no text header\n", shownName(path).c_str());
    return kExitFailed;
  }

  const std::vector<std::string> loaded = textHeaderLines(file.textHeader());
  if (const auto textFile = args.value("--load")) {
    const TextHeaderFileResult text = loadTextHeaderFile(*textFile);
    if (!text.ok) {
      std::fprintf(stderr, "%s\n", text.message.c_str());
      return kExitFailed;
    }
    // This test comes before the remote and read-only checks, so loading an identical text
    // succeeds even on a file that cannot be written, and nothing is written.
    if (!textHeaderChanged(text.lines, loaded)) {
      std::fprintf(stderr, "lumbra-cli text-header: the text header already holds this text\n");
      return done;
    }
    if (file.isRemote()) {
      std::fprintf(stderr, "Cannot Save Text Header\nlumbra-cli text-header: %s\n",
                   file.readOnlyMessage().c_str());
      return kExitFailed;
    }
    if (file.isReadOnly()) {
      std::fprintf(stderr, "Cannot Save Text Header\nlumbra-cli text-header: %s is read-only\n",
                   shownName(path).c_str());
      return kExitFailed;
    }
    // 40 lines of 80 characters make the 3200 bytes.
    uint8_t header[3200];
    composeTextHeader(text.lines, header);
    // An empty list means the write succeeded; otherwise the first failure is printed and ends the
    // command.
    for (const std::string& failure : writeHeadersBack(file, header, nullptr)) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      return kExitFailed;
    }
    return done;
  }

  std::string out;
  for (const std::string& line : loaded) out += line + '\n';
  std::fputs(out.c_str(), stdout);
  // Output is buffered, so a full disk or closed pipe may only show up at the flush.
  if (std::fflush(stdout) != 0) return kExitFailed;
  return done;
}

const CliRegistration registration(
    {"text-header", "text-header FILE [--load TEXTFILE]",
     "print the 40 lines of the text header, or write a text file (40 lines of 80 characters) into it",
     runTextHeader});

}  // namespace

}  // namespace lumbra::cli
