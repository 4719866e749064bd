// The hardcopy page inside the main window: the open workflow enables its buttons and fills its
// title, a failed open disables them, the kept orientation and label settings reach the page and
// come back from it, the view's notifications refresh the region, and the hidden "Export Current
// View To Bmp" command exports the visible area.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>

#include "data/seis_file.h"
#include "app/main_window_fixture.h"
#include "hardcopy/t_print_win.h"
#include "util/int_array.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using test::MainWindowFixture;

class MainHardcopyTest : public MainWindowFixture {};

TEST_F(MainHardcopyTest, OpeningAFileEnablesPrintAndExportAndTitlesThePage) {
  TMain& w = makeWindow();
  show();
  TPrintWin* page = w.PrintWin();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), w.HardcopyPage());
  EXPECT_FALSE(page->SbPrint()->isEnabled());
  EXPECT_FALSE(page->SbExprt()->isEnabled());

  const std::string path = segy("first.sgy", 12);
  w.OpenSeismicFile(QString::fromStdString(path), true);
  EXPECT_TRUE(page->SbPrint()->isEnabled());
  EXPECT_TRUE(page->SbExprt()->isEnabled());
  EXPECT_EQ(page->EdLabel()->text().toStdString(), path);
  EXPECT_DOUBLE_EQ(page->Region().k1, 11);  // the region is the whole file
  EXPECT_EQ(page->EdTrMax()->text(), "12");

  w.SelectMainTab(2);
  EXPECT_TRUE(page->isVisible());

  w.OpenSeismicFile(QString::fromStdString(dir.file("missing.sgy")), true);
  EXPECT_FALSE(page->SbPrint()->isEnabled());
  EXPECT_FALSE(page->SbExprt()->isEnabled());
  auto* exportView = find<QToolButton>("ExportView");
  ASSERT_NE(exportView, nullptr);
  EXPECT_FALSE(exportView->isEnabled());
  EXPECT_TRUE(exportView->isHidden());
}

TEST_F(MainHardcopyTest, OrientationAndLabelSettingsGoBothWays) {
  bool label = false;
  {
    TMain& w = makeWindow();
    w.SetPrnOrient(1);
    w.SetPrnLabel(true);
    show();
    // The stored first-run values replace what was set before the first showing.
    EXPECT_EQ(w.PrintWin()->Orientation(), w.PrnOrient());
    EXPECT_EQ(w.PrintWin()->LabelOn(), w.PrnLabel());
    w.SelectMainTab(2);
    w.PrintWin()->RbVert()->click();
    label = !w.PrintWin()->LabelOn();
    w.PrintWin()->CkLabel()->click();
    EXPECT_EQ(w.PrnOrient(), 1);
    EXPECT_EQ(w.PrnLabel(), label);
    window->close();  // saves the settings
  }
  TMain& again = makeWindow();
  show();
  EXPECT_EQ(again.PrintWin()->Orientation(), 1);
  EXPECT_EQ(again.PrintWin()->LabelOn(), label);
  EXPECT_TRUE(again.PrintWin()->RbVert()->isChecked());
}

TEST_F(MainHardcopyTest, ExportCurrentViewWritesTheVisibleArea) {
  TMain& w = makeWindow();
  show();
  w.OpenSeismicFile(QString::fromStdString(segy("view.sgy", 400)), true);
  // The first file of a first run is fitted to the window; at 5 traces per cm only part shows.
  w.SeisWin()->SetTracesPerCm(5);
  w.SeisWin()->Relayout();
  TPrintWin* page = w.PrintWin();
  const std::string out = dir.file("view.bmp");
  page->ExportFileName = [&](const QString&) { return QString::fromStdString(out); };
  auto* exportView = find<QToolButton>("ExportView");
  ASSERT_TRUE(exportView->isEnabled());
  exportView->click();
  EXPECT_TRUE(alerts().empty()) << alerts().front();
  EXPECT_TRUE(fs::exists(out));
  // Only part of 400 traces is visible at 5 traces per cm.
  EXPECT_GT(page->Region().k1, 0);
  EXPECT_LT(page->Region().k1, 399);
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Export done");

  // A re-attached file with fewer traces (a selection) narrows the region.
  SeisFile* file = w.File();
  const int some[] = {0, 1, 2, 3, 4};
  file->setSelection(intArray(some, 5));
  view().ReattachFile();
  EXPECT_LE(page->Region().k1, 4);
}

}  // namespace
}  // namespace lumbra
