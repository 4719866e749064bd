// The export of a section page to an image file: the same picture whatever the band and tile
// sizes, the colour table, abort and failure leaving no file behind, pages too large refused
// before anything is written.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/rgb_image_device.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "plot/gfx_seis_section.h"
#include "plot/plot_test_file.h"
#include "plot/section_export.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that can't be opened gives an empty vector, so callers
// that compare two results must also check that there is something in them.
std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members are destroyed in reverse order: section_, which was given a pointer to file_, goes
// before file_, and file_ goes before the folder dir_ that holds its SEG-Y file. Keep this order
// when adding members.
class SectionExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::openFixture(file_, dir_, 30, 201, 2000, [](int64_t k, int i) {
      return std::sin(0.3 * i + 0.5 * static_cast<double>(k)) * 0.8;
    });
    section_.SetFile(&file_);
    section_.SetGeometry(0, 50, 0, 2);
    section_.SetResolution(150, 150);
    // 201 samples of 2 ms end at 200 x 0.002 = 0.4 s, and the 30 traces lie at coordinates 1 to
    // 30, so 0 to 31 leaves one spacing free on either side.
    section_.SetWindow(0, 0.4, 0, 31);
    section_.SetTitle("Export");
    section_.SetTimeLines(true);
    std::vector<PalEntry> ramp(239);
    for (int i = 0; i < 239; ++i) ramp[size_t(i)] = PalEntry::FromColour(MakeColour(i, 255 - i, 40));
    section_.SetPalette(ramp.data());
    // The export takes its colour table from the options, so it is built from the same ramp that
    // the section was given; change both together.
    options_.colours = SectionColourTable(ramp.data());
  }

  test::TempDir dir_;
  test::CountingFile file_;
  GfxSeisSection section_;
  SectionExportOptions options_;
};

TEST_F(SectionExportTest, BandAndTileSizesDoNotChangeTheFile) {
  const std::string whole = dir_.file("whole.bmp");
  SectionExportResult r = ExportSection(section_, whole, options_);
  ASSERT_EQ(r.status, SectionExportResult::Status::Done) << r.message;
  EXPECT_EQ(r.width, section_.PageWidthPx());
  EXPECT_EQ(r.height, section_.PageHeightPx());
  const std::vector<uint8_t> reference = bytesOf(whole);
  // 14 + 40 + 1024 bytes of headers and colour table, rows padded to 4 bytes.
  EXPECT_EQ(static_cast<int64_t>(reference.size()), 1078 + (int64_t{r.width} + 3) / 4 * 4 * r.height);
  EXPECT_EQ(reference[0], 'B');

  struct Sizes {
    int32_t tile;
    int64_t bandBytes;
  };
  // Bands of rows, one strip of every column, and strips of 32 to 96 full-height columns.
  const int64_t column = section_.PageHeightPx();
  // A budget of 1 byte forces the smallest bands, while 2^30 bytes exceeds the whole page. At one
  // byte per pixel, 40 * column bytes hold 40 full-height columns. Tiles of 2048 are wider than
  // this page of roughly 520 pixels, and 37 and 13 put tile edges at uneven places.
  for (const Sizes s : {Sizes{37, 1}, Sizes{100, 5000}, Sizes{2048, 1}, Sizes{13, int64_t{1} << 30},
                        Sizes{50, 40 * column}, Sizes{16, 96 * column}, Sizes{2048, 32 * column}}) {
    SectionExportOptions o = options_;
    o.tile = s.tile;
    o.bandBytes = s.bandBytes;
    // Each round reuses the name, so from the second one on the export also has to replace an
    // existing file.
    const std::string path = dir_.file("banded.bmp");
    // Starting at -1 lets a first report of 0 percent count as rising.
    int calls = 0, last = -1;
    bool rising = true;
    Progress progress;
    progress.step = [&](int percent) {
      // Repeated percentages are accepted; only a step backwards clears the flag, and it then
      // stays cleared.
      rising = rising && percent >= last;
      last = percent;
      ++calls;
      return true;
    };
    r = ExportSection(section_, path, o, progress);
    ASSERT_EQ(r.status, SectionExportResult::Status::Done) << r.message;
    EXPECT_TRUE(bytesOf(path) == reference) << "tile " << s.tile << ", band bytes " << s.bandBytes;
    EXPECT_TRUE(rising);
    EXPECT_EQ(last, 100);
    EXPECT_GT(calls, 2);
  }
}

// Strips and bands give the same file in every format (PNG strips pass through a spool file).
TEST_F(SectionExportTest, StripsAndBandsGiveTheSameFileInEveryFormat) {
  for (const ImageFileFormat f :
       {ImageFileFormat::Bmp1, ImageFileFormat::Png8, ImageFileFormat::Png1, ImageFileFormat::Bmp8}) {
    SectionExportOptions banded = options_, stripped = options_;
    banded.format = stripped.format = f;
    banded.tile = stripped.tile = 40;
    banded.bandBytes = 1;  // bands of one row
    stripped.bandBytes = 64 * section_.PageHeightPx();
    const std::string a = dir_.file("banded.img"), b = dir_.file("stripped.img");
    ASSERT_EQ(ExportSection(section_, a, banded).status, SectionExportResult::Status::Done);
    ASSERT_EQ(ExportSection(section_, b, stripped).status, SectionExportResult::Status::Done);
    const std::vector<uint8_t> bytes = bytesOf(a);
    // Two missing files would both read as empty and compare equal, so the size is checked first.
    EXPECT_GT(bytes.size(), 100u);
    EXPECT_TRUE(bytes == bytesOf(b)) << static_cast<int>(f);
  }
  // The three entries are the fixture's plot.sgy, banded.img and stripped.img; all four formats
  // write to the same two names.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3)
      << "no spool or partial file is left behind";
}

// Counts the traces decoded into the trace cache.
class DecodeCountingFile : public test::CountingFile {
 public:
  // Counts before delegating, so a load is counted even if it fails. The inherited reads list
  // records requests for samples instead, which may outnumber the decodes.
  void loadTrace(int64_t k) override {
    ++decoded;
    test::CountingFile::loadTrace(k);
  }
  int64_t decoded = 0;
};

// Each trace is decoded once per export, however many tiles and blocks the page takes: 3000
// traces 1.2 pixels apart on a page more than two tiles high (or wide).
TEST(SectionExportReads, EveryTraceIsDecodedOnce) {
  test::TempDir dir;
  DecodeCountingFile file;
  test::openFixture(file, dir, 3000, 150, 4000,
                    [](int64_t k, int i) { return std::sin(0.2 * i + 0.01 * static_cast<double>(k)); });
  for (const int32_t orientation : {0, GfxSeisSection::kVertical}) {
    GfxSeisSection section;
    section.SetFile(&file);
    section.SetGeometry(0, 100, 0, 0.3);
    section.SetResolution(100, 100);
    section.SetMode(GfxSeisObj::kModeWiggle | GfxSeisObj::kModeDensity);
    // The last of 150 samples at 4 ms lies at 149 x 0.004 = 0.596 s, and coordinate 3001 is one
    // spacing past the last trace.
    section.SetWindow(0, 0.596, 0, 3001);
    section.SetFlags(orientation);
    SectionExportOptions options;
    options.tile = 64;
    // Both orientations share one file. Traces still cached from the first would not be decoded
    // again, and the second count could fall below 3000.
    file.resetCache();
    file.decoded = 0;
    ASSERT_EQ(ExportSection(section, dir.file("once.bmp"), options).status,
              SectionExportResult::Status::Done);
    const int64_t reads = file.decoded;
    // The sum of both sides holds for either orientation, since the long trace direction is the
    // width in one and the height in the other.
    EXPECT_GT(section.PageWidthPx() + section.PageHeightPx(), 3000 + 2 * 64) << orientation;
    EXPECT_GE(reads, 3000) << orientation;
    // Allows 1 percent of repeated decodes, 30 here, so at most 3030.
    EXPECT_LE(reads, 3000 + 3000 / 100) << orientation;
  }
}

TEST_F(SectionExportTest, AbortAndFailureLeaveNoFileAndKeepAnEarlierOne) {
  const std::string path = dir_.file("kept.png");
  { std::ofstream(path) << "earlier"; }
  int calls = 0;
  Progress abortSecond;
  // The first call returns true (1 < 2) and the second false, which asks for the abort. The count
  // of exactly 2 below shows that no progress is reported after that.
  abortSecond.step = [&](int) { return ++calls < 2; };
  options_.format = ImageFileFormat::Png8;
  options_.tile = 64;
  SectionExportResult r = ExportSection(section_, path, options_, abortSecond);
  EXPECT_EQ(r.status, SectionExportResult::Status::Aborted);
  EXPECT_EQ(calls, 2);
  const std::vector<uint8_t> kept = bytesOf(path);
  // The earlier content must survive an export that was stopped after it had begun.
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier");
  EXPECT_TRUE(test::temporaryFilesIn(fs::path(path).parent_path()).empty());

  // The parent folders don't exist, so the output can't be created; the message must carry the
  // system's reason.
  r = ExportSection(section_, dir_.file("no/such/folder/x.bmp"), options_);
  EXPECT_EQ(r.status, SectionExportResult::Status::Failed);
  EXPECT_NE(r.message.find("No such file or directory"), std::string::npos) << r.message;
}

TEST_F(SectionExportTest, PagesTooLargeForTheFormatAreRefusedBeforeWriting) {
  // About 3 m x 0.4 m at 9600 dpi: 1 180 000 x 154 000 pixels, beyond 4 GiB even at 1 bit.
  section_.SetGeometry(0, 1000, 0, 100);
  section_.SetResolution(9600, 9600);
  // Checks the premise with the smaller 1-bit size: about 1 180 000 / 8 x 154 000 = 22.7 billion
  // bytes, against a limit of 4.29 billion. The 8-bit file is larger still.
  ASSERT_GT(ImageFileWriter::BmpFileBytes(true, section_.PageWidthPx(), section_.PageHeightPx()),
            int64_t{1} << 32)
      << section_.PageWidthPx() << " x " << section_.PageHeightPx();
  const std::string path = dir_.file("huge.bmp");
  int calls = 0;
  Progress counting;
  // The comma expression counts the call and yields true, so the callback itself never asks for an
  // abort.
  counting.step = [&](int) { return ++calls, true; };
  for (ImageFileFormat f : {ImageFileFormat::Bmp8, ImageFileFormat::Bmp1}) {
    options_.format = f;
    const SectionExportResult r = ExportSection(section_, path, options_, counting);
    EXPECT_EQ(r.status, SectionExportResult::Status::Failed);
    EXPECT_NE(r.message.find("too large for a BMP file"), std::string::npos) << r.message;
  }
  // No progress step in either format means that the refusal came before any drawing was reported.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(test::temporaryFilesIn(fs::path(path).parent_path()).empty());
}

}  // namespace
}  // namespace lumbra
