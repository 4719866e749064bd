// Save As from files whose layout detection chose something beyond the usual: extended text
// headers (not copied, so the copy must not announce them) and IBM samples stored least
// significant byte first in a little-endian file (the raw copy keeps them, and reads back alike).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "output/save_as.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "codec/sample_codec.h"

namespace lumbra {
namespace {

double varied(int64_t k, int i) { return (i % 2 ? -1.0 : 1.0) * (2.5 + 0.125 * i + 5.0 * k); }

TEST(SaveAsLayoutTest, CopiesOfExtendedAndLittleEndianIbmFilesReadBackAlike) {
  test::TempDir dir;
  struct Case {
    const char* name;
    bool bigEndian;
    int extended;
    bool swapWords;
    SaveKind kind;
  };
  const Case cases[] = {
      {"extended text headers, raw IBM copy", true, 2, false, SaveKind::IbmSegy},
      {"extended text headers, to IEEE", false, 3, false, SaveKind::IeeeSegy},
      {"little-endian IBM in file order, raw copy", false, 0, true, SaveKind::IbmSegy},
      {"little-endian IBM in file order, to IEEE", false, 0, true, SaveKind::IeeeSegy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SeismicFixture f;
    f.bigEndian = c.bigEndian;
    f.format = 1;
    f.traces = 9;
    f.samples = 30;
    f.value = varied;
    std::vector<uint8_t> bytes = f.bytes();
    if (c.swapWords)
      for (int64_t k = 0; k < f.traces; ++k)
        for (int i = 0; i < f.samples; ++i) {
          uint8_t* w = bytes.data() + f.traceOffset(k) + 240 + 4 * i;
          std::reverse(w, w + 4);
        }
    if (c.extended > 0) {
      bytes.insert(bytes.begin() + 3600, static_cast<size_t>(3200) * c.extended, 0x40);
      test::fixtureStore16(bytes.data() + 3504, static_cast<uint16_t>(c.extended), c.bigEndian);
    }
    const std::string source = dir.file(std::string(c.name) + ".sgy");
    const std::string copy = dir.file(std::string(c.name) + " copy.sgy");
    test::writeFileBytes(source, bytes);

    SegyFile in;
    ASSERT_GE(in.open(source), 0);
    ASSERT_EQ(in.extendedTextHeaders(), c.extended);
    ASSERT_EQ(in.formatCode() == 1 && !in.samplesBigEndian(), c.swapWords);
    SaveAsParams p;
    p.kind = c.kind;
    p.path = copy;
    ASSERT_TRUE(SaveAs(in, p).Save().finished());

    SegyFile out;
    ASSERT_GE(out.open(copy), 0);
    EXPECT_EQ(out.extendedTextHeaders(), 0);
    EXPECT_EQ(readInt16At(out.binaryHeader(), 305, out.isBigEndian()), 0);
    EXPECT_EQ(out.traceCount(), f.traces);
    // The copy's IBM words keep the source's order; IEEE copies have none to decide.
    EXPECT_EQ(out.formatCode() == 1 && !out.samplesBigEndian(), c.swapWords && c.kind == SaveKind::IbmSegy);
    // Source and copy open side by side, read trace by trace in turn: each in its own order.
    for (int64_t k = 0; k < f.traces; ++k) {
      const float* want = in.traceSamples(k);
      const float* got = out.traceSamples(k);
      ASSERT_NE(want, nullptr);
      ASSERT_NE(got, nullptr);
      for (int i = 0; i < f.samples; ++i) {
        ASSERT_FLOAT_EQ(want[i], static_cast<float>(f.stored(k, i)));
        ASSERT_FLOAT_EQ(got[i], want[i]) << "trace " << k << " sample " << i;
      }
    }
  }
}

}  // namespace
}  // namespace lumbra
