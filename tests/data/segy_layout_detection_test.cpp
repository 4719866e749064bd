// Detection that must not depend on what was opened before or on which writer made the file:
// framing words in either byte order, extended text headers before the traces, and the byte order
// of IBM samples in little-endian files.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "data/summary_report.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "codec/sample_codec.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// A value of every trace and sample that IBM holds exactly, and varied enough that both byte
// orders are tried on many words.
double varied(int64_t k, int i) { return (i % 2 ? -1.0 : 1.0) * (1.5 + 0.25 * i + 3.0 * k); }

bool summaryHas(SegyFile& file, const std::string& line) {
  const auto lines = summaryReport(file);
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(SegyLayoutDetectionTest, FramedFilesAreFoundWhateverFileIsOpenBeside) {
  test::TempDir dir;
  // A plain file of each byte order, open while the framed files are detected and read.
  SeismicFixture plain[2];
  SegyFile beside[2];
  for (const bool big : {true, false}) {
    plain[big].bigEndian = big;
    plain[big].traces = 3;
    const std::string path = dir.file(big ? "plain-be.sgy" : "plain-le.sgy");
    plain[big].write(path);
    ASSERT_GE(beside[big].open(path), 0);
  }
  for (const bool fileBig : {true, false}) {
    SeismicFixture f;
    f.layout = FixtureLayout::CggStage;
    f.bigEndian = fileBig;
    f.format = 5;
    f.traces = 6;
    f.samples = 20;
    const std::string path = dir.file(fileBig ? "framed-be.sgy" : "framed-le.sgy");
    f.write(path);
    for (const bool before : {true, false}) {
      SCOPED_TRACE(std::string(fileBig ? "big-endian file" : "little-endian file") +
                   (before ? ", big-endian beside" : ", little-endian beside"));
      SegyFile& other = beside[before];
      ASSERT_NE(other.traceSamples(0), nullptr);
      EXPECT_TRUE(isSegyCandidate(path));
      SegyFile file;
      const int result = file.open(path);
      ASSERT_GE(result, 0);
      EXPECT_TRUE(result & kOpenCggStage);
      EXPECT_EQ((result & kOpenLittleEndian) != 0, !fileBig);
      ASSERT_EQ(file.traceCount(), 6);
      const float* s = file.traceSamples(5);
      ASSERT_NE(s, nullptr);
      EXPECT_FLOAT_EQ(s[7], static_cast<float>(f.stored(5, 7)));
      other.resetCache();
      const float* o = other.traceSamples(2);
      ASSERT_NE(o, nullptr);
      EXPECT_FLOAT_EQ(o[3], static_cast<float>(plain[before].stored(2, 3)));
      EXPECT_EQ(other.isBigEndian(), before);
    }
  }
}

// A plain file with n extended text headers inserted after the binary header.
std::vector<uint8_t> withExtendedHeaders(const SeismicFixture& f, int declared, int present) {
  std::vector<uint8_t> bytes = f.bytes();
  std::vector<uint8_t> extended(static_cast<size_t>(3200) * present, 0x40);
  bytes.insert(bytes.begin() + 3600, extended.begin(), extended.end());
  test::fixtureStore16(bytes.data() + 3504, static_cast<uint16_t>(declared), f.bigEndian);
  return bytes;
}

TEST(SegyLayoutDetectionTest, ExtendedTextHeadersAreSkippedWhenTheSizeFitsThem) {
  test::TempDir dir;
  struct Case {
    const char* name;
    int traces, samples, declared, present;
    bool bigEndian;
    int64_t wantTraces;  // traces read; the samples match the fixture only when skipped
    bool skipped;
  };
  const Case cases[] = {
      // segyio's multi-text.sgy in shape: 1 trace of 1 sample after 4 extended headers.
      {"one sample after four", 1, 1, 4, 4, true, 1, true},
      {"little-endian, two", 7, 30, 2, 2, false, 7, true},
      // Count given, but the size does not fit it: today's rule (records from byte 3600).
      {"declared but absent", 5, 10, 3, 0, true, 5, false},
      // A negative count (a variable number, ended by a stanza) is not handled: today's rule.
      {"negative count", 3, 8, -1, 0, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.bigEndian = c.bigEndian;
    f.format = 5;
    f.traces = c.traces;
    f.samples = c.samples;
    f.text = "C 1 THE FIRST TEXT HEADER";
    f.value = varied;
    const std::string path = dir.file(std::string(c.name) + ".sgy");
    test::writeFileBytes(path, withExtendedHeaders(f, c.declared, c.present));
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    EXPECT_EQ(file.extendedTextHeaders(), c.skipped ? c.present : 0);
    EXPECT_EQ(file.traceCount(), c.wantTraces);
    EXPECT_EQ(file.junkBytes(), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.textHeader()), 25), "C 1 THE FIRST TEXT HEADER");
    const int64_t last = c.wantTraces - 1;
    const float* s = file.traceSamples(last);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s[0], static_cast<float>(f.stored(last, 0)));
    uint8_t header[240];
    ASSERT_TRUE(file.readTraceHeader(last, header));
    EXPECT_EQ(readInt32At(header, 1, file.isBigEndian()), last + 1);
    EXPECT_EQ(summaryHas(file, "Extended Text Headers: " + std::to_string(c.present)), c.skipped);
  }
}

TEST(SegyLayoutDetectionTest, IbmSamplesOfLittleEndianFilesFollowTheirWriter) {
  test::TempDir dir;
  struct Case {
    const char* name;
    bool bigEndian;
    bool swapWords;   // store each IBM word least significant byte first
    bool allZero;     // no word to decide by
    bool wantLittle;  // the order chosen
  };
  const Case cases[] = {
      {"little-endian file, words in its order", false, true, false, true},
      {"little-endian file, words most significant first", false, false, false, false},
      {"big-endian file", true, false, false, false},
      {"little-endian file of zeros: the usual order", false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.bigEndian = c.bigEndian;
    f.format = 1;
    f.traces = 20;
    f.samples = 40;
    f.value = c.allZero ? [](int64_t, int) { return 0.0; } : varied;
    std::vector<uint8_t> bytes = f.bytes();
    if (c.swapWords)
      for (int64_t k = 0; k < f.traces; ++k)
        for (int i = 0; i < f.samples; ++i) {
          uint8_t* w = bytes.data() + f.traceOffset(k) + 240 + 4 * i;
          std::reverse(w, w + 4);
        }
    const std::string path = dir.file(std::string(c.name) + ".sgy");
    test::writeFileBytes(path, bytes);
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    EXPECT_EQ(!file.samplesBigEndian(), c.wantLittle);
    for (const int64_t k : {int64_t{0}, int64_t{19}}) {
      const float* s = file.traceSamples(k);
      ASSERT_NE(s, nullptr);
      std::vector<uint8_t> record(static_cast<size_t>(file.recordSize()));
      ASSERT_TRUE(file.readTrace(k, record.data()));
      for (int i = 0; i < f.samples; ++i) {
        ASSERT_FLOAT_EQ(s[i], static_cast<float>(f.stored(k, i))) << "trace " << k << " sample " << i;
        ASSERT_FLOAT_EQ(file.decodeSample(i, record.data()), s[i]);
      }
    }
    // Written back as IBM, the words take the order the file was read in.
    const float one = 1.0f;
    uint8_t word[4];
    encodeIbmSamples(&one, word, 1, file.samplesBigEndian());
    EXPECT_EQ(loadUInt32(word, !c.wantLittle), 0x41100000u);
    if (!c.bigEndian) {
      EXPECT_TRUE(summaryHas(file, std::string("                    : IBM words ") +
                                       (c.wantLittle ? "least" : "most") + " significant byte first"));
    }
  }
}

}  // namespace
}  // namespace lumbra
