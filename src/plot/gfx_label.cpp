/*
 * Lays out and draws lines of text whose size follows from the font size and the resolution, not
 * from a data window. SetLines stores the text, and the extents are computed from it on demand, so
 * Rebuild has nothing to do. Draw places each line within the same extents that WindowRect
 * reports.
 */
#include "plot/gfx_label.h"

#include <algorithm>

#include "graphics/gfx.h"
#include "graphics/trace_rows.h"

namespace lumbra {

GfxLabel::GfxLabel() = default;
GfxLabel::~GfxLabel() = default;

void GfxLabel::SetFile(SeisFile* file) { file_ = file; }

double GfxLabel::TimeExtent() const { return fontSize_ * ppmY_ * 1.2 * static_cast<double>(lines_.size()); }

double GfxLabel::TraceExtent() const {
  // Starting from "W" keeps the width above zero for a label without lines. With widest aspect 5,
  // 3 mm and 4 pixels per mm the result is 5 x 3 x 4 x 1.2 = 72.
  double widest = TextAspect("W");
  for (const std::string& line : lines_) widest = std::max(widest, TextAspect(line));
  return widest * fontSize_ * ppmX_ * 1.2;
}

PixelRect GfxLabel::WindowRect(double t0, double t1, double k0, double k1) const {
  const int32_t w = TruncToInt32(TraceExtent());
  const int32_t h = TruncToInt32(TimeExtent());
  if (Transposed()) return PixelRect{0, 0, h, w};
  return PixelRect{0, 0, w, h};
}

void GfxLabel::Rebuild() {}

void GfxLabel::SetLines(int count, const std::string* texts, double fontSize, int32_t alignment) {
  std::vector<std::string> lines;
  // Null texts or a count of 0 or less empties the label. Copying before lines_ is replaced lets
  // texts point into this label's own lines.
  if (texts && count > 0) lines.assign(texts, texts + count);
  lines_ = std::move(lines);
  fontSize_ = fontSize;
  alignment_ = alignment;
}

void GfxLabel::SetLines(const std::vector<std::string>& texts, double fontSize, int32_t alignment) {
  SetLines(static_cast<int>(texts.size()), texts.data(), fontSize, alignment);
}

void GfxLabel::Draw(Gfx& canvas) {
  if (lines_.empty() || !canvas.HasPixels()) return;
  const bool tr = Transposed();
  canvas.SetFont(MakeFont(tr ? 900 : 0));
  const double b = fontSize_ * ppmX_ * 1.2;  // line pitch
  const double extent = TraceExtent();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const std::string& line = lines_[i];
    const int32_t offset = RoundToInt32(b * static_cast<double>(i));
    // Transposed text runs up the page, so left alignment starts at the bottom (extent) and right
    // alignment starts one text length from the top.
    const double along = alignment_ == kAlignLeft
                             ? (tr ? extent : 0)
                             : (tr ? TextAspect(line) * b : extent - TextAspect(line) * b);
    if (!tr)
      canvas.DrawText(TruncToInt32(along), offset, line);
    else
      canvas.DrawText(offset, TruncToInt32(along), line);
  }
}

}  // namespace lumbra
