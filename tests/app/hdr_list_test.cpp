// The trace-headers list: columns, red marks, searches, going to a trace, the one-value edit written
// into the file, custom headers added, edited and deleted, and the change page's update and undo.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/t_hdr_update_runner.h"
#include "data/segy_file.h"
#include "dialogs/t_update_trc_hdrs_dlg.h"
#include "expr/expr_eval.h"
#include "support/qt_app.h"
#include "headers/segy_hdr_descr.h"
#include "panels/t_edit_trc_hdr.h"
#include "panels/t_hdr_list.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/message_services.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// A file object whose header writes can be made to fail.
class FailingFile : public SegyFile {
 public:
  // With failWrites set, the base class is never reached, so the bytes on the disk stay as they
  // were and the caller sees only the false result.
  bool writeTraceHeader(int64_t k, const uint8_t* header) override {
    if (failWrites) return false;
    return SegyFile::writeTraceHeader(k, header);
  }
  // Read-only as a file opened without write access is (root could still write through chmod).
  void markReadOnly() { readOnly_ = true; }
  // Public, so that a test can open the file and select a cell normally and make only the later
  // write fail.
  bool failWrites = false;
};

// Presses the update dialog's action button ("&Update" or "&Undo") as soon as it is shown modally,
// as the user would.
class PressWhenShown : public QObject {
 public:
  // The filter sits on the dialog itself, so this object must exist before the dialog is first
  // shown. Qt removes the filter when either object is destroyed.
  explicit PressWhenShown(TUpdateTrcHdrsDlg* dialog) : dialog_(dialog) { dialog->installEventFilter(this); }
  int shown = 0;

 protected:
  // Returns false in every case, so the dialog still handles its own events; the filter only
  // watches.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == dialog_ && event->type() == QEvent::Show) {
      ++shown;
      // The click is queued rather than made inside the Show event, so it runs once the modal
      // dialog's event loop is turning. With dialog_ as the context object, Qt drops the click if
      // the dialog is destroyed first.
      QTimer::singleShot(0, dialog_, [d = dialog_] { d->SbExport->click(); });
    }
    return false;
  }

 private:
  TUpdateTrcHdrsDlg* dialog_;
};

// Fixture for the list without a main window. A test calls open(), which writes a small file,
// opens it and builds the list with its update dialog and runner. The hooks stand in for the
// window: they read the members below when called and record what the list reports.
class HdrListTest : public ::testing::Test, public test::WithQtApp {
 protected:
  // Points the settings at the temporary directory before a test can save a custom header, so
  // nothing reaches the user's own settings. V181 joins the catalogue here, before open() builds
  // the list that must show it.
  void SetUp() override {
    const char* old = std::getenv("LUMBRA_SETTINGS");
    oldSettings_ = old ? old : "";
    setenv("LUMBRA_SETTINGS", dir.file("settings.json").c_str(), 1);
    catalogue->addField(4, 181, "Value at 181", "V181", "");
    v181 = catalogue->findByName("V181");
    cdp = catalogue->findByName("CDP");
  }
  // The list goes before the file because its hooks hand out a pointer to that file.
  void TearDown() override {
    list.reset();
    file.reset();
    setenv("LUMBRA_SETTINGS", oldSettings_.c_str(), 1);
  }

  // A file of values.size() traces whose field at byte 181 holds the values; CDP is 100 + k.
  void open(const std::vector<double>& values, bool readOnly = false) {
    // Everything the list reads must be in place before makeList(), whose Refresh() takes the
    // first look at the file. That is why the read-only mark is set before it.
    SeismicFixture f;
    f.traces = static_cast<int64_t>(values.size());
    f.samples = 8;
    // The lambda holds its own copy of the values, because the fixture is kept after open()
    // returns and one test writes a second file from it.
    f.traceFields = [values](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({181, 4, values[static_cast<size_t>(k)]});
    };
    path = dir.file("list.sgy");
    f.write(path);
    fixture = f;
    file = std::make_unique<FailingFile>();
    // File and list share one catalogue object, so a header index means the same field in both,
    // also after a header is added or deleted.
    file->setHdrDescr(catalogue);
    ASSERT_GE(file->open(path), 0);
    if (readOnly) file->markReadOnly();
    makeList();
  }
  void makeList() {
    list = std::make_unique<THdrList>(&messages);
    // The change page updates through the update dialog, as in the main window.
    updateDlg = std::make_unique<TUpdateTrcHdrsDlg>([this]() -> SeisFile* { return file.get(); }, &messages);
    // The update dialog runs modally, so without the presser a test that starts an update or undo
    // would wait for a user.
    presser = std::make_unique<PressWhenShown>(updateDlg.get());
    runner = std::make_unique<THdrUpdateRunner>(updateDlg.get(), &messages, nullptr);
    list->SetUpdateRunner(runner.get());
    THdrList::Hooks hooks;
    // The hooks capture the fixture, not the present pointer or flag. A test can therefore put
    // another file in place or turn the order round, and Refresh() is enough for the list to see
    // it.
    hooks.file = [this]() -> SeisFile* { return file.get(); };
    hooks.catalogue = [this] { return catalogue; };
    hooks.reversed = [this] { return reversed; };
    hooks.selectTrace = [this](int n) { selected.push_back(n); };
    hooks.headerDeleted = [this](int i) { deleted.push_back(i); };
    hooks.exportDialog = [this](const std::vector<int>& h) { exported.push_back(h); };
    // answerDialog plays the user in place of a modal loop. The result is whatever its accept() or
    // reject() left in the dialog, so a refused accept() does not count as OK.
    hooks.execEditDialog = [this](TEditTrcHdr& d) {
      answerDialog(d);
      return d.result();
    };
    list->SetHooks(hooks);
    list->resize(1200, 600);
    list->show();
    list->Refresh();
  }
  // Takes a catalogue index. Header 0 has no line in the check lists, so header i is item i - 1.
  void check(int index, bool on = true) {
    list->CkList()->item(index - 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // List rows count from 1, as on the screen, and columns from 0, where column 0 is the trace
  // number. CellClick() and CellText() count rows from 0 instead.
  QString cell(int listRow, int column) const {
    return list->ListModel()->data(list->ListModel()->index(listRow - 1, column)).toString();
  }
  // Looks only at whether the model supplies a foreground colour, which unmarked cells lack; the
  // colour itself is not compared.
  bool red(int listRow, int column) const {
    return list->ListModel()
        ->data(list->ListModel()->index(listRow - 1, column), Qt::ForegroundRole)
        .isValid();
  }
  // Only fills in the search fields; the test then presses the button for the kind of search it
  // wants.
  void searchFor(const QString& mode, const QString& value) {
    list->CbSMode()->setCurrentText(mode);
    list->EdSval()->setEditText(value);
  }
  // Reads the file by its path and not through the file object, so it shows what really reached
  // the disk.
  std::vector<uint8_t> bytes() const {
    const std::string text = test::readText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
  }
  std::string lastStatus() const { return messages.lastText(MessageCall::Kind::Status); }

  test::TempDir dir;
  std::string path;
  SeismicFixture fixture;
  RecordingMessageServices messages;
  // The catalogue the list shows (the window's), which the file has too; one custom header.
  std::shared_ptr<SeisHdrDescr> catalogue = std::make_shared<SegyHdrDescr>();
  // The order of these five matters: members are destroyed from the last up, so the list goes
  // before its runner, the runner and presser before the dialog, and the dialog before the file.
  std::unique_ptr<FailingFile> file;
  std::unique_ptr<TUpdateTrcHdrsDlg> updateDlg;
  std::unique_ptr<PressWhenShown> presser;
  std::unique_ptr<THdrUpdateRunner> runner;
  std::unique_ptr<THdrList> list;
  bool reversed = false;
  // Trace numbers the list passed to selectTrace, in order. Moves made through SetCurrentRow()
  // must not appear here, or view and list would call each other back.
  std::vector<int> selected;
  std::vector<int> deleted;
  std::vector<std::vector<int>> exported;
  // By default the dialog is cancelled, so one that a test does not expect changes nothing.
  std::function<void(TEditTrcHdr&)> answerDialog = [](TEditTrcHdr& d) { d.reject(); };
  int v181 = -1;
  int cdp = -1;

 private:
  std::string oldSettings_;
};

TEST_F(HdrListTest, ColumnsFollowTheCheckedHeaders) {
  open({1, 2, 3, 4, 5, 6});
  THdrListModel& m = *list->ListModel();
  // No header checked: the trace numbers only, and "Go to trace #" instead of the search buttons.
  EXPECT_EQ(m.columnCount(), 1);
  EXPECT_EQ(m.rowCount(), 6);
  EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Trace#");
  // The search box has one entry per column, the trace number included: 1 here, and 3 once two
  // headers are checked.
  EXPECT_EQ(list->CbSval()->count(), 1);
  EXPECT_FALSE(list->SGoBtn()->isHidden());
  EXPECT_TRUE(list->SPanel()->isHidden());
  EXPECT_EQ(cell(6, 0), "6");

  check(cdp);
  check(v181);
  ASSERT_EQ(m.columnCount(), 3);
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "CDP");
  EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "V181");
  EXPECT_EQ(list->CheckedHeaders(), (std::vector<int>{cdp, v181}));
  // List row 3 is trace index 2, whose CDP is 100 + 2.
  EXPECT_EQ(cell(3, 1), "102");
  EXPECT_EQ(list->CbSval()->count(), 3);
  // A click on a title chooses the column searched.
  list->StringGrid1()->horizontalHeader()->sectionClicked(2);
  EXPECT_EQ(list->SearchHeader(), v181);
  EXPECT_EQ(list->CbSval()->currentText(), "V181");
  EXPECT_TRUE(list->SGoBtn()->isHidden());
  EXPECT_FALSE(list->SPanel()->isHidden());

  list->SelNonBtnClick();
  EXPECT_EQ(m.columnCount(), 1);
  EXPECT_EQ(list->SearchHeader(), 0);
  list->SelAllBtnClick();
  // Header 0 is not listed, so fieldCount() - 1 headers are checked, and the trace number column
  // brings the total back to fieldCount().
  EXPECT_EQ(m.columnCount(), catalogue->fieldCount());

  // The export dialog gets the checked headers; a file without traces opens none.
  list->SelNonBtnClick();
  check(v181);
  list->ShowExportDialog();
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(exported[0], (std::vector<int>{v181}));
  // V181 stays checked, yet a closed file leaves no rows and only the trace number column, and the
  // second call must not reach the export hook.
  file->close();
  list->Refresh();
  list->ShowExportDialog();
  EXPECT_EQ(exported.size(), 1u);
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_EQ(m.columnCount(), 1);
}

TEST_F(HdrListTest, RedMarksAndReverseOrder) {
  open({10, 20, 30, 45, 50});
  check(v181);
  // The steps between neighbours are 10, 10, 15 and 5. Marks are expected on rows 3 and 4, where
  // the step before the value differs from the step after it, and on neither end.
  const bool marks[] = {false, false, true, true, false};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(red(r, 1), marks[r - 1]) << "row " << r;
    EXPECT_FALSE(red(r, 0));
  }
  EXPECT_EQ(cell(4, 1), "45");

  // With the view reversed, row 1 lists the last trace.
  reversed = true;
  // The marks move with their traces: row 2 now holds the marked 45 and row 4 the unmarked 20.
  list->Refresh();
  EXPECT_EQ(cell(1, 0), "5");
  EXPECT_EQ(cell(1, 1), "50");
  EXPECT_EQ(cell(5, 0), "1");
  EXPECT_TRUE(red(2, 1));
  EXPECT_FALSE(red(4, 1));
}

TEST_F(HdrListTest, ForwardBackwardAndBinarySearch) {
  open({100, 50, 101, 101, 7, 100});
  check(v181);
  list->ChooseSearchColumn(1);
  list->SetCurrentRow(1);
  EXPECT_TRUE(selected.empty());  // set by the view: no call back

  // Row 3 holds 101, which is 1 more than the 100 of the current row 1. Row 2 with 50 is passed
  // over.
  searchFor("+", "1");
  list->SFwdBtnClick();
  EXPECT_EQ(list->CurrentRow(), 3);
  EXPECT_EQ(selected, (std::vector<int>{3}));
  EXPECT_EQ(lastStatus(), "Search item has been found");
  // One finished search makes two lock calls, and the buttons must be usable again after it. A
  // search refused for its value makes none.
  EXPECT_EQ(messages.callsOf(MessageCall::Kind::LockControls).size(), 2u);
  EXPECT_FALSE(list->Searching());
  EXPECT_TRUE(list->ProgressBar1()->isHidden());
  EXPECT_TRUE(list->SFwdBtn()->isEnabled());
  EXPECT_FALSE(list->SStopBtn()->isEnabled());

  searchFor("=", "100");
  // Going back from row 3 finds the 100 of row 1. The second try has nothing before row 1 and
  // fails without moving; it does not wrap round to the 100 in row 6.
  list->SBakBtnClick();
  EXPECT_EQ(list->CurrentRow(), 1);
  list->SBakBtnClick();
  EXPECT_EQ(lastStatus(), "Search failed");
  EXPECT_EQ(list->CurrentRow(), 1);
  // U+2260 is the not-equal sign. The first value after row 1 that differs from 100 is the 50 of
  // row 2.
  searchFor(QString(QChar(0x2260)), "100");
  list->SFwdBtnClick();
  EXPECT_EQ(list->CurrentRow(), 2);

  // A value that does not parse: the alert, and no search.
  messages.clear();
  searchFor("=", "abc");
  list->SFwdBtnClick();
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert),
            "Search value error : bad floating point number: abc");
  EXPECT_EQ(messages.count(MessageCall::Kind::LockControls), 0u);
  EXPECT_EQ(list->CurrentRow(), 2);
}

TEST_F(HdrListTest, BinarySearchOnADescendingColumn) {
  std::vector<double> values;
  for (int k = 0; k < 300; ++k) values.push_back(9000 - 7 * k);
  open(values);
  check(v181);
  list->ChooseSearchColumn(1);
  // The value at k = 211 is 9000 - 1477 = 7523, so the hit is list row 212.
  searchFor("=", QString::number(9000 - 7 * 211));
  list->SBinBtnClick();
  EXPECT_EQ(list->CurrentRow(), 212);
  EXPECT_EQ(lastStatus(), "Search item has been found");
  // 8999 lies between the first two values, 9000 and 8993, so no row matches and the current row
  // must stay where the last hit left it.
  searchFor("=", "8999");
  list->SBinBtnClick();
  EXPECT_EQ(lastStatus(), "Search failed");
  EXPECT_EQ(list->CurrentRow(), 212);
}

TEST_F(HdrListTest, GoToTraceAndTheEnds) {
  open(std::vector<double>(20, 1.0));
  // With no header checked the search value is a trace number. 0 and 999 are outside 1 to 20 and
  // are clamped to the nearest end.
  searchFor("=", "0");
  list->SGoBtnClick();
  EXPECT_EQ(list->CurrentRow(), 1);
  searchFor("=", "999");
  list->SGoBtnClick();
  EXPECT_EQ(list->CurrentRow(), 20);
  // Relative to the current row: 20 - 5.7 is 14.3, which gives trace 14.
  searchFor("-", "5.7");
  list->SGoBtnClick();
  EXPECT_EQ(list->CurrentRow(), 14);
  list->TopBtnClick();
  EXPECT_EQ(list->CurrentRow(), 1);
  list->BotBtnClick();
  EXPECT_EQ(list->CurrentRow(), 20);
  EXPECT_EQ(selected, (std::vector<int>{1, 20, 14, 1, 20}));
  // The view counts its rows from 0, so index 19 is list row 20.
  EXPECT_EQ(list->StringGrid1()->selectionModel()->currentIndex().row(), 19);
  // The view's current trace: clamped, no call back.
  list->SetCurrentRow(500);
  EXPECT_EQ(list->CurrentRow(), 20);
  list->SetCurrentRow(-3);
  EXPECT_EQ(list->CurrentRow(), 1);
  EXPECT_EQ(selected.size(), 5u);
}

TEST_F(HdrListTest, StoppingASearch) {
  open(std::vector<double>(400, 5.0));
  check(v181);
  list->ChooseSearchColumn(1);
  // No trace holds 6, so only the stop button can end this search early.
  searchFor("=", "6");
  int steps = 0;
  list->OnSearchStep = [&](int) {
    ++steps;
    EXPECT_TRUE(list->Searching());
    EXPECT_FALSE(list->SFwdBtn()->isEnabled());
    EXPECT_FALSE(list->Pages()->tabBar()->isEnabled());
    // The click comes from inside the third step, while the search is still running. It must take
    // effect before a fourth step, and the current row must not move.
    if (steps == 3) list->SStopBtn()->click();
  };
  list->SFwdBtnClick();
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(lastStatus(), "Search has been terminated");
  EXPECT_EQ(list->CurrentRow(), 1);
  EXPECT_TRUE(list->Pages()->tabBar()->isEnabled());
}

TEST_F(HdrListTest, OneValueEditWritesExactlyTheNewBytes) {
  open({1, 2, 3, 4});
  check(cdp);
  check(v181);
  const std::vector<uint8_t> before = bytes();
  list->CellClick(1, 1);  // list row 2, CDP
  EXPECT_EQ(list->LabEdVal()->text(), "CDP");
  EXPECT_EQ(list->EdVo()->text(), "101");
  EXPECT_TRUE(list->EdV()->isEnabled());
  EXPECT_FALSE(list->UpdBtn()->isEnabled());
  // The update button needs a value that is a complete number and differs from the one in the
  // file; the next checks go through each case.
  list->EdV()->setEditText("101");  // the same value: nothing to write
  EXPECT_FALSE(list->UpdBtn()->isEnabled());
  list->EdV()->setEditText("12,5");  // not a number as a whole
  EXPECT_FALSE(list->UpdBtn()->isEnabled());
  list->EdV()->setEditText("-777");
  ASSERT_TRUE(list->UpdBtn()->isEnabled());
  list->UpdBtn()->click();
  EXPECT_EQ(list->EdVo()->text(), "-777");
  EXPECT_FALSE(list->UpdBtn()->isEnabled());
  EXPECT_EQ(cell(2, 1), "-777");
  // Exactly bytes 21-24 of the second trace's header changed, to -777 big-endian.
  std::vector<uint8_t> expected = before;
  // Header bytes are numbered from 1, so byte 21 lies 20 bytes after the start of the trace.
  const size_t at = static_cast<size_t>(fixture.traceOffset(1) + 20);
  const int32_t v = -777;
  // -777 is FFFFFCF7 in hexadecimal, so the four bytes become FF FF FC F7. The conversion to
  // unsigned comes before the shift, so no sign bits are drawn in.
  for (int i = 0; i < 4; ++i)
    expected[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * i));
  // Comparing the whole file also proves that no byte outside the four was touched.
  EXPECT_EQ(bytes(), expected);
  // A value that was written goes to the top of the edit box's list, ready to be used again.
  EXPECT_EQ(list->EdV()->itemText(0), "-777");

  // The trace number and expression fields are not edited.
  list->CellClick(1, 0);
  EXPECT_FALSE(list->EdV()->isEnabled());
  EXPECT_EQ(list->EdVo()->text(), "2");
}

TEST_F(HdrListTest, ValuesThatDoNotFitAreRefusedBeforeWriting) {
  open({1, 2, 3});
  catalogue->addField(2, 185, "Short at 185", "S185", "");
  // S185 was added after open() had filled the lists, so they must be filled again before it can
  // be checked.
  list->FillHeaderLists();
  const int s185 = catalogue->findByName("S185");
  check(s185);
  const std::vector<uint8_t> before = bytes();
  list->CellClick(0, 1);
  // One value above the 16-bit range, one that is not whole and one just below the range. Calling
  // UpdBtnClick() directly tests the handler's own check, whatever the button's state is.
  for (const char* text : {"70000", "1.5", "-32769"}) {
    messages.clear();
    list->EdV()->setEditText(text);
    list->UpdBtnClick();
    EXPECT_EQ(messages.count(MessageCall::Kind::Alert), 1u) << text;
    EXPECT_EQ(bytes(), before) << text;
  }
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert),
            "Parameter error : Value should be >= -32768 and <= 32767 for Integer 2");
  // The lower limit itself is accepted, so the range includes its ends.
  list->EdV()->setEditText("-32768");
  list->UpdBtnClick();
  EXPECT_EQ(list->EdVo()->text(), "-32768");
}

TEST_F(HdrListTest, AFailedWriteLeavesTheFileAndSaysSo) {
  open({1, 2, 3});
  check(cdp);
  const std::vector<uint8_t> before = bytes();
  list->CellClick(2, 1);
  // Set only now, after the cell with the old value 102 was selected, so the write is the one step
  // that fails.
  file->failWrites = true;
  list->EdV()->setEditText("55");
  list->UpdBtnClick();
  EXPECT_EQ(bytes(), before);
  EXPECT_EQ(list->EdVo()->text(), "102");  // read back from the file, not the value typed
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Warning),
            "Trace header could not be written: CDP of trace 3 was not changed");
}

TEST_F(HdrListTest, ReadOnlyFileWritesNothing) {
  open({1, 2, 3}, true);
  ASSERT_TRUE(file->isReadOnly());
  check(cdp);
  list->CellClick(0, 1);
  // 9 is a valid number and differs from the present 100, so the button can be off only because
  // the file is read-only.
  list->EdV()->setEditText("9");
  EXPECT_FALSE(list->UpdBtn()->isEnabled());
  // The change page previews, but does not update.
  list->Pages()->setCurrentIndex(1);
  list->EcList()->item(cdp - 1)->setCheckState(Qt::Checked);
  list->ChangeExpr()->setText("H(21,4)+1");
  list->EdExprChange();
  EXPECT_EQ(list->ChangeModel()->CellText(0, 2), "101");
  EXPECT_FALSE(list->GoChngBtn()->isEnabled());
}

TEST_F(HdrListTest, NewCustomHeadersTakeTheFirstFreeNameAndPersist) {
  // New1 to New4 are taken, so the first free name is New5. The names are added before open() so
  // that the lists start out with them.
  for (int n = 1; n <= 4; ++n) catalogue->addField(2, 1, "x", "New" + std::to_string(n), "");
  open({1, 2});
  const int count = catalogue->fieldCount();
  answerDialog = [](TEditTrcHdr& d) {
    EXPECT_EQ(d.windowTitle(), "New Item");
    EXPECT_EQ(d.EdName()->text(), "New5");
    EXPECT_EQ(d.EdDesc()->text(), "New Item 5");
    EXPECT_EQ(d.EdPos()->text(), "1");
    EXPECT_EQ(d.CbFmt()->currentText(), "Integer 2");
    d.EdPos()->setText("189");
    d.accept();
  };
  list->NewHdBtnClick();
  // The new header's catalogue index is count, since indices start at 0, and its list item is
  // count - 1, since header 0 is not listed.
  ASSERT_EQ(catalogue->fieldCount(), count + 1);
  EXPECT_EQ(catalogue->fieldName(count), "New5");
  EXPECT_EQ(list->CkList()->count(), count);
  EXPECT_EQ(list->EcList()->count(), count);
  EXPECT_EQ(list->CkList()->currentRow(), count - 1);
  // A two-byte field at 189 covers bytes 189 to 190.
  EXPECT_EQ(list->CkList()->item(count - 1)->text().toStdString(), "(189-190) New Item 5");
  EXPECT_TRUE(list->EdtHdBtn()->isEnabled());
  EXPECT_TRUE(list->DelHdBtn()->isEnabled());
  // Kept in the settings at once: a program started again finds it.
  SegyHdrDescr restarted;
  EXPECT_EQ(restarted.loadCustomHeaders(), 0);
  ASSERT_GE(restarted.findByName("New5"), 0);
  EXPECT_EQ(restarted.position(restarted.findByName("New5")), 189);

  // A cancelled dialog adds nothing.
  answerDialog = [](TEditTrcHdr& d) { d.reject(); };
  list->NewHdBtnClick();
  EXPECT_EQ(catalogue->fieldCount(), count + 1);
}

TEST_F(HdrListTest, TheDialogStaysOpenOnWrongInput) {
  open({1, 2});
  const int count = catalogue->fieldCount();
  std::vector<std::string> alerts;
  answerDialog = [&](TEditTrcHdr& d) {
    d.show();
    // A refused accept() must give exactly what the user needs to go on: an alert, no accepted
    // result and the dialog still open.
    auto tryAccept = [&](const char* what) {
      messages.clear();
      d.accept();
      alerts.push_back(messages.lastText(MessageCall::Kind::Alert));
      EXPECT_NE(d.result(), QDialog::Accepted) << what;
      EXPECT_TRUE(d.isVisible()) << what;
    };
    d.CbFmt()->setCurrentText("Integer 4");
    // A four-byte field at 238 would end at byte 241 of a 240-byte header. 237 is the last
    // position that fits, ending at 240.
    d.EdPos()->setText("238");
    tryAccept("238");
    // Keyboard focus can be checked only while the dialog is the active window, which a test run
    // cannot count on.
    EXPECT_TRUE(d.EdPos()->hasFocus() || !d.isActiveWindow());
    // Each mistake is corrected before the next is made, so every alert can be put down to one
    // input.
    d.EdPos()->setText("237");
    d.EdName()->setText("CDP");
    tryAccept("CDP");
    d.EdName()->setText("   ");
    tryAccept("blank");
    d.EdName()->setText("Mine");
    d.Pages()->setCurrentIndex(1);
    d.EdExpr()->setPlainText("sqrt(");
    tryAccept("bad expression");
    d.EdExpr()->setPlainText("");
    tryAccept("empty expression");
    // Back on the position page, the empty expression no longer matters: the header is accepted
    // with position 237 and type 4.
    d.Pages()->setCurrentIndex(0);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  };
  list->NewHdBtnClick();
  ASSERT_EQ(alerts.size(), 5u);
  EXPECT_EQ(alerts[0], "Parameter error : Position should be >= 0 and <= 237");
  EXPECT_EQ(alerts[1], "Parameter error : Name should be unique");
  EXPECT_EQ(alerts[2], "Parameter error : Name shouldn't be empty");
  // Only the beginning is compared, because the rest of the text describes the particular
  // expression error.
  EXPECT_EQ(alerts[3].rfind("Parameter error : Bad Expression: ", 0), 0u) << alerts[3];
  EXPECT_EQ(alerts[4], "Parameter error : Empty Expression");
  ASSERT_EQ(catalogue->fieldCount(), count + 1);
  EXPECT_EQ(catalogue->fieldName(count), "Mine");
  EXPECT_EQ(catalogue->position(count), 237);
  EXPECT_EQ(catalogue->typeCode(count), 4);
}

TEST_F(HdrListTest, EditingAndDeletingCustomHeaders) {
  catalogue->addField(4, 185, "Second custom", "C2", "");
  open({3, 6, 9});
  const int c2 = catalogue->findByName("C2");
  check(cdp);
  check(v181);
  check(c2);
  // Built-in headers are neither edited nor deleted.
  list->CkList()->setCurrentRow(cdp - 1);
  EXPECT_FALSE(list->EdtHdBtn()->isEnabled());
  list->CkList()->setCurrentRow(v181 - 1);
  ASSERT_TRUE(list->EdtHdBtn()->isEnabled());

  answerDialog = [](TEditTrcHdr& d) {
    EXPECT_EQ(d.windowTitle(), "Edit Item");
    EXPECT_EQ(d.EdName()->text(), "V181");
    EXPECT_EQ(d.EdPos()->text(), "181");
    EXPECT_EQ(d.CbFmt()->currentText(), "Integer 4");
    EXPECT_FALSE(d.ExpressionPage());
    d.Pages()->setCurrentIndex(1);
    d.EdExpr()->setPlainText("H(181,4)*10");
    d.accept();
  };
  list->EdtHdBtnClick();
  EXPECT_EQ(catalogue->expressionText(v181), "H(181,4)*10");
  EXPECT_EQ(list->CkList()->item(v181 - 1)->text(), "=(H(181,4)*10) : Value at 181");
  // A computed header has no bytes of its own in the file to write to, so the change page must not
  // let it be checked.
  EXPECT_FALSE(list->EcList()->item(v181 - 1)->flags().testFlag(Qt::ItemIsEnabled));
  // The second trace holds 6 at byte 181, and 6 * 10 is 60.
  EXPECT_EQ(cell(2, 2), "60");
  // An expression header shows, but is not edited.
  list->CellClick(1, 2);
  EXPECT_FALSE(list->EdV()->isEnabled());

  // Deleting V181: C2 moves down into its place and stays checked.
  list->DelHdBtnClick();
  EXPECT_EQ(deleted, (std::vector<int>{v181}));
  EXPECT_EQ(catalogue->findByName("V181"), -1);
  EXPECT_EQ(catalogue->findByName("C2"), v181);
  EXPECT_EQ(list->CheckedHeaders(), (std::vector<int>{cdp, v181}));
  EXPECT_EQ(list->ListModel()->headerData(2, Qt::Horizontal).toString(), "C2");
  EXPECT_EQ(list->CkList()->currentRow(), v181 - 1);
  SegyHdrDescr restarted;
  restarted.loadCustomHeaders();
  EXPECT_EQ(restarted.findByName("V181"), -1);
  EXPECT_GE(restarted.findByName("C2"), 0);
}

// A double click on a custom header, in the headers page's list or in the change page's list,
// opens the edit dialog for that header; on a built-in header nothing opens.
TEST_F(HdrListTest, DoubleClickInEitherListEditsTheHeader) {
  open({3, 6, 9});
  struct Case {
    int page;
    // Pointer to the accessor of the list to be clicked, so the same steps run on both pages.
    QListWidget* (THdrList::*list)() const;
    int header;
    bool opens;
  } cases[] = {
      {0, &THdrList::CkList, v181, true},
      {1, &THdrList::EcList, v181, true},
      {1, &THdrList::EcList, cdp, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " header " + std::to_string(c.header));
    list->Pages()->setCurrentIndex(c.page);
    QCoreApplication::processEvents();
    QListWidget* widget = (list.get()->*c.list)();
    widget->scrollToItem(widget->item(c.header - 1));
    std::vector<std::string> opened;
    answerDialog = [&opened](TEditTrcHdr& d) {
      opened.push_back(d.EdName()->text().toStdString());
      d.reject();
    };
    // The first press of a double click makes the item current.
    widget->setCurrentItem(widget->item(c.header - 1));
    emit widget->itemDoubleClicked(widget->item(c.header - 1));
    // Comparing the whole vector also shows that the dialog opened just once and for the right
    // header.
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{catalogue->fieldName(c.header)}
                              : std::vector<std::string>{});
  }
}

TEST_F(HdrListTest, ChangePagePreviewUpdateAndUndo) {
  open({1, 2, 3, 4});
  list->Pages()->setCurrentIndex(1);
  // Nothing checked: only the trace numbers, and no expression to edit.
  EXPECT_EQ(list->ChangeModel()->columnCount(), 1);
  EXPECT_FALSE(list->ChangeExpr()->isEnabled());
  EXPECT_FALSE(list->GoChngBtn()->isEnabled());

  list->EcList()->item(cdp - 1)->setCheckState(Qt::Checked);
  EXPECT_EQ(list->CurrentColumn(), 0);
  EXPECT_TRUE(list->ChangeExpr()->isEnabled());
  // The trace number, the present value and the new value; each checked header adds the last two.
  EXPECT_EQ(list->ChangeModel()->columnCount(), 3);
  EXPECT_EQ(list->ChangeModel()->headerData(1, Qt::Horizontal).toString(), "CDP =");
  EXPECT_FALSE(list->GoChngBtn()->isEnabled());  // an empty expression

  // "HV" on a header at 189-192 of type 4.
  int at189 = -1;
  // Finds the field by place and type, so the test does not depend on its index in the catalogue.
  for (int i = 1; i < catalogue->fieldCount() && at189 < 0; ++i)
    if (catalogue->position(i) == 189 && catalogue->typeCode(i) == 4) at189 = i;
  ASSERT_GT(at189, 0);
  list->EcList()->setCurrentRow(at189 - 1);
  list->InsHBtnClick();
  EXPECT_EQ(list->ChangeExpr()->text(), "H(189,4)");
  list->ExprClrBtnClick();

  // An unfinished expression: the preview must go blank and the update stay off, so no half-typed
  // formula can be written.
  list->ChangeExpr()->setText("H(21,4)*");
  list->EdExprChange();
  EXPECT_EQ(list->ChangeExpr()->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(list->ChangeModel()->CellText(0, 2), "");
  EXPECT_FALSE(list->GoChngBtn()->isEnabled());

  list->ChangeExpr()->setText("H(21,4)+N*1000");
  list->EdExprChange();
  EXPECT_NE(list->ChangeExpr()->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(list->ChangeModel()->CellText(1, 1), "101");
  // N counts traces from 1, so the second trace gives 101 + 2 * 1000 = 2101.
  EXPECT_EQ(list->ChangeModel()->CellText(1, 2), "2101");
  EXPECT_EQ(list->ChangeModel()->headerData(2, Qt::Horizontal).toString(), "H(21,4)+N*1000");
  ASSERT_TRUE(list->GoChngBtn()->isEnabled());

  // Unchecking and checking again keeps the expression.
  list->EcList()->item(cdp - 1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(list->ChangeModel()->columnCount(), 1);
  list->EcList()->item(cdp - 1)->setCheckState(Qt::Checked);
  EXPECT_EQ(list->ChangeExpr()->text(), "H(21,4)+N*1000");

  const std::vector<uint8_t> before = bytes();
  // Goes through the runner to the update dialog, where the presser clicks the action button, so
  // the real update path is used.
  list->GoChngBtn()->click();
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Update has finished");
  // The values are read from the file, not the preview: 1100 for the first trace up to 103 + 4000
  // = 4103 for the fourth.
  for (int64_t k = 0; k < 4; ++k) EXPECT_EQ(file->headerValueFromFile(k, cdp), 100 + k + 1000 * (k + 1));
  EXPECT_EQ(list->ChangeModel()->CellText(0, 1), "1100");
  ASSERT_TRUE(list->UndoBtn()->isEnabled());
  list->UndoBtn()->click();
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Undo has finished");
  // Undo must restore the file byte for byte, and it can be used once: the button is off
  // afterwards.
  EXPECT_EQ(bytes(), before);
  EXPECT_FALSE(list->UndoBtn()->isEnabled());
}

// The journal of an update belongs to its file: another file opened meanwhile is never "undone".
TEST_F(HdrListTest, UndoNeverWritesIntoAnotherFile) {
  open({1, 2, 3});
  list->Pages()->setCurrentIndex(1);
  list->EcList()->item(cdp - 1)->setCheckState(Qt::Checked);
  list->ChangeExpr()->setText("H(21,4)+5");
  list->EdExprChange();
  list->GoChngBtn()->click();
  ASSERT_EQ(messages.lastText(MessageCall::Kind::Status), "Update has finished");
  ASSERT_TRUE(list->UndoBtn()->isEnabled());

  // The second file has the same layout and traces, so undoing into it would change its CDP values
  // and show up in the comparison.
  SeismicFixture other = fixture;
  const std::string otherPath = dir.file("other.sgy");
  other.write(otherPath);
  const std::string before = test::readText(otherPath);
  file = std::make_unique<FailingFile>();
  file->setHdrDescr(catalogue);
  ASSERT_GE(file->open(otherPath), 0);
  list->Refresh();
  EXPECT_FALSE(list->UndoBtn()->isEnabled());
  // Called past the disabled button, to show that the runner itself compares the files and
  // refuses.
  runner->RunUndo(*file);
  EXPECT_EQ(
      messages.lastText(MessageCall::Kind::Alert).rfind("The last update was made to another file: ", 0), 0u);
  EXPECT_EQ(test::readText(otherPath), before);
}

// The list cannot write by itself: without the main window's update runner the change stays off.
TEST_F(HdrListTest, WithoutAnUpdateRunnerNothingCanBeChanged) {
  open({1, 2});
  list->SetUpdateRunner(nullptr);
  list->Pages()->setCurrentIndex(1);
  list->EcList()->item(cdp - 1)->setCheckState(Qt::Checked);
  list->ChangeExpr()->setText("N");
  list->EdExprChange();
  EXPECT_EQ(list->ChangeModel()->CellText(1, 2), "2");  // the preview still works
  EXPECT_FALSE(list->GoChngBtn()->isEnabled());
  EXPECT_FALSE(list->UndoBtn()->isEnabled());
  const std::vector<uint8_t> before = bytes();
  // The handler is called directly, so it must cope with having no runner and not rely on the
  // button being off.
  list->GoChngBtnClick();
  EXPECT_EQ(bytes(), before);
}

TEST_F(HdrListTest, CheckedHeadersSetFromOutside) {
  open({1, 2});
  // Given out of order on purpose: the list reports checked headers in catalogue order.
  list->SetCheckedHeaders({v181, 3});
  EXPECT_EQ(list->CheckedHeaders(), (std::vector<int>{3, v181}));
  EXPECT_EQ(list->CkList()->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(list->ListModel()->columnCount(), 3);
  list->SetHeaderChecked(3, false);
  EXPECT_EQ(list->CheckedHeaders(), (std::vector<int>{v181}));
  // Indices outside the catalogue are never listed.
  list->SetCheckedHeaders({2, 5000});
  EXPECT_EQ(list->CheckedHeaders(), (std::vector<int>{2}));
}

}  // namespace
}  // namespace lumbra
