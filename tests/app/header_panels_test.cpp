// The header and trace pages of the main window: the text header, binary header, trace header,
// trace data and spectrum panels, the update bar and the prompts about pending edits.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/t_main_header_panels.h"
#include "data/segy_file.h"
#include "app/main_window_fixture.h"
#include "panels/t_bin_header.h"
#include "panels/t_spec_win.h"
#include "panels/t_text_header.h"
#include "panels/t_trc_data.h"
#include "panels/t_trc_header.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Drives the header pages through a real main window. Tests write a small file, open it, edit
// through the widgets as a user would, then compare widget state with the bytes on disk.
class HeaderPanelsTest : public test::MainWindowFixture {
 protected:
  // The base set-up runs first, and the window must exist before anything here uses it, because
  // the accessors below reach their panels through it.
  void SetUp() override {
    MainWindowFixture::SetUp();
    makeWindow();
    window->resize(1400, 900);
    show();
  }

  // Dereferences the window and its panels without a check, so it and the accessors built on it
  // may be called only after makeWindow().
  HeaderPanels& panels() const { return *window->HeaderPanelsOf(); }
  TTextHeader& text() const { return *panels().TextHeader(); }
  TBinHeader& bin() const { return *panels().BinHeader(); }
  TTrcHeader& trcHeader() const { return *panels().TrcHeader(); }
  TTrcData& trcData() const { return *panels().TrcData(); }
  TSpecWin& spectrumWindow() const { return *panels().SpecWin(); }
  void open(const std::string& path) { window->OpenSeismicFile(q(path), true); }

  std::string sample(const std::string& name, int64_t traces = 6, bool ebcdic = true) {
    SeismicFixture f;
    f.traces = traces;
    f.samples = 100;
    f.intervalUs = 2000;
    f.ebcdic = ebcdic;
    f.text = "C 1 CLIENT LUMBRA" + std::string(63, ' ') + "C 2 LINE 7";
    // Trace k (0-based) is a sine of 10 + 10k Hz sampled every 2 ms, so the third trace is 30 Hz.
    // The differing frequencies let a test tell from samples or spectrum which trace is shown.
    f.value = [](int64_t k, int i) {
      return 40 * std::sin(2 * 3.14159265358979 * (10.0 + 10 * k) * i * 0.002);
    };
    // Stores the 1-based trace number at header byte 29, which gives the dump a value to find away
    // from the start of the header.
    f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({29, 2, 1.0 + k}); };
    return write(f, name);
  }

  // Replaces editor line i (0-based), as typing would.
  void typeLine(int i, const QString& line) {
    QTextCursor c(text().Editor()->document()->findBlockByNumber(i));
    // Selecting the line first makes insertText replace it. The edit goes through the document's
    // cursor, so it also works on a read-only editor, and the read-only tests depend on that.
    c.select(QTextCursor::LineUnderCursor);
    c.insertText(line);
  }
  // Column 0 holds the value. Setting the item's text ignores its editable flag, so this can
  // change a row that a user could not type into.
  void setValue(int row, const QString& value) { bin().Grid()->item(row, 0)->setText(value); }
  bool updateShown() const {
    // isHidden() tells only whether that widget itself was hidden, not its parents, so the button
    // and the bar that holds it are both checked. Unlike isVisible(), this also works while
    // another tab is in front.
    return !find<QWidget>("UpdateBtn")->isHidden() && !window->UpdatePan()->isHidden();
  }
  bool resetShown() const {
    return !find<QWidget>("ResetBtn")->isHidden() && !window->UpdatePan()->isHidden();
  }
  // Reads what the model would display, without needing the grid to be painted. Column 1 is the
  // sample time in ms and column 2 the amplitude.
  QString dataCell(int row, int col) const {
    return trcData().Model()->data(trcData().Model()->index(row, col), Qt::DisplayRole).toString();
  }
};

TEST_F(HeaderPanelsTest, PanelsFollowTheCurrentTrace) {
  const std::string path = sample("a.sgy");
  open(path);
  // Opening a file selects no trace, so the value cells stay blank until the view has a current
  // one.
  EXPECT_EQ(trcHeader().Grid()->item(0, 0)->text().toStdString(), "");
  view().SelectTrace(3);
  // the trace index pseudo-field, then the trace sequence number of the third trace
  EXPECT_EQ(trcHeader().Grid()->item(0, 0)->text(), "3");
  EXPECT_EQ(trcHeader().Grid()->item(0, 2)->text().toStdString(), "");
  EXPECT_EQ(trcHeader().Grid()->item(1, 0)->text(), "3");
  EXPECT_EQ(trcHeader().Grid()->item(1, 2)->text(), "  1-  4 ");
  // the dump: Integer 4 from byte 1, row 7 covers bytes 29-32 (identification code in the upper half)
  EXPECT_EQ(trcHeader().DumpGrid()->rowCount(), 60);
  EXPECT_EQ(trcHeader().DumpGrid()->item(0, 1)->text(), "3");
  // The dump covers the 240 header bytes: 60 rows of four bytes become 120 rows of two.
  trcHeader().FmtCb()->setCurrentIndex(0);  // Integer 2
  EXPECT_EQ(trcHeader().DumpGrid()->rowCount(), 120);
  // The position list is 0-based while header bytes count from 1, so index 28 is byte 29. The
  // chosen byte becomes the start of the dump's first row.
  trcHeader().PosCb()->setCurrentIndex(28);  // byte 29
  EXPECT_EQ(trcHeader().DumpGrid()->item(0, 0)->text(), " 29- 30 ");
  EXPECT_EQ(trcHeader().DumpGrid()->item(0, 1)->text(), "3");
  trcHeader().PosCb()->setCurrentIndex(238);  // byte 239 ...
  // A four-byte value starting at byte 239 would run to 242, past the 240-byte header. The last
  // start that fits is 237, covering bytes 237 to 240.
  trcHeader().FmtCb()->setCurrentIndex(1);    // ... is clamped to 237 for Integer 4
  EXPECT_EQ(trcHeader().PosCb()->currentText(), "237");

  ASSERT_EQ(trcData().Model()->rowCount(), 100);
  SeismicFixture f;
  EXPECT_EQ(dataCell(0, 1), "0");
  // Sample 5 at 2000 microseconds per sample lies at 10 ms.
  EXPECT_EQ(dataCell(5, 1), "10");
  // Rebuilds sample 5 of the third trace from the fixture's formula: 40 * sin(2 * pi * 30 * 0.01)
  // is about 38.042. It is narrowed to float before formatting so that it rounds as a
  // single-precision sample does.
  const double v = 40 * std::sin(2 * 3.14159265358979 * 30.0 * 5 * 0.002);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%10.3f", static_cast<double>(static_cast<float>(v)));
  EXPECT_EQ(dataCell(5, 2).toStdString(), expected);
  trcData().SelectSample(7);
  EXPECT_EQ(trcData().Grid()->currentIndex().row(), 7);

  // The view counts traces from 1 and the spectrum window from 0, so trace 3 is index 2.
  EXPECT_EQ(spectrumWindow().TraceIndex(), 2);
  // The 100 samples are extended to the next power of two.
  EXPECT_EQ(spectrumWindow().TransformLength(), 128);
  const auto& s = spectrumWindow().TraceValues();
  const auto peak = std::max_element(s.begin(), s.end()) - s.begin();
  // With 128 points at 2 ms the bins are 1 / 0.256 s = 3.90625 Hz apart, so 30 Hz falls between
  // bin 7 (27.34 Hz) and bin 8 (31.25 Hz). The tolerance is therefore one step.
  EXPECT_NEAR(peak * spectrumWindow().FrequencyStep(), 30.0, spectrumWindow().FrequencyStep());
  EXPECT_EQ(window->TrcNoLab(2)->text(), "Trc# 3");

  // Trace -1 means no current trace. The pages must go blank instead of keeping the last values,
  // though the data model still holds one empty row.
  view().SelectTrace(-1);
  EXPECT_EQ(trcHeader().Grid()->item(0, 0)->text(), "");
  EXPECT_EQ(trcData().Model()->rowCount(), 1);
  EXPECT_EQ(dataCell(0, 0), "");
  EXPECT_EQ(spectrumWindow().TraceIndex(), -1);
}

TEST_F(HeaderPanelsTest, TextEditsMarkThePageAndResetRestores) {
  open(sample("a.sgy"));
  EXPECT_EQ(text().Editor()->document()->findBlockByNumber(0).text(), "C 1 CLIENT LUMBRA");
  EXPECT_FALSE(text().Modified());
  EXPECT_FALSE(resetShown());
  EXPECT_FALSE(window->GetTxtPan()->isHidden());

  typeLine(1, "C 2 LINE 7    ");  // trailing blanks only: not an edit
  EXPECT_FALSE(text().Modified());
  typeLine(1, "C 2 LINE 8");
  EXPECT_TRUE(text().Modified());
  EXPECT_TRUE(resetShown());
  EXPECT_TRUE(updateShown());

  find<QPushButton>("ResetBtn")->click();
  EXPECT_FALSE(text().Modified());
  EXPECT_EQ(text().Editor()->document()->findBlockByNumber(1).text(), "C 2 LINE 7");
  EXPECT_FALSE(resetShown());

  // caret read-out and the Insert key
  QTextCursor c(text().Editor()->document()->findBlockByNumber(1));
  // Four steps from the line start put the caret at offset 4. The read-out counts from 1, hence
  // column 5, and block 1 reads as row 2.
  c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
  text().Editor()->setTextCursor(c);
  EXPECT_EQ(text().StatusPanel(0)->text(), "Col=5");
  EXPECT_EQ(text().StatusPanel(1)->text(), "Row=2");
  QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
  QCoreApplication::sendEvent(text().Editor(), &insert);
  EXPECT_EQ(text().StatusPanel(2)->text(), "OVR");
  EXPECT_TRUE(text().Editor()->overwriteMode());
}

TEST_F(HeaderPanelsTest, UpdateWritesBothHeadersAndNothingElse) {
  const std::string path = sample("a.sgy");
  open(path);
  const auto before = test::readFileBytes(path);
  typeLine(0, "C 1 CLIENT EDITED " + QString(80, QLatin1Char('X')));  // cut to 80 on writing
  // Row 3 follows three four-byte fields, so it sits at offset 12 of the binary header, which is
  // file offset 3212 after the 3200-byte text header.
  setValue(3, "31");
  EXPECT_TRUE(bin().Modified());
  // Blue marks a value that was changed and is valid; red marks one that is in error or
  // implausible.
  EXPECT_EQ(bin().Grid()->item(3, 0)->foreground().color(), QColor(0, 0, 255));
  ASSERT_TRUE(updateShown());
  find<QPushButton>("UpdateBtn")->click();
  EXPECT_FALSE(text().Modified());
  EXPECT_FALSE(bin().Modified());
  EXPECT_FALSE(resetShown());
  EXPECT_TRUE(alerts().empty());

  const auto after = test::readFileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  std::string line0 = ("C 1 CLIENT EDITED " + std::string(80, 'X')).substr(0, 80);
  for (size_t i = 0; i < 80; ++i)
    ASSERT_EQ(after[i], test::fixtureAsciiToEbcdic(static_cast<uint8_t>(line0[i]))) << i;
  EXPECT_EQ(std::memcmp(after.data() + 80, before.data() + 80, 3200 + 12 - 80), 0);
  EXPECT_EQ(test::fixtureLoad16(after.data() + 3212, true), 31);
  EXPECT_EQ(std::memcmp(after.data() + 3214, before.data() + 3214, after.size() - 3214), 0);
  // the accessors give what was written
  EXPECT_EQ(text().EditedTextHeader()[79], 'X');
  // The field is stored high byte first, so 31 appears in the second of its two bytes, at index
  // 13.
  EXPECT_EQ(bin().EditedBinaryHeader()[13], 31);
}

TEST_F(HeaderPanelsTest, BinaryValuesThatDoNotParseHideUpdate) {
  open(sample("a.sgy"));
  // A value that does not parse can still be reset but must not be written, so Reset appears while
  // Update stays hidden.
  setValue(4, "many");
  EXPECT_TRUE(bin().HasErrors());
  EXPECT_EQ(bin().Grid()->item(4, 0)->foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(resetShown());
  EXPECT_FALSE(updateShown());
  setValue(4, "70000");  // does not fit a 16-bit field
  EXPECT_FALSE(updateShown());
  // Typing the stored value back counts as no edit: the error and the modified state both go, and
  // Reset disappears with them.
  setValue(4, "0");
  EXPECT_FALSE(bin().Modified());
  EXPECT_FALSE(resetShown());

  // The dangerous rows are editable only with "all items" allowed, and then marked.
  EXPECT_FALSE(bin().Grid()->item(5, 0)->flags() & Qt::ItemIsEditable);
  bin().CkAll()->setChecked(true);
  EXPECT_TRUE(bin().Grid()->item(5, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(bin().Grid()->item(5, 1)->background().color(), QColor(255, 0, 0));
  // Allowing all items does not unlock every row; this one stays fixed.
  EXPECT_FALSE(bin().Grid()->item(27, 0)->flags() & Qt::ItemIsEditable);
  setValue(9, "9");  // implausible format code: red, but it may be written
  EXPECT_EQ(bin().Grid()->item(9, 0)->foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(updateShown());
}

TEST_F(HeaderPanelsTest, PendingEditsAreAskedAboutBeforeOpeningOrClosing) {
  const std::string first = sample("first.sgy"), second = sample("second.sgy");
  open(first);
  std::vector<std::string> questions;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  // The lambda captures the answer by reference, so assigning to it later changes the reply to the
  // next question without installing a new box.
  window->SetConfirmBox([&](const QString& question) {
    questions.push_back(question.toStdString());
    return answer;
  });
  typeLine(2, "C 3 NEW");
  // Cancel must abandon the open completely: the first file stays current and its edit stays
  // pending.
  open(second);
  EXPECT_EQ(questions,
            std::vector<std::string>{"Text header has been modified. Do you want to save changes?"});
  EXPECT_EQ(window->FileName(), q(first));
  EXPECT_TRUE(text().Modified());

  answer = QMessageBox::Yes;
  open(second);
  EXPECT_EQ(window->FileName(), q(second));
  // A separate reader opens the first file again, so the check sees what reached the disk and not
  // what the window holds in memory.
  SegyFile check;
  ASSERT_GE(check.open(first), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(check.textHeader()) + 160, 7), "C 3 NEW");

  // Closing with a modified binary header asks the other question; Cancel keeps the window.
  questions.clear();
  setValue(0, "5");
  answer = QMessageBox::Cancel;
  // close() returns false when the window refuses to close, which is how Cancel shows here.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(questions, std::vector<std::string>{"File has been modified. Do you want to save changes?"});
  answer = QMessageBox::No;
  // No drops the edit and lets the window close.
  EXPECT_TRUE(window->close());
}

TEST_F(HeaderPanelsTest, AFailedWriteKeepsTheEdits) {
  const std::string first = sample("first.sgy"), second = sample("second.sgy");
  open(first);
  typeLine(0, "C 1 TYPED");
  const auto bytes = test::readFileBytes(first);
  std::filesystem::remove(first);  // the file is gone: nothing can reach it
  find<QPushButton>("UpdateBtn")->click();
  EXPECT_EQ(alerts(), std::vector<std::string>{"Cannot Save Text Header"});
  EXPECT_TRUE(text().Modified());
  EXPECT_EQ(text().Editor()->document()->findBlockByNumber(0).text(), "C 1 TYPED");
  // The file object's own copy of the header still has the old text, so a failed write leaves
  // Reset something correct to go back to.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(window->File()->textHeader()), 17),
            "C 1 CLIENT LUMBRA");

  // Yes to the prompt cannot write either: the file stays open with the edits.
  window->SetConfirmBox([](const QString&) { return QMessageBox::Yes; });
  open(second);
  EXPECT_EQ(window->FileName(), q(first));
  EXPECT_TRUE(text().Modified());
  (void)bytes;
}

TEST_F(HeaderPanelsTest, TextFilesLoadSaveAndRepeat) {
  const std::string path = sample("a.sgy");
  open(path);
  QString chosen;
  int dialogs = 0;
  // Takes the place of the file dialog: it counts the calls and returns whatever path the test has
  // set, so the test can tell a repeat from a new choice.
  panels().ChooseTextFile = [&](bool, const QString&) {
    ++dialogs;
    return chosen;
  };
  const std::string txt = dir.file("h.txt");
  // The tab must arrive in the editor as a single blank, giving "C 1 FROM".
  test::writeFileBytes(txt, {'C', ' ', '1', '\t', 'F', 'R', 'O', 'M', '\n'});
  chosen = q(txt);
  find<QPushButton>("GetTxtBtn")->click();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(text().Editor()->document()->findBlockByNumber(0).text(), "C 1 FROM");
  EXPECT_TRUE(text().Modified());
  EXPECT_TRUE(updateShown());
  // Clears the modified state, so that the later check can only pass if the repeat button really
  // loaded the text.
  find<QPushButton>("ResetBtn")->click();

  // the repeat button loads the same file again without a dialog
  find<QPushButton>("RptTxtBtn")->click();
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(text().Modified());
  // ... and falls back to the dialog once that file is gone
  std::filesystem::remove(txt);
  chosen.clear();
  find<QPushButton>("RptTxtBtn")->click();
  EXPECT_EQ(dialogs, 2);

  // Save writes 40 lines; a folder that does not exist gives the alert.
  chosen = q(dir.file("out.txt"));
  find<QAction>("SaveTextHeader")->trigger();
  EXPECT_EQ(test::linesOf(test::readText(dir.file("out.txt"))).size(), 40u);
  chosen = q(dir.file("no/out.txt"));
  find<QAction>("SaveTextHeader")->trigger();
  EXPECT_EQ(alerts().back(), "Cannot create text file: " + dir.file("no/out.txt"));
}

TEST_F(HeaderPanelsTest, ReadOnlyFilesKeepTheEditorsReadOnly) {
  const std::string path = sample("ro.sgy");
  ::chmod(path.c_str(), 0444);
  // A superuser may write despite the file mode, in which case the file would not open as
  // read-only, so the test is skipped.
  if (::access(path.c_str(), W_OK) == 0) GTEST_SKIP() << "running with every right";
  open(path);
  EXPECT_TRUE(window->FileReadOnly());
  EXPECT_TRUE(text().Editor()->isReadOnly());
  EXPECT_FALSE(bin().Grid()->isEnabled());
  EXPECT_TRUE(window->GetTxtPan()->isHidden());
  // The cursor edit does get past the read-only editor, so this checks that the panel itself
  // refuses to mark the page as modified.
  typeLine(0, "C 1 CHANGED");
  EXPECT_FALSE(text().Modified());
  EXPECT_TRUE(window->UpdatePan()->isHidden());
}

// The panels on their own, with a context that says the file is read-only (the test may run with
// rights that open any file for writing).
TEST_F(HeaderPanelsTest, ReadOnlyContextNeverMarksEdits) {
  const std::string path = sample("a.sgy");
  // Declared before the panels, whose context refers to it, so that it is destroyed after them.
  SegyFile file;
  ASSERT_GE(file.open(path), 0);
  HeaderPanelContext ctx;
  ctx.file = [&] { return &file; };
  ctx.readOnly = [] { return true; };
  TTextHeader textPanel;
  TBinHeader binPanel;
  textPanel.SetContext(ctx);
  binPanel.SetContext(ctx);
  textPanel.Show(false);
  binPanel.Show(false);
  EXPECT_TRUE(textPanel.Editor()->isReadOnly());
  QTextCursor c(textPanel.Editor()->document());
  c.insertText("X");
  EXPECT_FALSE(textPanel.Modified());
  for (int row = 0; row < kBinHeaderFieldCount; ++row)
    EXPECT_FALSE(binPanel.Grid()->item(row, 0)->flags() & Qt::ItemIsEditable) << row;
  // Allowing all items must not override a read-only file.
  binPanel.CkAll()->setChecked(true);
  EXPECT_FALSE(binPanel.Grid()->item(5, 0)->flags() & Qt::ItemIsEditable);
  binPanel.Grid()->item(3, 0)->setText("77");
  EXPECT_FALSE(binPanel.Modified());
}

TEST_F(HeaderPanelsTest, SectionSpectrumStopsWhenUncheckedAndStartsAgain) {
  open(sample("a.sgy", 400));
  {
    // Blocking the signal keeps the tick from starting the computation here. The block has to end
    // with this scope, because the later clicks on the same box must be noticed.
    const QSignalBlocker quiet(spectrumWindow().CkSect());  // checked before the page is shown
    spectrumWindow().CkSect()->setChecked(true);
  }
  // Unchecking while it runs: the box is clicked from the event loop the computation lets run.
  bool sawProgress = false;
  // The timer is set before the page is shown and fires when the running computation processes
  // events. The click therefore lands in the middle of the run, inside the setCurrentWidget call
  // below.
  QTimer::singleShot(0, [&] {
    sawProgress = !spectrumWindow().ProgressBar1()->isHidden();
    spectrumWindow().CkSect()->click();
  });
  window->InfoTabs()->setCurrentWidget(window->SpecTab());
  EXPECT_TRUE(sawProgress);
  EXPECT_FALSE(spectrumWindow().Computing());
  // A stopped run leaves no partial result: -1 stands for not computed.
  EXPECT_EQ(spectrumWindow().SectionTraces(), -1);
  EXPECT_TRUE(spectrumWindow().ProgressBar1()->isHidden());

  // The click returns only when the run has finished, so the count can be checked straight away.
  spectrumWindow().CkSect()->click();  // checked again: from the first trace to the end
  EXPECT_EQ(spectrumWindow().SectionTraces(), 400);
  const auto& s = spectrumWindow().SectionValues();
  // The section spectrum is scaled so that its largest value is 100.
  EXPECT_FLOAT_EQ(*std::max_element(s.begin(), s.end()), 100.0f);

  // A new file starts from "not computed" and, with the page shown, computes again.
  open(sample("b.sgy", 5));
  // Checked before events are processed, to show that opening a file discards the old result at
  // once while the new run waits for the event loop.
  EXPECT_EQ(spectrumWindow().SectionTraces(), -1);
  QCoreApplication::processEvents();  // started from the event loop
  EXPECT_EQ(spectrumWindow().SectionTraces(), 5);
}

TEST_F(HeaderPanelsTest, RecoveryModeRepairsTheBinaryHeader) {
  SeismicFixture f;
  f.traces = 3;
  f.samples = 40;
  // Zeroes the sample interval (byte 17) and the samples per trace (byte 21) of the binary header.
  // Without them the trace layout cannot be worked out, and the window opens the file in recovery
  // mode.
  f.binaryFields = {{21, 12, 0}, {17, 12, 0}};
  const std::string path = write(f, "broken.sgy");
  open(path);
  ASSERT_TRUE(window->RecoveryMode());
  EXPECT_FALSE(text().RecBox()->isHidden());
  EXPECT_FALSE(bin().RecBox()->isHidden());
  EXPECT_TRUE(bin().Grid()->isEnabled());
  EXPECT_EQ(trcHeader().Grid()->item(0, 0)->text(), "1");  // the first trace's header

  // Little-endian decoding of the same bytes, then back.
  bin().LitRb()->click();
  // The format code 1 is stored as bytes 00 01, which read low byte first gives 256. Only the
  // decoding changes, so switching back shows 1 again.
  EXPECT_EQ(bin().Grid()->item(9, 0)->text(), "256");
  bin().BigRb()->click();
  EXPECT_EQ(bin().Grid()->item(9, 0)->text(), "1");

  bin().CkAll()->setChecked(true);
  // Rows 5 and 7 are the two zeroed fields. The 40 must match the fixture's sample count, or the
  // trace count checked at the end would not come out as 3.
  setValue(5, "4000");
  setValue(7, "40");
  ASSERT_TRUE(updateShown());
  find<QPushButton>("UpdateBtn")->click();
  EXPECT_TRUE(alerts().empty());
  // Opening the file again makes the window judge the repaired header from disk.
  open(path);
  EXPECT_FALSE(window->RecoveryMode());
  EXPECT_EQ(window->File()->traceCount(), 3);
}

}  // namespace
}  // namespace lumbra
