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
};

inline ControlNames controlNames(QWidget* root) {
  ControlNames out;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    if (!isControl(w) || partOfAComposite(w)) continue;
    ++out.controls;
    if (spokenName(w).isEmpty())
      out.unnamed.push_back(std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() +
                            "'");
  }
  return out;
}

}  // namespace lumbra::test
