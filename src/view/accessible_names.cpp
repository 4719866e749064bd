/*
 * Fills in accessible names that are still empty below a root widget, leaving names already set
 * alone, and puts a colour into words.
 */
#include "view/accessible_names.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace lumbra {

namespace {

QString ownName(const QWidget* w) {
  if (!w->accessibleName().isEmpty()) return w->accessibleName();
  // findChildren looks at all depths below the direct parent; a buddy label placed higher up is
  // not found, and the tool tip is used.
  if (const QWidget* parent = w->parentWidget())
    for (const QLabel* label : parent->findChildren<QLabel*>())
      if (label->buddy() == w)
        return label->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
  return w->toolTip();
}

}  // namespace

void nameCompositeParts(QWidget* root) {
  for (QComboBox* combo : root->findChildren<QComboBox*>()) {
    const QString name = ownName(combo);
    if (name.isEmpty()) continue;
    // A combo box that cannot be edited has no line edit, so the pointer is checked.
    if (QLineEdit* edit = combo->lineEdit(); edit && edit->accessibleName().isEmpty())
      edit->setAccessibleName(name);
    if (QAbstractItemView* list = combo->view(); list && list->accessibleName().isEmpty())
      list->setAccessibleName(name);
  }
  for (QToolBar* bar : root->findChildren<QToolBar*>())
    for (QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      if (more->accessibleName().isEmpty()) more->setAccessibleName(QStringLiteral("More tools"));
}

QString colourItemName(int index, uint32_t rgb) {
  // The low byte is printed first: index 2 with 0x0080FF gives "Colour 3, #ff8000".
  const QString hex = QStringLiteral("#%1%2%3")
                          .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                          .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
  return QStringLiteral("Colour %1, %2").arg(index + 1).arg(hex);
}

}  // namespace lumbra
