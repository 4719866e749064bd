// lumbra-cli header FILE N: the trace header of one trace as the trace header panel lists it.

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/trace_dump.h"
#include "headers/seis_hdr_descr.h"

namespace lumbra::cli {

namespace {

int runHeader(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {}, {});
  const std::string& path = args.require(0, "FILE");
  const long long number = parseInt64Option("N", args.require(1, "trace number N"));
  if (args.positional().size() > 2) throw UsageError{"unexpected argument " + args.positional()[2]};

  // The file object and the catalogue (with the user's custom headers of that kind) that the
  // desktop program chooses when it opens the file.
  CliFile opened = openCliFile("header", path, CatalogueUse::OfKindAndCustom, true);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile* file = opened.file.get();
  SeisHdrDescr& descr = currentHdrDescr();
  // In recovery mode the panel shows the first trace's header, which can still be read.
  const bool recovery = opened.recovery();
  const int64_t count = recovery ? 1 : file->traceCount();
  if (number < 1 || number > count) {
    std::fprintf(stderr, "lumbra-cli header: trace %lld is outside the file (traces 1 to %lld)\n",
                 number, static_cast<long long>(count));
    return kExitUsage;
  }

  uint8_t header[SeisFile::kHeaderCopySize] = {};
  if (!file->readTraceHeader(number - 1, header)) {
    std::fprintf(stderr, "lumbra-cli header: cannot read the header of trace %lld of %s\n", number,
                 path.c_str());
    return recovery ? kExitRecovery : kExitFailed;
  }

  std::string out = "Value\tDescription\tBytes\n";
  for (int i = 0; i < descr.fieldCount(); ++i) {
    out += traceFieldValueText(file->headerValueOf(number - 1, i, header));
    out += '\t';
    out += descr.description(i);
    out += '\t';
    out += traceFieldBytesText(descr.typeCode(i), descr.position(i));
    out += '\n';
  }
  std::fputs(out.c_str(), stdout);
  if (std::fflush(stdout) != 0) return kExitFailed;
  return recovery ? kExitRecovery : kExitOk;
}

const CliRegistration registration(
    {"header", "header FILE N",
     "list the trace header of trace N (value, description, bytes), custom headers included",
     runHeader});

}  // namespace

}  // namespace lumbra::cli
