/*
 * Turns a command line into one run of a registered command and its result into the exit status.
 * The first argument picks the command from CliRegistry, whose entries also supply the help text.
 * The remaining arguments pass through takeOpenOptions and then go to the command's run function.
 * Failures of remote reads are collected by a callback during the run and can override the status
 * the command returns. Exceptions end here too: UsageError gives the usage status, other standard
 * exceptions the failure status.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "util/version.h"

using namespace lumbra::cli;

// The caller chooses the stream: stdout when help was asked for, stderr when the command line was
// empty.
static void printHelp(FILE* out) {
  std::fprintf(out,
               "Usage: lumbra-cli COMMAND [options]\n\n"
               "Batch commands over Lumbra's seismic file core.\n"
               "Trace numbers are 1-based numbers in the file.\n\n"
               "Commands:\n");
  // The usage is padded to 60 columns but not cut, so a longer one pushes its summary to the
  // right.
  for (const auto& c : CliRegistry::all())
    std::fprintf(out, "  %-60s %s\n", c.usage.c_str(), c.summary.c_str());
  std::fprintf(out,
               "\n  --help       show this text\n  --version    show the version\n"
               "\nOptions of every command that opens a file:\n"
               "  --ibm-order auto|msb|lsb   byte order of IBM samples in little-endian files\n"
               "                             (auto: decided from the samples)\n"
               "  --su-interval MS           sample interval of SU files whose traces give none\n"
               "                             (default 1 ms)\n"
               "FILE may be an http:// or https:// address of a file on a web server, read in\n"
               "place through byte ranges (never written). $LUMBRA_HTTP_CACHE_MB sets its memory\n"
               "cache (64), $LUMBRA_HTTP_DISK_CACHE_MB an on-disk cache in the user cache folder\n"
               "(0: none), $LUMBRA_HTTP_TIMEOUT_S how long a silent server is waited for (20).\n\n"
               "Exit status: 0 success, 1 the operation failed or was refused, 2 bad usage or a\n"
               "file that cannot be opened, 3 a file opened in recovery mode or with headers that\n"
               "do not fit its data (the warnings go to stderr).\n");
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    printHelp(stderr);
    return kExitUsage;
  }
  const std::string name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp(stdout);
    return kExitOk;
  }
  if (name == "--version") {
    std::printf("lumbra-cli %s (build %s)\n", lumbra::VersionText(), lumbra::BuildDate());
    return kExitOk;
  }
  const CliCommand* command = CliRegistry::find(name);
  if (!command) {
    std::fprintf(stderr, "lumbra-cli: unknown command '%s' (see lumbra-cli --help)\n", name.c_str());
    return kExitUsage;
  }
  // Without the command's name in front, operand 0 of the command is its first real argument, such
  // as FILE.
  args.erase(args.begin());
  // Looking for --help before anything is parsed lets it work even when required operands or
  // options are absent.
  for (const auto& a : args) {
    if (a == "--") break;  // what follows is an operand, even "--help"
    if (a == "--help") {
      std::printf("Usage: lumbra-cli %s\n%s\n", command->usage.c_str(), command->summary.c_str());
      return kExitOk;
    }
  }
  // A file on a web server whose reads fail: each new message once on stderr, and the run fails
  // even when the command itself went on (with zeros where the bytes did not come).
  bool remoteFault = false;
  std::string lastFault;
  // The callback refers to remoteFault, lastFault and name, which are locals of main, so they stay
  // valid for the whole run below.
  lumbra::remoteReading().fault = [&](const std::string& message) {
    if (message.empty()) return;  // reads work again: the run has failed all the same
    remoteFault = true;
    // Only the message before is compared: the sequence A, A, B, A prints A, B, A.
    if (message == lastFault) return;
    lastFault = message;
    std::fprintf(stderr, "lumbra-cli %s: %s\n", name.c_str(), message.c_str());
  };
  try {
    // This has to come before run, because the option lists of commands such as info and select do
    // not name the options shared by all file-opening commands.
    takeOpenOptions(args);
    const int code = command->run(args);
    // A usage error keeps its own status. Success, failure and recovery all become failure once a
    // remote read has gone wrong.
    if (remoteFault && code != kExitUsage) return kExitFailed;
    // Only a success is changed to the recovery status for a doubtful file; a failure stays a
    // failure.
    return code == kExitOk && cliOpenedDoubtfulFile() ? kExitRecovery : code;
  } catch (const UsageError& e) {
    std::fprintf(stderr, "lumbra-cli %s: %s\n", name.c_str(), e.message.c_str());
    return kExitUsage;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lumbra-cli %s: %s\n", name.c_str(), e.what());
    return kExitFailed;
  }
}
