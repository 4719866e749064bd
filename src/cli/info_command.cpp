// lumbra-cli info FILE [--json]: the summary report of the "&Summary" page.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/segy_file.h"
#include "data/seis_file.h"
#include "data/summary_report.h"

#include <nlohmann/json.hpp>

namespace lumbra::cli {

namespace {

// Both output forms come from the same opened file and the same report lines. Usage faults leave
// as UsageError, which main turns into a message and an exit status.
int runInfo(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {}, {"--json"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};

  // The same choice of file object as the desktop program makes; a file in recovery mode still
  // has its report.
  const CliFile opened = openCliFile("info", path, CatalogueUse::OfKind, true);
  // A set exitCode means that opening has already decided the outcome, so this test must stay
  // ahead of every use of opened.file.
  if (opened.exitCode) return *opened.exitCode;

  const std::vector<std::string> report = summaryReport(*opened.file);
  if (args.has("--json")) {
    // The facts a script needs, and the report's lines as the page shows them.
    const SeisFile& f = *opened.file;
    // ordered_json keeps the keys in the order they are assigned, so moving an assignment below
    // also moves the key in the output.
    nlohmann::ordered_json doc;
    doc["file"] = shownName(path);
    doc["type"] = f.typeName();
    doc["recovery_mode"] = opened.recovery();
    doc["read_only"] = f.isReadOnly();
    doc["traces"] = f.traceCount();
    doc["samples"] = f.sampleCount(false);
    // The interval is held in seconds: 0.002 s is written as 2000.
    doc["interval_us"] = f.sampleInterval() * 1e6;
    doc["format_code"] = f.formatCode();
    doc["bytes_per_sample"] = f.bytesPerSample();
    doc["big_endian"] = f.isBigEndian();
    // The cast gives null for other file classes, and the keys set in this block are then absent
    // rather than null. A script has to test for them.
    if (const auto* segy = dynamic_cast<const SegyFile*>(&f)) {
      const SegyGeometry& g = segy->geometry();
      doc["byte_order_reason"] = g.byteOrderReason;
      doc["byte_order_constant"] = g.byteOrderConstant;
      // These two keys appear only for format code 1 in a file that is not big-endian, where the
      // samples' byte order is reported separately from the file's.
      if (f.formatCode() == 1 && !f.isBigEndian()) {
        doc["ibm_words_big_endian"] = f.samplesBigEndian();
        doc["ibm_order_reason"] = segy->ibmOrderReason();
      }
      if (!f.isSu()) {
        doc["revision"] = std::to_string(g.revision) + "." + std::to_string(g.revisionMinor);
        doc["extended_text_headers"] = segy->extendedTextHeaders();
        doc["trace_header_extensions"] = g.headerExtensions;
        doc["first_trace_offset"] = g.traceStart;
        doc["declared_trace_count"] = g.declaredTraceCount;
      } else {
        doc["interval_from_setting"] = segy->suIntervalFromSetting();
      }
    }
    doc["warnings"] = f.openWarnings();
    doc["report"] = report;
    // With the replace handler, bytes that are not valid UTF-8, for instance in a warning or
    // report line, become replacement characters. The default handler would throw and no JSON
    // would be written.
    std::fputs((doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n").c_str(), stdout);
  } else {
    std::fputs(joinReportLines(report, "\n").c_str(), stdout);
  }
  // Output is buffered, so a full disk or closed pipe may show up only at this flush.
  if (std::fflush(stdout) != 0) return kExitFailed;
  return opened.recovery() ? kExitRecovery : kExitOk;
}

// The object is constructed during static initialisation, which puts the command into the registry
// before main looks it up.
const CliRegistration registration({"info", "info FILE [--json]",
                                    "print the summary report of a seismic file; --json writes one JSON "
                                    "object with the file's facts and the report's lines",
                                    runInfo});

}  // namespace

}  // namespace lumbra::cli
