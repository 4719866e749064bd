/*
 * Drives the axes dialog as a user would: headers are added as labels on one page, the time step
 * is set on the other, and the result is read from the view's display state. Edits stay in the
 * dialog until Apply or OK, and one bad value keeps both pages from being applied. Showing the
 * dialog loads the pages from the view again, so a test that prepares the display state does so
 * before open(). The callbacks for time lines and labels are recorded to show when an apply took
 * place.
 */
#include <gtest/gtest.h>

#include <QFontInfo>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "dialogs/dialog_fixture.h"
#include "dialogs/t_label_options.h"
#include "dialogs/t_options.h"
#include "dialogs/t_time_axis.h"
#include "support/display_edit.h"

namespace lumbra {
namespace {

class AxesDialogTest : public test::ViewDialogFixture {
 protected:
  void SetUp() override {
    ViewDialogFixture::SetUp();
    // The dialog is built on the view, so the base SetUp has to run first, and TearDown drops the
    // dialog before the view.
    dlg = std::make_unique<TOptions>(*view, messages);
    dlg->OnTimeLines = [this](bool on) { timeLinesTold.push_back(on); };
    dlg->OnLabelsApplied = [this] { ++labelsApplied; };
  }
  void TearDown() override {
    dlg.reset();
    ViewDialogFixture::TearDown();
  }
  TLabelOptions& page() { return *dlg->LabelPage(); }
  void open() {
    dlg->show();
    settle();
  }
  // The list row equals the header's index in the catalogue, so a name lookup is enough to select
  // it. The assertion leaves only this helper; the calling test goes on after a failure.
  void addHeader(const char* name) {
    const int row = view->File()->hdrDescr().findByName(name);
    ASSERT_GE(row, 0) << name;
    page().LabList()->setCurrentRow(row);
    page().AddSelectedHeader();
  }
  // A cell without an item reads as empty text.
  QString cell(int row, int column) const {
    QTableWidgetItem* item = dlg->LabelPage()->Grid()->item(row, column);
    return item ? item->text() : QString();
  }
  void click(const char* button) {
    QPushButton* b = dlg->findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    b->click();
    settle();
  }

  std::unique_ptr<TOptions> dlg;
  // One entry per call, so both the value and the number of notifications can be checked.
  std::vector<bool> timeLinesTold;
  int labelsApplied = 0;
};

TEST_F(AxesDialogTest, LayoutAndCaptions) {
  open();
  EXPECT_EQ(dlg->windowTitle(), "Axes");
  ASSERT_EQ(dlg->TabControl()->count(), 2);
  EXPECT_EQ(dlg->TabControl()->tabText(0), "Trace Axis(&Headers)");
  EXPECT_EQ(dlg->TabControl()->tabText(1), "&Time Axis");
  // Every header of the catalogue is listed, at its index.
  EXPECT_EQ(page().LabList()->count(), view->File()->hdrDescr().fieldCount());
  EXPECT_TRUE(page().LabList()->item(view->File()->hdrDescr().findByName("CDP"))->text().startsWith("CDP"));
  // Names and descriptions in two columns: a fixed-pitch font, every description at one column.
  EXPECT_TRUE(QFontInfo(page().LabList()->font()).fixedPitch());
  const SeisHdrDescr& d = view->File()->hdrDescr();
  // The first description found sets the column that the others must share.
  int column = -1;
  for (int i = 1; i < d.fieldCount(); ++i) {
    const QString text = page().LabList()->item(i)->text();
    // The search starts behind the name, so a description that repeats the name is not matched
    // inside it. A description that is missing gives -1 and fails the last check of the loop.
    const int at =
        text.indexOf(QString::fromStdString(d.description(i)), static_cast<int>(d.fieldName(i).size()));
    if (column < 0) column = at;
    EXPECT_EQ(at, column) << text.toStdString();
    EXPECT_GT(at, static_cast<int>(d.fieldName(i).size())) << text.toStdString();
  }
  // No labels: one empty row and the value edits disabled.
  EXPECT_EQ(page().Grid()->rowCount(), 1);
  EXPECT_FALSE(page().Panel1()->isEnabled());
  EXPECT_EQ(page().Grid()->horizontalHeaderItem(0)->text(), "Label");
  for (const char* name : {"BtnAdd", "BtnDel", "BtnClr", "BtnUp", "BtnDn"}) {
    QWidget* w = dlg->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
}

TEST_F(AxesDialogTest, TwoLabelsAndTheTimeAxisReachTheViewOnApply) {
  // The label marks checked at the end need the loaded traces and their CDP values.
  ASSERT_GE(load(), 0);
  open();
  addHeader("CDP");
  page().EdStp()->setEditText("5");
  page().EdBeg()->setEditText("2.5");
  addHeader("FFID");
  page().EdStp()->setEditText("1");
  EXPECT_EQ(cell(0, 0), "CDP");
  EXPECT_EQ(cell(0, 1), "5");
  EXPECT_EQ(cell(0, 2), "2.5");
  EXPECT_EQ(cell(1, 0), "FFID");
  page().MoveUp();  // FFID first
  EXPECT_EQ(cell(0, 0), "FFID");
  // The selection moves along with the entry, so the value edits still show FFID's step of 1.
  EXPECT_EQ(page().CurrentEntry(), 0);
  EXPECT_EQ(page().EdStp()->currentText(), "1");
  // Nothing reaches the view before Apply.
  EXPECT_EQ(static_cast<int>(view->Display().labels.size()), 0);

  dlg->TabControl()->setCurrentIndex(1);
  dlg->TimePage()->CbStep()->setEditText("250");
  dlg->TimePage()->CkTlines()->setChecked(false);
  click("BtnApply");
  EXPECT_TRUE(messages.calls().empty() || messages.count(MessageCall::Kind::Alert) == 0);
  EXPECT_TRUE(dlg->isVisible());
  ASSERT_EQ(static_cast<int>(view->Display().labels.size()), 2);
  const SeisHdrDescr& d = view->File()->hdrDescr();
  EXPECT_EQ(view->Display().labels.at(0).header, d.findByName("FFID"));
  EXPECT_EQ(view->Display().labels.at(1).header, d.findByName("CDP"));
  EXPECT_EQ(view->Display().labels.at(1).from, 2);  // 2.5 truncated
  EXPECT_EQ(view->Display().labels.at(1).step, 5);
  EXPECT_EQ(view->Display().timeAxisStepMs, 250);
  EXPECT_FALSE(view->Display().timeLines);
  EXPECT_EQ(timeLinesTold, std::vector<bool>{false});
  EXPECT_EQ(labelsApplied, 1);
  // The header scan marked the CDPs 102, 107, 112 and 117 (traces 2, 7, 12, 17).
  const bitArray& marks = view->LabelMarks()[1];
  // Marks are indexed by 0-based trace, and row 1 is CDP after the move. The CDP of trace k is 100
  // + k, and a mark falls where it equals 2 plus a multiple of 5: trace 2 has 102 = 2 + 20 * 5.
  std::vector<int> marked;
  for (int k = 0; k < 20; ++k)
    if (marks[k]) marked.push_back(k);
  EXPECT_EQ(marked, (std::vector<int>{2, 7, 12, 17}));

  // Apply left the dialog open; OK also closes it.
  click("BtnOK");
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(AxesDialogTest, TooSmallATimeStepAppliesNothing) {
  open();
  addHeader("CDP");
  // Kept to show that a refused step leaves the old one in force.
  const double oldStep = view->Display().timeAxisStepMs;
  for (const char* bad : {"0.005", "inf", "nan", "abc"}) {
    messages.clear();
    // Going back to the first page makes sure that the switch to the time page comes from OkClick.
    dlg->TabControl()->setCurrentIndex(0);
    dlg->TimePage()->CbStep()->setEditText(bad);
    EXPECT_FALSE(dlg->OkClick()) << bad;
    ASSERT_EQ(messages.count(MessageCall::Kind::Alert), 1u) << bad;
    // rfind with position 0 tests whether the text starts with the prefix.
    EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert).rfind("Error : ", 0), 0u) << bad;
    EXPECT_TRUE(dlg->isVisible()) << bad;
    EXPECT_EQ(dlg->TabControl()->currentIndex(), 1) << bad;  // the offending page is shown
    // The CDP label is valid, yet it must not reach the view either: the dialog applies everything
    // or nothing.
    EXPECT_EQ(static_cast<int>(view->Display().labels.size()), 0) << bad;
    EXPECT_EQ(view->Display().timeAxisStepMs, oldStep) << bad;
  }
  // The last message is from the last text of the loop, abc, which fails as a number; 0.005 does
  // parse and fails the range check below.
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert), "Error : bad floating point number: abc");
  dlg->TimePage()->CbStep()->setEditText("0.005");
  messages.clear();
  dlg->OkClick();
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert), "Error : Time Axis Step should be >= 0.01");
  EXPECT_TRUE(timeLinesTold.empty());
}

TEST_F(AxesDialogTest, CloseDropsEditsAndTheNextShowingStartsFromTheView) {
  const int headers[] = {view->File()->hdrDescr().findByName("CDP")};
  const int from[] = {7};
  const int step[] = {10};
  test::editDisplay(*view, [&](DisplayState& d) { d.labels = test::labelRows(1, headers, from, step); });
  test::editDisplay(*view, [&](DisplayState& d) { d.timeAxisStepMs = 500; });
  open();
  EXPECT_EQ(cell(0, 0), "CDP");
  EXPECT_EQ(page().EdBeg()->currentText(), "7");
  EXPECT_EQ(page().EdStp()->currentText(), "10");
  EXPECT_EQ(dlg->TimePage()->CbStep()->currentText(), "500");
  // This empties only the dialog's own list; the view keeps its label, which the second showing
  // brings back.
  page().DeleteAll();
  EXPECT_EQ(page().Entries().Count(), 0);
  EXPECT_FALSE(page().Panel1()->isEnabled());
  click("BtnClose");
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(static_cast<int>(view->Display().labels.size()), 1);
  open();
  EXPECT_EQ(page().Entries().Count(), 1);
  EXPECT_EQ(cell(0, 0), "CDP");
}

TEST_F(AxesDialogTest, ListLimitsAndUnparsableValues) {
  open();
  // The same header may be listed more than once, so one name is enough to fill the list to its
  // limit of 99.
  for (int i = 0; i < 99; ++i) addHeader("CDP");
  EXPECT_EQ(page().Entries().Count(), 99);
  addHeader("FFID");  // the 100th is refused
  EXPECT_EQ(page().Entries().Count(), 99);
  EXPECT_EQ(page().Grid()->rowCount(), 99);

  page().DeleteAll();
  addHeader("CDP");
  page().EdStp()->setEditText("25");
  // A start that cannot be read as a number in range counts as 0, and the step beside it must keep
  // its 25.
  for (const char* bad : {"", "-", "abc", "1e99", "nan"}) {
    page().EdBeg()->setEditText(bad);
    EXPECT_EQ(page().Entries().At(0).start, 0) << bad;
    EXPECT_EQ(page().Entries().At(0).step, 25) << bad;
  }
  // The last entry down and the first up change nothing.
  addHeader("FFID");
  // FFID was just added and is therefore both the current and the last entry.
  page().MoveDown();
  EXPECT_EQ(cell(1, 0), "FFID");
  page().SelectEntry(0);
  page().MoveUp();
  EXPECT_EQ(cell(0, 0), "CDP");
  // Row 0 is current, so CDP goes and FFID moves up into its place.
  page().DeleteCurrent();
  EXPECT_EQ(cell(0, 0), "FFID");
  EXPECT_EQ(page().Entries().Count(), 1);
}

}  // namespace
}  // namespace lumbra
