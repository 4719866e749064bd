// The trace-headers list in the main window: its tab, the current trace shared with the view, the
// direction, the checked headers kept per file kind, and header labels on a deleted custom header.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QItemSelectionModel>
#include <set>
#include <string>
#include <vector>

#include "app/t_main.h"
#include "data/seis_file.h"
#include "app/main_window_fixture.h"
#include "app/t_main_header_panels.h"
#include "panels/t_trc_header.h"
#include <QTableWidget>
#include "dialogs/t_update_trc_hdrs_dlg.h"
#include "support/test_paths.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_edit_trc_hdr.h"
#include "panels/t_hdr_list.h"
#include "view/t_seis_win_tmp.h"
#include "support/display_edit.h"

namespace lumbra::test {
namespace {

class HdrListWiringTest : public MainWindowFixture {
 protected:
  THdrList& list() { return *window->HdrList(); }
  QString cell(int listRow, int column) {
    return list().ListModel()->data(list().ListModel()->index(listRow - 1, column)).toString();
  }
};

TEST_F(HdrListWiringTest, TheListFollowsTheOpenFileTheViewAndTheDirection) {
  makeWindow();
  show();
  ASSERT_NE(window->HdrList(), nullptr);
  EXPECT_EQ(window->HdrListPage()->findChild<THdrList*>(), window->HdrList());
  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy", 8)), true);
  window->SelectMainTab(1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(list().isVisible());
  EXPECT_EQ(list().ListModel()->rowCount(), 8);

  // The view's current trace is the list's current row, and back.
  view().SelectTrace(5);
  EXPECT_EQ(list().CurrentRow(), 5);
  list().StringGrid1()->selectionModel()->setCurrentIndex(
      list().ListModel()->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(view().CurrentTrace(), 3);
  EXPECT_EQ(list().CurrentRow(), 3);

  // The direction of the display controls reverses the rows.
  window->findChild<QRadioButton*>(QStringLiteral("RbRev"))->click();
  EXPECT_EQ(cell(1, 0), "8");
  window->findChild<QRadioButton*>(QStringLiteral("RbNorm"))->click();
  EXPECT_EQ(cell(1, 0), "1");

  // A file that does not open leaves no rows.
  window->OpenSeismicFile(QString::fromStdString(dir.file("missing.sgy")), true);
  EXPECT_EQ(list().ListModel()->rowCount(), 0);
}

TEST_F(HdrListWiringTest, CheckedHeadersAreKeptPerFileKind) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy")), true);
  window->SelectMainTab(1);
  const int cdp = window->ShownCatalogue().findByName("CDP");
  list().CkList()->item(cdp - 1)->setCheckState(Qt::Checked);
  EXPECT_EQ(window->CheckedHeaders(), (std::set<int>{cdp}));
  window->OpenSeismicFile(QString::fromStdString(cst("b.cst")), true);
  EXPECT_TRUE(window->CheckedHeaders().empty());
  EXPECT_EQ(list().CkList()->count(), window->ShownCatalogue().fieldCount() - 1);
  window->OpenSeismicFile(QString::fromStdString(segy("c.sgy")), true);
  EXPECT_EQ(window->CheckedHeaders(), (std::set<int>{cdp}));
  EXPECT_EQ(list().ListModel()->headerData(1, Qt::Horizontal).toString(), "CDP");
}

TEST_F(HdrListWiringTest, DeletingACustomHeaderDropsItsLabelsAndMovesLaterOnes) {
  makeWindow();
  show();
  window->ShownCatalogue().addField(4, 181, "first custom", "C1", "");
  window->ShownCatalogue().addField(4, 185, "second custom", "C2", "");
  const int c1 = window->ShownCatalogue().findByName("C1");
  const int c2 = window->ShownCatalogue().findByName("C2");
  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy")), true);
  // The open keeps the custom headers: stored before, loaded into the new catalogue.
  ASSERT_EQ(window->ShownCatalogue().findByName("C1"), c1);
  ASSERT_EQ(window->ShownCatalogue().findByName("C2"), c2);
  const int cdp = window->ShownCatalogue().findByName("CDP");
  const int headers[] = {c1, cdp, c2};
  const int from[] = {0, 0, 0};
  const int steps[] = {0, 0, 0};
  test::editDisplay(view(), [&](DisplayState& d) { d.labels = test::labelRows(3, headers, from, steps); });
  window->SelectMainTab(1);
  list().Refresh();
  list().CkList()->setCurrentRow(c1 - 1);
  ASSERT_TRUE(list().DelHdBtn()->isEnabled());
  QTableWidget* page = window->HeaderPanelsOf()->TrcHeader()->Grid();
  ASSERT_EQ(page->rowCount(), window->ShownCatalogue().fieldCount());
  list().DelHdBtnClick();
  // The trace header page lists the catalogue without the deleted header at once.
  EXPECT_EQ(page->rowCount(), window->ShownCatalogue().fieldCount());
  EXPECT_EQ(page->item(c2 - 1, 1)->text().toStdString(), "second custom");
  ASSERT_EQ(static_cast<int>(view().Display().labels.size()), 2);
  EXPECT_EQ(view().Display().labels.at(0).header, cdp);
  EXPECT_EQ(view().Display().labels.at(1).header, c2 - 1);
  EXPECT_EQ(window->ShownCatalogue().fieldName(view().Display().labels.at(1).header), "C2");
}

// The change page's update and undo run through the main window's update dialog: it is shown, its
// button does the work, and the undo puts back the exact bytes.
TEST_F(HdrListWiringTest, TheChangePageUpdatesAndUndoesThroughTheUpdateDialog) {
  makeWindow();
  show();
  const std::string path = segy("a.sgy", 5);
  window->OpenSeismicFile(QString::fromStdString(path), true);
  window->SelectMainTab(1);
  list().Pages()->setCurrentIndex(1);
  QCoreApplication::processEvents();
  const std::string before = test::readText(path);

  TUpdateTrcHdrsDlg* dialog = window->UpdateTrcHdrsDlg();
  ASSERT_NE(dialog, nullptr);
  // What the user sees when the dialog opens: its caption, and then the press on it.
  std::vector<QString> captions;
  struct Press : QObject {
    TUpdateTrcHdrsDlg* d;
    std::vector<QString>* captions;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (o == d && e->type() == QEvent::Show) {
        captions->push_back(d->SbExport->text());
        QTimer::singleShot(0, d, [dd = d] { dd->SbExport->click(); });
      }
      return false;
    }
  } press;
  press.d = dialog;
  press.captions = &captions;
  dialog->installEventFilter(&press);

  const int cdp = window->ShownCatalogue().findByName("CDP");
  list().EcList()->item(cdp - 1)->setCheckState(Qt::Checked);
  list().ChangeExpr()->setText("N*7+1");
  list().EdExprChange();
  ASSERT_TRUE(list().GoChngBtn()->isEnabled());
  list().GoChngBtn()->click();
  ASSERT_EQ(captions, (std::vector<QString>{"&Update"}));
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Update has finished");
  EXPECT_EQ(window->StatusText(0).toStdString(), "Update has finished");
  for (int64_t k = 0; k < 5; ++k)
    EXPECT_EQ(window->File()->headerValueFromFile(k, cdp), 7 * (k + 1) + 1) << k;
  EXPECT_NE(test::readText(path), before);
  // The list shows the new values at once.
  EXPECT_EQ(list().ChangeModel()->CellText(1, 1), "15");

  ASSERT_TRUE(list().UndoBtn()->isEnabled());
  list().UndoBtn()->click();
  EXPECT_EQ(captions, (std::vector<QString>{"&Update", "&Undo"}));
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Undo has finished");
  EXPECT_EQ(test::readText(path), before);
  EXPECT_FALSE(list().UndoBtn()->isEnabled());
  dialog->removeEventFilter(&press);
}

// What a screen reader that read the list of a larger file asks for afterwards: the list's table
// answers for the file now open, and asking for a cell it no longer has is no warning.
TEST_F(HdrListWiringTest, TheListsTableAnswersForTheFileNowOpen) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy", 12)), true);
  window->SelectMainTab(1);
  QCoreApplication::processEvents();
  QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list().StringGrid1());
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->tableInterface(), nullptr);
  const int before = table->childCount();
  ASSERT_EQ(before, (12 + 1) * (1 + 1));
  EXPECT_EQ(table->child(before - 1)->text(QAccessible::Name), "12");

  static std::vector<std::string> warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings.push_back(text.toStdString());
      });
  window->OpenSeismicFile(QString::fromStdString(segy("b.sgy", 5)), true);
  QCoreApplication::processEvents();
  for (int i = before - 1; i >= table->childCount(); --i) EXPECT_EQ(table->child(i), nullptr) << i;
  EXPECT_EQ(table->tableInterface()->rowCount(), 5);
  EXPECT_EQ(table->tableInterface()->cellAt(4, 0)->text(QAccessible::Name), "5");
  qInstallMessageHandler(previous);
  for (const std::string& w : warnings) EXPECT_EQ(w.find("QAccessibleTable"), std::string::npos) << w;
}

}  // namespace
}  // namespace lumbra::test
