/*
 * Picks a fixed-pitch font by testing two names before asking the system.
 */
#include "view/fixed_font.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace lumbra {

QFont FixedPitchFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  // QFontInfo reports the font really matched, so a proportional substitute fails here.
  if (QFontInfo(font).fixedPitch()) return font;
  font = QFont(QStringLiteral("Monospace"));
  font.setStyleHint(QFont::Monospace);
  if (QFontInfo(font).fixedPitch()) return font;
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

}  // namespace lumbra
