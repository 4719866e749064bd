#include "survey/header_windows.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "codec/header_field.h"
#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "survey/survey_geometry.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;
using test::TempDir;

std::unique_ptr<SeisFile> openFile(const std::string& path) {
  OpenedSeisFile o = openSeisFile(path, CatalogueUse::OfKind);
  EXPECT_TRUE(o.file && o.file->isOpen()) << o.message;
  return std::move(o.file);
}

// Keys that differ in every trace, at the standard position and as a 2-byte word further up.
SeismicFixture keyedFixture(FixtureLayout layout, int64_t traces, int samples) {
  SeismicFixture f;
  f.layout = layout;
  f.format = layout == FixtureLayout::Cst ? 1 : 5;
  if (layout == FixtureLayout::Cst) f.intervalUs = 2000;
  f.traces = traces;
  f.samples = samples;
  f.value = [](int64_t, int) { return 0.0; };
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({189, 4, static_cast<double>(7 * k - 3000)});
    h.push_back({71, 2, static_cast<double>(k % 30000 - 15000)});
  };
  return f;
}

// The keys of every trace as the file object reads each header on its own.
void expectKeysAsEachHeaderSays(SeisFile& file, const SurveyKeys& keys, const std::vector<int32_t>& il,
                                const std::vector<int32_t>& xl) {
  std::vector<uint8_t> h(static_cast<size_t>(file.headerRecordSize()));
  ASSERT_EQ(il.size(), static_cast<size_t>(file.traceCount()));
  for (int64_t k = 0; k < file.traceCount(); ++k) {
    ASSERT_TRUE(file.readTraceHeader(k, h.data()));
    const auto value = [&](const SurveyKeyField& f) {
      return static_cast<int32_t>(
          readField(f.type, h.data(), f.position, file.headerRecordSize(), file.isBigEndian()));
    };
    ASSERT_EQ(il[static_cast<size_t>(k)], value(keys.inlineKey)) << "trace " << k;
    ASSERT_EQ(xl[static_cast<size_t>(k)], value(keys.crosslineKey)) << "trace " << k;
  }
}

// Every layout and both ways of reading (runs of records close together, over several threads
// for a large file; far-apart records one by one): the same keys as the file object's own header
// reads, progress in whole per cents in order, and a stop in the middle.
TEST(HeaderWindowsTest, KeysOfEveryTraceInEveryLayout) {
  struct Case {
    const char* name;
    FixtureLayout layout;
    int64_t traces;
    int samples;
  };
  const std::vector<Case> cases = {
      {"SEG-Y, a file large enough for several threads", FixtureLayout::Segy, 10000, 1000},
      {"SEG-Y, records far apart", FixtureLayout::Segy, 300, 4200},
      {"SEG-Y, one trace", FixtureLayout::Segy, 1, 20},
      {"record-framed", FixtureLayout::CggStage, 500, 30},
      {"SU", FixtureLayout::Su, 500, 30},
      {"CST", FixtureLayout::Cst, 500, 250},
  };
  const std::vector<SurveyKeys> keyPairs = {{{189, 4}, {71, 2}},
                                            {{71, 2}, {189, 4}},
                                            // A field past the record's end reads as 0.
                                            {{189, 4}, {255, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.file(c.layout == FixtureLayout::Cst ? "keys.cst" : "keys.sgy");
    keyedFixture(c.layout, c.traces, c.samples).write(path);
    auto file = openFile(path);
    ASSERT_EQ(file->traceCount(), c.traces);
    for (const SurveyKeys& keys : keyPairs) {
      std::vector<int32_t> il, xl;
      std::vector<int> percents;
      ASSERT_TRUE(readSurveyKeys(*file, keys, il, xl, Progress{[&](int p) {
        percents.push_back(p);
        return true;
      }}));
      expectKeysAsEachHeaderSays(*file, keys, il, xl);
      ASSERT_FALSE(percents.empty());
      for (size_t i = 0; i < percents.size(); ++i) ASSERT_EQ(percents[i], static_cast<int>(i));
      if (c.traces >= 100) {
        EXPECT_EQ(percents.back(), 99);
      }
    }
    if (c.traces >= 100) {
      std::vector<int32_t> il, xl;
      int last = -1;
      EXPECT_FALSE(readSurveyKeys(*file, keyPairs[0], il, xl, Progress{[&](int p) {
        last = p;
        return p < 50;
      }}));
      EXPECT_EQ(last, 50);
    }
  }
}

// A list of traces in any order, and a file that another program cuts short while it is open:
// the traces whose records are gone are left out, the others read.
TEST(HeaderWindowsTest, ListedTracesAndAFileCutShort) {
  TempDir dir;
  const std::string path = dir.file("keys.sgy");
  const SeismicFixture f = keyedFixture(FixtureLayout::Segy, 10000, 1000);
  f.write(path);
  auto file = openFile(path);
  const std::vector<int64_t> listed = {9999, 0, 5000, 5001, 5002, 17, 10000, -1, 3};
  std::vector<int32_t> got(listed.size(), 0);
  std::vector<int> seen(listed.size(), 0);
  const auto take = [&](int64_t place, int64_t k, const uint8_t* w) {
    ASSERT_EQ(k, listed[static_cast<size_t>(place)]);
    ++seen[static_cast<size_t>(place)];
    got[static_cast<size_t>(place)] = static_cast<int32_t>(readField(4, w, 1, 4, true));
  };
  ASSERT_TRUE(readHeaderWindows(*file, listed, 188, 4, take));
  for (size_t i = 0; i < listed.size(); ++i) {
    const bool trace = listed[i] >= 0 && listed[i] < 10000;
    EXPECT_EQ(seen[i], trace ? 1 : 0) << "place " << i;
    if (trace) {
      EXPECT_EQ(got[i], 7 * listed[i] - 3000) << "place " << i;
    }
  }

  // Cut inside the header of trace 6000.
  ASSERT_EQ(::truncate(path.c_str(), f.traceOffset(6000) + 100), 0);
  std::vector<int32_t> il, xl;
  ASSERT_TRUE(readSurveyKeys(*file, {{189, 4}, {71, 2}}, il, xl));
  for (int64_t k : {int64_t{0}, int64_t{3000}, int64_t{5999}})
    EXPECT_EQ(il[static_cast<size_t>(k)], 7 * k - 3000);
  for (int64_t k : {int64_t{6000}, int64_t{6001}, int64_t{9999}}) EXPECT_EQ(il[static_cast<size_t>(k)], 0);
}

}  // namespace
}  // namespace lumbra
