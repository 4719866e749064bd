// The directory browser in the main window: its commands, opening files by click, following files
// opened elsewhere, the grid disabled while the text header holds unsaved edits, and the folder
// and sort order kept in the settings.

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "panels/s_string_grid.h"
#include "panels/t_dir_browser.h"

namespace lumbra::test {
namespace {

class MainWindowDirTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    // The base version comes first because it points the program at a settings file in the
    // temporary folder before a window is made.
    MainWindowFixture::SetUp();
    std::filesystem::create_directory(dir.path() / "lines");
    segy("lines/l1.sgy");
    segy("lines/l2.sgy");
    segy("top.sgy");
  }
  std::string lines() const { return dir.file("lines"); }
  // Valid only after makeWindow, and the reference belongs to the current window: a second
  // makeWindow destroys the browser it refers to.
  TDirBrowser& browser() const { return *window->DirBrowser(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const DirEntry& e : browser().Rows()) out.push_back(e.name);
    return out;
  }
  // Clicks a listed entry with the mouse, as a user would. An unknown name is recorded as a
  // failure and the test goes on without a click.
  void clickRow(const std::string& name) {
    TsStringGrid* grid = browser().DirGrid();
    const auto rows = names();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] != name) continue;
      // Model row 0 is not a listed entry, so entry i sits in row i + 1: in "..", "l1.sgy",
      // "l2.sgy" the last has index 2 and row 3. visualRect gives viewport coordinates, which is
      // why the click goes to the viewport.
      const QPoint p = grid->visualRect(grid->model()->index(static_cast<int>(i) + 1, 0)).center();
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, p);
      return;
    }
    ADD_FAILURE() << "no row " << name;
  }
};

TEST_F(MainWindowDirTest, TheBrowserCommandsShowTheListedPanel) {
  makeWindow();
  show();
  for (const char* name : {"MnOpenDirectory", "MnDir"}) EXPECT_TRUE(find<QAction>(name)->isEnabled()) << name;
  auto* sbDir = find<QToolButton>("SbDir");
  EXPECT_TRUE(sbDir->isEnabled());
  EXPECT_TRUE(window->DirPanel()->isHidden());

  window->SetDirDialogDir(QString::fromStdString(lines()));
  QTest::mouseClick(sbDir, Qt::LeftButton);
  EXPECT_FALSE(window->DirPanel()->isHidden());
  EXPECT_TRUE(find<QAction>("MnDir")->isChecked());
  EXPECT_EQ(sbDir->toolTip(), "Hide Directory Browser Window");
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "l1.sgy", "l2.sgy"}));
  find<QAction>("MnDir")->trigger();
  EXPECT_TRUE(window->DirPanel()->isHidden());
  EXPECT_EQ(sbDir->toolTip(), "Show Directory Browser Window");

  // "Open Directory" asks for a folder, moves there and shows the panel.
  QString asked;
  // The chooser replaces the folder dialog, which would block the test. It records the folder it
  // is asked to start from and answers with the parent of "lines".
  window->SetDirectoryChooser([&](const QString& start) {
    asked = start;
    return QString::fromStdString(dir.path().string());
  });
  find<QAction>("MnOpenDirectory")->trigger();
  EXPECT_EQ(asked.toStdString(), lines());
  EXPECT_FALSE(window->DirPanel()->isHidden());
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "lines", "top.sgy"}));
  EXPECT_EQ(window->DirDialogDir().toStdString(), dir.path().string());
  EXPECT_EQ(window->OpenDialogDir().toStdString(), dir.path().string());
  // The history receives the folder that was left, not the one that was entered.
  EXPECT_EQ(browser().History(), std::vector<std::string>{lines()});
}

TEST_F(MainWindowDirTest, AClickOpensTheFileWithoutMovingTheBrowser) {
  makeWindow();
  show();
  window->SetDirDialogDir(QString::fromStdString(lines()));
  window->ShowDirectoryPanel(true);
  clickRow("l2.sgy");
  EXPECT_EQ(window->FileName().toStdString(), dir.file("lines/l2.sgy"));
  EXPECT_EQ(window->RecentFiles().front().toStdString(), dir.file("lines/l2.sgy"));
  EXPECT_EQ(browser().CurrentDirectory(), lines());
  // Opening a file from the list is no folder change, so nothing is added to the history.
  EXPECT_TRUE(browser().History().empty());
}

TEST_F(MainWindowDirTest, AFileOpenedElsewhereReaimsTheBrowserWithoutTouchingTheHistory) {
  makeWindow();
  show();
  window->SetDirDialogDir(QString::fromStdString(dir.path().string()));
  window->ShowDirectoryPanel(true);
  browser().ChangeDirectory("lines");
  browser().ChangeDirectory("..");
  // Copied after two moves, down into "lines" and back up, so that the later comparison would
  // notice an entry added by the opening.
  const auto history = browser().History();
  window->OpenSeismicFile(QString::fromStdString(dir.file("lines/l2.sgy")), true);
  EXPECT_EQ(browser().CurrentDirectory(), lines());
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "l1.sgy", "l2.sgy"}));
  EXPECT_EQ(browser().RowName(browser().DirGrid()->Row()), "l2.sgy");  // the file just opened
  EXPECT_EQ(browser().History(), history);
  EXPECT_EQ(window->DirDialogDir().toStdString(), lines());

  // Hidden, the browser is only re-aimed; it lists when shown.
  window->ShowDirectoryPanel(false);
  window->OpenSeismicFile(QString::fromStdString(dir.file("top.sgy")), true);
  EXPECT_EQ(browser().CurrentDirectory(), dir.path().string());
  window->ShowDirectoryPanel(true);
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "lines", "top.sgy"}));
}

TEST_F(MainWindowDirTest, TheGridIsDisabledWhileTheTextHeaderHasUnsavedEdits) {
  makeWindow();
  show();
  bool modified = false;
  // The hooks report, in order, a modified text header, a modified binary header and an invalid
  // binary header; the fourth writes edits back and stays empty because nothing is saved here.
  window->SetHeaderEditHooks({[&] { return modified; }, [] { return false; }, [] { return false; }, {}});
  window->SetDirDialogDir(QString::fromStdString(lines()));
  window->ShowDirectoryPanel(true);
  modified = true;
  // Changing the flag notifies nobody. The window asks the hooks again when the bar is refreshed,
  // and the grid follows from that.
  window->RefreshUpdateBar();
  EXPECT_FALSE(browser().DirGrid()->isEnabled());
  modified = false;
  window->RefreshUpdateBar();
  EXPECT_TRUE(browser().DirGrid()->isEnabled());
}

TEST_F(MainWindowDirTest, TheFolderAndTheSortOrderAreKeptInTheSettings) {
  makeWindow();
  show();
  window->SetDirDialogDir(QString::fromStdString(lines()));
  window->ShowDirectoryPanel(true);
  window->OpenSeismicFile(QString::fromStdString(dir.file("lines/l1.sgy")), true);
  // One click turns the order to -1, which lists names backwards while ".." stays on top: l2.sgy
  // then comes before l1.sgy.
  QTest::mouseClick(browser().findChild<QToolButton*>("SbSort"), Qt::LeftButton);
  EXPECT_EQ(window->DirSortOrder(), -1);
  // Closing writes the settings, and the next window reads them from the same file at its first
  // showing.
  window->close();

  makeWindow();
  show();
  EXPECT_EQ(window->DirSortOrder(), -1);
  EXPECT_FALSE(window->DirPanel()->isHidden());
  EXPECT_EQ(browser().CurrentDirectory(), lines());
  EXPECT_EQ(browser().SortOrder(), -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "l2.sgy", "l1.sgy"}));
}

}  // namespace
}  // namespace lumbra::test
