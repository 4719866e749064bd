#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/pal_entry.h"
#include "graphics/target_device.h"
#include "util/file_io.h"

namespace lumbra {

enum class ImageFileFormat { Bmp8, Bmp1, Png8, Png1 };

// Writes a picture to a BMP or PNG file band by band, so that pictures far larger than memory can
// be written: only one band of full-width rows is held.
//
//   ImageFileWriter w;
//   if (!w.Open(path, ImageFileFormat::Bmp8, width, height, dpi, colours)) ... w.LastError()
//   for each band: w.BeginBand(rows); canvases Print2Dc into w (page coordinates); w.EndBand();
//   w.Close();   // or w.Abort() (also what destroying an unclosed writer does)
//
// Bands follow each other from the top row down; pixels handed outside the current band are
// dropped, rows never handed keep white. Instead of bands of rows a picture may be written in
// strips of full-height columns, from the left (one or the other for a whole picture): a section
// whose traces run across the page then reads each trace once. BMP strips are written at their
// places in the file; PNG strips go to an unnamed spool file beside the target, which Close
// compresses row by row. 8-bit files carry the colour table given to Open (every
// incoming colour is mapped to its nearest entry, the first of equals); 1-bit files the table
// black (0), white (1), each colour going to the nearer of the two. Both formats record the
// resolution in pixels per metre. BMP files are written bottom-up with a positive height, which
// every reader accepts; a BMP file whose size would not fit its 32-bit size fields (4 GiB) is
// refused by Open, as is any picture wider or higher than 2^31 - 1 pixels.
// The file is written under a temporary name next to the target and renamed on Close, so an
// aborted or failed export leaves any earlier file of that name as it was.
class ImageFileWriter : public TargetDevice {
 public:
  ImageFileWriter();
  ~ImageFileWriter() override;
  ImageFileWriter(const ImageFileWriter&) = delete;
  ImageFileWriter& operator=(const ImageFileWriter&) = delete;

  // PNG when the name ends in ".png" (any case), else BMP; 1 or 8 bits.
  static ImageFileFormat FormatFor(const std::string& path, bool oneBit);
  // R(dpi x 0.03937007874015748 x 1000): 300 dpi give 11811.
  static int32_t PixelsPerMetre(double dpi);

  // Why a picture of width x height pixels cannot be written in format; empty when it can.
  static std::string SizeProblem(ImageFileFormat format, int64_t width, int64_t height);
  // Size in bytes of a BMP file of width x height pixels (1 or 8 bits).
  static int64_t BmpFileBytes(bool oneBit, int64_t width, int64_t height);

  // colours: 256 entries for 8-bit files; null takes the master palette of a fresh canvas.
  bool Open(const std::string& path, ImageFileFormat format, int32_t width, int32_t height, double dpi,
            const PalEntry* colours = nullptr);
  // Starts the next band: rows NextRow() ... NextRow() + rows - 1 (limited to the picture), white.
  // A band still open is written first.
  bool BeginBand(int32_t rows);
  bool EndBand();
  // Starts the next strip: columns NextColumn() ... NextColumn() + columns - 1 (limited to the
  // picture), every row, white. A strip still open is written first. In 1-bit pictures a strip
  // must start at a multiple of 8 columns. EndBand also ends a strip.
  bool BeginStrip(int32_t columns);
  // Writes the open band and any rows not yet written (white), completes the file and gives it
  // its name.
  bool Close();
  void Abort();

  void CopyPixels(const PixelBlock& block) override;
  void StretchPixels(const PixelBlock& block, int32_t x, int32_t y, int32_t width, int32_t height) override;

  bool IsOpen() const { return file_ != nullptr; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t NextRow() const { return nextRow_; }
  int32_t NextColumn() const { return nextColumn_; }
  int32_t BandTop() const { return bandTop_; }
  int32_t BandRows() const { return bandRows_; }
  const std::string& LastError() const { return error_; }

  struct Png;

 private:
  bool fail(const std::string& message);
  bool writeRows(const uint8_t* indices, int32_t top, int32_t rows);
  bool writeStrip();
  bool pngFromSpool();
  void closeSpool();
  const uint8_t* lookup(const PalEntry* colours);

  std::string path_;
  ReplacementFile replacement_;  // the temporary file that becomes path_ at Close
  ImageFileFormat format_ = ImageFileFormat::Bmp8;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t nextRow_ = 0;
  int32_t bandTop_ = 0;
  int32_t bandRows_ = 0;  // 0: no band open
  int32_t bandLeft_ = 0;  // first column of the open band or strip
  int32_t bandColumns_ = 0;
  int32_t nextColumn_ = 0;
  bool strips_ = false;  // the picture is written in strips
  int spool_ = -1;       // PNG strips: width x height indices, row by row
  bool bad_ = false;
  std::FILE* file_ = nullptr;
  std::unique_ptr<Png> png_;
  int64_t dataOffset_ = 0;
  int64_t rowBytes_ = 0;
  std::vector<PalEntry> table_;
  uint8_t white_ = 0;
  std::vector<uint8_t> band_;
  std::vector<uint8_t> out_;
  // Colour lookup for the last source table seen.
  std::array<PalEntry, 256> lastSource_{};
  std::array<uint8_t, 256> lut_{};
  bool haveLut_ = false;
  bool identityLut_ = false;
  std::string error_;
};

}  // namespace lumbra
