// lumbra-cli as scripts meet it: --json of info and header, and --help of every command.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "headers/segy_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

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
      h.push_back({21, 4, 500.0 + k});   // CDP
      h.push_back({189, 4, 1200.0 + k}); // inline
    };
    path = dir.file("j.sgy");
    f.write(path);
  }
  test::CommandResult run(const std::string& args) const {
    return test::runCommand("LUMBRA_SETTINGS='" + dir.file("settings.json") + "' '" + test::cliPath() + "' " + args);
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
}

}  // namespace
}  // namespace lumbra
