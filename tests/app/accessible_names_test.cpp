// Every control of the main window and of the panels it holds has a name a screen reader can say:
// its caption, or the accessible name given where it shows only a glyph or has no caption.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTextEdit>
#include <string>
#include <vector>

#include "main_window_fixture.h"

namespace lumbra {
namespace {

// Parts of composite Qt widgets (a combo box's own edit and list, a tab bar's scroll arrows, a tool
// bar's extension button, a table's headers and corner button) are named by their owner.
bool partOfAComposite(const QWidget* w) {
  if (w->objectName().startsWith(QLatin1String("qt_"))) return true;
  for (const QObject* p = w->parent(); p; p = p->parent())
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QTabBar*>(p) ||
        qobject_cast<const QAbstractItemView*>(p))
      return true;
  return false;
}

bool isControl(const QWidget* w) {
  if (qobject_cast<const QScrollBar*>(w)) return false;
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
         qobject_cast<const QTextEdit*>(w);
}

// What a screen reader says: the name Qt's accessibility layer gives (the accessible name, else the
// caption, else the text of the label whose buddy the control is).
QString spokenName(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name).trimmed() : QString();
}

class AccessibleNamesTest : public test::MainWindowFixture {};

TEST_F(AccessibleNamesTest, EveryControlOfTheMainWindowHasAName) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(segy("named.sgy")), true);
  QCoreApplication::processEvents();

  std::vector<std::string> unnamed;
  int controls = 0;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!isControl(w) || partOfAComposite(w)) continue;
    ++controls;
    if (spokenName(w).isEmpty())
      unnamed.push_back(std::string(w->metaObject()->className()) + " '" + w->objectName().toStdString() + "'");
  }
  EXPECT_GT(controls, 100);  // the panels and pages are there, not just the tool panel
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
}

}  // namespace
}  // namespace lumbra
