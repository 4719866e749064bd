// The main window's output commands: available with a file, the dialogs reset when a file opens,
// the views and status panel 4 following a new selection, Save As taking the header panels' edits.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <cstring>
#include <string>
#include <vector>

#ifdef LUMBRA_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

#include "data/seis_file.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_trace_choice_pages.h"
#include "app/main_window_fixture.h"
#include "app/t_main_header_panels.h"
#include "panels/t_bin_header.h"
#include "panels/t_text_header.h"
#include "support/fixture_writer.h"

namespace lumbra {
namespace {

using MainWindowOutputTest = test::MainWindowFixture;

TEST_F(MainWindowOutputTest, SelectionReachesTheViewAndStatusPanelAndResetsOnOpen) {
  makeWindow();
  show();
  for (const char* name : {"MnSaveAs", "TraceSelection1", "MnSaveTrcHdrs", "MnLoadTrcHdrs"})
    EXPECT_TRUE(TMain::CommandAvailable(window->findChild<QAction*>(QString::fromLatin1(name)))) << name;
  for (const char* name : {"SbSaveAs", "SbSelect"})
    EXPECT_TRUE(TMain::CommandAvailable(find<QToolButton>(name)));

  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy", 10)), true);
  EXPECT_EQ(window->StatusText(4).toStdString(), "ALL");
  int followed = 0;
  TMain::OutputHooks hooks;
  hooks.selectionChanged = [&followed] { ++followed; };
  window->SetOutputHooks(hooks);

  TSelection& sel = *window->Selection();
  sel.show();
  EXPECT_EQ(sel.Pages()->EdTrMax->text().toStdString(), "10");
  sel.Pages()->CkAllTr->click();
  sel.Pages()->EdTrMin->setText("2");
  sel.Pages()->EdTrMax->setText("7");
  sel.Pages()->EdTrStp->setEditText("1");
  sel.SbSelect->click();
  sel.SbOK->click();
  EXPECT_EQ(view().File()->displayCount(), 6);
  EXPECT_EQ(window->StatusText(4).toStdString(), "SEL");
  EXPECT_EQ(followed, 1);

  // Another file: the view shows it whole again and the dialogs take its ranges.
  window->OpenSeismicFile(QString::fromStdString(segy("b.sgy", 4)), true);
  EXPECT_EQ(window->StatusText(4).toStdString(), "ALL");
  sel.hide();
  sel.show();
  EXPECT_EQ(sel.Pages()->EdTrMin->text().toStdString(), "1");
  EXPECT_EQ(sel.Pages()->EdTrMax->text().toStdString(), "4");
  sel.hide();
  TSaveAsDlg& saveAs = *window->SaveAsDlg();
  saveAs.show();
  EXPECT_EQ(saveAs.Pages()->EdTrMax->text().toStdString(), "4");
  saveAs.hide();
}

// Edits typed into the text and binary header panels, not written into the open file, go into the
// new SEG-Y file that Save As writes, in both sample formats and for either text encoding of the
// source; the open file keeps its own headers.
TEST_F(MainWindowOutputTest, SaveAsTakesTheHeaderPanelsEdits) {
  struct Case {
    bool ebcdicSource;
    int kind;  // the save dialog's filter index: 0 IBM SEG-Y, 1 IEEE SEG-Y
  };
  for (const Case c : {Case{true, 0}, Case{true, 1}, Case{false, 0}, Case{false, 1}}) {
    SCOPED_TRACE(std::string(c.ebcdicSource ? "EBCDIC" : "ASCII") + " source, kind " +
                 std::to_string(c.kind));
    makeWindow();
    show();
    test::SeismicFixture f;
    f.traces = 5;
    f.samples = 30;
    f.ebcdic = c.ebcdicSource;
    f.text = "C 1 CLIENT LUMBRA" + std::string(63, ' ') + "C 2 LINE 7";
    const std::string source = write(f, "source.sgy");
    window->OpenSeismicFile(QString::fromStdString(source), true);
    const std::vector<uint8_t> sourceBefore = test::readFileBytes(source);

    HeaderPanels& panels = *window->HeaderPanelsOf();
    // Line 3 typed with leading blanks, which the new file keeps.
    const std::string typed = "   C 3 REPROCESSED BY LUMBRA";
    QTextCursor cursor(panels.TextHeader()->Editor()->document()->findBlockByNumber(2));
    cursor.select(QTextCursor::LineUnderCursor);
    cursor.insertText(QString::fromStdString(typed));
    panels.BinHeader()->Grid()->item(3, 0)->setText("31");  // bytes 3213-3214
    ASSERT_TRUE(panels.TextHeader()->Modified());
    ASSERT_TRUE(panels.BinHeader()->Modified());

    const std::string out = dir.file("saved" + std::to_string(c.kind) + ".sgy");
    TSaveAsDlg& saveAs = *window->SaveAsDlg();
    saveAs.SetFileChooser([&out, &c](QString& path, int& filterIndex) {
      path = QString::fromStdString(out);
      filterIndex = c.kind;
      return true;
    });
    saveAs.show();
    saveAs.SbExportClick();
    saveAs.hide();
    ASSERT_EQ(messages.lastText(MessageCall::Kind::Status), "Saving has successfully finished");
    EXPECT_EQ(test::readFileBytes(source), sourceBefore);

    const std::vector<uint8_t> saved = test::readFileBytes(out);
    ASSERT_EQ(saved.size(), static_cast<size_t>(3600 + 5 * (240 + 4 * 30)));
    // A big-endian file gets its text header in EBCDIC.
    std::string line3 = typed + std::string(80 - typed.size(), ' ');
    std::string line1 = ("C 1 CLIENT LUMBRA" + std::string(63, ' '));
    for (size_t i = 0; i < 80; ++i) {
      ASSERT_EQ(saved[160 + i], test::fixtureAsciiToEbcdic(static_cast<uint8_t>(line3[i]))) << i;
      ASSERT_EQ(saved[i], test::fixtureAsciiToEbcdic(static_cast<uint8_t>(line1[i]))) << i;
    }
    EXPECT_EQ(test::fixtureLoad16(saved.data() + 3212, true), 31);
    EXPECT_EQ(test::fixtureLoad16(saved.data() + 3224, true), c.kind == 0 ? 1 : 5);
    EXPECT_EQ(test::fixtureLoad16(saved.data() + 3220, true), 30);

#ifdef LUMBRA_HAVE_SEGYIO
    // Read back by segyio, which decodes the EBCDIC text itself.
    segy_file* fp = segy_open(out.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    std::vector<char> text(static_cast<size_t>(segy_textheader_size()));
    ASSERT_EQ(segy_read_textheader(fp, text.data()), SEGY_OK);
    EXPECT_EQ(std::string(text.data() + 160, 80), line3);
    std::vector<char> bin(static_cast<size_t>(segy_binheader_size()));
    ASSERT_EQ(segy_binheader(fp, bin.data()), SEGY_OK);
    int32_t perEnsemble = 0, format = 0;
    ASSERT_EQ(segy_get_bfield(bin.data(), SEGY_BIN_TRACES, &perEnsemble), SEGY_OK);
    ASSERT_EQ(segy_get_bfield(bin.data(), SEGY_BIN_FORMAT, &format), SEGY_OK);
    EXPECT_EQ(perEnsemble, 31);
    EXPECT_EQ(format, c.kind == 0 ? 1 : 5);
    segy_close(fp);
#endif
  }
}

// What the output dialogs report reaches the main window's status panel 0 (and still the message
// services), and the window's controls are locked while they work.
TEST_F(MainWindowOutputTest, OutputMessagesReachStatusPanelZero) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy", 5)), true);
  ASSERT_NE(window->StatusText(0).toStdString(), "Saving has successfully finished");

  TSaveAsDlg& saveAs = *window->SaveAsDlg();
  const std::string out = dir.file("copy.sgy");
  saveAs.SetFileChooser([&out](QString& path, int& filterIndex) {
    path = QString::fromStdString(out);
    filterIndex = 0;
    return true;
  });
  saveAs.show();
  saveAs.SbExportClick();
  saveAs.hide();
  EXPECT_EQ(window->StatusText(0).toStdString(), "Saving has successfully finished");
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Saving has successfully finished");
  const auto locks = messages.callsOf(MessageCall::Kind::LockControls);
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].value, 1);
  EXPECT_EQ(locks[1].value, 0);
  EXPECT_TRUE(find<QToolButton>("SbSaveAs")->parentWidget()->isEnabled());

  window->SetStatusText(0, QString());
  TSaveTrcHdrsDlg& exportDlg = *window->SaveTrcHdrsDlg();
  const std::string text = dir.file("h.txt");
  exportDlg.SetFileChooser([&text](QString& path) {
    path = QString::fromStdString(text);
    return true;
  });
  exportDlg.show();
  exportDlg.SbExportClick();
  exportDlg.hide();
  EXPECT_EQ(window->StatusText(0).toStdString(), "Saving successfully finished");
}

}  // namespace
}  // namespace lumbra
