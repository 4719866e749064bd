// Writing edited text and binary headers back into the open file, and what is left when that fails.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/header_write_back.h"
#include "data/segy_file.h"
#include "data/text_header_text.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

// A file object whose header writes fail after writing garbage over the header, as a failing
// device might leave it.
class FailingSegy : public SegyFile {
 public:
  // The call counter lets only the first call fail. A second call reaches the base class and
  // really writes, which is what lets a caller put the previous text back over the damage.
  bool writeTextHeader() override {
    ++textWrites;
    if (failText && textWrites == 1) {
      std::vector<uint8_t> junk(3200, 0xAB);
      // Only 1600 of the 3200 bytes are overwritten, so the file holds half junk and half old text
      // when false is returned.
      writeAt(0, junk.data(), 1600);
      return false;
    }
    return SegyFile::writeTextHeader();
  }
  // Unlike the text case this fails on each call and leaves the file's bytes alone, so nothing has
  // to be repaired on disk.
  bool writeBinaryHeader() override { return failBinary ? false : SegyFile::writeBinaryHeader(); }
  bool failText = false;
  bool failBinary = false;
  int textWrites = 0;
};

SeismicFixture fixture(FixtureLayout layout, bool ebcdic) {
  SeismicFixture f;
  f.layout = layout;
  f.traces = 4;
  f.samples = 20;
  f.text = "C 1 ORIGINAL";
  f.ebcdic = ebcdic;
  return f;
}

// A full 3200-byte ASCII header, blank after the given start. The copy has no bounds check, so
// first must not exceed 3200 characters.
std::vector<uint8_t> textBytes(const std::string& first) {
  std::vector<uint8_t> t(3200, ' ');
  std::memcpy(t.data(), first.data(), first.size());
  return t;
}

TEST(HeaderWriteBack, WritesBothHeadersInTheFileEncodingAndLayout) {
  for (const auto layout : {FixtureLayout::Segy, FixtureLayout::CggStage}) {
    for (const bool ebcdic : {true, false}) {
      test::TempDir dir;
      const std::string path = dir.file("a.sgy");
      const SeismicFixture f = fixture(layout, ebcdic);
      f.write(path);
      const auto before = test::readFileBytes(path);
      SegyFile file;
      ASSERT_GE(file.open(path), 0);
      const auto text = textBytes("C 1 EDITED");
      std::vector<uint8_t> bin(file.binaryHeader(), file.binaryHeader() + 400);
      // Positions count from 1, so 13 addresses bytes 12 and 13 of the block. The value goes in
      // the file's own byte order because the block is compared with the disk unconverted.
      writeInt16At(bin.data(), 13, 31, file.isBigEndian());
      EXPECT_TRUE(writeHeadersBack(file, text.data(), bin.data()).empty());

      const auto after = test::readFileBytes(path);
      ASSERT_EQ(after.size(), before.size());
      const size_t t0 = layout == FixtureLayout::CggStage ? 4 : 0;
      // In the framed layout the text covers bytes 4 to 3203 and the binary header starts at 3212,
      // so 8 bytes lie between them. The plain layout has no such gaps.
      const size_t b0 = layout == FixtureLayout::CggStage ? 3212 : 3200;
      for (size_t i = 0; i < 3200; ++i)
        ASSERT_EQ(after[t0 + i], ebcdic ? test::fixtureAsciiToEbcdic(text[i]) : text[i]) << i;
      EXPECT_EQ(std::memcmp(after.data() + b0, bin.data(), 400), 0);
      // Nothing else changed.
      EXPECT_EQ(std::memcmp(after.data() + b0 + 400, before.data() + b0 + 400, after.size() - b0 - 400), 0);
      // A second file object takes the text from disk, which shows that the stored encoding is
      // still recognised and converted back.
      SegyFile again;
      ASSERT_GE(again.open(path), 0);
      EXPECT_EQ(textHeaderLines(again.textHeader())[0], "C 1 EDITED");
    }
  }
}

TEST(HeaderWriteBack, AFailedWriteRestoresTheHeaderAndReportsIt) {
  test::TempDir dir;
  const std::string path = dir.file("a.sgy");
  fixture(FixtureLayout::Segy, true).write(path);
  const auto before = test::readFileBytes(path);
  FailingSegy file;
  ASSERT_GE(file.open(path), 0);
  file.failText = true;
  file.failBinary = true;
  std::vector<uint8_t> heldText(file.textHeader(), file.textHeader() + 3200);
  std::vector<uint8_t> heldBin(file.binaryHeader(), file.binaryHeader() + 400);
  const auto text = textBytes("C 1 LOST?");
  std::vector<uint8_t> bin(400, 7);
  // Both failures are reported, text first: a failing text header does not keep the binary header
  // from being tried.
  EXPECT_EQ(writeHeadersBack(file, text.data(), bin.data()),
            (std::vector<std::string>{"Cannot Save Text Header", "Cannot Save Bin Header"}));
  // The edited bytes must not stay in memory after a failure, or the object would show headers
  // that the file does not hold.
  EXPECT_EQ(std::memcmp(file.textHeader(), heldText.data(), 3200), 0);
  EXPECT_EQ(std::memcmp(file.binaryHeader(), heldBin.data(), 400), 0);
  // The half-written text header was written over again with the previous text.
  EXPECT_EQ(test::readFileBytes(path), before);
}

TEST(HeaderWriteBack, RefusedWhereNothingCanBeWritten) {
  test::TempDir dir;
  const auto text = textBytes("C 1 NEW");
  std::vector<uint8_t> bin(400, 0);

  // read-only file
  const std::string ro = dir.file("ro.sgy");
  fixture(FixtureLayout::Segy, true).write(ro);
  ::chmod(ro.c_str(), 0444);
  if (::access(ro.c_str(), W_OK) != 0) {  // not when the tests run with every right
    SegyFile file;
    ASSERT_GE(file.open(ro), 0);
    ASSERT_TRUE(file.isReadOnly());
    // Each refused header adds its own message, hence two.
    EXPECT_EQ(writeHeadersBack(file, text.data(), bin.data()).size(), 2u);
    EXPECT_EQ(textHeaderLines(file.textHeader())[0], "C 1 ORIGINAL");
  }

  // the file was removed after it was opened
  const std::string gone = dir.file("gone.sgy");
  fixture(FixtureLayout::Segy, false).write(gone);
  SegyFile removed;
  ASSERT_GE(removed.open(gone), 0);
  // On POSIX an open descriptor still accepts writes after its file is unlinked, so a successful
  // write alone would not prove that the text was saved.
  std::filesystem::remove(gone);
  // A null pointer means that this header is not to be written, so only the text header can be
  // reported.
  EXPECT_EQ(writeHeadersBack(removed, text.data(), nullptr),
            (std::vector<std::string>{"Cannot Save Text Header"}));
  EXPECT_EQ(textHeaderLines(removed.textHeader())[0], "C 1 ORIGINAL");

  // an SU file has neither header
  const std::string su = dir.file("a.su");
  SeismicFixture f = fixture(FixtureLayout::Su, false);
  f.format = 5;
  f.write(su);
  SegyFile suFile;
  ASSERT_GE(suFile.open(su), 0);
  ASSERT_TRUE(suFile.isSu());
  const auto suBefore = test::readFileBytes(su);
  // The file is writable here, so the refusal comes from the format. Writing at the SEG-Y offset
  // would have hit trace data instead.
  EXPECT_EQ(writeHeadersBack(suFile, nullptr, bin.data()),
            (std::vector<std::string>{"Cannot Save Bin Header"}));
  EXPECT_EQ(test::readFileBytes(su), suBefore);
}

}  // namespace
}  // namespace lumbra
