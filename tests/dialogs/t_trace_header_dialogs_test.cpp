// The export, import and update dialogs over the core's header services: the files and in-place
// changes they make equal lumbra-cli's for the same choices; aborts, errors and undo.

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>

#include "dialogs/output_dialog_fixture.h"
#include "dialogs/t_load_trc_hdrs_dlg.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#include "dialogs/t_update_trc_hdrs_dlg.h"

namespace lumbra {
namespace {

// Export only reads the source, while import and update change it in place. Those tests compare
// its bytes with fixture.bytes(), the original content, or with a copy that lumbra-cli has
// changed.
class TraceHeaderDialogsTest : public test::OutputDialogTest {
 protected:
  std::unique_ptr<TSaveTrcHdrsDlg> makeExport(const std::string& path) {
    auto d = std::make_unique<TSaveTrcHdrsDlg>([this] { return filePtr(); }, &messages);
    // The path is captured by value, so the chooser still works after the caller's string is gone.
    d->SetFileChooser([path](QString& p) {
      p = QString::fromStdString(path);
      return true;
    });
    d->show();
    return d;
  }
  std::unique_ptr<TLoadTrcHdrsDlg> makeImport(const std::string& path) {
    auto d = std::make_unique<TLoadTrcHdrsDlg>([this] { return filePtr(); }, &messages);
    d->SetFileChooser([path](QString& p) {
      p = QString::fromStdString(path);
      return true;
    });
    d->show();
    return d;
  }
  // Indexes 1, 3, 5, 7, 9 and 11 are the trace numbers 2, 4 to 12. The same six traces pass the
  // program's expression equal(mod(N, 2), 0).
  void selectEveryOther() {
    intArray list;
    for (int k = 1; k < 12; k += 2) list.Add(k);
    file->setSelection(list);
  }
};

TEST_F(TraceHeaderDialogsTest, ExportWritesWhatTheBatchProgramWrites) {
  // Runs once with the information block at the head of the file and once without it.
  for (const bool info : {true, false}) {
    SCOPED_TRACE(info);
    messages.clear();
    selectEveryOther();
    const std::string ours = dir.file(info ? "ours.txt" : "ours-plain.txt");
    auto d = makeExport(ours);
    d->ClearColumns();
    d->AddColumn(field("CDP"));
    d->AddColumn(field("SRCX"));
    // Field 0 is the trace index, which the program calls TRCIDX. The order of the AddColumn()
    // calls is the order of the columns, so it has to match --columns.
    d->AddColumn(0);
    // The box starts checked, so one click turns the block off.
    if (!info) d->CkInfo->click();
    d->SbExport->click();
    EXPECT_EQ(texts(MessageCall::Kind::Status), std::vector<std::string>{"Saving successfully finished"});
    EXPECT_FALSE(d->isVisible());  // the dialog closes after a complete export
    const std::string theirs = dir.file("theirs.txt");
    cli("export-headers", "-o '" + theirs + "' --columns CDP,SRCX,TRCIDX --expr 'equal(mod(N, 2), 0)'" +
                              (info ? "" : " --no-info"));
    EXPECT_EQ(test::readText(ours), test::readText(theirs));
  }
  // With the view reversed, the first line is the selection's last trace.
  const std::string reversed = dir.file("reversed.txt");
  // The selection made in the loop is still set, so its last trace is number 12.
  auto d = makeExport(reversed);
  d->AddColumn(field("CDP"));
  d->SetReverseSource([] { return true; });
  d->CkInfo->click();
  d->SbExport->click();
  // Each column is 11 characters wide, so two of them and the line feed make 23. The number 12
  // leads although no column was added for it.
  EXPECT_EQ(test::readText(reversed).substr(0, 23), "         12        155\n");
}

// The dialog says which columns the file will get before the user saves, and how to add some.
TEST_F(TraceHeaderDialogsTest, ExportShowsItsColumns) {
  // No file chooser is set, because this test never saves.
  auto d = std::make_unique<TSaveTrcHdrsDlg>([this] { return filePtr(); }, &messages);
  d->AddColumn(field("CDP"));
  d->AddColumn(field("SRCX"));
  d->show();
  EXPECT_EQ(d->ColLab->text().toStdString(), "Columns: trace number, CDP, SRCX");
  // The label is checked after a new show(), once the columns have been cleared.
  d->hide();
  d->ClearColumns();
  d->show();
  EXPECT_EQ(d->ColLab->text().toStdString(),
            "Columns: trace number only (check headers in the trace headers list to add them)");
}

TEST_F(TraceHeaderDialogsTest, ExportAbortLeavesNoFile) {
  const std::string path = dir.file("aborted.txt");
  auto d = makeExport(path);
  d->AddColumn(field("CDP"));
  // Queues a second click on the same button, which arrives during the save and aborts it.
  clickSoon(d->SbExport);
  d->SbExport->click();
  EXPECT_EQ(texts(MessageCall::Kind::Warning), std::vector<std::string>{"Saving has been aborted!"});
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(noTemporaryLeft());
  EXPECT_TRUE(d->isVisible());  // stays open after an abort
  EXPECT_EQ(d->SbExport->text().toStdString(), "&Save");
}

TEST_F(TraceHeaderDialogsTest, ImportWritesWhatTheBatchProgramWrites) {
  // A header file that changes CDP and the delay of some traces, with a blank line and lines out
  // of order.
  const std::string table = dir.file("table.txt");
  {
    std::ofstream out(table, std::ios::binary);
    // Each P line names a header by its first byte and its format, in the order of the columns
    // below the ruler. The first row therefore gives trace 7 the CDP 700 and the delay 12, and it
    // stands before the row of trace 2.
    out << "P  0 F 0 Trace index in file\n"
           "P 21 F 4 CDP ensemble number\n"
           "P109 F 2 Delay recording time\n"
           "+----------+----------+----------\n"
           "          7        700         12\n"
           "\n"
           "          2        -20          0\n"
           "          9        109          0\n";
  }
  // The copy has to be taken before the dialog runs, because the import changes the source itself.
  const std::string copy = copyOfSource("theirs.sgy");
  cli("import-headers", "'" + table + "'", copy);
  auto d = makeImport(table);
  bool changed = false;
  d->SetHeadersChanged([&changed] { changed = true; });
  d->SbImport->click();
  EXPECT_EQ(d->ProcLab->text().toStdString(), "Done");
  EXPECT_TRUE(changed);
  EXPECT_TRUE(d->SbImport->isEnabled());
  EXPECT_TRUE(d->isVisible());
  // Releases the open file before its bytes are read back.
  file.reset();
  EXPECT_EQ(test::readFileBytes(source), test::readFileBytes(copy));
  // Without this check the test would also pass if neither side had changed anything.
  EXPECT_NE(test::readFileBytes(source), fixture.bytes());
}

TEST_F(TraceHeaderDialogsTest, ImportRefusesABadFileBeforeWriting) {
  const std::string table = dir.file("bad.txt");
  {
    std::ofstream out(table, std::ios::binary);
    // The first row is good and the second is not. That the source stays as it was proves that the
    // rows are checked before the first one is written.
    out << "P  0 F 0 Trace index in file\n"
           "P 21 F 4 CDP ensemble number\n"
           "+----------+----------\n"
           "          1        700\n"
           "          2        oops\n";
  }
  auto d = makeImport(table);
  d->SbImport->click();
  // The line number counts from the first row after the ruler, not from the top of the file.
  EXPECT_EQ(d->ProcLab->text().toStdString(),
            "Error! line 2 of the data: column 2 (bytes 21-24, Integer 4) is not a number");
  file.reset();
  EXPECT_EQ(test::readFileBytes(source), fixture.bytes());
  // The file was released above, so it is opened again for the second dialog.
  open();
  auto missing = makeImport(dir.file("missing.txt"));
  missing->SbImport->click();
  EXPECT_EQ(missing->ProcLab->text().toStdString(), "Couldn't open the file");
}

// One dialog object does both runs, because the undo needs the journal that the update has left in
// it.
TEST_F(TraceHeaderDialogsTest, UpdateWritesWhatTheBatchProgramWritesAndUndoRestores) {
  selectEveryOther();
  TUpdateTrcHdrsDlg d([this] { return filePtr(); }, &messages);
  // The two lists belong together by position: CDP gets N * 10 and SRCX gets the value of bytes 73
  // to 76 plus L.
  d.SetHeaders({field("CDP"), field("SRCX")}, {"N * 10", "H(73,4) + L"});
  d.SetUndoMode(false);
  int changed = 0;
  d.SetHeadersChanged([&changed] { ++changed; });
  d.show();
  EXPECT_EQ(d.SbExport->text().toStdString(), "&Update");
  d.SbExport->click();
  EXPECT_EQ(d.UpdLab->text().toStdString(), "Update has finished");
  EXPECT_FALSE(d.isVisible());  // closes itself
  // One record for each changed trace, not for each header: six traces with two headers each still
  // give 6.
  EXPECT_EQ(d.JournalRecordCount(), 6);
  // The handler runs once for the whole update, not once per trace.
  EXPECT_EQ(changed, 1);
  // Kept now, since the undo below puts the old bytes back.
  const auto updated = test::readFileBytes(source);

  // The batch program on a fresh copy of the original.
  const std::string copy = dir.file("theirs.sgy");
  {
    // The copy is built from the fixture's bytes, as the source has already been updated. The
    // block around the stream closes it, so the data is on disk before the program opens the file.
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    const auto original = fixture.bytes();
    out.write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
  }
  cli("update-headers",
      "--set 'CDP=N * 10' --set 'SRCX=H(73,4) + L' --journal '" + dir.file("j.txt") +
          "' --expr 'equal(mod(N, 2), 0)'",
      copy);
  EXPECT_EQ(updated, test::readFileBytes(copy));

  d.SetUndoMode(true);
  d.show();
  // Showing the dialog again clears the message of the last run.
  EXPECT_TRUE(d.UpdLab->text().isEmpty());
  d.SbExport->click();
  EXPECT_FALSE(d.isVisible());
  // The undo uses up its records, so the journal is empty again.
  EXPECT_EQ(d.JournalRecordCount(), 0);
  EXPECT_EQ(test::readFileBytes(source), fixture.bytes());
}

// The abort must leave neither half the traces changed nor records for a later undo. Unlike an
// aborted export, the dialog closes.
TEST_F(TraceHeaderDialogsTest, AbortedUpdateRevertsAndCloses) {
  TUpdateTrcHdrsDlg d([this] { return filePtr(); }, &messages);
  d.SetHeaders({field("CDP")}, {"N * 3"});
  d.show();
  clickSoon(d.SbExport);  // "&Abort Update"
  d.SbExport->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.JournalRecordCount(), 0);
  EXPECT_EQ(test::readFileBytes(source), fixture.bytes());
  EXPECT_EQ(d.SbExport->text().toStdString(), "&Update");
}

}  // namespace
}  // namespace lumbra
