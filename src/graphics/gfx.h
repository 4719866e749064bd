#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "graphics/gfx_font.h"
#include "graphics/pal_entry.h"
#include "graphics/target_device.h"

namespace lumbra {

// The off-screen picture every seismic section is composed on: one palette index per pixel, rows
// top to bottom, each row padded to a multiple of 32 pixels and reached through the row table.
//
// Palette layout: indices 0-15 are fixed drawing colours, 16 is black, 17-255 the density ramp
// (amplitude zero at 136). All coordinates given to the drawing operations are in the owner's pixel
// space; the canvas subtracts its viewport origin. Pixels outside the canvas are silently skipped,
// and a pixel write replaces the index that was there.
//
// Calling order: set the target device, SetPalette as needed, then for every picture SetViewPort
// (which also clears to index 0), draw, and Copy2Dc or Print2Dc.
class Gfx {
 public:
  static constexpr int kPaletteSize = 256;
  static constexpr int kRampFirst = 17;   // first density index
  static constexpr int kRampSize = 239;   // entries 17 ... 255
  static constexpr int kZeroIndex = 136;  // amplitude zero
  static constexpr int kBlack = 16;
  static constexpr int kTextBlack = 15;  // index text is drawn with (the first black of the table)
  static constexpr int kWhite = 0;

  Gfx();
  ~Gfx();
  Gfx(const Gfx&) = delete;
  Gfx& operator=(const Gfx&) = delete;

  // The fixed colours of indices 0-16.
  static const std::array<PalEntry, 17>& FixedColours();

  // --- picture and palette -------------------------------------------------------------------
  void SetTargetDevice(TargetDevice* device) { device_ = device; }
  TargetDevice* Device() const { return device_; }

  // Copies 239 entries to master palette indices 17-255; they show from the next SetViewPort on.
  void SetPalette(const PalEntry* entries);
  // Stores the origin; re-creates the pixel storage when the size differs, when there is none or
  // when the palette changed (this also drops the selected font); then clears every pixel to 0.
  // Raises Error when the pixels would need more than 8 GiB.
  void SetViewPort(int32_t x, int32_t y, int32_t width, int32_t height);
  // Hands width x height pixels and the colour table to the target device at (0, 0).
  void Copy2Dc();
  // Hands them to the target device for the destination rectangle (x, y, width, height).
  void Print2Dc(int32_t x, int32_t y);

  // --- text ----------------------------------------------------------------------------------
  // Selects the font; the canvas owns it from now on. Without pixel storage (before the first
  // SetViewPort, or with a height of 0 or less) the font is dropped and nothing changes.
  void SetFont(std::unique_ptr<GfxFont> font);
  const GfxFont& Font() const;  // the selected font, or the default font of a fresh canvas
  int32_t GetTextWidth(std::string_view text) const;   // along the text, whatever the rotation
  int32_t GetTextHeight(std::string_view text) const;  // the cell height of the font
  // Black text on an opaque white cell with its top-left corner at (x, y); a font rotated by 900
  // runs upwards from (x, y), its cell covering columns x ... x + height - 1 and rows
  // y - width ... y - 1.
  void DrawText(int32_t x, int32_t y, std::string_view text);

  // --- primitives ----------------------------------------------------------------------------
  // Horizontal run on row y from x1 to x2 (both included), rows y - t/2 ... y + t/2.
  void DrawHLine(int32_t y, int32_t x1, int32_t x2, int32_t thickness, int32_t index);
  // Vertical run in column x from y1 to y2 (both included), columns x - t/2 ... x + t/2.
  void DrawVLine(int32_t x, int32_t y1, int32_t y2, int32_t thickness, int32_t index);
  // One-pixel line; both end points are written.
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t index);
  // Line of the given width: parallel one-pixel lines offset by -(w/2) ... +(w/2).
  void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t index);

  // --- trace kernels -------------------------------------------------------------------------
  // idx and pos are parallel lists of n sample numbers and their pixel rows (TB) or columns (LR),
  // as MapSamplesToRows builds them; samples is the trace. TB draws time down the page with the
  // trace at column `base`; LR draws time to the right with the trace on row `base`.
  // Wiggle: deflections R(sample x gain) limited to +-clip pixels (clip <= 0 counts as 1); fill < 0
  // fills negative lobes, > 0 positive lobes, 0 none.
  void DrawWiggleTraceTB(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                         const float* samples, int32_t fill, double gain, int32_t clip, int32_t fillIndex,
                         int32_t lineIndex);
  void DrawWiggleTraceLR(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                         const float* samples, int32_t fill, double gain, int32_t clip, int32_t fillIndex,
                         int32_t lineIndex);
  // Density column of width 2 x halfWidth + 1 coloured with DensityIndex(sample, gain).
  void DrawDensityTraceTB(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                          const float* samples, int32_t halfWidth, double gain);
  void DrawDensityTraceLR(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n,
                          const float* samples, int32_t halfWidth, double gain);
  // Density band between trace A and trace B, interpolated across; meant for traces at least
  // 2 pixels apart.
  void Draw2ColorTraceTB(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                         const float* samplesA, int32_t baseB, const int32_t* idxB, const int32_t* posB,
                         int32_t nB, const float* samplesB, double gain);
  void Draw2ColorTraceLR(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA,
                         const float* samplesA, int32_t baseB, const int32_t* idxB, const int32_t* posB,
                         int32_t nB, const float* samplesB, double gain);
  // A trace's density indices per row (TB) or column (LR) over the part of its listed positions
  // the canvas shows, made once by PrepareColorTrace and then drawn by Draw2ColorTrace as the
  // band on either side of the trace. Valid for the viewport it was made on.
  struct ColorTrace {
    int64_t lo = 0, hi = -1;  // the range of positions it covers; nothing when lo > hi
    std::vector<int32_t> rows, indices;
  };
  void PrepareColorTraceTB(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                           double gain, ColorTrace& out);
  void PrepareColorTraceLR(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
                           double gain, ColorTrace& out);
  // The band of Draw2ColorTraceTB/LR between two prepared traces; both must come from the same
  // position list on the current viewport (otherwise nothing is drawn).
  void Draw2ColorTraceTB(int32_t baseA, const ColorTrace& a, int32_t baseB, const ColorTrace& b);
  void Draw2ColorTraceLR(int32_t baseA, const ColorTrace& a, int32_t baseB, const ColorTrace& b);
  // A sample-to-row list (idx, pos, n as above) looked at once for the current viewport, for
  // drawing many traces with it: when the positions move by at most one row (TB) or column (LR)
  // from one listed sample to the next, the pairs of samples one row apart whose upper row lies
  // on the canvas or just beyond its end, as that row and the sample on it. The kernels taking a
  // layout draw what they draw with idx, pos and n; the lists must stay unchanged meanwhile.
  struct RowLayout {
    const int32_t* idx = nullptr;
    const int32_t* pos = nullptr;
    int32_t n = 0;
    bool rowSteps = false;           // whether rows and starts are listed
    int64_t origin = 0, extent = 0;  // the viewport's time axis it was made for
    std::vector<int32_t> rows, starts;
    // With rising positions (rowSteps and pos[n - 1] >= pos[0]): the canvas rows firstRow ...
    // firstRow + lastOnRow.size() - 1 that hold listed samples, with the listed number (k) of the
    // last sample on each, and firstOnFirstRow for the first sample on the first of them.
    bool rising = false;
    bool consecutive = false;  // idx[k] = idx[0] + k throughout
    int64_t firstRow = 0;
    int32_t firstOnFirstRow = 0;
    std::vector<int32_t> lastOnRow;
    int32_t mostOnRow = 0;  // the most listed samples on one of those rows
    // The listed samples those rows and their neighbours use are neededFrom ... neededTo: the
    // first is where the join into the first row starts (the last sample of the row above, or
    // the first row's own first sample at the start of the list), the last where the join out
    // of the last row ends (the first sample of the row below, or the last row's own last). Bit i
    // of lastBits[j] (firstBits[j]) is set when sample neededFrom + 8 j + i is the last (first)
    // one on one of the rows.
    int32_t neededFrom = 0, neededTo = -1;
    std::vector<uint8_t> lastBits, firstBits;
    // Positions rising by 0, 1 or 2 rows with at least one step of 2 (rowSteps is false then): a
    // row between two samples two rows apart holds the point their pair's interpolation puts on
    // it, half way between the two deflections (floored), so every row from the first position to
    // the last holds a point. With firstRow, lastOnRow (for a row between two samples, the first
    // of them), mostOnRow, neededFrom and neededTo as above, gapLast and gapFirst give, for the
    // last and the first point of each canvas row, the pair of listed samples (numbered from
    // neededFrom) whose deflections' floored mean it takes (a sample's own pair is the sample
    // twice): gapLast[0] the point before the first row (or its own first point at the start of
    // the list), gapLast[j + 1] row j's last one, gapFirst[j] row j's first one and
    // gapFirst[rows] the point after the last row (or its own last point at the end of the list).
    bool gapped = false;
    std::vector<int32_t> gapLast, gapFirst;  // sample pairs, two entries each
  };
  void PrepareRowLayoutTB(const int32_t* idx, const int32_t* pos, int32_t n, RowLayout& out) const;
  void PrepareRowLayoutLR(const int32_t* idx, const int32_t* pos, int32_t n, RowLayout& out) const;
  void DrawDensityTraceTB(int32_t base, const RowLayout& layout, const float* samples, int32_t halfWidth,
                          double gain);
  void DrawWiggleTraceTB(int32_t base, const RowLayout& layout, const float* samples, int32_t fill,
                         double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex);
  void DrawWiggleTraceLR(int32_t base, const RowLayout& layout, const float* samples, int32_t fill,
                         double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex);
  void DrawDensityTraceLR(int32_t base, const RowLayout& layout, const float* samples, int32_t halfWidth,
                          double gain);
  void PrepareColorTraceTB(const RowLayout& layout, const float* samples, double gain, ColorTrace& out);
  void PrepareColorTraceLR(const RowLayout& layout, const float* samples, double gain, ColorTrace& out);

  // Run along row y from column xa (index ia) to column xb (index ib), the index stepping in
  // 16.16 fixed point from the left end to the right end.
  void DrawHRamp(int32_t y, int32_t xa, int32_t xb, int32_t ia, int32_t ib);
  // The same down column x from row ya to row yb.
  void DrawVRamp(int32_t x, int32_t ya, int32_t yb, int32_t ia, int32_t ib);

  // --- inspection ----------------------------------------------------------------------------
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Stride() const { return stride_; }
  int32_t OriginX() const { return originX_; }
  int32_t OriginY() const { return originY_; }
  bool HasPixels() const { return !rows_.empty(); }
  bool PaletteChanged() const { return paletteChanged_; }
  const uint8_t* Pixels() const { return pixels_.get(); }
  // Row r of the canvas (0 <= r < Height()), nullptr without pixel storage.
  uint8_t* Row(int32_t r) const { return rows_.empty() ? nullptr : rows_[static_cast<size_t>(r)]; }
  // Index at canvas column x, row y (origin not subtracted); -1 outside or without storage.
  int32_t PixelAt(int32_t x, int32_t y) const;
  // The colour table of the current pixels, and the one the next pixel storage will carry.
  const std::array<PalEntry, 256>& ColourTable() const { return deviceColours_; }
  const std::array<PalEntry, 256>& MasterPalette() const { return master_; }
  // Width x height pixels with the colour table, as handed to a device.
  PixelBlock Block() const;

 private:
  template <bool kLR>
  void wiggle(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
              int32_t fill, double gain, int32_t clip, int32_t fillIndex, int32_t lineIndex,
              const RowLayout* layout = nullptr);
  // scratchLast_ and scratchFirst_ with room for the row ends of a layout of `rows` rows.
  void rowEndScratch(size_t rows, int32_t*& last, int32_t*& first);
  template <bool kLR>
  void density(int32_t base, const int32_t* idx, const int32_t* pos, int32_t n, const float* samples,
               int32_t halfWidth, double gain, const RowLayout* layout = nullptr);
  template <bool kLR>
  void prepareLayout(const int32_t* idx, const int32_t* pos, int32_t n, RowLayout& out) const;
  template <bool kLR>
  bool layoutFits(const RowLayout& layout) const;
  template <bool kLR>
  void twoColor(int32_t baseA, const int32_t* idxA, const int32_t* posA, int32_t nA, const float* samplesA,
                int32_t baseB, const int32_t* idxB, const int32_t* posB, int32_t nB, const float* samplesB,
                double gain);
  template <bool kLR>
  void ramp(int32_t line, int32_t a, int32_t b, int32_t ia, int32_t ib);
  template <bool kLR>
  void prepareColor(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples, double gain,
                    ColorTrace& out, const RowLayout* layout = nullptr);
  // Fills rows and indices as PrepareColorTrace does for the rows lo ... hi.
  void colorRows(const int32_t* idx, const int32_t* pos, int32_t n, const float* samples, double gain,
                 int32_t lo, int32_t hi, std::vector<int32_t>& rows, std::vector<int32_t>& indices);
  // The ramps of a band: row (TB) or column (LR) rows[i] from baseA with index indexA[i] to baseB
  // with indexB[i], for the first `count` entries.
  template <bool kLR>
  void band(int32_t baseA, int32_t baseB, const int32_t* rows, const int32_t* indexA, const int32_t* indexB,
            int64_t count);
  // The ramp step of every index difference -255 ... 255 for ramps `divisor` pixels long (0 for a
  // ramp of one pixel), kept while the length stays the same.
  const int64_t* rampSteps(int64_t divisor);

  // Canvas-space versions (origin already subtracted, 64-bit so nothing overflows).
  void hRun(int64_t y, int64_t x1, int64_t x2, int64_t t, uint8_t c);
  void vRun(int64_t x, int64_t y1, int64_t y2, int64_t t, uint8_t c);
  void line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c);
  void put(int64_t x, int64_t y, uint8_t c) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) rows_[static_cast<size_t>(y)][x] = c;
  }

  std::array<PalEntry, 256> deviceColours_{};
  int32_t width_ = 0;
  int32_t stride_ = 0;
  int32_t height_ = 0;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  bool paletteChanged_ = true;
  std::unique_ptr<GfxFont> font_;
  TargetDevice* device_ = nullptr;
  std::array<PalEntry, 256> master_{};
  std::unique_ptr<uint8_t[]> pixels_;
  std::vector<uint8_t*> rows_;
  // Scratch lists of the two-trace kernels, kept between calls so drawing does not allocate.
  std::vector<int32_t> scratchRowsA_, scratchIdxA_, scratchRowsB_, scratchIdxB_;
  // Deflections or density indices of one trace's listed samples.
  std::vector<int32_t> scratchDeflections_;
  // Rows and sample numbers of the pairs of listed samples one row apart.
  std::vector<int32_t> scratchStartRows_, scratchStartSamples_;
  // Deflections at the last and at the first sample of each row.
  std::vector<int32_t> scratchLast_, scratchFirst_;
  // The layout a wiggle drawn from bare lists makes for itself.
  RowLayout scratchLayout_;
  std::vector<int64_t> rampSteps_;
  int64_t rampStepsDivisor_ = -1;
};

}  // namespace lumbra
