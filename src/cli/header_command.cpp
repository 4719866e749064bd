// lumbra-cli header FILE N: the trace header of one trace as the trace header panel lists it.

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "headers/seis_hdr_descr.h"

namespace lumbra::cli {

namespace {

// A value cut toward zero, as an integer. Values beyond the int range are written in full rather
// than wrapped; a value that is no number is written as "nan".
std::string valueText(double v) {
  char text[512];
  if (std::isnan(v)) return "nan";
  const double t = std::trunc(v);
  if (t >= INT_MIN && t <= INT_MAX)
    std::snprintf(text, sizeof text, "%d", static_cast<int>(t));
  else
    std::snprintf(text, sizeof text, "%.0f", t);
  return text;
}

// "first-last " byte range of a field; the size is the last decimal digit of its type code.
std::string bytesText(int type, int position) {
  if (type < 1) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%3lld-%3lld ", static_cast<long long>(position),
                static_cast<long long>(position) + type % 10 - 1);
  return text;
}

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
    out += valueText(file->headerValueOf(number - 1, i, header));
    out += '\t';
    out += descr.description(i);
    out += '\t';
    out += bytesText(descr.typeCode(i), descr.position(i));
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
