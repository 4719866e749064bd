// The Save As dialog over the core's SaveAs: the files it writes equal lumbra-cli save-as's for
// the same choices, the parameter alerts, the abort, "&Copy Selection" and the edited headers.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstring>

#include "dialogs/output_dialog_fixture.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_trace_choice_pages.h"

namespace lumbra {
namespace {

// Each test sets target and kind, then clicks SbExport on a dialog from make(). The click runs the
// save to its end, so the file, the messages and the button can be checked on the next line.
class SaveAsDialogTest : public test::OutputDialogTest {
 protected:
  std::unique_ptr<TSaveAsDlg> make() {
    // The dialog gets a function instead of a pointer and so asks for the current file when it
    // needs it.
    auto d = std::make_unique<TSaveAsDlg>([this] { return filePtr(); }, &messages);
    d->ResetSaveParams();
    // Takes the place of the file dialog. It reads target and kind when it is called, not when it
    // is set, so a test may choose them after make() but must do so before the click. Returning
    // true means that a path was chosen. It captures the fixture, which therefore has to outlive
    // the dialog.
    d->SetFileChooser([this](QString& path, int& filter) {
      path = QString::fromStdString(target);
      filter = kind;
      return true;
    });
    d->show();
    // Lets the events queued by show() run before a test touches the boxes.
    QCoreApplication::processEvents();
    return d;
  }
  std::string target;
  // Index of the file format in the chooser: the cases below pair 0 with IBM, 1 with IEEE, 2 with
  // SU and 3 with text.
  int kind = 0;
};

// Makes the same choices twice, once in the dialog and once as program arguments, and compares the
// two files byte by byte.
TEST_F(SaveAsDialogTest, WritesWhatTheBatchProgramWrites) {
  struct Case {
    const char* what;
    int kind;
    std::function<void(TSaveAsDlg&)> set;
    std::string cliArgs;
  };
  const Case cases[] = {
      // Whole traces keep the two samples trace 4's delay pads in.
      {"whole file as IBM", 0, [](TSaveAsDlg&) {}, "--format ibm"},
      {"traces 3 to 9 every 2nd, reversed, 12 to 60 ms, IEEE", 1,
       [](TSaveAsDlg& d) {
         // click() toggles the box, so these steps count on ResetSaveParams() having left it
         // checked. Traces 3 to 9 with step 2 are 3, 5, 7 and 9, written in reverse order.
         d.Pages()->CkAllTr->click();
         d.Pages()->EdTrMin->setText("3");
         d.Pages()->EdTrMax->setText("9");
         d.Pages()->EdTrStp->setEditText("2");
         d.CkAllTm->click();
         d.EdTmMin->setText("12");
         d.EdTmMax->setText("60");
         d.CkReversal->click();
       },
       "--format ieee --traces 3:9:2 --reverse --time 12:60"},
      {"CDP 110 to 150 as SU", 2,
       [this](TSaveAsDlg& d) {
         d.Pages()->CkAllTr->click();
         d.Pages()->SetHeader(field("CDP"));
         d.Pages()->EdTrMin->setText("110");
         d.Pages()->EdTrMax->setText("150");
         d.Pages()->EdTrStp->setEditText("0");
       },
       "--format su --header CDP --range 110:150:0"},
      {"an expression as text with headers", 3,
       [](TSaveAsDlg& d) {
         d.Pages()->PageControl1->setCurrentIndex(1);
         // N counts traces from 1, so of the twelve traces 1, 5 and 9 pass.
         d.Pages()->EdExpr->setPlainText("equal(mod(N, 4), 1)");
         d.CkHeaders->click();
       },
       "--format text --expr 'equal(mod(N, 4), 1)' --include-headers --columns CDP,SRCX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    auto d = make();
    d->SetCheckedHeaders([this] { return std::vector<int>{field("CDP"), field("SRCX")}; });
    // make() has already shown the dialog, before it had this source of headers, so it has to be
    // shown once more.
    d->hide();
    d->show();  // takes the checked headers
    c.set(*d);
    target = dir.file("dialog.out");
    kind = c.kind;
    d->SbExport->click();
    EXPECT_EQ(texts(MessageCall::Kind::Status), std::vector<std::string>{"Saving has successfully finished"});
    const std::string expected = dir.file("cli.out");
    cli("save-as", "'" + expected + "' " + c.cliArgs);
    const auto ours = test::readFileBytes(target);
    // Two empty results would compare equal, so an empty file has to be ruled out first.
    EXPECT_GT(ours.size(), 0u);
    EXPECT_EQ(ours, test::readFileBytes(expected));
    EXPECT_TRUE(d->isVisible());  // the dialog stays open after a save
    // The folder of the last target becomes the starting folder of the next choice.
    EXPECT_EQ(d->StartDir().toStdString(), dir.path().string());
  }
  // The whole-trace IBM output is 32 samples long (30 and trace 4's padding of 2).
  messages.clear();
  auto d = make();
  target = dir.file("whole.sgy");
  kind = 0;
  d->SbExport->click();
  const auto whole = test::readFileBytes(target);
  // 3600 bytes of text and binary header, then 12 traces of 240 header bytes and 32 samples of 4
  // bytes: 3600 + 12 * 368 = 8016. The assertion also guards the read on the next line.
  ASSERT_EQ(whole.size(), 3600u + 12u * (240u + 4u * 32u));
  // Offset 20 of the binary header holds the samples per trace in SEG-Y.
  EXPECT_EQ(test::fixtureLoad16(whole.data() + 3200 + 20, true), 32u);
}

// A refused save must raise exactly one alert, put the focus on the box at fault and create no
// file.
TEST_F(SaveAsDialogTest, WrongParametersAlertWithTheFocusOnTheBox) {
  struct Case {
    std::function<void(TSaveAsDlg&)> set;
    std::string alert;
    const char* focus;
  };
  // Tmin = Tmax = 40 is refused, so the time range must have a length. A trace number of 0 fails
  // because the twelve traces count from 1, and an expression of blanks counts as an error, not as
  // "no condition".
  const Case cases[] = {
      {[](TSaveAsDlg& d) {
         d.CkAllTm->click();
         d.EdTmMin->setText("40");
         d.EdTmMax->setText("40");
       },
       "Parameter error : Tmax should be greater then Tmin", "EdTmMax"},
      {[](TSaveAsDlg& d) {
         d.CkAllTm->click();
         d.EdTmMin->setText("0");
         d.EdTmMax->setText("200");
       },
       "Parameter error : Tmax should be >=  0 and < 116", "EdTmMax"},
      {[](TSaveAsDlg& d) {
         d.Pages()->CkAllTr->click();
         d.Pages()->EdTrMin->setText("0");
       },
       "Parameter error : 'Hdr min' should be > 0 and < 13", "EdTrMin"},
      {[](TSaveAsDlg& d) {
         d.Pages()->PageControl1->setCurrentIndex(1);
         d.Pages()->EdExpr->setPlainText("   ");
       },
       "Parameter error : Expression error!", "EdExpr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    messages.clear();
    auto d = make();
    d->activateWindow();
    c.set(*d);
    target = dir.file("never.sgy");
    // click() does nothing on a disabled button. Enabling it by force makes sure that the check
    // behind the click is reached, whatever the page did to the button.
    d->SbExport->setEnabled(true);
    d->SbExport->click();
    EXPECT_EQ(texts(MessageCall::Kind::Alert), std::vector<std::string>{c.alert});
    ASSERT_NE(d->focusWidget(), nullptr);
    EXPECT_EQ(d->focusWidget()->objectName().toStdString(), c.focus);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
  // The open file as the target, also through a link, is refused and stays as it was.
  const auto before = test::readFileBytes(source);
  const std::string link = dir.file("link.sgy");
  // A hard link is the same file under a second name. Comparing paths would not notice that, and
  // writing through the link would destroy the source being read.
  std::filesystem::create_hard_link(source, link);
  for (const std::string& path : {source, link}) {
    messages.clear();
    auto d = make();
    target = path;
    d->SbExport->click();
    EXPECT_EQ(texts(MessageCall::Kind::Alert),
              std::vector<std::string>{"Cannot write into the file that is open for reading: " + path});
    EXPECT_EQ(test::readFileBytes(source), before);
  }
}

TEST_F(SaveAsDialogTest, AbortLeavesNoFileAndTheButtonTurnsBack) {
  auto d = make();
  target = dir.file("aborted.sgy");
  // The first visit to the event queue clicks "&Abort Save".
  clickSoon(d->SbExport);
  // Starts the save and returns only after it has ended. The click queued above arrives while it
  // runs, when the same button means abort.
  d->SbExport->click();
  EXPECT_EQ(texts(MessageCall::Kind::Warning), std::vector<std::string>{"Saving has been aborted!"});
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(noTemporaryLeft());
  EXPECT_EQ(d->SbExport->text().toStdString(), "&Save");
  EXPECT_TRUE(d->SbClose->isEnabled());
  EXPECT_EQ(d->ProgressBar1->value(), 0);
  // The main window's controls were locked for the run and given back.
  const auto locks = messages.callsOf(MessageCall::Kind::LockControls);
  // The size is asserted before the two entries are indexed.
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].value, 1);
  EXPECT_EQ(locks[1].value, 0);
}

// Follows a choice from the selection dialog into the save dialog and from there into a file with
// edited headers.
TEST_F(SaveAsDialogTest, CopySelectionAndEditedHeaders) {
  TSelection selection([this] { return filePtr(); }, &messages);
  selection.ResetSelectionParams();
  selection.show();
  TTraceChoicePages& from = *selection.Pages();
  from.CkAllTr->click();
  from.SetHeader(field("CDP"));
  from.EdTrMin->setText("105");
  from.EdTrMax->setText("125");
  from.EdTrStp->setEditText("5");
  selection.SbSelect->click();
  selection.SbOK->click();
  // CDP 105 to 125 by 5 gives 105, 110, 115, 120 and 125, one trace each.
  ASSERT_EQ(file->selectionCount(), 5);

  auto d = make();
  d->SetSelectionDialog(&selection);
  d->SbSel->click();
  EXPECT_FALSE(d->Pages()->CkAllTr->isChecked());
  EXPECT_EQ(d->Pages()->Header(), field("CDP"));
  EXPECT_EQ(d->Pages()->EdTrMin->text().toStdString(), "105");
  EXPECT_EQ(d->Pages()->EdTrMax->text().toStdString(), "125");
  EXPECT_EQ(d->Pages()->EdTrStp->currentText().toStdString(), "5");
  EXPECT_TRUE(d->Pages()->EdTrMin->isEnabled());

  // The header panels' working copies go into the new file, edits included.
  d->SetHeaderSource([] {
    TSaveAsDlg::HeaderBlocks b;
    b.textLines.assign(40, std::string());
    b.textLines[0] = "C 1 EDITED IN THE PANEL";
    b.binary.assign(400, 0);
    b.binary[12] = 0x7;  // bytes 13-14, traces per ensemble
    return b;
  });
  target = dir.file("copied.sgy");
  kind = 0;
  d->SbExport->click();
  const auto ours = test::readFileBytes(target);
  // Five traces instead of twelve: 3600 + 5 * 368 = 5440 bytes.
  ASSERT_EQ(ours.size(), 3600u + 5u * (240u + 4u * 32u));
  EXPECT_EQ(ours[3200 + 12], 0x7);
  // The source's binary block holds 0 at this place, so the format code 1 was put in by the save
  // itself.
  EXPECT_EQ(test::fixtureLoad16(ours.data() + 3200 + 24, true), 1u);  // IBM
  EXPECT_EQ(ours[0], 0xC3);                                           // "C" in EBCDIC
  const std::string expected = dir.file("cli.sgy");
  cli("save-as", "'" + expected + "' --format ibm --header CDP --range 105:125:5");
  const auto theirs = test::readFileBytes(expected);
  // std::equal below takes no end for the second file, so the sizes must match before it runs.
  ASSERT_EQ(theirs.size(), ours.size());
  // The comparison starts after the 3600 header bytes, since the program's file does not have the
  // edited headers.
  EXPECT_TRUE(std::equal(ours.begin() + 3600, ours.end(), theirs.begin() + 3600));  // the traces
}

}  // namespace
}  // namespace lumbra
