/*
 * Turns a font description into 1-bit glyph bitmaps and text measurements. A description is
 * resolved to a font file by fontconfig, opened with FreeType, scaled to the wanted height and
 * kept in a process-wide cache; its glyphs are rendered on first use. Measuring and drawing walk
 * the UTF-8 text the same way, adding up whole-pixel advances without kerning. The font cache, the
 * glyph maps and both libraries are shared state, so the public methods take one lock before
 * touching them and the helpers rely on it being held.
 */
#include "graphics/gfx_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace lumbra {

namespace {

constexpr int32_t kMaxEm = 4096;
// Bounds the cache, not the number of live fonts: an evicted entry lives on while a font still
// holds it.
constexpr size_t kCachedFonts = 64;

// The FreeType library, shared by every face; freed after the last face.
struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;
};

// FreeType and fontconfig calls are not safe from several threads at once; one lock serves all.
std::mutex& fontMutex() {
  static std::mutex m;
  return m;
}

// Each face's data keeps a copy of this pointer, so at exit the library outlasts the static here
// until the last face is gone.
std::shared_ptr<FtLibrary> ftLibrary() {
  static std::shared_ptr<FtLibrary> lib = std::make_shared<FtLibrary>();
  return lib;
}

// A fontconfig configuration of our own, released at exit (the library's default one is not).
struct FcConfigHolder {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcConfigHolder() = default;
  ~FcConfigHolder() {
    if (config) FcConfigDestroy(config);
  }
  FcConfigHolder(const FcConfigHolder&) = delete;
  FcConfigHolder& operator=(const FcConfigHolder&) = delete;
};

FcConfig* fontConfig() {
  static FcConfigHolder holder;
  return holder.config;
}

// Finds the font file that stands in for a family, weight and slant.
bool resolveFont(const FontDesc& d, std::string& file, int& index) {
  FcConfig* config = fontConfig();
  if (!config) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  const std::string family = d.face.empty() ? std::string("sans-serif") : d.face;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // A weight of 0 or less means normal. The value is on the OpenType scale and has to be
  // converted, because fontconfig numbers weights differently.
  const int weight = d.weight <= 0 ? 400 : std::clamp(d.weight, 1, 1000);
  FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pat, FC_SLANT, d.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions must come before the match; they apply the configured aliases and fill in
  // the properties left unset.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (ok) {
    // The path belongs to the matched pattern, so it is copied before the pattern is destroyed.
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return ok;
}

// Decodes one UTF-8 character; invalid bytes stand for themselves (Latin-1).
char32_t nextChar(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  char32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  }
  // A stray continuation byte or a sequence cut off by the end of the text uses up one byte only;
  // decoding resumes at the very next byte.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return b0;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return b0;
    }
    // Each continuation byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  const bool overlong = (len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return b0;
  }
  i += len;
  return cp;
}

}  // namespace

// One face at one size with its glyph cache, shared by all fonts of the same description.
struct GfxFont::Data {
  std::shared_ptr<FtLibrary> library;
  FT_Face face = nullptr;
  std::string file;
  int32_t ascent = 0;
  int32_t descent = 0;
  std::unordered_map<char32_t, GlyphBitmap> glyphs;

  // On any failure face stays null and file empty, which is what Valid() and FilePath() report.
  // The failed result is cached like any other.
  Data(const FontDesc& d) : library(ftLibrary()) {
    int index = 0;
    if (!library->lib || !resolveFont(d, file, index)) {
      file.clear();
      return;
    }
    if (FT_New_Face(library->lib, file.c_str(), index, &face) != 0) {
      face = nullptr;
      file.clear();
      return;
    }
    // FreeType gives the descender as negative below the baseline; here both values are positive,
    // in font units. The OS/2 Windows metrics replace them when that table exists and they are not
    // both zero.
    double asc = face->ascender, desc = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      asc = os2->usWinAscent;
      desc = os2->usWinDescent;
    }
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    if (asc + desc <= 0) {
      asc = upem * 0.8;
      desc = upem * 0.2;
    }
    // Negative heights ask for the em, positive ones for the cell.
    int64_t cell = d.height == 0 ? 16 : d.height;
    // With 2048 units per em, ascent 1800 and descent 500, a cell of 16 gives 16 x 2048 / 2300 =
    // 14.2, so an em of 14.
    double em = cell < 0 ? static_cast<double>(-cell) : cell * upem / (asc + desc);
    em = std::clamp(std::round(em), 1.0, static_cast<double>(kMaxEm));
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    if (cell > 0 && cell <= kMaxEm) {
      // Descent takes the remainder, so the two add up to exactly the requested cell: 16 x 1800 /
      // 2300 = 12.5 rounds to 13, leaving 3.
      ascent = static_cast<int32_t>(std::lround(cell * asc / (asc + desc)));
      descent = static_cast<int32_t>(cell) - ascent;
    } else {
      // Used for em heights and for cells above the em limit. The small subtraction keeps
      // floating-point noise from adding a row to a whole number.
      ascent = static_cast<int32_t>(std::ceil(asc * em / upem - 1e-9));
      descent = static_cast<int32_t>(std::ceil(desc * em / upem - 1e-9));
    }
  }
  ~Data() {
    if (face) FT_Done_Face(face);
  }
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;

  // Called with the font lock held.
  const GlyphBitmap& glyph(char32_t c) {
    // References into the map survive later insertions, so a returned glyph stays valid as long as
    // this data does.
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    GlyphBitmap g;
    const FT_UInt gi = FT_Get_Char_Index(face, c);
    // A glyph that fails to load is cached empty with advance 0, so it takes no space and is not
    // tried again.
    if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      const FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      // The advance is in 1/64 pixel; adding 32 rounds to nearest, so 470 becomes 7.
      g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int32_t>(bm.width);
      g.rows = static_cast<int32_t>(bm.rows);
      g.pitch = (g.width + 7) / 8;
      g.bits.assign(static_cast<size_t>(g.pitch) * g.rows, 0);
      for (int32_t r = 0; r < g.rows; ++r) {
        // Source rows may be padded beyond the packed row length, so source and destination step
        // by their own pitch.
        const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        uint8_t* dst = g.bits.data() + static_cast<size_t>(r) * g.pitch;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
          std::memcpy(dst, src, static_cast<size_t>(g.pitch));
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
          for (int32_t c2 = 0; c2 < g.width; ++c2)
            if (src[c2] >= 128) dst[c2 >> 3] |= static_cast<uint8_t>(0x80 >> (c2 & 7));
        }
      }
    }
    return glyphs.emplace(c, std::move(g)).first->second;
  }
};

namespace {

using FontKey = std::tuple<std::string, int32_t, int32_t, bool>;

// The caller must hold the font lock. Rotation is not in the key because the bitmaps are upright
// either way, so rotated and upright fonts share one entry.
std::shared_ptr<GfxFont::Data> sharedData(const FontDesc& d) {
  static std::map<FontKey, std::shared_ptr<GfxFont::Data>> cache;
  static std::deque<FontKey> order;
  const FontKey key{d.face, d.height, d.weight <= 0 ? 400 : d.weight, d.italic};
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  auto data = std::make_shared<GfxFont::Data>(d);
  // The entry created first is dropped, however recently it was used.
  if (order.size() >= kCachedFonts) {
    cache.erase(order.front());
    order.pop_front();
  }
  cache.emplace(key, data);
  order.push_back(key);
  return data;
}

}  // namespace

GfxFont::GfxFont(const FontDesc& desc) : desc_(desc) {
  std::lock_guard<std::mutex> lock(fontMutex());
  data_ = sharedData(desc_);
}

GfxFont::~GfxFont() {
  // The reset has to happen under the lock: it may free the last reference and so close the face,
  // and the implicit member destruction would run after the lock is released.
  std::lock_guard<std::mutex> lock(fontMutex());
  data_.reset();
}

FontDesc GfxFont::DefaultDesc() {
  FontDesc d;
  d.face = "Arial";
  d.height = 16;
  d.weight = 700;
  return d;
}

bool GfxFont::Valid() const { return data_ && data_->face; }
std::string GfxFont::FilePath() const { return data_ ? data_->file : std::string(); }
int32_t GfxFont::Ascent() const { return Valid() ? data_->ascent : 0; }
int32_t GfxFont::Descent() const { return Valid() ? data_->descent : 0; }

int32_t GfxFont::TextWidth(std::string_view text) const {
  if (!Valid()) return 0;
  std::lock_guard<std::mutex> lock(fontMutex());
  int64_t width = 0;
  for (size_t i = 0; i < text.size();) width += data_->glyph(nextChar(text, i)).advance;
  return static_cast<int32_t>(std::clamp<int64_t>(width, 0, INT32_MAX));
}

void GfxFont::ForEachGlyph(std::string_view text,
                           const std::function<void(int32_t, const GlyphBitmap&)>& draw) const {
  if (!Valid()) return;
  // The lock is held while draw runs and is not recursive, so the callback must not measure text
  // or create or destroy a font.
  std::lock_guard<std::mutex> lock(fontMutex());
  int64_t pen = 0;
  // Stops once the pen no longer fits 32 bits, which keeps the cast below exact.
  for (size_t i = 0; i < text.size() && pen <= INT32_MAX;) {
    const GlyphBitmap& g = data_->glyph(nextChar(text, i));
    draw(static_cast<int32_t>(pen), g);
    pen += g.advance;
  }
}

}  // namespace lumbra
