/*
 * Draws lines and text as palette indices into an 8-bit canvas and passes the finished pixels to a
 * device. SetViewPort has to come first: it allocates the rows, clears them to kWhite and sets the
 * origin. The public drawing calls subtract that origin in 64 bits and go through hRun, vRun, line
 * or put. Palette changes collect in master_ and reach deviceColours_, the table the device gets,
 * when SetViewPort next builds a canvas.
 */
#include "graphics/gfx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "util/error.h"

namespace lumbra {

namespace {

// 8 GiB, the largest canvas SetViewPort tries to allocate.
constexpr uint64_t kMaxCanvasBytes = uint64_t{1} << 33;

using i128 = __int128;

// Division in C++ truncates towards zero, so a negative inexact quotient is lowered by one: -7 / 2
// gives -3, corrected to -4. The divisor must be positive.
i128 floorDiv(i128 n, i128 d) {
  i128 q = n / d;
  if (n % d != 0 && n < 0) --q;
  return q;
}

constexpr PalEntry rgb(int r, int g, int b) {
  return PalEntry{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

const GfxFont& defaultFont() {
  static const GfxFont font(GfxFont::DefaultDesc());
  return font;
}

// Integer line stepping along the major axis with the minor axis following the error term:
// before each step, when the error is >= 0 the minor coordinate moves and the error drops by
// aMajor; every step adds aMinor. After i steps the minor coordinate has moved
// c(i) = max(0, floor((e0 + (i - 1) aMinor) / aMajor) + 1) times, which lets the walk start at
// the first step that can be visible instead of at the start point.
template <typename Put>
void stepLine(int64_t major0, int64_t minor0, int64_t sMajor, int64_t sMinor, int64_t aMajor, int64_t aMinor,
              int64_t steps, int64_t majorLimit, Put put) {
  if (steps <= 0 || majorLimit <= 0) return;
  // Steps i whose major coordinate lies in 0 ... majorLimit - 1.
  int64_t lo, hi;
  // Solves 0 <= major0 + sMajor * i < majorLimit for i. With majorLimit 10, a start at -5 going up
  // gives steps 5 to 14, and a start at 12 going down gives steps 3 to 12. Only the major axis is
  // limited, so put can still receive a minor coordinate outside the canvas.
  if (sMajor > 0) {
    lo = -major0;
    hi = majorLimit - 1 - major0;
  } else {
    lo = major0 - (majorLimit - 1);
    hi = major0;
  }
  // Step 0 is the start point, which line() has already drawn.
  lo = std::max<int64_t>(lo, 1);
  hi = std::min<int64_t>(hi, steps);
  if (lo > hi) return;
  // The callers pass doubled distances, so half of aMajor is exact. At an exact half the minor
  // coordinate moves.
  const int64_t e0 = aMinor - (aMajor >> 1);
  int64_t moved, e;
  if (lo == 1) {
    // The usual case, a walk from the start point.
    moved = e0 >= 0 ? 1 : 0;
    e = e0 + aMinor - aMajor * moved;
  } else {
    // The product can exceed 64 bits, hence i128. Example with aMajor 8, aMinor 2, lo 3: e0 is -2,
    // m is floor(2 / 8) + 1 = 1 and e is -2 + 6 - 8 = -4, just what three single steps give.
    const i128 m = std::max<i128>(0, floorDiv(e0 + i128(lo - 1) * aMinor, aMajor) + 1);
    moved = static_cast<int64_t>(m);
    e = static_cast<int64_t>(e0 + i128(lo) * aMinor - i128(aMajor) * m);
  }
  int64_t major = major0 + sMajor * lo;
  int64_t minor = minor0 + sMinor * moved;
  put(major, minor);
  for (int64_t i = lo + 1; i <= hi; ++i) {
    if (e >= 0) {
      minor += sMinor;
      e += aMinor - aMajor;
    } else {
      e += aMinor;
    }
    major += sMajor;
    put(major, minor);
  }
}

}  // namespace

// Positions are palette indices, since the constructor copies the array to the start of master_.
// Reordering entries would recolour what drawing calls write.
const std::array<PalEntry, 17>& Gfx::FixedColours() {
  static const std::array<PalEntry, 17> colours = {
      rgb(255, 255, 255), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(0, 0, 255),     rgb(0, 255, 255),
      rgb(255, 0, 255),   rgb(255, 255, 0), rgb(64, 64, 64),  rgb(128, 128, 128), rgb(128, 0, 0),
      rgb(0, 128, 0),     rgb(0, 0, 128),   rgb(0, 128, 128), rgb(128, 0, 128),   rgb(128, 128, 0),
      rgb(0, 0, 0),       rgb(0, 0, 0)};
  return colours;
}

Gfx::Gfx() {
  const auto& fixed = FixedColours();
  std::copy(fixed.begin(), fixed.end(), master_.begin());
  for (int i = 0; i < kRampSize; ++i) {
    // i * 255 / 239 rounded half away from zero (all values are positive).
    const auto v = static_cast<uint8_t>((i * 255 * 2 + kRampSize) / (2 * kRampSize));
    // For i = 100 and a ramp of 239 this is (51000 + 239) / 478 = 107.
    master_[static_cast<size_t>(kRampFirst + i)] = rgb(v, v, v);
  }
}

Gfx::~Gfx() = default;

// Replaces the ramp only, so entries must hold kRampSize colours and the fixed ones stay. Block()
// keeps giving the old colours until SetViewPort rebuilds the canvas.
void Gfx::SetPalette(const PalEntry* entries) {
  if (!entries) return;
  for (int i = 0; i < kRampSize; ++i) {
    PalEntry e = entries[i];
    e.reserved = 0;
    master_[static_cast<size_t>(kRampFirst + i)] = e;
  }
  paletteChanged_ = true;
}

void Gfx::SetViewPort(int32_t x, int32_t y, int32_t width, int32_t height) {
  originX_ = x;
  originY_ = y;
  // Moving the origin alone keeps the storage. Empty rows cover the first call and a retry after a
  // failed allocation.
  if (width != width_ || height != height_ || rows_.empty() || paletteChanged_) {
    width_ = width;
    height_ = height;
    // Rows are padded to a multiple of 32 bytes: width 100 gives stride 128.
    const int64_t stride = width > 0 ? (int64_t{width} + 31) / 32 * 32 : 0;
    // A rebuild also drops the font, so SetFont has to follow it. The old pixels are released
    // before the new block is requested, so the two never need memory together.
    font_.reset();
    rows_.clear();
    rows_.shrink_to_fit();
    pixels_.reset();
    stride_ = 0;
    if (height > 0) {
      const uint64_t bytes = static_cast<uint64_t>(stride) * static_cast<uint64_t>(height);
      uint8_t* storage = nullptr;
      if (stride <= INT32_MAX && bytes <= kMaxCanvasBytes)
        storage = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
      if (!storage) {
        // With no size and no rows, later drawing calls return early instead of touching freed
        // storage.
        width_ = height_ = 0;
        throw Error("Not enough memory for the picture");
      }
      pixels_.reset(storage);
      stride_ = static_cast<int32_t>(stride);
      deviceColours_ = master_;
      paletteChanged_ = false;
      rows_.resize(static_cast<size_t>(height));
      for (int64_t r = 0; r < height; ++r) rows_[static_cast<size_t>(r)] = storage + r * stride;
    }
  }
  // Runs on every call, so a reused canvas starts blank too.
  if (pixels_ && height_ > 0)
    std::memset(pixels_.get(), kWhite, static_cast<size_t>(int64_t{stride_} * height_));
}

// The block borrows the canvas and colour table, so its pixel pointer is good only until
// SetViewPort rebuilds the storage.
PixelBlock Gfx::Block() const {
  return PixelBlock{pixels_.get(), stride_, width_, height_, deviceColours_.data()};
}

void Gfx::Copy2Dc() {
  if (!device_ || rows_.empty() || height_ <= 0) return;
  device_->CopyPixels(Block());
}

void Gfx::Print2Dc(int32_t x, int32_t y) {
  if (!device_ || rows_.empty() || height_ <= 0) return;
  device_->StretchPixels(Block(), x, y, width_, height_);
}

// Takes canvas coordinates: unlike the drawing calls, it does not subtract the origin.
int32_t Gfx::PixelAt(int32_t x, int32_t y) const {
  if (rows_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
  return rows_[static_cast<size_t>(y)][x];
}

// --- text -------------------------------------------------------------------------------------

void Gfx::SetFont(std::unique_ptr<GfxFont> font) {
  // Without a canvas the given font is discarded. A null font brings back the default one.
  if (rows_.empty()) return;
  font_ = std::move(font);
}

const GfxFont& Gfx::Font() const { return font_ ? *font_ : defaultFont(); }

int32_t Gfx::GetTextWidth(std::string_view text) const { return Font().TextWidth(text); }

int32_t Gfx::GetTextHeight(std::string_view text) const { return Font().CellHeight(); }

void Gfx::DrawText(int32_t x, int32_t y, std::string_view text) {
  if (rows_.empty()) return;
  const GfxFont& font = Font();
  const int64_t w = font.TextWidth(text);
  const int64_t h = font.CellHeight();
  if (w <= 0 || h <= 0) return;
  const int64_t cx = int64_t{x} - originX_;
  const int64_t cy = int64_t{y} - originY_;
  const bool rotated = font.Rotated();
  // The opaque cell.
  if (rotated) {
    // Upward text covers columns cx to cx + h - 1 and rows cy - w to cy - 1. With w 30 and h 10 at
    // (50, 100), that is columns 50 to 59 and rows 70 to 99, and the text starts at row 99.
    for (int64_t c = std::max<int64_t>(cx, 0); c < std::min<int64_t>(cx + h, width_); ++c)
      vRun(c, std::max<int64_t>(cy - w, 0), std::min<int64_t>(cy - 1, height_ - 1), 1, kWhite);
  } else {
    for (int64_t r = std::max<int64_t>(cy, 0); r < std::min<int64_t>(cy + h, height_); ++r)
      hRun(r, std::max<int64_t>(cx, 0), std::min<int64_t>(cx + w - 1, width_ - 1), 1, kWhite);
  }
  // The glyphs: pixel (u, v) of the upright text lands on (cx + u, cy + v), or on
  // (cx + v, cy - 1 - u) when the text runs upwards.
  const int64_t ascent = font.Ascent();
  font.ForEachGlyph(text, [&](int32_t pen, const GlyphBitmap& g) {
    const int64_t u0 = int64_t{pen} + g.left;
    // Converts a height above the baseline to a row below the cell's top: ascent 12 and top 9 give
    // row 3.
    const int64_t v0 = ascent - g.top;
    for (int32_t gr = 0; gr < g.rows; ++gr) {
      const int64_t v = v0 + gr;
      for (int32_t gc = 0; gc < g.width; ++gc) {
        if (!g.Set(gc, gr)) continue;
        const int64_t u = u0 + gc;
        if (rotated)
          put(cx + v, cy - 1 - u, kTextBlack);
        else
          put(cx + u, cy + v, kTextBlack);
      }
    }
  });
}

// --- primitives -------------------------------------------------------------------------------

void Gfx::hRun(int64_t y, int64_t x1, int64_t x2, int64_t t, uint8_t c) {
  // A centre row equal to height_ passes because a thick run still reaches the canvas from there:
  // with height_ 100 and t 3, y = 100 paints row 99.
  if ((x1 < 0 && x2 < 0) || (x1 > width_ && x2 > width_) || y < 0 || y > height_) return;
  x1 = std::max<int64_t>(x1, 0);
  x2 = std::min<int64_t>(x2, int64_t{width_} - 1);
  if (x1 > x2 || rows_.empty()) return;
  // Thickness spreads evenly to both sides, so t 1 paints one row while t 2 and t 3 both paint
  // three.
  const int64_t half = t / 2;
  const int64_t r0 = std::max<int64_t>(y - half, 0);
  const int64_t r1 = std::min<int64_t>(y + half, int64_t{height_} - 1);
  for (int64_t r = r0; r <= r1; ++r)
    std::memset(rows_[static_cast<size_t>(r)] + x1, c, static_cast<size_t>(x2 - x1 + 1));
}

void Gfx::vRun(int64_t x, int64_t y1, int64_t y2, int64_t t, uint8_t c) {
  if ((y1 < 0 && y2 < 0) || (y1 > height_ && y2 > height_) || x < 0 || x > width_) return;
  y1 = std::max<int64_t>(y1, 0);
  y2 = std::min<int64_t>(y2, int64_t{height_} - 1);
  if (y1 > y2 || rows_.empty()) return;
  const int64_t half = t / 2;
  const int64_t c0 = std::max<int64_t>(x - half, 0);
  const int64_t c1 = std::min<int64_t>(x + half, int64_t{width_} - 1);
  // Happens for a thin run at x == width_, which the first test lets through.
  if (c0 > c1) return;
  for (int64_t r = y1; r <= y2; ++r) {
    uint8_t* row = rows_[static_cast<size_t>(r)];
    for (int64_t col = c0; col <= c1; ++col) row[col] = c;
  }
}

void Gfx::line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c) {
  if ((x1 < 0 && x2 < 0) || (x1 > width_ && x2 > width_) || (y1 < 0 && y2 < 0) ||
      (y1 > height_ && y2 > height_) || rows_.empty())
    return;
  // stepLine begins at step 1, so the start point is drawn here.
  put(x1, y1, c);
  const int64_t sx = x2 >= x1 ? 1 : -1;
  const int64_t sy = y2 >= y1 ? 1 : -1;
  const int64_t ax = 2 * (x2 - x1) * sx;
  const int64_t ay = 2 * (y2 - y1) * sy;
  // Equal distances step along y. A single point also goes there with 0 steps, and stepLine
  // returns before it would divide by a zero aMajor.
  if (ay < ax) {
    stepLine(x1, y1, sx, sy, ax, ay, ax / 2, width_, [&](int64_t x, int64_t y) { put(x, y, c); });
  } else {
    stepLine(y1, x1, sy, sx, ay, ax, ay / 2, height_, [&](int64_t y, int64_t x) { put(x, y, c); });
  }
}

void Gfx::DrawHLine(int32_t y, int32_t x1, int32_t x2, int32_t thickness, int32_t index) {
  // hRun paints nothing when its ends are reversed, so they are ordered first.
  if (x1 > x2) std::swap(x1, x2);
  hRun(int64_t{y} - originY_, int64_t{x1} - originX_, int64_t{x2} - originX_, thickness,
       static_cast<uint8_t>(index));
}

void Gfx::DrawVLine(int32_t x, int32_t y1, int32_t y2, int32_t thickness, int32_t index) {
  if (y1 > y2) std::swap(y1, y2);
  vRun(int64_t{x} - originX_, int64_t{y1} - originY_, int64_t{y2} - originY_, thickness,
       static_cast<uint8_t>(index));
}

void Gfx::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t index) {
  // The ends keep their order because halves round away from the start: (0,0) to (4,1) has y = 1
  // at x = 2, the reverse line has y = 0 there.
  line(int64_t{x1} - originX_, int64_t{y1} - originY_, int64_t{x2} - originX_, int64_t{y2} - originY_,
       static_cast<uint8_t>(index));
}

void Gfx::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int32_t index) {
  const int64_t X1 = int64_t{x1} - originX_, Y1 = int64_t{y1} - originY_;
  const int64_t X2 = int64_t{x2} - originX_, Y2 = int64_t{y2} - originY_;
  const auto c = static_cast<uint8_t>(index);
  if (width < 2) {
    line(X1, Y1, X2, Y2, c);
    return;
  }
  const int64_t half = width / 2;
  // Steep lines are thickened sideways and the others vertically, by drawing shifted copies;
  // widths 2 and 3 both give three.
  const bool steep = std::abs(X2 - X1) < std::abs(Y2 - Y1);
  // Offsets whose line is rejected outright are not walked.
  int64_t lo = -half, hi = half;
  if (steep) {
    // Below -max(X1, X2) both ends stay left of the canvas. For ends at -10 and -4 and half 20,
    // the walk starts at offset 4 instead of -20.
    lo = std::max<int64_t>(lo, -std::max(X1, X2));
    hi = std::min<int64_t>(hi, int64_t{width_} - std::min(X1, X2));
  } else {
    lo = std::max<int64_t>(lo, -std::max(Y1, Y2));
    hi = std::min<int64_t>(hi, int64_t{height_} - std::min(Y1, Y2));
  }
  for (int64_t i = lo; i <= hi; ++i) {
    if (steep)
      line(X1 + i, Y1, X2 + i, Y2, c);
    else
      line(X1, Y1 + i, X2, Y2 + i, c);
  }
}

}  // namespace lumbra
