/*
 * Checks ImageFileWriter by writing pictures into a temporary directory and reading them back from
 * disk. BMP files are parsed byte by byte from their headers and PNG files go through libpng; both
 * end up as the same Picture, so one set of assertions serves all four formats. The expected
 * pixels come from an RgbImageDevice that receives the same canvas tiles as the writer. The round
 * trip follows the order Open, BeginBand, drawing, EndBand, Close; other tests leave steps out,
 * abort, or pass sizes and strips that must be refused.
 */
#include "graphics/image_file_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "graphics/gfx.h"
#include "graphics/rgb_image_device.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

// A picture read back: size, resolution and the colour of every pixel.
struct Picture {
  // Both stay zero when a reader gives up before the headers, so a test must assert the size
  // before it looks at pixels.
  int32_t width = 0, height = 0;
  int32_t ppmX = 0, ppmY = 0;
  int bits = 0;
  std::vector<uint32_t> colours;  // the file's table
  std::vector<uint32_t> pixels;   // colour values, rows top to bottom
  // Has no bounds check; callers first make sure that pixels holds width * height entries.
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Each byte is widened before its shift, since a top byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int. The bytes 46 00 00 00 give 70.
uint32_t le32(const std::vector<uint8_t>& b, size_t o) {
  return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }

// Reads an uncompressed 1- or 8-bit BMP by its headers.
Picture readBmp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Picture p;
  EXPECT_GE(b.size(), 54u);
  // EXPECT only records a failure, and ASSERT cannot be used in a function that returns a value,
  // so a short file has to be left by hand before its header bytes are indexed.
  if (b.size() < 54) return p;
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), b.size());
  const uint32_t offBits = le32(b, 10);
  EXPECT_EQ(le32(b, 14), 40u);
  p.width = int32_t(le32(b, 18));
  // The sign of the height gives the row order: positive is bottom row first, negative is top row
  // first. The picture keeps the absolute value and h keeps the sign for the pixel loop.
  const int32_t h = int32_t(le32(b, 22));
  p.height = h < 0 ? -h : h;
  EXPECT_EQ(le16(b, 26), 1);
  p.bits = le16(b, 28);
  EXPECT_EQ(le32(b, 30), 0u);
  // Rows are padded to whole groups of 4 bytes. 70 pixels take 591 / 32 * 4 = 72 bytes at 8 bits
  // and 101 / 32 * 4 = 12 bytes at 1 bit.
  const size_t rowBytes = (size_t(p.width) * p.bits + 31) / 32 * 4;
  EXPECT_EQ(le32(b, 34), rowBytes * p.height);
  p.ppmX = int32_t(le32(b, 38));
  p.ppmY = int32_t(le32(b, 42));
  uint32_t used = le32(b, 46);
  // A count of zero stands for a full table: 256 entries at 8 bits, 2 at 1 bit. The pixels then
  // start at 54 + 1024 = 1078 or 54 + 8 = 62.
  if (used == 0) used = 1u << p.bits;
  EXPECT_EQ(offBits, 54 + 4 * used);
  for (uint32_t i = 0; i < used; ++i) {
    const size_t o = 54 + 4 * i;
    // Table entries are stored blue, green, red and a zero byte, hence the reversed offsets.
    p.colours.push_back(MakeColour(b[o + 2], b[o + 1], b[o]));
    EXPECT_EQ(b[o + 3], 0);
  }
  EXPECT_EQ(b.size(), offBits + rowBytes * p.height);
  // The row loop below indexes the buffer unchecked and relies on this exact size.
  if (b.size() != offBits + rowBytes * p.height) return p;
  for (int y = 0; y < p.height; ++y) {
    const size_t fileRow = h > 0 ? size_t(p.height - 1 - y) : size_t(y);
    const uint8_t* row = b.data() + offBits + fileRow * rowBytes;
    for (int x = 0; x < p.width; ++x) {
      // In 1-bit rows the leftmost pixel is the highest bit of its byte: x = 10 is read from byte
      // 1, shifted right by 5.
      const int index = p.bits == 8 ? row[x] : (row[x >> 3] >> (7 - (x & 7))) & 1;
      p.pixels.push_back(p.colours[size_t(index)]);
    }
  }
  return p;
}

Picture readPng(const std::string& path) {
  Picture p;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return p;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so the branch frees the read structures
  // and closes the file before it returns what was read so far.
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not read " << path;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return p;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  p.width = int32_t(png_get_image_width(png, info));
  p.height = int32_t(png_get_image_height(png, info));
  // Taken before the packing request below takes effect, because afterwards libpng would report 8
  // bits for a 1-bit file too.
  p.bits = png_get_bit_depth(png, info);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  png_uint_32 rx = 0, ry = 0;
  int unit = -1;
  EXPECT_TRUE(png_get_pHYs(png, info, &rx, &ry, &unit));
  EXPECT_EQ(unit, PNG_RESOLUTION_METER);
  p.ppmX = int32_t(rx);
  p.ppmY = int32_t(ry);
  png_colorp palette = nullptr;
  int count = 0;
  png_get_PLTE(png, info, &palette, &count);
  for (int i = 0; i < count; ++i)
    p.colours.push_back(MakeColour(palette[i].red, palette[i].green, palette[i].blue));
  // Spreads 1-bit pixels to one byte each, so that row[x] is a palette index at either depth. It
  // has to come before png_read_update_info, which recomputes the row size used for the buffer.
  png_set_packing(png);
  png_read_update_info(png, info);
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  for (int y = 0; y < p.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(p.colours[row[size_t(x)]]);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return p;
}

Picture readBack(const std::string& path, ImageFileFormat f) {
  return (f == ImageFileFormat::Png8 || f == ImageFileFormat::Png1) ? readPng(path) : readBmp(path);
}

// Draws a page of 70 x 45 pixels in bands of 16 rows, each band from two canvas tiles placed
// side by side with Print2Dc, as a section is rendered; also fills an in-memory device the same
// way for the expected colours.
void renderPage(ImageFileWriter& w, RgbImageDevice& expect, int32_t bandRows) {
  Gfx g;
  // The ramp fills palette indices 17 ... 255, which makes 239 entries. Entry 200 is the colour
  // (200, 55, 40) and is drawn as index 17 + 200 = 217.
  std::vector<PalEntry> ramp(239);
  for (int i = 0; i < 239; ++i) ramp[size_t(i)] = PalEntry::FromColour(MakeColour(i, 255 - i, 40));
  g.SetPalette(ramp.data());
  // With bands of 16 rows the tops are 0, 16 and 32. The last band asks for rows up to 47 although
  // the picture ends at 44, so a band reaching past the bottom is exercised as well.
  for (int32_t top = 0; top < 45; top += bandRows) {
    ASSERT_TRUE(w.BeginBand(bandRows)) << w.LastError();
    for (int32_t left : {0, 40}) {
      const int32_t tileW = left == 0 ? 40 : 30;
      // The view port moves the canvas origin to the tile's place on the page, so the drawing
      // calls below use page coordinates and are the same for both tiles.
      g.SetViewPort(left, top, tileW, bandRows);
      g.DrawLine(0, 0, 69, 44, 1);          // red diagonal over the page
      g.DrawHLine(20, 0, 69, 1, 3);         // blue row 20
      g.DrawVLine(5, 0, 44, 1, 15);         // black column 5
      g.DrawVLine(60, 0, 44, 1, 17 + 200);  // a ramp colour
      g.DrawVLine(66, 0, 44, 1, 6);         // yellow
      // One drawn tile is printed to both devices, so a later difference between file and
      // expectation cannot come from drawing it twice.
      g.SetTargetDevice(&w);
      g.Print2Dc(left, top);
      g.SetTargetDevice(&expect);
      g.Print2Dc(left, top);
    }
    ASSERT_TRUE(w.EndBand()) << w.LastError();
  }
}

TEST(ImageFileWriter, PicturesWrittenBandByBandReadBack) {
  test::TempDir tmp;
  struct Case {
    ImageFileFormat format;
    const char* name;
    double dpi;
    int32_t ppm;
    int bits;
  };
  // The resolutions are dots per inch divided by 0.0254 and rounded: 300 gives 11811.02 and so
  // 11811, 72 gives 2834.6 and so 2835.
  const Case cases[] = {{ImageFileFormat::Bmp8, "page.bmp", 300, 11811, 8},
                        {ImageFileFormat::Bmp1, "page1.bmp", 72, 2835, 1},
                        {ImageFileFormat::Png8, "page.png", 600, 23622, 8},
                        {ImageFileFormat::Png1, "page1.png", 96, 3780, 1}};
  for (const auto& c : cases) {
    const std::string path = tmp.file(c.name);
    // The colour table of the file: the fixed colours and the section's ramp.
    Gfx proto;
    // Must stay the same ramp as in renderPage: the file's table is fixed from this palette at
    // Open, while the tiles are drawn with the other one.
    std::vector<PalEntry> ramp(239);
    for (int i = 0; i < 239; ++i) ramp[size_t(i)] = PalEntry::FromColour(MakeColour(i, 255 - i, 40));
    proto.SetPalette(ramp.data());
    ImageFileWriter w;
    ASSERT_TRUE(w.Open(path, c.format, 70, 45, c.dpi, proto.MasterPalette().data())) << w.LastError();
    EXPECT_FALSE(fs::exists(path));  // written under a temporary name until closed
    RgbImageDevice expect(70, 45);
    renderPage(w, expect, 16);
    ASSERT_TRUE(w.Close()) << w.LastError();
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(test::temporaryFilesIn(fs::path(path).parent_path()).empty());

    const Picture p = readBack(path, c.format);
    ASSERT_EQ(p.width, 70) << c.name;
    ASSERT_EQ(p.height, 45) << c.name;
    EXPECT_EQ(p.bits, c.bits) << c.name;
    EXPECT_EQ(p.ppmX, c.ppm) << c.name;
    EXPECT_EQ(p.ppmY, c.ppm) << c.name;
    // Guards the unchecked at() calls that follow.
    ASSERT_EQ(p.pixels.size(), 70u * 45u);
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 70; ++x) {
        uint32_t want = expect.Pixel(x, y);
        if (c.bits == 1) {
          // The nearer of black and white.
          const int r = want & 0xFF, g = (want >> 8) & 0xFF, b = (want >> 16) & 0xFF;
          const int toBlack = r * r + g * g + b * b;
          const int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
          // A tie goes to black. Red has distance 65025 to black and 130050 to white and turns
          // black; yellow has the two distances the other way round and turns white.
          want = toWhite < toBlack ? MakeColour(255, 255, 255) : 0;
        }
        ASSERT_EQ(p.at(x, y), want) << c.name << " at " << x << "," << y;
      }
    if (c.bits == 8) {
      EXPECT_EQ(p.colours.size(), 256u);
      EXPECT_EQ(p.colours[3], MakeColour(0, 0, 255));
      EXPECT_EQ(p.colours[217], MakeColour(200, 55, 40));
      EXPECT_EQ(p.at(60, 10), MakeColour(200, 55, 40));
    } else {
      EXPECT_EQ(p.colours, (std::vector<uint32_t>{0, MakeColour(255, 255, 255)}));
      EXPECT_EQ(p.at(20, 20), 0u);                         // red goes to black
      EXPECT_EQ(p.at(66, 10), MakeColour(255, 255, 255));  // yellow to white
    }
    EXPECT_EQ(p.at(5, 30), 0u) << c.name;
    EXPECT_EQ(p.at(30, 20), c.bits == 8 ? MakeColour(0, 0, 255) : 0u) << c.name;
  }
}

TEST(ImageFileWriter, UnwrittenRowsStayWhiteAndAbortKeepsTheOldFile) {
  test::TempDir tmp;
  const std::string path = tmp.file("out.bmp");
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before a writer opens the same path.
  std::ofstream(path) << "earlier export";

  Gfx g;
  g.SetViewPort(0, 0, 10, 10);
  g.DrawHLine(0, 0, 9, 20, 15);  // all black
  {
    ImageFileWriter w;
    ASSERT_TRUE(w.Open(path, ImageFileFormat::Bmp8, 10, 30, 100));
    ASSERT_TRUE(w.BeginBand(10));
    g.SetTargetDevice(&w);
    g.Print2Dc(0, 0);
    ASSERT_TRUE(w.EndBand());
    // One band has already been finished here, so the old file must survive even after rows were
    // written.
    w.Abort();
  }
  {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "earlier export");
  }
  {
    ImageFileWriter w;  // destroyed without Close: the same as Abort
    ASSERT_TRUE(w.Open(path, ImageFileFormat::Png8, 10, 30, 100));
  }
  EXPECT_TRUE(test::temporaryFilesIn(fs::path(path).parent_path()).empty());

  for (auto format : {ImageFileFormat::Bmp8, ImageFileFormat::Png1}) {
    ImageFileWriter w;
    // The path still holds an earlier file, first the text and then the BMP of the first pass, so
    // Close also has to replace existing content.
    ASSERT_TRUE(w.Open(path, format, 10, 30, 100));
    ASSERT_TRUE(w.BeginBand(12));  // rows 0 ... 11
    g.SetTargetDevice(&w);
    g.Print2Dc(0, 5);              // rows 5 ... 14: only 5 ... 11 land in this band
    ASSERT_TRUE(w.BeginBand(12));  // rows 12 ... 23; the open band is written first
    EXPECT_EQ(w.BandTop(), 12);
    g.Print2Dc(0, 20);  // rows 20 ... 29: 20 ... 23 land
    // Closes with the second band still open, whose rows must reach the file. Rows 24 ... 29 were
    // in no band and are expected white, as are rows 12 ... 14, which the first print offered
    // outside its band.
    ASSERT_TRUE(w.Close()) << w.LastError();
    const Picture p = readBack(path, format);
    ASSERT_EQ(p.height, 30);
    for (int y = 0; y < 30; ++y) {
      const bool black = (y >= 5 && y <= 11) || (y >= 20 && y <= 23);
      for (int x = 0; x < 10; ++x) ASSERT_EQ(p.at(x, y), black ? 0u : MakeColour(255, 255, 255)) << y;
    }
  }

  ImageFileWriter bad;
  EXPECT_FALSE(bad.Open(tmp.file("none/x.bmp"), ImageFileFormat::Bmp8, 10, 10, 100));
  EXPECT_FALSE(bad.LastError().empty());
  EXPECT_FALSE(bad.Open(tmp.file("y.bmp"), ImageFileFormat::Bmp8, 0, 10, 100));
  // After the refused calls to Open nothing is open, and Close has to report that as a failure.
  EXPECT_FALSE(bad.Close());
}

TEST(ImageFileWriter, StripsAreRefusedAfterBandsAndOffTheByteGridOfOneBitPictures) {
  test::TempDir tmp;
  {
    ImageFileWriter w;
    ASSERT_TRUE(w.Open(tmp.file("a.bmp"), ImageFileFormat::Bmp8, 40, 20, 96));
    ASSERT_TRUE(w.BeginBand(5));
    // The first band or strip settles how the picture is delivered; the other kind is refused from
    // then on, as the next block checks in the opposite order.
    EXPECT_FALSE(w.BeginStrip(8));
    EXPECT_NE(w.LastError().find("bands"), std::string::npos) << w.LastError();
  }
  {
    ImageFileWriter w;
    ASSERT_TRUE(w.Open(tmp.file("b.bmp"), ImageFileFormat::Bmp8, 40, 20, 96));
    ASSERT_TRUE(w.BeginStrip(8));
    EXPECT_FALSE(w.BeginBand(5));
  }
  {
    ImageFileWriter w;
    ASSERT_TRUE(w.Open(tmp.file("c.png"), ImageFileFormat::Png1, 40, 20, 96));
    // A width of 12 is accepted because this strip starts at column 0. Only the following one
    // would begin inside a byte, as 1-bit rows hold eight pixels per byte.
    ASSERT_TRUE(w.BeginStrip(12));
    EXPECT_FALSE(w.BeginStrip(8));  // would start at column 12
    EXPECT_NE(w.LastError().find("multiple of 8"), std::string::npos) << w.LastError();
  }
  // Only the files of Open's names were ever made, and none is left without Close.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(ImageFileWriter, FormatAndResolutionHelpers) {
  // The extension is matched without regard to case. A ".png" in a directory name does not count,
  // and that path falls back to BMP.
  EXPECT_EQ(ImageFileWriter::FormatFor("/a/b.PNG", false), ImageFileFormat::Png8);
  EXPECT_EQ(ImageFileWriter::FormatFor("/a/b.png", true), ImageFileFormat::Png1);
  EXPECT_EQ(ImageFileWriter::FormatFor("/a.png/b", false), ImageFileFormat::Bmp8);
  EXPECT_EQ(ImageFileWriter::FormatFor("b.bmp", true), ImageFileFormat::Bmp1);
  EXPECT_EQ(ImageFileWriter::PixelsPerMetre(300), 11811);
  EXPECT_EQ(ImageFileWriter::PixelsPerMetre(96), 3780);
  EXPECT_EQ(ImageFileWriter::PixelsPerMetre(72), 2835);
}

}  // namespace
}  // namespace lumbra

namespace lumbra {
namespace {

TEST(ImageFileWriter, PicturesBeyondTheFormatAreRefused) {
  struct Case {
    ImageFileFormat format;
    // 64 bits wide, so that sides just past the 32-bit limit can be passed in.
    int64_t width, height;
    const char* problem;  // a piece of the message; empty: accepted
  };
  // An 8-bit BMP holds 4 GiB - 1078 bytes of rows; 65536 x 65535 rows of 65536 bytes fit.
  const Case cases[] = {
      {ImageFileFormat::Bmp8, 65536, 65535, ""},
      {ImageFileFormat::Bmp8, 65536, 65536, "too large for a BMP file"},
      {ImageFileFormat::Bmp1, 65536 * 8, 65535, ""},
      {ImageFileFormat::Bmp1, 65536 * 8, 65536, "too large for a BMP file"},
      {ImageFileFormat::Png8, 65536, 65536, ""},
      {ImageFileFormat::Png8, 2147483647, 1, ""},
      {ImageFileFormat::Png8, 2147483648LL, 1, "at most 2147483647 pixels on a side"},
      {ImageFileFormat::Bmp8, 1, 2147483648LL, "at most 2147483647 pixels on a side"},
      {ImageFileFormat::Bmp8, 0, 10, "is empty"},
  };
  for (const Case& c : cases) {
    const std::string p = ImageFileWriter::SizeProblem(c.format, c.width, c.height);
    if (*c.problem == 0)
      EXPECT_EQ(p, "") << c.width << " x " << c.height;
    else
      EXPECT_NE(p.find(c.problem), std::string::npos) << p;
  }
  // The 70 pixels of a row are padded to 72 bytes, or to 12 at 1 bit; 1078 and 62 are the headers
  // plus a table of 256 or 2 colours.
  EXPECT_EQ(ImageFileWriter::BmpFileBytes(false, 70, 45), 1078 + 72 * 45);
  EXPECT_EQ(ImageFileWriter::BmpFileBytes(true, 70, 45), 62 + 12 * 45);

  // Open refuses before creating anything.
  test::TempDir tmp;
  const std::string path = tmp.file("big.bmp");
  ImageFileWriter w;
  // 70000 x 70000 needs about 4.9 billion bytes of rows, over the 4 GiB limit, though each side
  // alone is acceptable.
  EXPECT_FALSE(w.Open(path, ImageFileFormat::Bmp8, 70000, 70000, 300));
  EXPECT_NE(w.LastError().find("too large for a BMP file"), std::string::npos);
  EXPECT_TRUE(test::temporaryFilesIn(fs::path(path).parent_path()).empty());
}

}  // namespace
}  // namespace lumbra
