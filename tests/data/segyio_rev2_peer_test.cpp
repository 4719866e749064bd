// The other library's revision 2 test files: the geometry each one must open with (derived from
// its headers and size), and every sample compared with an independent decoding of the standard's
// layout in numpy (run through python3 when it is there).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "codec/byte_order.h"
#include "data/segy_file.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

// Decodes the samples of n traces from a file: argv path start stride header samples format order
// traces out; writes float32 values to out.
const char* const kNumpyDecoder = R"(
import sys
import numpy as np
path, start, stride, header, ns, fmt, order, n, out = sys.argv[1:]
start, stride, header, ns, fmt, n = int(start), int(stride), int(header), int(ns), int(fmt), int(n)
size = {1: 4, 2: 4, 3: 2, 4: 4, 5: 4, 6: 8, 7: 3, 8: 1, 9: 8, 10: 4, 11: 2, 12: 8, 15: 3, 16: 1}[fmt]
e = '>' if order == 'big' else '<'
raw = np.fromfile(path, dtype=np.uint8, count=n * stride, offset=start).reshape(n, stride)
s = np.ascontiguousarray(raw[:, header:header + ns * size])
if fmt == 1:
    w = s.view(e + 'u4').astype(np.int64)
    sign = np.where(w >> 31, -1.0, 1.0)
    v = sign * (w & 0xFFFFFF) / float(1 << 24) * np.power(16.0, ((w >> 24) & 0x7F) - 64)
elif fmt == 4:
    w = s.view(e + 'u4').astype(np.int64)
    v = (w & 0xFFFF).astype(np.uint16).view(np.int16) * np.power(2.0, -((w >> 16) & 0xFF))
elif fmt in (7, 15):
    b = s.reshape(n, ns, 3).astype(np.int64)
    v = (b[:, :, 0] << 16 | b[:, :, 1] << 8 | b[:, :, 2]) if e == '>' else (b[:, :, 2] << 16 | b[:, :, 1] << 8 | b[:, :, 0])
    if fmt == 7:
        v = np.where(v >= 1 << 23, v - (1 << 24), v)
else:
    t = {2: 'i4', 3: 'i2', 5: 'f4', 6: 'f8', 8: 'i1', 9: 'i8', 10: 'u4', 11: 'u2', 12: 'u8', 16: 'u1'}[fmt]
    v = s.view(e + t)
np.asarray(v).astype(np.float32).tofile(out)
)";

struct Expected {
  int result;  // open result without the writable bit
  int64_t traces;
  int samples;
  int format;
  double intervalUs;
  int extendedText;
  int extensions;
  bool warned;  // opening warns about its headers
};

// What each file holds, from its binary header and size.
const std::map<std::string, Expected>& expected() {
  constexpr int L = kOpenLittleEndian;
  static const std::map<std::string, Expected> files = {
      {"Format10lsb.sgy", {L, 414, 75, 10, 4000, 0, 0, false}},
      {"Format10msb.sgy", {0, 414, 75, 10, 4000, 0, 0, false}},
      {"Format11lsb.sgy", {L, 414, 75, 11, 4000, 0, 0, false}},
      {"Format11msb.sgy", {0, 414, 75, 11, 4000, 0, 0, false}},
      {"Format12lsb.sgy", {L, 414, 75, 12, 4000, 0, 0, false}},
      {"Format12msb.sgy", {0, 414, 75, 12, 4000, 0, 0, false}},
      {"Format15lsb.sgy", {L, 414, 75, 15, 4000, 0, 0, false}},
      {"Format15msb.sgy", {0, 414, 75, 15, 4000, 0, 0, false}},
      {"Format16lsb.sgy", {L, 414, 75, 16, 4000, 0, 0, false}},
      {"Format6lsb.sgy", {L, 414, 75, 6, 4000, 0, 0, false}},
      {"Format7lsb.sgy", {L, 414, 75, 7, 4000, 0, 0, false}},
      {"Format7msb.sgy", {0, 414, 75, 7, 4000, 0, 0, false}},
      {"Format9lsb.sgy", {L, 414, 75, 9, 4000, 0, 0, false}},
      {"Mx1.sgy", {0, 24, 10, 1, 4000, 0, 0, false}},
      // Incrementing bytes everywhere, but the byte-order constant: extended samples per trace 4,
      // a trace count of 43 that the file cannot hold, a negative interval.
      {"increment-lsb.sgy", {L, 5, 4, 1, 32807, 0, 0, true}},
      {"interval-neg-bin-pos-trace.sgy", {0, 1, 1, 1, 4000, 0, 0, true}},
      {"rotated-small-rev2.sgy", {0, 25, 50, 1, 4000, 0, 1, false}},
      {"stanzas-known-count.sgy", {0, 6, 4, 1, 1000, 3, 0, false}},
      {"stanzas-unknown-count.sgy", {0, 6, 4, 1, 1000, 3, 0, false}},
      {"trace-header-extension1.sgy", {0, 6, 4, 1, 1000, 0, 1, false}},
      {"trace-header-extensions.sgy", {0, 2, 4, 1, 1000, 1, 2, false}},
  };
  return files;
}

TEST(SegyioRev2PeerTest, EveryFileOpensWithItsGeometryAndSamples) {
  if (!test::haveSegyioRev2TestData()) GTEST_SKIP() << "no test data at " << test::segyioRev2TestData();
  const std::string python = test::peerPython("numpy");
  test::TempDir dir;
  int seen = 0, compared = 0, nonZero = 0;
  for (const auto& e : std::filesystem::directory_iterator(test::segyioRev2TestData())) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const auto want = expected().find(name);
    ASSERT_NE(want, expected().end()) << "a file this test does not know";
    const Expected& x = want->second;
    ++seen;
    SegyFile file;
    const int result = file.open(e.path().string());
    ASSERT_GE(result, 0);
    EXPECT_EQ(result & ~kOpenWritable, x.result);
    EXPECT_EQ(file.traceCount(), x.traces);
    EXPECT_EQ(file.sampleCount(), x.samples);
    EXPECT_EQ(file.formatCode(), x.format);
    EXPECT_DOUBLE_EQ(file.sampleInterval() * 1e6, x.intervalUs);
    EXPECT_EQ(file.extendedTextHeaders(), x.extendedText);
    EXPECT_EQ(file.geometry().headerExtensions, x.extensions);
    EXPECT_EQ(!file.openWarnings().empty(), x.warned);
    if (python.empty()) continue;
    // The peer's decoding of the standard's layout, in the byte order the file was found in.
    const std::string script = dir.file("decode.py"), out = dir.file("samples.f32");
    std::ofstream(script) << kNumpyDecoder;
    const bool samplesBig = file.samplesBigEndian();
    const std::string command = python + " '" + script + "' '" + e.path().string() + "' " +
                                std::to_string(file.geometry().traceStart) + " " +
                                std::to_string(file.recordSize()) + " " +
                                std::to_string(file.sampleOffset()) + " " + std::to_string(x.samples) + " " +
                                std::to_string(x.format) + " " + (samplesBig ? "big" : "little") + " " +
                                std::to_string(x.traces) + " '" + out + "'";
    const auto run = test::runCommand(command);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(out, std::ios::binary);
    std::vector<float> peer(static_cast<size_t>(x.traces * x.samples));
    in.read(reinterpret_cast<char*>(peer.data()), static_cast<std::streamsize>(sizeof(float) * peer.size()));
    ASSERT_TRUE(in.good());
    bool anyNonZero = false;
    for (int64_t k = 0; k < x.traces; ++k) {
      const float* s = file.traceSamples(k);
      ASSERT_NE(s, nullptr);
      for (int i = 0; i < x.samples; ++i) {
        const float p = peer[static_cast<size_t>(k * x.samples + i)];
        ASSERT_EQ(s[i], p) << "trace " << k << " sample " << i;
        anyNonZero = anyNonZero || p != 0;
      }
    }
    nonZero += anyNonZero ? 1 : 0;
    ++compared;
  }
  EXPECT_EQ(seen, static_cast<int>(expected().size()));
  // All but the two files of one zero sample and of incrementing header bytes hold data.
  if (!python.empty()) {
    EXPECT_EQ(compared, seen);
    EXPECT_GE(nonZero, seen - 2);
  }
}

}  // namespace
}  // namespace lumbra
