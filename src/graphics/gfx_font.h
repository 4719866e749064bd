#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumbra {

// What a font is made from, after the fields of a logical font.
struct FontDesc {
  std::string face = "Arial";  // family name; fontconfig picks the installed face that stands in for it
  // Below 0: the character (em) height in pixels; above 0: the cell height (ascent + descent) in
  // pixels; 0: a cell of 16 pixels.
  int32_t height = -11;
  int32_t weight = 400;  // 100 (thin) ... 400 (normal) ... 700 (bold) ... 900; 0 counts as 400
  bool italic = false;
  int32_t rotation = 0;  // tenths of a degree: 900 draws the text running upwards, anything else upright

  friend bool operator==(const FontDesc&, const FontDesc&) = default;
};

// One rendered glyph, one bit per pixel (most significant bit first), as cached by its font.
struct GlyphBitmap {
  int32_t left = 0;   // from the pen position to the first column
  int32_t top = 0;    // from the baseline up to the first row
  int32_t width = 0;  // columns
  int32_t rows = 0;
  int32_t pitch = 0;    // bytes per row of bits
  int32_t advance = 0;  // pen movement in whole pixels
  std::vector<uint8_t> bits;

  bool Set(int32_t column, int32_t row) const {
    return (bits[static_cast<size_t>(row) * pitch + (column >> 3)] >> (7 - (column & 7))) & 1;
  }
};

// A font rasterised with FreeType from the face fontconfig resolves for its description ("Arial"
// becomes Liberation Sans, "Courier New" Liberation Mono). Fonts with equal descriptions share one
// face and one glyph cache, so creating the same font for every picture costs little. Text is UTF-8;
// a byte that does not start a valid sequence stands for the Latin-1 character of that code.
// Em heights are limited to 4096 pixels. When no face can be found the font measures and draws
// nothing.
class GfxFont {
 public:
  explicit GfxFont(const FontDesc& desc = FontDesc{});
  ~GfxFont();
  GfxFont(const GfxFont&) = delete;
  GfxFont& operator=(const GfxFont&) = delete;

  // The font a fresh canvas draws with until one is selected: bold "Arial" with a 16-pixel cell.
  static FontDesc DefaultDesc();

  const FontDesc& Desc() const { return desc_; }
  bool Rotated() const { return desc_.rotation == 900; }
  bool Valid() const;
  std::string FilePath() const;  // the font file that was resolved ("" when none)

  int32_t Ascent() const;
  int32_t Descent() const;
  int32_t CellHeight() const { return Ascent() + Descent(); }
  // Sum of the glyph advances, in pixels, along the text (whatever the rotation).
  int32_t TextWidth(std::string_view text) const;

  // Calls draw(penX, glyph) for every character, penX counted from the start of the text along
  // the baseline; the glyph's top row lies Ascent() - glyph.top rows below the top of the cell.
  void ForEachGlyph(std::string_view text,
                    const std::function<void(int32_t penX, const GlyphBitmap& glyph)>& draw) const;

  struct Data;

 private:
  FontDesc desc_;
  std::shared_ptr<Data> data_;
};

}  // namespace lumbra
