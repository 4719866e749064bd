// lumbra-cli undo-headers FILE --journal PATH: the trace headers changed by the last update-headers
// with that journal get their old values back.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "output/trace_header_update.h"

namespace lumbra::cli {

namespace {

// Loads the journal, then lets TraceHeaderUpdate put the old values into the opened file. The
// journal path is mandatory, and an empty one counts as missing.
int runUndoHeaders(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--journal"}, {});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto journal = args.value("--journal");
  if (!journal || journal->empty()) throw UsageError{"missing --journal PATH"};

  CliFile opened = openCliFile("undo-headers", path, CatalogueUse::OfKind);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();

  TraceHeaderUpdate update(*journal);
  // Tested before LoadJournal so that a missing or unreadable journal ends with a plain message
  // and the file's headers untouched.
  if (::access(journal->c_str(), R_OK) != 0) {
    std::fprintf(stderr, "Cannot open file: %s\n", journal->c_str());
    return kExitFailed;
  }
  update.LoadJournal();
  // Meaningful only after LoadJournal. An unfinished update is no reason to stop: the message
  // tells the user that just the journalled headers are restored, and the undo goes ahead.
  if (update.Interrupted())
    std::fprintf(stderr,
                 "The update that wrote this journal did not finish; putting back the %lld trace "
                 "header(s) it journalled\n",
                 static_cast<long long>(update.JournalRecordCount()));
  TerminalProgress progress("Undoing ...");
  const OutputResult result = update.Undo(*file, progress.progress());
  progress.finish();
  return reportOutcome(result.finished(), result.message);
}

const CliRegistration registration(
    {"undo-headers", "undo-headers FILE --journal PATH",
     "give the trace headers changed by the last update-headers with that journal their old values",
     runUndoHeaders});

}  // namespace

}  // namespace lumbra::cli
