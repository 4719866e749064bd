// The directory browser on a temporary folder holding every kind of entry: order both ways, the
// wait box and progress, clicks, double clicks and Enter, the history, the sort button, a folder
// that vanishes while shown, and a listing that is stopped or overtaken by another.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "support/qt_app.h"
#include "panels/s_string_grid.h"
#include "panels/t_dir_browser.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/message_services.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;
using Kind = MessageCall::Kind;

// Builds a temporary folder with entries the directory browser must list and entries it must leave
// out, then drives a TDirBrowser over it by calls, clicks and keys. Hooks take the place of the
// surrounding program: they record opened files, folder changes and sort orders, and answer
// prompts from allowOpen and chosen, which a test sets beforehand. Messages go to a recorder, so
// wait texts, progress and status lines can be read back. SetUp only names the folder; a listing
// starts when a test asks for one. Listing can process events while it runs, so timers may call
// back into the browser in the middle of it.
void writeSeismic(const std::string& path, FixtureLayout layout) {
  SeismicFixture f;
  f.layout = layout;
  f.traces = 3;
  f.samples = 30;
  if (layout == FixtureLayout::Su) f.format = 5;
  // This layout replaces the 30 samples set above with 250 and is the only one to set an interval
  // here.
  if (layout == FixtureLayout::Cst) {
    f.format = 1;
    f.samples = 250;
    f.intervalUs = 2000;
  }
  f.write(path);
}

class DirBrowserTest : public ::testing::Test, public test::WithQtApp {
 protected:
  void SetUp() override {
    const auto& p = dir.path();
    std::filesystem::create_directories(p / "sub" / "deeper");
    std::filesystem::create_directory(p / "closed");
    std::filesystem::create_directory(p / ".hidden");
    // The names differ in case on purpose: a plain character comparison gives A, Z, a, b, whereas
    // one that ignores case would put both forms of "a" before b and Z.
    for (const char* name : {"b.sgy", "A.sgy", "Z.sgy", "a.sgy"})
      writeSeismic(dir.file(name), FixtureLayout::Segy);
    writeSeismic(dir.file("s.su"), FixtureLayout::Su);
    writeSeismic(dir.file("c.cst"), FixtureLayout::Cst);
    writeSeismic(dir.file("sub/inner.sgy"), FixtureLayout::Segy);
    // Neither this text file nor the empty one below may appear in the list: the first is not
    // seismic data, and the second has the right ending but no content.
    test::writeFileBytes(dir.file("notes.txt"), std::vector<uint8_t>(4000, 'n'));
    test::writeFileBytes(dir.file("empty.sgy"), {});
    // The file is written before its permissions are removed, since it could not be opened for
    // writing afterwards.
    writeSeismic(dir.file("locked.sgy"), FixtureLayout::Segy);
    ::chmod(dir.file("locked.sgy").c_str(), 0);
    // Opening a named pipe for reading blocks until a writer appears, so a listing that tried to
    // look inside this entry would hang. A failed assertion here also keeps the test body from
    // running.
    ASSERT_EQ(::mkfifo(dir.file("pipe.sgy").c_str(), 0644), 0);
    ::chmod(dir.file("closed").c_str(), 0);

    browser.SetListingTimes(0, 0);  // every step lets events through and reports
    TDirBrowser::Hooks hooks;
    // The hooks read the fixture's members when they are called, so a test can change allowOpen or
    // chosen between two clicks.
    hooks.confirmPendingChanges = [this] {
      ++confirms;
      return allowOpen;
    };
    hooks.openFile = [this](const QString& path) { opened.push_back(path.toStdString()); };
    hooks.directoryChanged = [this](const QString& d) { changes.push_back(d.toStdString()); };
    hooks.sortOrderChanged = [this](int order) { orders.push_back(order); };
    hooks.chooseDirectory = [this](const QString& start) {
      chooserStart = start.toStdString();
      return QString::fromStdString(chosen);
    };
    browser.SetHooks(hooks);
    browser.resize(320, 700);
    browser.show();
    QApplication::processEvents();
    // This sets the folder without listing it: the quick-listing test finds no message recorded at
    // all, even though the times are 0 at this point.
    browser.SetCurrentDirectory(root());
  }
  // A folder without permissions cannot be opened to be emptied, so its rights come back before
  // the fixture is destroyed. The locked file needs no such step, because removing a file depends
  // on the rights of its folder.
  void TearDown() override { ::chmod(dir.file("closed").c_str(), 0755); }

  std::string root() const { return dir.path().string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const DirEntry& e : browser.Rows()) out.push_back(e.name);
    return out;
  }
  // Grid row 0 is the title, so the first entry is row 1 and index i becomes i + 1. A name that is
  // not listed gives -1, which the click helpers catch with their check for more than 0.
  int rowOf(const std::string& name) const {
    const auto rows = names();
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return static_cast<int>(i) + 1;
    return -1;
  }
  TsStringGrid& grid() const { return *browser.DirGrid(); }
  QPoint center(int row) const { return grid().visualRect(grid().model()->index(row, 0)).center(); }
  // A failed ASSERT only leaves this helper; the calling test records the failure and continues.
  void click(const std::string& name) {
    const int r = rowOf(name);
    ASSERT_GT(r, 0) << name;
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, center(r));
  }
  // Sends the single click first, as a real double click does, so the single-click action of the
  // row runs before the double-click action.
  void doubleClick(const std::string& name) {
    const int r = rowOf(name);
    ASSERT_GT(r, 0) << name;
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, center(r));
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, center(r));
  }
  // Row 0 or below is no entry, so the name is then empty instead of being looked up.
  std::string currentName() const { return grid().Row() > 0 ? browser.RowName(grid().Row()) : std::string(); }

  test::TempDir dir;
  RecordingMessageServices messages;
  // The browser is constructed with messages, so it has to be declared after it; members are built
  // in this order and destroyed in reverse.
  TDirBrowser browser{messages};
  int confirms = 0;
  bool allowOpen = true;
  std::vector<std::string> opened, changes;
  std::vector<int> orders;
  std::string chosen, chooserStart;
};

TEST_F(DirBrowserTest, ListsFoldersThenSegySuAndCstFilesInNameOrderBothWays) {
  // An empty argument lists the current folder, the one given in SetUp.
  browser.ListDirectory("");
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "closed", "sub", "A.sgy", "Z.sgy", "a.sgy", "b.sgy",
                                               "s.su", "c.cst"}));
  EXPECT_EQ(grid().Cells(0, 0), "File");
  EXPECT_EQ(grid().GetColCount(), 1);
  // The image index is the group: 0 for folders, 1 for Segy, 2 for Su and 3 for Cst. Row r belongs
  // to element r - 1.
  const std::vector<int> kinds = {0, 0, 0, 1, 1, 1, 1, 2, 3};
  for (int r = 1; r <= 9; ++r)
    EXPECT_EQ(grid().CellStyles(0, r).ImageIndex, kinds[static_cast<size_t>(r - 1)]) << r;
  EXPECT_EQ(grid().Cells(0, 4), "A.sgy");

  // The wait box, the progress over the files, and the box closed again.
  EXPECT_EQ(messages.callsOf(Kind::Wait).front().text, TDirBrowser::kWaitText);
  EXPECT_EQ(messages.callsOf(Kind::Wait).back().text, "");
  const auto progress = messages.callsOf(Kind::Progress);
  // At least two calls are required because the next line subtracts 2 from an unsigned size, which
  // would wrap for a shorter list. The last two values are 100 and then 0, so the bar is filled
  // and then reset.
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress[progress.size() - 2].value, 100);
  EXPECT_EQ(progress.back().value, 0);
  EXPECT_FALSE(browser.Listing());

  // The reversal works inside each group only: ".." stays on top and folders still come before
  // files, while sub now precedes closed.
  browser.ToggleSort();
  EXPECT_EQ(browser.SortOrder(), -1);
  EXPECT_EQ(browser.SortGlyph(), "SORTZA");
  EXPECT_EQ(browser.findChild<QToolButton*>("SbSort")->property("glyph").toString(), "SORTZA");
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "sub", "closed", "b.sgy", "a.sgy", "Z.sgy", "A.sgy",
                                               "s.su", "c.cst"}));
  EXPECT_EQ(orders, std::vector<int>{-1});
  // A new listing keeps the order.
  browser.Refresh();
  EXPECT_EQ(names()[3], "b.sgy");
  QTest::mouseClick(browser.findChild<QToolButton*>("SbSort"), Qt::LeftButton);
  EXPECT_EQ(browser.SortGlyph(), "SORTAZ");
  EXPECT_EQ(names()[3], "A.sgy");
}

TEST_F(DirBrowserTest, AQuickListingLeavesTheMessagesAlone) {
  // With these times a listing of a few entries finishes before the wait box or progress is due,
  // so nothing at all is reported.
  browser.SetListingTimes(40, 300);
  browser.ListDirectory("");
  EXPECT_EQ(names().size(), 9u);
  // The streamed text is evaluated only when the check fails, that is when there is at least one
  // call; front() on an empty list would not be allowed.
  EXPECT_TRUE(messages.calls().empty()) << messages.describe().front();
}

TEST_F(DirBrowserTest, AClickOpensAFileAfterTheUnsavedEditsPromptAndDoesNothingOnAFolder) {
  browser.ListDirectory("");
  click("Z.sgy");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], dir.file("Z.sgy"));
  click("sub");
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(browser.CurrentDirectory(), root());
  // The prompt ran for the file and for the folder, although only the file was opened.
  EXPECT_EQ(confirms, 2);

  allowOpen = false;  // Cancel in the prompt
  // The refused click still makes this row the current one, which is why the Enter key below opens
  // c.cst and not Z.sgy.
  click("c.cst");
  EXPECT_EQ(opened.size(), 1u);
  // The Enter key opens a file as well.
  allowOpen = true;
  grid().setFocus();
  QTest::keyClick(&grid(), Qt::Key_Return);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], dir.file("c.cst"));
}

TEST_F(DirBrowserTest, DoubleClickAndEnterEnterFoldersAndGoingUpSelectsTheFolderLeft) {
  browser.ListDirectory("");
  doubleClick("sub");
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub"));
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "deeper", "inner.sgy"}));
  EXPECT_EQ(changes.back(), dir.file("sub"));
  EXPECT_TRUE(opened.empty());

  grid().SelectCell(0, rowOf("deeper"));
  grid().setFocus();
  QTest::keyClick(&grid(), Qt::Key_Enter);
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub/deeper"));

  grid().SelectCell(0, rowOf(".."));
  QTest::keyClick(&grid(), Qt::Key_Return);
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub"));
  // Going up puts the current row on the folder just left, so the user does not lose the place in
  // the parent list.
  EXPECT_EQ(currentName(), "deeper");
  doubleClick("..");
  EXPECT_EQ(browser.CurrentDirectory(), root());
  EXPECT_EQ(currentName(), "sub");
  // Each change appends the folder being left, and going up counts as a change. The path root,
  // sub, deeper, sub, root therefore leaves these four entries.
  EXPECT_EQ(browser.History(),
            (std::vector<std::string>{root(), dir.file("sub"), dir.file("sub/deeper"), dir.file("sub")}));

  // A double click on a file row opens nothing (its single click did).
  doubleClick("b.sgy");
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(DirBrowserTest, BackReturnsThroughTheHistoryAndDropsFoldersThatAreGone) {
  browser.ListDirectory("");
  browser.ChangeDirectory("sub");
  browser.ChangeDirectory("deeper");
  browser.ChangeDirectory("..");
  // The history holds root, sub and sub/deeper at this point. Every Back takes the newest entry
  // and adds none, so three of them end in root with an empty history.
  browser.Back();
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub/deeper"));
  browser.Back();
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub"));
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "deeper", "inner.sgy"}));
  QTest::mouseClick(browser.findChild<QToolButton*>("SbDirBack"), Qt::LeftButton);
  EXPECT_EQ(browser.CurrentDirectory(), root());
  EXPECT_TRUE(browser.History().empty());
  browser.Back();  // nothing left: nothing happens
  EXPECT_EQ(browser.CurrentDirectory(), root());

  browser.ChangeDirectory("sub");
  browser.ChangeDirectory("deeper");
  browser.ChangeDirectory(root());
  std::filesystem::remove_all(dir.path() / "sub");
  browser.Back();  // the two folders left are gone: each is dropped
  EXPECT_EQ(browser.CurrentDirectory(), root());
  // Three entries were recorded and one call removes one of them, even though its folder is gone
  // and the view stays at root. The next two calls use up sub and root.
  EXPECT_EQ(browser.History().size(), 2u);
  browser.Back();
  browser.Back();
  EXPECT_EQ(browser.CurrentDirectory(), root());
  EXPECT_TRUE(browser.History().empty());
  EXPECT_EQ(names().front(), "..");
}

TEST_F(DirBrowserTest, AFolderThatVanishesOrCannotBeReadGivesAnEmptyListAndAMessage) {
  browser.ListDirectory("");
  browser.ChangeDirectory("sub/deeper");
  std::filesystem::remove_all(dir.path() / "sub");
  QTest::mouseClick(browser.findChild<QToolButton*>("SbDirRefresh"), Qt::LeftButton);
  // One row means that only the title is left: the old entries are cleared, not kept on show.
  EXPECT_EQ(grid().GetRowCount(), 1);
  EXPECT_NE(messages.lastText(Kind::Status).find("Cannot read directory: " + dir.file("sub/deeper")),
            std::string::npos);
  // Clicks on the empty list do nothing.
  QTest::mouseClick(grid().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 40));
  EXPECT_TRUE(opened.empty());

  // An absolute path does not depend on the current folder, which no longer exists at this point.
  browser.ChangeDirectory(root() + "/closed");
  if (::geteuid() != 0) {  // the superuser reads the folder anyway
    EXPECT_EQ(grid().GetRowCount(), 1);
    EXPECT_NE(messages.lastText(Kind::Status).find("Cannot read directory"), std::string::npos);
  }
}

TEST_F(DirBrowserTest, ALongListingCanBeStoppedOrOvertakenByAnother) {
  // These files never show in the list, but they give the listing many steps, and with times of 0
  // it lets events through at each of them.
  for (int i = 0; i < 400; ++i) test::writeFileBytes(dir.file("f" + std::to_string(i) + ".txt"), {1});
  // Stopped from inside the listing, as the stop button would.
  int steps = 0;
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [&] {
    if (++steps == 3) browser.AbortListing();
  });
  // A timer with interval 0 fires whenever events are processed. Its third tick calls AbortListing
  // while ListDirectory is still running further up the stack.
  stopper.start(0);
  browser.ListDirectory("");
  stopper.stop();
  EXPECT_FALSE(browser.Listing());
  EXPECT_NE(messages.lastText(Kind::Status).find("Listing stopped"), std::string::npos);
  EXPECT_EQ(names().front(), "..");  // what was found stays

  // Another folder asked for meanwhile: the first listing stops and that one is shown.
  bool asked = false;
  // The timer is due at once but can only fire when events are processed, which happens inside the
  // ChangeDirectory(root()) call below.
  QTimer::singleShot(0, [&] {
    asked = true;
    browser.ChangeDirectory("sub");
  });
  browser.ChangeDirectory(root());
  // No events are processed between that call and this check, so a true value proves the second
  // request arrived during the first listing. The outer call must then stop without overwriting
  // the rows of sub.
  EXPECT_TRUE(asked);
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub"));
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "deeper", "inner.sgy"}));
}

TEST_F(DirBrowserTest, OpenDirectoryUsesTheChooser) {
  browser.ListDirectory("");
  chosen = "";  // cancelled
  browser.OpenDirectory();
  EXPECT_EQ(browser.CurrentDirectory(), root());
  // The chooser is offered the current folder as its starting point, even when it is then
  // cancelled.
  EXPECT_EQ(chooserStart, root());
  chosen = dir.file("sub");
  QTest::mouseClick(browser.findChild<QToolButton*>("SbDirOpen"), Qt::LeftButton);
  EXPECT_EQ(browser.CurrentDirectory(), dir.file("sub"));
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "deeper", "inner.sgy"}));
  // A single entry: the cancelled choice left no trace in the history.
  EXPECT_EQ(browser.History(), std::vector<std::string>{root()});
}

TEST_F(DirBrowserTest, ControlsCarryNamesAndHints) {
  for (const auto& [name, hint] :
       std::vector<std::pair<const char*, const char*>>{{"SbDirBack", "Go to Previos Directory"},
                                                        {"SbDirRefresh", "Refresh List"},
                                                        {"SbDirOpen", "Open Other Directory"},
                                                        {"SbSort", "Change Sort Order"}}) {
    // The buttons are found by object name, so these names must not change. Tooltip and accessible
    // name have to be the same text, so a screen reader says what the hint shows.
    auto* b = browser.findChild<QToolButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->toolTip(), hint);
    EXPECT_EQ(b->accessibleName(), hint);
  }
  EXPECT_EQ(grid().objectName(), "DirGrid");
  // The wording of the grid's accessible name is left open; it only has to exist.
  EXPECT_FALSE(grid().accessibleName().isEmpty());
}

}  // namespace
}  // namespace lumbra
