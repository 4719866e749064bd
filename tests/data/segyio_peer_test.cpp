// Cross-checks against segyio, another SEG-Y library: the files it ships as test data and files
// written by the test fixture writer must give the same geometry, headers and samples in both
// programs for the sample formats both define alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

#ifdef LUMBRA_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

// What segyio reads from a file: geometry, a few trace header fields and decoded samples.
struct PeerTraces {
  bool ok = false;
  int format = 0;
  int samples = 0;
  int64_t traces = 0;
  float intervalUs = 0;
  std::vector<std::vector<float>> data;
  std::vector<std::map<int, int32_t>> fields;
};

const int kPeerFields[] = {1, 9, 21, 109, 115, 117, 189, 193};

#ifdef LUMBRA_HAVE_SEGYIO
// su: a file of traces only, little-endian when lsb; otherwise a SEG-Y file whose byte order is
// found from the format code of its binary header.
PeerTraces readWithSegyio(const std::string& path, bool su = false, bool lsb = false, int suSamples = 0) {
  PeerTraces r;
  segy_file* fp = segy_open(path.c_str(), "rb");
  if (!fp) return r;
  int format = SEGY_IEEE_FLOAT_4_BYTE;
  int samples = suSamples;
  long trace0 = 0;
  if (!su) {
    char bin[SEGY_BINARY_HEADER_SIZE];
    segy_binheader(fp, bin);
    format = segy_format(bin);
    if (format < 1 || format > 8) {
      lsb = true;
      segy_set_format(fp, SEGY_LSB);
      segy_binheader(fp, bin);
      format = segy_format(bin);
    }
    // segyio reads the sample count of the binary header as a signed 16-bit value.
    samples = segy_samples(bin) & 0xFFFF;
    trace0 = segy_trace0(bin);
  }
  const int bsize = segy_trsize(format, samples);
  int traces = 0;
  if (format < 1 || format > 8 || samples <= 0 || bsize <= 0 ||
      segy_set_format(fp, format | (lsb ? SEGY_LSB : SEGY_MSB)) != SEGY_OK ||
      segy_traces(fp, &traces, trace0, bsize) != SEGY_OK) {
    segy_close(fp);
    return r;
  }
  if (!su) segy_sample_interval(fp, 0.0f, &r.intervalUs);
  std::vector<char> buffer(bsize);
  for (int k = 0; k < traces; ++k) {
    if (segy_readtrace(fp, k, buffer.data(), trace0, bsize) != SEGY_OK ||
        segy_to_native(format, samples, buffer.data()) != SEGY_OK) {
      segy_close(fp);
      return r;
    }
    std::vector<float> values(samples);
    for (int i = 0; i < samples; ++i) {
      switch (format) {
        case 2: {
          int32_t v;
          std::memcpy(&v, buffer.data() + 4 * i, 4);
          values[i] = static_cast<float>(v);
          break;
        }
        case 3: {
          int16_t v;
          std::memcpy(&v, buffer.data() + 2 * i, 2);
          values[i] = v;
          break;
        }
        case 8: values[i] = static_cast<int8_t>(buffer[i]); break;
        default: std::memcpy(&values[i], buffer.data() + 4 * i, 4); break;
      }
    }
    r.data.push_back(values);
    char header[SEGY_TRACE_HEADER_SIZE];
    segy_traceheader(fp, k, header, trace0, bsize);
    std::map<int, int32_t> fields;
    for (const int f : kPeerFields) segy_get_field(header, f, &fields[f]);
    r.fields.push_back(fields);
  }
  segy_close(fp);
  // A file without a binary header takes its interval from the first trace header.
  if (su && !r.fields.empty()) r.intervalUs = static_cast<float>(r.fields[0][117]);
  r.ok = true;
  r.format = format;
  r.samples = samples;
  r.traces = traces;
  return r;
}
#endif

// A trace header field of an open file, read as segyio's field table sizes it.
int32_t ourField(const uint8_t* header, int pos, bool bigEndian) {
  switch (pos) {
    case 109:
    case 115:
    case 117: return readInt16At(header, pos, bigEndian);
    default: return readInt32At(header, pos, bigEndian);
  }
}

// Compares an open file with segyio's reading of it.
void expectSameAsPeer(SeisFile& file, const PeerTraces& peer, bool compareSamples, const std::string& what) {
  ASSERT_EQ(file.traceCount(), peer.traces) << what;
  ASSERT_EQ(file.sampleCount(), peer.samples) << what;
  EXPECT_EQ(file.formatCode(), peer.format) << what;
  // segyio takes the interval from a trace header too, so it has none without traces.
  if (peer.traces > 0) {
    EXPECT_FLOAT_EQ(static_cast<float>(file.sampleInterval() * 1e6), peer.intervalUs) << what;
  }
  for (int64_t k = 0; k < peer.traces; ++k) {
    const float* s = file.traceSamples(k);
    ASSERT_NE(s, nullptr) << what << " trace " << k;
    const uint8_t* h = file.traceHeader(k);
    for (const int f : kPeerFields)
      ASSERT_EQ(ourField(h, f, file.isBigEndian()), peer.fields[k].at(f))
          << what << " trace " << k << " field " << f;
    if (!compareSamples) continue;
    for (int i = 0; i < peer.samples; ++i)
      ASSERT_EQ(s[i], peer.data[k][i]) << what << " trace " << k << " sample " << i;
  }
}

class SegyioPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef LUMBRA_HAVE_SEGYIO
    GTEST_SKIP() << "segyio is not installed";
#endif
  }
};

// The results the reader must give for segyio's own test files (derived from their headers).
struct KnownFile {
  int result;  // without the writable bit
  int64_t traces;
  int samples;
  int format;
  int64_t junk;
};

const std::map<std::string, KnownFile>& knownFiles() {
  static const std::map<std::string, KnownFile> files = {
      {"Format1lsb.sgy", {kOpenLittleEndian, 414, 75, 1, 0}},
      {"Format1msb.sgy", {0, 414, 75, 1, 0}},
      {"Format2msb.sgy", {0, 414, 75, 2, 0}},
      {"Format3msb.sgy", {0, 414, 75, 3, 0}},
      {"Format5lsb.sgy", {kOpenLittleEndian, 414, 75, 5, 0}},
      {"Format5msb.sgy", {0, 414, 75, 5, 0}},
      {"Format8msb.sgy", {0, 414, 75, 8, 0}},
      // Two extended text headers, then 3 records of 256 bytes and 68 bytes left over.
      {"broken.sgy", {0, 3, 4, 1, 68}},
      // 60000 samples: more than a signed 16-bit count holds.
      {"long.sgy", {0, 3, 60000, 1, 0}},
      {"shot-gather.sgy", {0, 61, 25, 1, 0}},
      {"small-lsb.sgy", {kOpenLittleEndian, 25, 50, 1, 0}},
      {"small.sgy", {0, 25, 50, 1, 0}},
      {"text-embed-null.sgy", {0, 25, 50, 1, 0}},
      {"text.sgy", {0, 0, 1, 1, 0}},
      {"tiny.sgy", {0, 6, 4, 1, 0}},
      // SU files whose trace headers hold no sample interval: the setting's 1 ms.
      {"small.su", {kOpenSu, 25, 50, 5, 0}},
      {"small-lsb.su", {kOpenSu | kOpenLittleEndian, 25, 50, 5, 0}},
  };
  return files;
}

TEST_F(SegyioPeerTest, TestDataOfTheOtherLibrary) {
  if (!test::haveSegyioTestData()) GTEST_SKIP() << "no test data at " << test::segyioTestData();
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::directory_iterator(test::segyioTestData()))
    if (e.is_regular_file()) paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  ASSERT_FALSE(paths.empty());
  int compared = 0;
  for (const auto& p : paths) {
    const std::string name = p.filename().string();
    const std::string path = p.string();
    SCOPED_TRACE(name);
    std::unique_ptr<SeisFile> file;
    if (isCstFile(path))
      file = std::make_unique<CstFile>();
    else
      file = std::make_unique<SegyFile>();
    const int result = file->open(path);
    ASSERT_GE(result, kOpenRecovery);  // every file exists and is long enough
    if (result >= 0) {
      EXPECT_EQ((result & kOpenWritable) == 0, file->isReadOnly());
      for (int64_t k = 0; k < file->traceCount(); ++k) ASSERT_NE(file->traceSamples(k), nullptr);
    }
    const auto known = knownFiles().find(name);
    if (known != knownFiles().end()) {
      const KnownFile& want = known->second;
      EXPECT_EQ(result < 0 ? result : result & ~kOpenWritable, want.result);
      EXPECT_EQ(file->traceCount(), want.traces);
      if (result >= 0) {
        EXPECT_EQ(file->sampleCount(), want.samples);
        EXPECT_EQ(file->formatCode(), want.format);
        EXPECT_EQ(file->junkBytes(), want.junk);
      }
    }
    if (result < 0 || file->isSu() || file->typeName() != "SEG-Y") continue;
#ifdef LUMBRA_HAVE_SEGYIO
    const PeerTraces peer = readWithSegyio(path);
#else
    const PeerTraces peer;
#endif
    if (!peer.ok) continue;  // segyio refuses it (e.g. a size that is not whole traces)
    // IBM samples of little-endian files: segyio reads them in the file's byte order, and so does
    // this reader once the first traces show them stored so.
    const bool sameSamples = true;
    expectSameAsPeer(*file, peer, sameSamples, name);
    ++compared;
  }
  EXPECT_GE(compared, 10);
}

TEST_F(SegyioPeerTest, FixtureFilesReadAlikeInBothPrograms) {
  test::TempDir dir;
  struct Case {
    FixtureLayout layout;
    bool bigEndian;
    int format;
  } cases[] = {
      {FixtureLayout::Segy, true, 1},  {FixtureLayout::Segy, true, 2},  {FixtureLayout::Segy, true, 3},
      {FixtureLayout::Segy, true, 5},  {FixtureLayout::Segy, true, 8},  {FixtureLayout::Segy, false, 2},
      {FixtureLayout::Segy, false, 3}, {FixtureLayout::Segy, false, 5}, {FixtureLayout::Segy, false, 8},
      {FixtureLayout::Su, true, 5},    {FixtureLayout::Su, false, 5},
  };
  for (const auto& c : cases) {
    SeismicFixture f;
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    f.format = c.format;
    f.traces = 9;
    f.samples = 41;
    f.intervalUs = 3000;
    f.value = [](int64_t k, int i) { return (i - 20) * (k + 1) * 1.375; };
    if (c.format == 8) f.value = [](int64_t k, int i) { return ((i - 20) * (k + 1)) % 120; };
    f.traceFields = [](int64_t k, std::vector<test::FixtureField>& h) {
      h.push_back({189, 4, 1000.0 + k});
      h.push_back({193, 4, -7.0 * k});
      h.push_back({109, 2, -4.0 * k});
    };
    const std::string what = "format " + std::to_string(c.format) + (c.bigEndian ? " big" : " little") +
                             (c.layout == FixtureLayout::Su ? " su" : "");
    SCOPED_TRACE(what);
    const std::string path = dir.file("x.sgy");
    f.write(path);
#ifdef LUMBRA_HAVE_SEGYIO
    const bool su = c.layout == FixtureLayout::Su;
    const PeerTraces peer = readWithSegyio(path, su, !c.bigEndian, su ? f.samples : 0);
#else
    const PeerTraces peer;
#endif
    ASSERT_TRUE(peer.ok);
    // The fixture writer agrees with segyio ...
    ASSERT_EQ(peer.traces, 9);
    ASSERT_EQ(peer.samples, 41);
    for (int64_t k = 0; k < 9; ++k)
      for (int i = 0; i < 41; ++i) ASSERT_EQ(peer.data[k][i], static_cast<float>(f.stored(k, i)));
    // ... and so does the reader.
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    expectSameAsPeer(file, peer, true, what);
  }
}

}  // namespace
}  // namespace lumbra
