#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/gfx_seis_obj.h"

namespace lumbra {

// One or more lines of text (a title, the names of the header rows), starting at the object's left
// edge or ending at its right edge. Sizes are estimated from the text's aspect ratio, so the label
// has the same size in millimetres at every resolution.
class GfxLabel : public GfxSeisObj {
 public:
  static constexpr int32_t kAlignLeft = 0;
  static constexpr int32_t kAlignRight = 1;

  GfxLabel();
  ~GfxLabel() override;

  void SetFile(SeisFile* file) override;  // a label does not use a file
  double TimeExtent() const override;     // the height of the lines
  double TraceExtent() const override;    // the width of the widest line (at least "W")
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  void Rebuild() override;
  void Draw(Gfx& canvas) override;

  // Replaces the lines with copies of count texts and sets the font size (mm) and alignment.
  void SetLines(int count, const std::string* texts, double fontSize, int32_t alignment);
  void SetLines(const std::vector<std::string>& texts, double fontSize, int32_t alignment);

  int LineCount() const { return static_cast<int>(lines_.size()); }
  const std::string& Line(int i) const { return lines_.at(static_cast<size_t>(i)); }
  int32_t Alignment() const { return alignment_; }

 private:
  std::vector<std::string> lines_;
  int32_t alignment_ = kAlignLeft;
};

}  // namespace lumbra
