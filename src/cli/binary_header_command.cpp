// lumbra-cli binary-header FILE [--set BYTE=VALUE ...] [--all] [--json]: the 39 fields of the binary
// header as the binary header panel shows them, or values written into them after the panel's checks.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "data/binary_header_table.h"
#include "codec/byte_order.h"
#include "data/header_write_back.h"

#include <nlohmann/json.hpp>

namespace lumbra::cli {

namespace {

// Splits at the first '=', so a value may hold another one: "5=a=b" gives byte 5 and value "a=b".
// A text starting with '=' names no byte and is refused, while "5=" passes with an empty value for
// the later check to judge.
BinHeaderAssignment parseAssignment(const std::string& text) {
  const size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError{"--set wants BYTE=VALUE, not " + text};
  BinHeaderAssignment a;
  a.byte = parseIntOption("--set", text.substr(0, eq));
  a.value = text.substr(eq + 1);
  return a;
}

// Works in the order parse, open, write, list. Bad arguments throw UsageError, and later failures
// print their reason on stderr and return an exit code, so stdout carries only the listing.
int runBinaryHeader(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--set"}, {"--all", "--json"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  std::vector<BinHeaderAssignment> assignments;
  // The assignments are parsed before the file is opened, so a malformed one ends the command
  // without touching the file.
  for (const std::string& s : args.values("--set")) assignments.push_back(parseAssignment(s));

  // The last argument accepts recovery mode, so a file in that state is still listed. The exit
  // code has to be tested before opened.file is dereferenced.
  CliFile opened = openCliFile("binary-header", path, CatalogueUse::OfKind, true);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile& file = *opened.file;
  // Kept for the end: a listing that succeeds on a file in recovery mode still returns
  // kExitRecovery rather than kExitOk.
  const int done = opened.recovery() ? kExitRecovery : kExitOk;
  if (opened.kind != SeisFileKind::Segy && opened.kind != SeisFileKind::Su) {
    std::fprintf(stderr, "lumbra-cli binary-header: %s has no binary header\n", shownName(path).c_str());
    return kExitFailed;
  }

  if (!assignments.empty()) {
    // The changed header comes back in applied.header, and that is what gets written below. A
    // refusal returns first, so one bad value stops the good ones too.
    const BinHeaderApplyResult applied = applyBinHeaderAssignments(
        file.binaryHeader(), assignments, args.has("--all"), file.isBigEndian(), true);
    if (!applied.ok) {
      std::fprintf(stderr, "lumbra-cli binary-header: %s; nothing written\n", applied.message.c_str());
      return kExitFailed;
    }
    if (file.isRemote()) {
      std::fprintf(stderr, "Cannot Save Bin Header\nlumbra-cli binary-header: %s\n",
                   file.readOnlyMessage().c_str());
      return kExitFailed;
    }
    if (file.isReadOnly() || file.isSu()) {
      std::fprintf(stderr, "Cannot Save Bin Header\nlumbra-cli binary-header: %s is %s\n",
                   shownName(path).c_str(), file.isSu() ? "an SU file" : "read-only");
      return kExitFailed;
    }
    // The body returns on its first pass, so only the first failure is printed. An empty list is
    // what lets the command go on to the listing.
    for (const std::string& failure : writeHeadersBack(file, nullptr, applied.header.data())) {
      std::fprintf(stderr, "%s\n", failure.c_str());
      return kExitFailed;
    }
  }

  // Fetched after the write step, so that the listing follows any change made by --set.
  const uint8_t* header = file.binaryHeader();
  std::string out;
  if (args.has("--json")) {
    // One object per field, in the panel's order. The value is the number shown; the revision,
    // shown as two numbers joined by a point, stays that text ("1.10" is not "1.1").
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (int row = 0; row < kBinHeaderFieldCount; ++row) {
      const BinHeaderField& f = kBinHeaderFields[static_cast<size_t>(row)];
      const std::string text = binHeaderValueText(header, row, file.isBigEndian());
      nlohmann::ordered_json field;
      field["description"] = f.description;
      field["first_byte"] = f.first;
      // The last byte is inclusive: a 4-byte field with first byte 5 ends at byte 8.
      field["last_byte"] = f.first + f.size - 1;
      // The shown text is turned back into a number by the field's kind. UInt64 needs stoull,
      // because stoll throws on values above 9223372036854775807.
      if (f.kind == BinHeaderField::Kind::Revision)
        field["value"] = text;
      else if (f.kind == BinHeaderField::Kind::Float64)
        field["value"] = std::stod(text);
      else if (f.kind == BinHeaderField::Kind::UInt64)
        field["value"] = std::stoull(text);
      else
        field["value"] = std::stoll(text);
      // Both answers are given whatever this run's --all says, so a reader of the JSON can tell
      // which fields need that flag.
      field["editable"] = binHeaderEditable(row, false);
      field["editable_with_all"] = binHeaderEditable(row, true);
      fields.push_back(std::move(field));
    }
    nlohmann::ordered_json doc;
    doc["file"] = shownName(path);
    doc["byte_order"] = file.isBigEndian() ? "big-endian" : "little-endian";
    doc["fields"] = std::move(fields);
    // The replace handler substitutes bytes that are not valid UTF-8, for instance in a file name,
    // where the default handler would throw.
    out = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    out = "Value\tDescription\tBytes\n";
    for (int row = 0; row < kBinHeaderFieldCount; ++row) {
      out += binHeaderValueText(header, row, file.isBigEndian());
      out += '\t';
      out += kBinHeaderFields[static_cast<size_t>(row)].description;
      out += '\t';
      out += binHeaderBytesText(row);
      out += '\n';
    }
  }
  std::fputs(out.c_str(), stdout);
  // Output is buffered, so a full disk or closed pipe may show only at the flush. The command then
  // fails even if a --set write has already been done.
  if (std::fflush(stdout) != 0) return kExitFailed;
  return done;
}

// Constructing this static object adds the command to the registry during static initialization;
// nothing has to refer to it by name.
const CliRegistration registration(
    {"binary-header", "binary-header FILE [--set BYTE=VALUE ...] [--all] [--json]",
     "list the 39 binary header fields (value, description, bytes), or set fields by their first "
     "byte (--all allows the dangerous ones); any bad value refuses the whole write; --json writes "
     "one JSON object (after the write, when --set is given)",
     runBinaryHeader});

}  // namespace

}  // namespace lumbra::cli
