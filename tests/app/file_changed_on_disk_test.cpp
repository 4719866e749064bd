// The main window notices when another program changed the open file on the disk: on becoming
// active it asks whether to open the file again, once per change, and until then the file object
// refuses to write the stale headers back. Every command that writes asks the same question first
// and writes nothing from the old headers, whatever the answer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTableWidget>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "app/t_main_header_panels.h"
#include "data/seis_file.h"
#include "dialogs/t_load_trc_hdrs_dlg.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#include "dialogs/t_update_trc_hdrs_dlg.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_bin_header.h"
#include "panels/t_hdr_list.h"
#include "panels/t_text_header.h"

namespace lumbra {
namespace {

class FileChangedOnDiskTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    makeWindow();
    window->SetConfirmBox([this](const QString& question) {
      questions.push_back(question.toStdString());
      if (answers.empty()) return answer;
      const auto next = answers.front();
      answers.pop_front();
      return next;
    });
    path = segy("a.sgy");
    show();
    window->OpenSeismicFile(QString::fromStdString(path), true);
    ASSERT_NE(window->File(), nullptr);
  }
  // Another program appends a byte to the file (its size and modification time change).
  void changeOnDisk() {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << 'x';
  }
  // The window becoming the active one again (after another program had the focus).
  void activate() {
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
  }

  std::string path;
  std::vector<std::string> questions;
  std::deque<QMessageBox::StandardButton> answers;  // answered first, in order; then `answer`
  QMessageBox::StandardButton answer = QMessageBox::No;
};

TEST_F(FileChangedOnDiskTest, AsksOncePerChangeAndReopensOnYes) {
  activate();
  EXPECT_TRUE(questions.empty());  // nothing changed

  changeOnDisk();
  SeisFile* stale = window->File();
  EXPECT_TRUE(stale->changedOnDisk());
  activate();
  EXPECT_EQ(questions, std::vector<std::string>{TMain::changedOnDiskQuestion().toStdString()});
  // No: the stale headers stay shown, but nothing is written from them.
  EXPECT_EQ(window->File(), stale);
  EXPECT_FALSE(stale->lockForWriting());
  EXPECT_EQ(stale->writeLockMessage(), stale->changedOnDiskMessage());
  uint8_t header[240] = {};
  ASSERT_TRUE(stale->readTraceHeader(0, header));
  const auto before = test::readFileBytes(path);
  EXPECT_FALSE(stale->writeTraceHeader(0, header));
  const int field = 1;
  const double value = 77;
  EXPECT_EQ(stale->updateHeaderFields(0, &field, &value, 1), kUpdateWriteFailed);
  EXPECT_EQ(test::readFileBytes(path), before);
  // The same state of the file is not asked about again.
  activate();
  EXPECT_EQ(questions.size(), 1u);

  // Another change: asked again; Yes opens the file anew, which may then be written.
  changeOnDisk();
  answer = QMessageBox::Yes;
  activate();
  EXPECT_EQ(questions.size(), 2u);
  ASSERT_NE(window->File(), nullptr);
  EXPECT_FALSE(window->File()->changedOnDisk());
  EXPECT_TRUE(window->File()->lockForWriting());
  window->File()->unlockForWriting();
  EXPECT_EQ(window->FileName().toStdString(), path);
}

// A program that writes a new copy and renames it over the name: the open file is another one.
TEST_F(FileChangedOnDiskTest, AFileReplacedUnderItsNameCountsAsChanged) {
  const std::string copy = path + ".new";
  {
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    out << in.rdbuf();
  }
  ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
  EXPECT_TRUE(window->File()->changedOnDisk());
  activate();
  EXPECT_EQ(questions.size(), 1u);
}

// Each command that writes, started after another program changed the open file's CDP of trace 1
// (same size, new modification time): the window asks whether to open the file again, and neither
// answer lets the command write what it computed from the headers read before.
class WriteAfterAChangeTest : public FileChangedOnDiskTest {
 protected:
  struct Path {
    const char* name;
    std::function<void(WriteAfterAChangeTest&)> prepare;  // before the change: the user's edit
    std::function<void(WriteAfterAChangeTest&)> write;    // after it: the command
    std::string output;                                   // a file the command would make
  };
  static std::vector<Path> paths();

  // Another program writes a new CDP into trace 1 in place and the file gets a later time.
  void otherProgramChangesCdp() {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const uint8_t cdp[4] = {0, 0, 0x30, 0x39};  // 12345
    ASSERT_EQ(::pwrite(fd, cdp, 4, 3600 + 20), 4);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 7, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  int cdp() const { return window->ShownCatalogue().findByName("CDP"); }
  std::string textFile(const std::string& name, const std::string& text) {
    const std::string p = dir.file(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

std::vector<WriteAfterAChangeTest::Path> WriteAfterAChangeTest::paths() {
  auto update = [](WriteAfterAChangeTest& t) {
    TUpdateTrcHdrsDlg& d = *t.window->UpdateTrcHdrsDlg();
    d.SetHeaders({t.cdp()}, {"N*7+1"});
    d.SetUndoMode(false);
    d.SbExportClick();
  };
  return {
      {"update", nullptr, update, ""},
      {"undo", update,
       [](WriteAfterAChangeTest& t) {
         TUpdateTrcHdrsDlg& d = *t.window->UpdateTrcHdrsDlg();
         d.SetUndoMode(true);
         d.SbExportClick();
       },
       ""},
      {"import", nullptr,
       [](WriteAfterAChangeTest& t) {
         t.window->LoadTrcHdrsDlg()->Import(QString::fromStdString(t.textFile("in.txt",
                                                                              "P  0 F 0 Trace index in file\n"
                                                                              "P 21 F 4 CDP ensemble number\n"
                                                                              "+----------+----------\n"
                                                                              "          2        700\n")));
       },
       ""},
      {"trace headers list", nullptr,
       [](WriteAfterAChangeTest& t) {
         THdrList& list = *t.window->HdrList();
         t.window->SelectMainTab(1);
         QCoreApplication::processEvents();
         list.CkList()->item(t.cdp() - 1)->setCheckState(Qt::Checked);
         list.CellClick(0, 1);
         list.EdV()->setEditText("-777");
         list.UpdBtnClick();
       },
       ""},
      {"header panels",
       [](WriteAfterAChangeTest& t) {
         t.window->HeaderPanelsOf()->BinHeader()->Grid()->item(3, 0)->setText("31");
       },
       [](WriteAfterAChangeTest& t) { t.window->HeaderPanelsOf()->UpdateBtnClick(); }, ""},
      {"save as", nullptr,
       [](WriteAfterAChangeTest& t) {
         TSaveAsDlg& d = *t.window->SaveAsDlg();
         const std::string out = t.dir.file("copy.sgy");
         d.SetFileChooser([out](QString& p, int& filterIndex) {
           p = QString::fromStdString(out);
           filterIndex = 0;
           return true;
         });
         d.SbExportClick();
       },
       "copy.sgy"},
      {"header export", nullptr,
       [](WriteAfterAChangeTest& t) {
         TSaveTrcHdrsDlg& d = *t.window->SaveTrcHdrsDlg();
         const std::string out = t.dir.file("headers.txt");
         d.SetFileChooser([out](QString& p) {
           p = QString::fromStdString(out);
           return true;
         });
         d.ClearColumns();
         d.AddColumn(t.cdp());
         d.SbExportClick();
       },
       "headers.txt"},
  };
}

TEST_F(WriteAfterAChangeTest, EveryWriteAsksFirstAndWritesNothingFromTheOldHeaders) {
  for (const Path& p : paths()) {
    for (const auto reply : {QMessageBox::No, QMessageBox::Yes}) {
      SCOPED_TRACE(std::string(p.name) + (reply == QMessageBox::Yes ? ": Yes" : ": No"));
      window->OpenSeismicFile(QString::fromStdString(path), true);
      ASSERT_FALSE(window->File()->changedOnDisk());
      if (p.prepare) p.prepare(*this);
      otherProgramChangesCdp();
      const auto changed = test::readFileBytes(path);
      questions.clear();
      messages.clear();
      answer = reply;
      p.write(*this);
      EXPECT_EQ(questions, std::vector<std::string>{TMain::changedOnDiskQuestion().toStdString()});
      EXPECT_EQ(test::readFileBytes(path), changed);
      if (!p.output.empty()) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(p.output)));
      }
      if (reply == QMessageBox::No) {
        EXPECT_TRUE(window->File()->changedOnDisk());
        EXPECT_EQ(window->StatusText(0).toStdString(), window->File()->changedOnDiskMessage());
      } else {
        // Opened again: the window now shows what the other program wrote.
        EXPECT_FALSE(window->File()->changedOnDisk());
        EXPECT_EQ(window->File()->headerValueFromFile(0, cdp()), 12345);
      }
    }
  }
}

// Unsaved text-header edits when the file is opened again from a write: saving them is refused
// (they would go over the other program's change) and the old file stays open; dropping them opens
// the new one.
TEST_F(WriteAfterAChangeTest, EditsPendingAtTheReopenAreNotWrittenOverTheChange) {
  HeaderPanels& panels = *window->HeaderPanelsOf();
  QTextCursor cursor(panels.TextHeader()->Editor()->document()->findBlockByNumber(1));
  cursor.select(QTextCursor::LineUnderCursor);
  cursor.insertText(QStringLiteral("C 2 EDITED HERE"));
  ASSERT_TRUE(panels.TextHeader()->Modified());
  otherProgramChangesCdp();
  const auto changed = test::readFileBytes(path);
  const std::string pending = "Text header has been modified. Do you want to save changes?";

  // Open it again, and save the edits first: refused, and the old file stays open with the edits.
  answers = {QMessageBox::Yes, QMessageBox::Yes};
  panels.UpdateBtnClick();
  EXPECT_EQ(questions, (std::vector<std::string>{TMain::changedOnDiskQuestion().toStdString(), pending}));
  EXPECT_EQ(alerts(), std::vector<std::string>{window->File()->changedOnDiskMessage()});
  EXPECT_EQ(test::readFileBytes(path), changed);
  EXPECT_TRUE(window->File()->changedOnDisk());
  EXPECT_TRUE(panels.TextHeader()->Modified());

  // Open it again and drop the edits: the new file is shown.
  questions.clear();
  answers = {QMessageBox::Yes, QMessageBox::No};
  panels.UpdateBtnClick();
  EXPECT_EQ(questions.size(), 2u);
  EXPECT_EQ(test::readFileBytes(path), changed);
  EXPECT_FALSE(window->File()->changedOnDisk());
  EXPECT_FALSE(panels.TextHeader()->Modified());
  EXPECT_EQ(window->File()->headerValueFromFile(0, cdp()), 12345);
}

}  // namespace
}  // namespace lumbra
