// lumbra-cli as scripts meet it: --json of info, header and binary-header, and --help of every
// command.

#include <gtest/gtest.h>

#ifdef LUMBRA_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "headers/segy_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

#include "data/binary_header_table.h"

namespace lumbra {
namespace {

class CliJsonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SeismicFixture f;
    f.traces = 7;
    f.samples = 120;
    f.intervalUs = 2000;
    f.traceFields = [](int64_t k, std::vector<test::FixtureField>& h) {
      h.push_back({21, 4, 500.0 + k});    // CDP
      h.push_back({189, 4, 1200.0 + k});  // inline
    };
    path = dir.file("j.sgy");
    f.write(path);
  }
  test::CommandResult run(const std::string& args) const {
    return test::runCommand("LUMBRA_SETTINGS='" + dir.file("settings.json") + "' '" + test::cliPath() + "' " +
                            args);
  }
  test::TempDir dir;
  std::string path;
};

TEST_F(CliJsonTest, HeaderAsJson) {
  const auto r = run("header '" + path + "' 3 --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["trace"], 3);
  EXPECT_EQ(doc["catalogue"], "SEG-Y");
  const auto& fields = doc["fields"];
  ASSERT_EQ(fields.size(), static_cast<size_t>(SegyHdrDescr::kBuiltinCount));
  bool inline_ = false, cdp = false;
  for (const auto& field : fields) {
    if (field["name"] == "INLINE#") {
      inline_ = true;
      EXPECT_EQ(field["value"], 1202);
      EXPECT_EQ(field["first_byte"], 189);
      EXPECT_EQ(field["last_byte"], 192);
      EXPECT_EQ(field["description"], "+ Inline Number");
    }
    if (field["name"] == "CDP") {
      cdp = true;
      EXPECT_EQ(field["value"], 502);
    }
  }
  EXPECT_TRUE(inline_);
  EXPECT_TRUE(cdp);
  // The trace index has no bytes.
  EXPECT_FALSE(fields[0].contains("first_byte"));
  EXPECT_EQ(fields[0]["value"], 3);
}

TEST_F(CliJsonTest, InfoAsJson) {
  const auto r = run("info '" + path + "' --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto doc = nlohmann::json::parse(r.out);
  EXPECT_EQ(doc["type"], "SEG-Y");
  EXPECT_EQ(doc["traces"], 7);
  EXPECT_EQ(doc["samples"], 120);
  EXPECT_EQ(doc["interval_us"], 2000);
  EXPECT_EQ(doc["recovery_mode"], false);
  // The report's lines are the plain command's output.
  const auto plain = run("info '" + path + "'");
  std::string joined;
  for (const auto& line : doc["report"]) joined += line.get<std::string>() + "\n";
  EXPECT_EQ(joined.substr(0, plain.out.size()), plain.out);
  EXPECT_GT(doc["report"].size(), 3u);
}

// The text output's rows as (value, description, bytes).
std::vector<std::vector<std::string>> tabRows(const std::string& out) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : test::linesOf(out)) {
    std::vector<std::string> cells(1);
    for (const char c : line) {
      if (c == '\t')
        cells.emplace_back();
      else
        cells.back() += c;
    }
    rows.push_back(cells);
  }
  return rows;
}

TEST_F(CliJsonTest, BinaryHeaderAsJsonMatchesTheTextOutput) {
  // Values of every kind, the signed and unsigned ends of 16-bit fields and the revision among them.
  const std::string set =
      " --all --set 1=-2000000000 --set 5=1201 --set 13=-7 --set 17=65535 --set 25=5 --set 301=1.10";
  const auto written = run("binary-header '" + path + "'" + set + " --json");
  ASSERT_EQ(written.status, 0) << written.err;
  // The interval now reads as -1: the file opens with its traces' interval, and says so (status 3).
  const auto text = run("binary-header '" + path + "'");
  ASSERT_EQ(text.status, 3) << text.err;
  EXPECT_NE(text.err.find("Sample interval -1 in the binary header"), std::string::npos) << text.err;
  const auto doc = nlohmann::json::parse(run("binary-header '" + path + "' --json").out);
  // The output of the writing run is the header after the write.
  EXPECT_EQ(nlohmann::json::parse(written.out), doc);

  EXPECT_EQ(doc["file"], path);
  EXPECT_EQ(doc["byte_order"], "big-endian");
  const auto rows = tabRows(text.out);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kBinHeaderFieldCount) + 1);
  const auto& fields = doc["fields"];
  ASSERT_EQ(fields.size(), static_cast<size_t>(kBinHeaderFieldCount));
  for (int row = 0; row < kBinHeaderFieldCount; ++row) {
    SCOPED_TRACE(row);
    const auto& field = fields[static_cast<size_t>(row)];
    const auto& cells = rows[static_cast<size_t>(row) + 1];
    ASSERT_EQ(cells.size(), 3u);
    const std::string value = field["value"].is_string() ? field["value"].get<std::string>()
                                                         : std::to_string(field["value"].get<long long>());
    EXPECT_EQ(value, cells[0]);
    EXPECT_EQ(field["description"], cells[1]);
    char bytes[32];
    std::snprintf(bytes, sizeof bytes, "%3d-%3d ", field["first_byte"].get<int>(),
                  field["last_byte"].get<int>());
    EXPECT_EQ(bytes, cells[2]);
  }
  // Numbers are numbers, the revision keeps its text.
  EXPECT_EQ(fields[0]["value"], -2000000000);
  EXPECT_EQ(fields[1]["value"], 1201);
  EXPECT_EQ(fields[3]["value"], -7);
  EXPECT_EQ(fields[5]["value"], 65535);
  EXPECT_EQ(fields[28]["value"], "1.10");
  // What --set may change, without and with --all; the samples number never.
  EXPECT_EQ(fields[0]["editable"], true);
  EXPECT_EQ(fields[5]["editable"], false);
  EXPECT_EQ(fields[5]["editable_with_all"], true);
  EXPECT_EQ(fields[kBinHeaderSamplesNumberRow]["editable_with_all"], false);

  // A refused write prints nothing on standard output, JSON or not.
  const auto refused = run("binary-header '" + path + "' --set 13=70000 --json");
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.out.empty()) << refused.out;
}

TEST(CliBinaryHeaderPeer, JsonValuesAgreeWithSegyio) {
#ifndef LUMBRA_HAVE_SEGYIO
  GTEST_SKIP() << "segyio is not installed";
#else
  const std::filesystem::path data = test::segyioTestData();
  if (!std::filesystem::is_directory(data)) GTEST_SKIP() << "no test data at " << data;
  test::TempDir dir;
  int compared = 0;
  for (const char* name : {"small.sgy", "small-lsb.sgy", "Format1lsb.sgy", "Format5msb.sgy", "long.sgy"}) {
    SCOPED_TRACE(name);
    const std::string path = (data / name).string();
    if (!std::filesystem::exists(path)) continue;
    const auto r = test::runCommand("LUMBRA_SETTINGS='" + dir.file("settings.json") + "' '" +
                                    test::cliPath() + "' binary-header '" + path + "' --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    const bool lsb = doc["byte_order"] == "little-endian";
    EXPECT_EQ(lsb, std::string(name).find("lsb") != std::string::npos);

    segy_file* fp = segy_open(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    if (lsb) segy_set_format(fp, SEGY_LSB);
    char bin[SEGY_BINARY_HEADER_SIZE];
    ASSERT_EQ(segy_binheader(fp, bin), SEGY_OK);
    segy_close(fp);
    int fieldsCompared = 0;
    for (int row = 0; row < kBinHeaderFieldCount; ++row) {
      const auto& field = doc["fields"][static_cast<size_t>(row)];
      // segyio names every field of the standard layout but the revision (two one-byte numbers
      // here, one 16-bit number there); the vendor's samples number lies in its unassigned bytes.
      const int byte = field["first_byte"].get<int>();
      // Nor the fields of revision 2, which segyio 1.8.3 does not know.
      if (field["value"].is_string() || (byte > 60 && byte < 300) || byte > 306) continue;
      int32_t peer = 0;
      ASSERT_EQ(segy_get_bfield(bin, 3200 + byte, &peer), SEGY_OK) << byte;
      // segyio reads every 16-bit field as signed; the sample counts and intervals are unsigned
      // here, so that long.sgy's 60000 samples are not -5536.
      const bool unsigned16 = kBinHeaderFields[static_cast<size_t>(row)].kind == BinHeaderField::Kind::UInt16;
      EXPECT_EQ(field["value"].get<long long>(), unsigned16 ? static_cast<uint16_t>(peer) : peer)
          << "byte " << byte;
      ++fieldsCompared;
    }
    EXPECT_EQ(fieldsCompared, kBinHeaderFieldCount - 10);
    ++compared;
  }
  EXPECT_GE(compared, 2);
#endif
}

TEST_F(CliJsonTest, EveryCommandAnswersHelpWithItsOwnUsage) {
  const auto all = run("--help");
  ASSERT_EQ(all.status, 0);
  std::vector<std::string> names;
  std::istringstream in(all.out);
  bool inCommands = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "Commands:") {
      inCommands = true;
      continue;
    }
    if (inCommands && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != '-' && line[2] != ' ')
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    if (inCommands && line.empty()) inCommands = false;
  }
  ASSERT_GE(names.size(), 8u) << all.out;
  for (const std::string& name : names) {
    const auto r = run(name + " --help");
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.out.rfind("Usage: lumbra-cli " + name, 0), 0u) << name << ": " << r.out;
  }
  EXPECT_NE(run("header --help").out.find("--json"), std::string::npos);
  EXPECT_NE(run("info --help").out.find("--json"), std::string::npos);
  EXPECT_NE(run("binary-header --help").out.find("--json"), std::string::npos);
}

}  // namespace
}  // namespace lumbra
