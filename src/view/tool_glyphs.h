#pragma once

#include <QIcon>

namespace lumbra {

// The images of the pick toolbar's buttons, drawn by the program (16 x 16 glyphs).
class ToolGlyphs {
 public:
  enum Glyph { kPick, kSelectSets, kSelectLines, kSelectPoints, kMove, kDelete, kUpdate, kSave, kLoad };
  static QIcon Icon(Glyph glyph);
};

}  // namespace lumbra
