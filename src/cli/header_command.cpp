// lumbra-cli header FILE N [--json] [--width 2|4]: the trace header of one trace as the trace
// header panel lists it, with each field's short name (the name --label, --columns and expressions
// take), followed by its trace header extensions (when the file has them) as the panel's dump shows
// them: 2- or 4-byte signed integers in the file's byte order.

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

#include <nlohmann/json.hpp>

namespace lumbra::cli {

namespace {

int runHeader(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--width"}, {"--json"});
  const std::string& path = args.require(0, "FILE");
  const bool json = args.has("--json");
  const long long number = parseInt64Option("N", args.require(1, "trace number N"));
  if (args.positional().size() > 2) throw UsageError{"unexpected argument " + args.positional()[2]};
  const int width = args.value("--width") ? parseIntOption("--width", *args.value("--width")) : 4;
  if (width != 2 && width != 4) throw UsageError{"option --width: expected 2 or 4"};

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
    std::fprintf(stderr, "lumbra-cli header: trace %lld is outside the file (traces 1 to %lld)\n", number,
                 static_cast<long long>(count));
    return kExitUsage;
  }

  uint8_t header[SeisFile::kHeaderCopySize] = {};
  if (!file->readTraceHeader(number - 1, header)) {
    std::fprintf(stderr, "lumbra-cli header: cannot read the header of trace %lld of %s\n", number,
                 shownName(path).c_str());
    return recovery ? kExitRecovery : kExitFailed;
  }

  // The extensions follow the header record; in recovery mode the file has no layout to find them.
  const int headerLength = file->headerRecordSize();
  std::vector<uint8_t> record;
  if (!recovery && file->sampleOffset() > headerLength) {
    record = traceHeaderBytes(*file, number - 1);
    if (record.empty()) {
      std::fprintf(stderr, "lumbra-cli header: cannot read the header extensions of trace %lld of %s\n",
                   number, path.c_str());
      return kExitFailed;
    }
  }
  const int extensionBytes = record.empty() ? 0 : static_cast<int>(record.size()) - headerLength;
  const int extensionRows = dumpRowCount(static_cast<int>(record.size()), headerLength + 1, width);

  std::string out;
  if (json) {
    // One object per field; a value that is no number is null, integers stay exact.
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (int i = 0; i < descr.fieldCount(); ++i) {
      const double v = std::trunc(file->headerValueOf(number - 1, i, header));
      nlohmann::ordered_json f;
      f["name"] = descr.fieldName(i);
      f["description"] = descr.description(i);
      if (std::isnan(v))
        f["value"] = nullptr;
      else if (std::fabs(v) < 9.0e15)
        f["value"] = static_cast<long long>(v);
      else
        f["value"] = v;
      if (descr.typeCode(i) >= 1) {
        f["first_byte"] = descr.position(i);
        f["last_byte"] = descr.position(i) + descr.typeCode(i) % 10 - 1;
        f["type"] = descr.typeName(i);
      }
      fields.push_back(std::move(f));
    }
    nlohmann::ordered_json doc;
    doc["file"] = shownName(path);
    doc["trace"] = number;
    doc["catalogue"] = descr.catalogueName();
    doc["fields"] = std::move(fields);
    if (extensionBytes > 0) {
      nlohmann::ordered_json words = nlohmann::ordered_json::array();
      for (int r = 0; r < extensionRows; ++r) {
        const int first = headerLength + 1 + width * r;
        words.push_back(
            {{"first_byte", first},
             {"last_byte", first + width - 1},
             {"value", dumpValue(record.data(), headerLength + 1, width, r, file->isBigEndian())}});
      }
      nlohmann::ordered_json ext;
      ext["count"] = extensionBytes / headerLength;
      ext["first_byte"] = headerLength + 1;
      ext["last_byte"] = headerLength + extensionBytes;
      ext["width"] = width;
      ext["words"] = std::move(words);
      doc["header_extensions"] = std::move(ext);
    }
    out = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  } else {
    out = "Value\tDescription\tBytes\tName\n";
    for (int i = 0; i < descr.fieldCount(); ++i) {
      out += traceFieldValueText(file->headerValueOf(number - 1, i, header));
      out += '\t';
      out += descr.description(i);
      out += '\t';
      out += traceFieldBytesText(descr.typeCode(i), descr.position(i));
      out += '\t';
      out += descr.fieldName(i);
      out += '\n';
    }
    if (extensionBytes > 0) {
      out += "\nTrace header extensions: " + std::to_string(extensionBytes / headerLength) + " (bytes " +
             std::to_string(headerLength + 1) + "-" + std::to_string(headerLength + extensionBytes) + ")\n";
      out += "Bytes\tValue\n";
      for (int r = 0; r < extensionRows; ++r) {
        out += dumpBytesText(headerLength + 1, width, r);
        out += '\t';
        out += std::to_string(dumpValue(record.data(), headerLength + 1, width, r, file->isBigEndian()));
        out += '\n';
      }
    }
  }
  std::fputs(out.c_str(), stdout);
  if (std::fflush(stdout) != 0) return kExitFailed;
  return recovery ? kExitRecovery : kExitOk;
}

const CliRegistration registration(
    {"header", "header FILE N [--json] [--width 2|4]",
     "list the trace header of trace N (value, description, bytes and the short name that --label, "
     "--columns and expressions take), custom headers included, then its trace header extensions "
     "as 2- or 4-byte integers (--width, 4 unless given); --json writes one JSON object",
     runHeader});

}  // namespace

}  // namespace lumbra::cli
