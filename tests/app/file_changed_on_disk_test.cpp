// The main window notices when another program changed the open file on the disk: on becoming
// active it asks whether to open the file again, once per change, and until then the file object
// refuses to write the stale headers back.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/main_window_fixture.h"
#include "data/seis_file.h"

namespace lumbra {
namespace {

class FileChangedOnDiskTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    makeWindow();
    window->SetConfirmBox([this](const QString& question) {
      questions.push_back(question.toStdString());
      return answer;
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

}  // namespace
}  // namespace lumbra
