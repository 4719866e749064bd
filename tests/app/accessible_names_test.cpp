// Every control of the main window and of the panels it holds has a name a screen reader can say:
// its caption, or the accessible name given where it shows only a glyph or has no caption.

#include <gtest/gtest.h>

#include "main_window_fixture.h"
#include "support/accessible_names.h"

namespace lumbra {
namespace {

class AccessibleNamesTest : public test::MainWindowFixture {};

TEST_F(AccessibleNamesTest, EveryControlOfTheMainWindowHasAName) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(segy("named.sgy")), true);
  QCoreApplication::processEvents();

  const test::ControlNames names = test::controlNames(window.get());
  EXPECT_GT(names.controls, 100);  // the panels and pages are there, not just the tool panel
  EXPECT_TRUE(names.unnamed.empty()) << ::testing::PrintToString(names.unnamed);
  // A glyph is no name: the auto-gain buttons' "A" and the fit buttons' "<>" say what they do.
  EXPECT_TRUE(names.glyphNamed.empty()) << ::testing::PrintToString(names.glyphNamed);
}

}  // namespace
}  // namespace lumbra
