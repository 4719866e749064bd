#pragma once

// The controls of a window that a screen reader cannot name: those without an accessible name,
// a caption, or a label whose buddy they are.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

namespace lumbra::test {

// Parts of composite Qt widgets (a combo box's own edit and list, a tab bar's scroll arrows, a tool
// bar's extension button, a table's headers and corner button) are named by their owner.
inline bool partOfAComposite(const QWidget* w) {
  if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
  for (const QObject* p = w->parent(); p; p = p->parent())
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QTabBar*>(p) ||
        qobject_cast<const QAbstractItemView*>(p))
      return true;
  return false;
}

inline bool isControl(const QWidget* w) {
  if (qobject_cast<const QScrollBar*>(w)) return false;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

// What a screen reader says: the name Qt's accessibility layer gives (the accessible name, else the
// caption, else the text of the label whose buddy the control is).
inline QString spokenName(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name).trimmed() : QString();
}

struct ControlNames {
  int controls = 0;                  // controls looked at
  std::vector<std::string> unnamed;  // "class 'objectName'" of those without a name
  // "class 'objectName': name" of the buttons whose name is a glyph ("A", "<>"): fewer than two
  // letters
  std::vector<std::string> glyphNamed;
};

inline bool sayable(const QString& name) {
  int letters = 0;
  for (const QChar c : name) letters += c.isLetter() ? 1 : 0;
  return letters >= 2;
}

inline ControlNames controlNames(QWidget* root) {
  ControlNames out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (!isControl(w) || partOfAComposite(w)) continue;
    ++out.controls;
    const QString name = spokenName(w);
    const std::string what =
        std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'";
    if (name.isEmpty())
      out.unnamed.push_back(what);
    else if (qobject_cast<const QAbstractButton*>(w) && !sayable(name))
      out.glyphNamed.push_back(what + ": " + name.toStdString());
  }
  // The parts a screen reader meets on their own: an editable combo box's line edit, the items of a
  // combo box that show only a picture (a colour), a tool bar's extension button.
  for (QComboBox* c : root->findChildren<QComboBox*>()) {
    const std::string what = "QComboBox '" + c->objectName().toStdString() + "'";
    if (c->isEditable() && c->lineEdit() && spokenName(c->lineEdit()).isEmpty())
      out.unnamed.push_back(what + " line edit");
    for (int i = 0; i < c->count(); ++i)
      if (c->itemText(i).trimmed().isEmpty() && c->itemData(i, Qt::AccessibleTextRole).toString().isEmpty())
        out.unnamed.push_back(what + " item " + std::to_string(i));
  }
  for (QToolBar* bar : root->findChildren<QToolBar*>())
    for (QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      if (spokenName(more).isEmpty())
        out.unnamed.push_back("QToolBar '" + bar->objectName().toStdString() + "' more");
  return out;
}

}  // namespace lumbra::test
