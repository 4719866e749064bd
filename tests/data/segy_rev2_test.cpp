// SEG-Y revision 2.1 reading over files built byte by byte here: every sample format in both byte
// orders, the layout fields of the binary header, and headers that do not fit their file.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec/byte_order.h"
#include "data/segy_file.h"
#include "data/summary_report.h"
#include "data/trace_dump.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::fixtureStore16;
using test::fixtureStore32;

// One binary header field: 1-based position within the 400 bytes, size in bytes, value.
struct BinField {
  int pos;
  int size;
  uint64_t value;
};

void storeN(uint8_t* p, uint64_t v, int size, bool big) {
  for (int i = 0; i < size; ++i) p[big ? size - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

// The wanted value of sample i of trace k: small integers every format holds exactly (0 .. 120
// for the unsigned ones).
double wanted(int format, int64_t k, int i) {
  const bool isUnsigned = format == 10 || format == 11 || format == 12 || format == 15 || format == 16;
  const double v = (i % 7) * (k + 1) + (i % 3);
  return isUnsigned ? v : v - 12;
}

// The bytes of one sample as the standard lays the format out, written independently of the reader.
std::vector<uint8_t> encode(int format, double v, bool big) {
  std::vector<uint8_t> b(static_cast<size_t>(format == 3 || format == 11                  ? 2
                                             : format == 6 || format == 9 || format == 12 ? 8
                                             : format == 7 || format == 15                ? 3
                                             : format == 8 || format == 16                ? 1
                                                                                          : 4));
  const auto n = static_cast<int>(b.size());
  const auto i64 = static_cast<int64_t>(v);
  switch (format) {
    case 1: storeN(b.data(), test::fixtureIbmWord(v), 4, big); break;
    case 4: {  // zero byte, gain 3, mantissa v * 8
      const uint32_t w = (3u << 16) | static_cast<uint16_t>(static_cast<int16_t>(i64 * 8));
      storeN(b.data(), w, 4, big);
      break;
    }
    case 5: storeN(b.data(), std::bit_cast<uint32_t>(static_cast<float>(v)), 4, big); break;
    case 6: storeN(b.data(), std::bit_cast<uint64_t>(v), 8, big); break;
    default: storeN(b.data(), static_cast<uint64_t>(i64), n, big); break;
  }
  return b;
}

// A plain SEG-Y file: text header, binary header, extended text blocks, traces with header
// extensions, then tail bytes.
struct Rev2File {
  bool big = true;
  int format = 5;
  int samples = 30;  // written into 21-22 unless binFields say otherwise
  int64_t traces = 5;
  int intervalUs = 2000;
  int traceIntervalUs = 2000;  // bytes 117-118 of every trace header
  bool ibmFileOrder = true;    // IBM words in the file's byte order
  std::vector<BinField> bin;
  std::vector<std::string> textBlocks;  // extended text headers (ASCII, padded to 3200)
  int extensions = 0;                   // 240-byte header extensions per trace (contents: 0xE0 + k)
  int64_t gap = 0;                      // bytes between the headers and the first trace
  std::vector<uint8_t> tail;

  int64_t record() const { return 240 * (1 + extensions) + int64_t{samples} * encode(format, 0, big).size(); }
  int64_t traceStart() const { return 3600 + 3200 * int64_t(textBlocks.size()) + gap; }

  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out(3600, 0);
    std::memset(out.data(), 0x40, 3200);
    uint8_t* b = out.data() + 3200;
    fixtureStore16(b + 16, static_cast<uint16_t>(intervalUs), big);
    fixtureStore16(b + 20, static_cast<uint16_t>(samples), big);
    fixtureStore16(b + 24, static_cast<uint16_t>(format), big);
    for (const BinField& f : bin) storeN(b + f.pos - 1, f.value, f.size, big);
    for (const std::string& t : textBlocks) {
      std::string block = t;
      block.resize(3200, ' ');
      out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(out.size() + static_cast<size_t>(gap), 0);
    for (int64_t k = 0; k < traces; ++k) {
      std::vector<uint8_t> h(240, 0);
      fixtureStore32(h.data(), static_cast<uint32_t>(k + 1), big);
      fixtureStore16(h.data() + 114, static_cast<uint16_t>(samples), big);
      fixtureStore16(h.data() + 116, static_cast<uint16_t>(traceIntervalUs), big);
      out.insert(out.end(), h.begin(), h.end());
      out.resize(out.size() + 240 * static_cast<size_t>(extensions), static_cast<uint8_t>(0xE0 + k));
      for (int i = 0; i < samples; ++i) {
        const bool order = format == 1 ? (ibmFileOrder ? big : true) : big;
        const std::vector<uint8_t> s = encode(format, wanted(format, k, i), order);
        out.insert(out.end(), s.begin(), s.end());
      }
    }
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  }
};

bool anyWarningHas(const SeisFile& file, const std::string& part) {
  for (const std::string& w : file.openWarnings())
    if (w.find(part) != std::string::npos) return true;
  return false;
}

class SegyRev2Test : public ::testing::Test {
 protected:
  test::TempDir dir_;
  std::string write(const Rev2File& f, const std::string& name = "f.sgy") {
    const std::string path = dir_.file(name);
    test::writeFileBytes(path, f.bytes());
    return path;
  }
};

constexpr uint64_t kRevision2 = 0x0200;  // bytes 301-302: major 2, minor 0

TEST_F(SegyRev2Test, EverySampleFormatInBothByteOrders) {
  for (const int format : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16}) {
    for (const bool big : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "format " << format << (big ? " big" : " little"));
      Rev2File f;
      f.big = big;
      f.format = format;
      f.traces = 7;
      f.samples = 37;  // odd, so that every decoder's last block is a partial one
      const std::string path = write(f);
      SegyFile file;
      const int result = file.open(path);
      ASSERT_GE(result, 0);
      EXPECT_EQ((result & kOpenLittleEndian) != 0, !big);
      EXPECT_EQ(file.formatCode(), format);
      ASSERT_EQ(file.traceCount(), 7);
      ASSERT_EQ(file.sampleCount(), 37);
      EXPECT_EQ(file.junkBytes(), 0);
      EXPECT_TRUE(file.openWarnings().empty());
      std::vector<uint8_t> record(static_cast<size_t>(file.recordSize()));
      for (const int64_t k : {int64_t{0}, int64_t{6}}) {
        const float* s = file.traceSamples(k);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(file.readTrace(k, record.data()));
        for (int i = 0; i < 37; ++i) {
          ASSERT_EQ(s[i], static_cast<float>(wanted(format, k, i))) << "trace " << k << " sample " << i;
          ASSERT_EQ(file.decodeSample(i, record.data()), s[i]);
        }
      }
      const auto report = summaryReport(file);
      EXPECT_NE(std::find(report.begin(), report.end(),
                          "                    : " + sampleFormatName("SEG-Y", format)),
                report.end());
      EXPECT_NE(sampleFormatName("SEG-Y", format), "Unknown");
    }
  }
}

TEST_F(SegyRev2Test, LayoutFieldsOfTheBinaryHeader) {
  struct Case {
    const char* name;
    std::function<void(Rev2File&)> make;
    int64_t traces;
    int samples;
    double intervalUs;
    int extendedText;
    int extensions;
    const char* warning;  // a part of a warning, or null for none
  };
  const std::string stanza = "((SEG: EndText))";
  const Case cases[] = {
      {"extended samples per trace beyond 16 bits",
       [](Rev2File& f) {
         f.samples = 70000;
         f.traces = 2;
         f.format = 16;
         f.bin = {{21, 2, 0}, {69, 4, 70000}, {301, 2, kRevision2}};
       },
       2, 70000, 2000, 0, 0, nullptr},
      {"extended samples override the 16-bit count from revision 2 on",
       [](Rev2File& f) {
         f.samples = 44;
         f.bin = {{21, 2, 40}, {69, 4, 44}, {301, 2, kRevision2}};
       },
       5, 44, 2000, 0, 0, nullptr},
      {"extended interval as an IEEE double",
       [](Rev2File& f) {
         f.bin = {{73, 8, std::bit_cast<uint64_t>(312.5)}, {301, 2, kRevision2}};
       },
       5, 30, 312.5, 0, 0, nullptr},
      {"two extended text headers",
       [](Rev2File& f) {
         f.textBlocks = {"C1 first", "C1 second"};
         f.bin = {{305, 2, 2}};
       },
       5, 30, 2000, 2, 0, nullptr},
      {"a variable count closed by the end stanza",
       [&](Rev2File& f) {
         f.textBlocks = {"((SEG: Text))", "more", "((  seg: endTEXt  ))"};
         f.bin = {{305, 2, 0xFFFF}};
       },
       5, 30, 2000, 3, 0, nullptr},
      {"a variable count without the stanza reads from byte 3600",
       [](Rev2File& f) {
         f.bin = {{305, 2, 0xFFFF}};
       },
       5, 30, 2000, 0, 0, "no end stanza"},
      {"one header extension per trace, 32-bit count",
       [](Rev2File& f) {
         f.extensions = 1;
         f.bin = {{307, 4, 1}, {301, 2, kRevision2}};
       },
       5, 30, 2000, 0, 1, nullptr},
      {"two header extensions, count written as a 16-bit field",
       [](Rev2File& f) {
         f.extensions = 2;
         f.bin = {{307, 2, 2}, {301, 2, kRevision2}};
       },
       5, 30, 2000, 0, 2, nullptr},
      {"first-trace offset past a gap",
       [](Rev2File& f) {
         f.gap = 1000;
         f.bin = {{321, 8, 4600}, {301, 2, kRevision2}};
       },
       5, 30, 2000, 0, 0, nullptr},
      {"trace count below what the file holds: a trailer follows",
       [](Rev2File& f) {
         f.tail.assign(3200, ' ');
         f.bin = {{313, 8, 5}, {301, 2, kRevision2}};
       },
       5, 30, 2000, 0, 0, nullptr},
      {"a trace count that lies: the traces that fit",
       [](Rev2File& f) {
         f.bin = {{313, 8, 9}, {301, 2, kRevision2}};
       },
       5, 30, 2000, 0, 0, "Trace count 9 (bytes 3513-3520)"},
      {"negative binary interval: the traces' interval",
       [](Rev2File& f) {
         f.intervalUs = 0xFFFE;
         f.traceIntervalUs = 4000;
       },
       5, 30, 4000, 0, 0, "Sample interval -2 in the binary header"},
      {"zero binary interval: the traces' interval",
       [](Rev2File& f) {
         f.intervalUs = 0;
         f.traceIntervalUs = 500;
       },
       5, 30, 500, 0, 0, "Sample interval 0 in the binary header"},
      {"header extensions that cannot be are ignored",
       [](Rev2File& f) {
         f.bin = {{307, 4, 0xFFFFFFF0u}, {301, 2, kRevision2}};
       },
       5, 30, 2000, 0, 0, "Trace header extensions -16 (bytes 3507-3510) cannot be: ignored"},
      {"revision fields of a revision 1 file are left alone",
       [](Rev2File& f) {
         f.bin = {{69, 4, 99}, {307, 4, 3}, {313, 8, 2}, {301, 2, 0x0100}};
       },
       5, 30, 2000, 0, 0, nullptr},
  };
  for (const bool big : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (big ? ", big-endian" : ", little-endian"));
      Rev2File f;
      f.big = big;
      c.make(f);
      const std::string path = write(f);
      SegyFile file;
      ASSERT_GE(file.open(path), 0);
      EXPECT_EQ(file.traceCount(), c.traces);
      EXPECT_EQ(file.sampleCount(), c.samples);
      EXPECT_DOUBLE_EQ(file.sampleInterval() * 1e6, c.intervalUs);
      EXPECT_EQ(file.extendedTextHeaders(), c.extendedText);
      EXPECT_EQ(file.geometry().headerExtensions, c.extensions);
      EXPECT_EQ(file.sampleOffset(), 240 * (1 + c.extensions));
      if (c.warning) {
        EXPECT_TRUE(anyWarningHas(file, c.warning))
            << (file.openWarnings().empty() ? "" : file.openWarnings()[0]);
      } else {
        EXPECT_TRUE(file.openWarnings().empty()) << file.openWarnings()[0];
      }
      // Samples and headers of the last trace are the ones written, wherever the traces lie.
      const int64_t last = c.traces - 1;
      const float* s = file.traceSamples(last);
      ASSERT_NE(s, nullptr);
      for (const int i : {0, c.samples / 2, c.samples - 1})
        ASSERT_EQ(s[i], static_cast<float>(wanted(f.format, last, i))) << "sample " << i;
      const uint8_t* h = file.traceHeader(last);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(test::fixtureLoad32(h, big), static_cast<uint32_t>(last + 1));
      // The dump shows the extensions' bytes.
      const std::vector<uint8_t> dump = traceHeaderBytes(file, last);
      ASSERT_EQ(dump.size(), static_cast<size_t>(240 * (1 + c.extensions)));
      for (int e = 0; e < c.extensions; ++e)
        EXPECT_EQ(dump[static_cast<size_t>(240 * (e + 1) + 7)], 0xE0 + last);
    }
  }
}

TEST_F(SegyRev2Test, TheByteOrderConstantDecidesTheOrder) {
  for (const bool big : {true, false}) {
    Rev2File f;
    f.big = big;
    f.bin = {{97, 4, 0x01020304}, {301, 2, kRevision2}};
    SegyFile file;
    ASSERT_GE(file.open(write(f)), 0);
    EXPECT_EQ(file.isBigEndian(), big);
    EXPECT_TRUE(file.geometry().byteOrderConstant);
    EXPECT_EQ(file.geometry().byteOrderReason, "the byte-order constant at bytes 3297-3300");
    const float* s = file.traceSamples(3);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[5], static_cast<float>(wanted(5, 3, 5)));
  }
  // The constant wins over a format code that reads as known in the other order: a little-endian
  // file whose format field was written most significant byte first.
  Rev2File f;
  f.big = false;
  f.bin = {{97, 4, 0x01020304}};
  std::vector<uint8_t> bytes = f.bytes();
  bytes[3224] = 0;
  bytes[3225] = 5;
  const std::string path = dir_.file("mixed.sgy");
  test::writeFileBytes(path, bytes);
  SegyFile file;
  EXPECT_EQ(file.open(path), kOpenRecovery);  // 0x0500 is no known format code
  EXPECT_FALSE(file.isBigEndian());
  EXPECT_TRUE(anyWarningHas(file, "Unknown sample format code 1280"));
}

// Headers that make no sense: recovery mode naming the field and its value, and nothing allocated
// beyond what the file can hold.
TEST_F(SegyRev2Test, HeadersThatDoNotFitTheFileOpenInRecoveryMode) {
  struct Case {
    const char* name;
    std::function<void(Rev2File&)> make;
    const char* reason;  // part of the first warning
  };
  const Case cases[] = {
      {"unknown format code",
       [](Rev2File& f) {
         f.bin = {{25, 2, 13}};
       },
       "Unknown sample format code 13 (bytes 3225-3226)"},
      {"a 14 KB file whose extended samples per trace say 536870851",
       [](Rev2File& f) {
         f.traces = 20;
         f.bin = {{21, 2, 0}, {69, 4, 536870851}, {301, 2, kRevision2}};
       },
       "Samples per trace 536870851 (bytes 3269-3272) are more than"},
      {"more samples than the file holds",
       [](Rev2File& f) {
         f.bin = {{21, 2, 60000}};
       },
       "Samples per trace 60000 (bytes 3221-3222) make traces of"},
      {"no samples",
       [](Rev2File& f) {
         f.bin = {{21, 2, 0}};
       },
       "Samples per trace are 0"},
      {"no interval anywhere",
       [](Rev2File& f) {
         f.intervalUs = 0;
         f.traceIntervalUs = 0;
       },
       "Sample interval 0 in the binary header (bytes 3217-3218) and in trace 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rev2File f;
    c.make(f);
    SegyFile file;
    ASSERT_EQ(file.open(write(f)), kOpenRecovery);
    ASSERT_FALSE(file.openWarnings().empty());
    EXPECT_NE(file.openWarnings()[0].find(c.reason), std::string::npos) << file.openWarnings()[0];
    EXPECT_EQ(file.traceCount(), 0);
    EXPECT_EQ(file.traceSamples(0), nullptr);
    EXPECT_LT(file.heldBytes(), int64_t{4} << 20);
    const auto report = summaryReport(file);
    EXPECT_NE(std::find(report.begin(), report.end(), "Warning: " + file.openWarnings()[0]), report.end());
  }
}

// A sparse file that really holds a trace of 300 million samples: not read, and nothing of its
// size allocated.
TEST_F(SegyRev2Test, AHugeTraceIsRefusedBeforeAnythingIsAllocated) {
  Rev2File f;
  f.traces = 0;
  f.format = 5;
  f.bin = {{21, 2, 0}, {69, 4, 300000000}, {301, 2, kRevision2}};
  const std::string path = write(f);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 3600 + 240 + off_t{4} * 300000000), 0);
  ::close(fd);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenRecovery);
  EXPECT_NE(file.openWarnings()[0].find("Samples per trace 300000000"), std::string::npos);
  EXPECT_LT(file.heldBytes(), int64_t{4} << 20);
}

// A sparse file of 2^32 + 5 traces of one sample (244-byte records, about 1 TB of holes): it opens
// with its trace count, the object holds nothing per trace, and the last trace reads back.
TEST_F(SegyRev2Test, FourBillionTracesOpenWithoutMemoryPerTrace) {
  constexpr int64_t kTraces = (int64_t{1} << 32) + 5;
  Rev2File f;
  f.samples = 1;
  f.traces = 1;
  std::vector<uint8_t> bytes = f.bytes();
  ASSERT_EQ(static_cast<int64_t>(bytes.size()), 3600 + f.record());
  // The last trace: its number (bytes 1-4 keep the low 32 bits) and a sample of its own.
  std::vector<uint8_t> last(bytes.end() - f.record(), bytes.end());
  fixtureStore32(last.data(), static_cast<uint32_t>(kTraces), f.big);
  fixtureStore32(last.data() + 240, std::bit_cast<uint32_t>(-7.25f), f.big);
  const std::string path = write(f);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const off_t lastOffset = 3600 + (kTraces - 1) * f.record();
  const bool sparse = ::ftruncate(fd, lastOffset + f.record()) == 0 &&
                      ::pwrite(fd, last.data(), last.size(), lastOffset) == static_cast<ssize_t>(last.size());
  ::close(fd);
  if (!sparse)
    GTEST_SKIP() << "the file system refuses a sparse file of " << lastOffset + f.record() << " bytes";

  SegyFile file;
  ASSERT_GE(file.open(path), 0);
  EXPECT_TRUE(file.openWarnings().empty());
  EXPECT_EQ(file.traceCount(), kTraces);
  EXPECT_EQ(file.displayCount(), kTraces);
  const float* s = file.traceSamples(kTraces - 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], -7.25f);
  uint8_t header[SeisFile::kHeaderCopySize] = {};
  ASSERT_TRUE(file.readTraceHeader(kTraces - 1, header));
  EXPECT_EQ(loadUInt32(header, f.big), static_cast<uint32_t>(kTraces));
  s = file.traceSamples(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s[0], static_cast<float>(wanted(5, 0, 0)));
  EXPECT_LT(file.heldBytes(), int64_t{16} << 20);
}

// SU files: a zero interval takes the setting's, and SU against SEG-Y is decided over the whole file.
TEST_F(SegyRev2Test, SuFilesWithoutIntervalAndSuFilesThatLookLikeSegy) {
  struct Case {
    const char* name;
    bool big;
    double settingSeconds;  // 0: the default
    double wantUs;
    bool plantBinaryHeader;  // bytes 3200-3600 read as a plausible binary header whose size fits
  };
  const Case cases[] = {
      {"no interval, default", false, 0, 1000, false},
      {"no interval, big-endian, 2.5 ms set", true, 0.0025, 2500, false},
      {"looks like SEG-Y at byte 3200", true, 0, 1000, true},
      {"looks like SEG-Y, little-endian", false, 0.004, 4000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SeismicFixture f;
    f.layout = test::FixtureLayout::Su;
    f.bigEndian = c.big;
    f.format = 5;
    f.traces = 10;
    f.samples = 100;  // records of 640 bytes: trace 5's header lies at byte 3200
    f.intervalUs = 0;
    if (c.plantBinaryHeader) {
      // As a binary header: interval 2000, 80 samples of format 3, records of 400 bytes, and
      // (6400 - 3600) / 400 = 7 whole traces.
      f.traceFields = [](int64_t k, std::vector<test::FixtureField>& h) {
        if (k != 5) return;
        h.push_back({17, 2, 2000});
        h.push_back({21, 2, 80});
        h.push_back({25, 2, 3});
      };
    }
    const std::string path = dir_.file("su.su");
    f.write(path);
    SegyFile file;
    if (c.settingSeconds > 0) {
      SegyOpenOptions options;
      options.suIntervalSeconds = c.settingSeconds;
      file.setOpenOptions(options);
    }
    const int result = file.open(path);
    ASSERT_GE(result, 0);
    EXPECT_TRUE(result & kOpenSu);
    EXPECT_EQ((result & kOpenLittleEndian) != 0, !c.big);
    EXPECT_TRUE(file.suIntervalFromSetting());
    EXPECT_DOUBLE_EQ(file.sampleInterval() * 1e6, c.wantUs);
    ASSERT_EQ(file.traceCount(), 10);
    const float* s = file.traceSamples(9);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s[17], static_cast<float>(f.stored(9, 17)));
    const auto report = summaryReport(file);
    EXPECT_NE(
        std::find(
            report.begin(), report.end(),
            "                    : the traces give none (bytes 117-118): the SU interval setting is used"),
        report.end());
  }
}

}  // namespace
}  // namespace lumbra
