// The main window over files on a web server: opened by address (credentials kept out of the
// caption, the recent files and the settings), read-only, a stalled read shows a box whose Stop
// ends it, and a server gone away is a message while the window goes on.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <thread>

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <cstdlib>

#include "app/main_window_fixture.h"
#include "support/accessible_names.h"
#include "support/display_edit.h"
#include "dialogs/t_save_as_dlg.h"
#include "view/t_seis_win_tmp.h"
#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "support/web_server.h"

namespace lumbra {
namespace {

using test::TestProxy;
using test::TestWebServer;

class RemoteFileWindowTest : public test::MainWindowFixture {
 protected:
  void SetUp() override {
    if (!TestWebServer::available()) GTEST_SKIP() << TestWebServer::skipMessage();
    MainWindowFixture::SetUp();
    test::SeismicFixture f;
    f.traces = 3000;
    f.samples = 500;
    std::filesystem::create_directories(root.path() / "private");
    f.write((root.path() / "private" / "a.sgy").string());
    server = std::make_unique<TestWebServer>(root.path());
    ASSERT_TRUE(server->running()) << server->error();
    saved = remoteReading().options;
    makeWindow();
    show();  // (the settings it reads set the cache sizes and the time-out)
    // A cache smaller than the file: what was read is gone again from its start when the tests
    // read there.
    remoteReading().options.blockSize = 64 << 10;
    remoteReading().options.cacheBytes = 256 << 10;
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    remoteReading().options = saved;
  }
  std::string secretAddress() const {
    return "http://reader:s3cret@127.0.0.1:" + std::to_string(server->port()) + "/private/a.sgy?sig=c0ffee";
  }

  test::TempDir root;
  std::unique_ptr<TestWebServer> server;
  HttpOptions saved;
};

TEST_F(RemoteFileWindowTest, OpensByAddressReadOnlyAndKeepsCredentialsOut) {
  ASSERT_NE(find<QAction>("MnOpenUrl"), nullptr);
  EXPECT_EQ(find<QAction>("MnOpenUrl")->text(), QStringLiteral("Open &URL..."));
  window->OpenSeismicFile(QString::fromStdString(secretAddress()), false);
  SeisFile* file = window->File();
  ASSERT_NE(file, nullptr) << (alerts().empty() ? "" : alerts().front());
  const QString clean = QString::fromStdString(server->url("private/a.sgy"));
  EXPECT_TRUE(file->isRemote());
  EXPECT_EQ(file->traceCount(), 3000);
  // The first file of the first run is fitted, but not a remote one larger than the memory cache:
  // the whole section would download it.
  auto* source = dynamic_cast<HttpSource*>(file->byteSource());
  ASSERT_NE(source, nullptr);
  EXPECT_LT(source->stats().bytesReceived, source->size() / 2);
  EXPECT_EQ(window->windowTitle(), clean + QStringLiteral(" (read only)"));
  EXPECT_TRUE(window->FileReadOnly());
  const QMenu* reopen = find<QMenu>("MnReopen");
  ASSERT_NE(reopen, nullptr);
  ASSERT_FALSE(reopen->actions().isEmpty());
  EXPECT_EQ(reopen->actions().front()->data().toString(), clean);
  window->close();
  const std::string settings = test::readText(storePath);
  EXPECT_NE(settings.find(clean.toStdString()), std::string::npos);
  EXPECT_EQ(settings.find("s3cret"), std::string::npos);
  EXPECT_EQ(settings.find("c0ffee"), std::string::npos);
  for (const MessageCall& c : messages.calls()) EXPECT_EQ(c.text.find("s3cret"), std::string::npos) << c.text;

  // The recent entry opens the file again where the server needs no credentials.
  const OpenedSeisFile refused = openSeisFile(clean.toStdString(), CatalogueUse::OfKind);
  EXPECT_EQ(refused.message,
            "The server asks for a user name and password (HTTP 401): " + clean.toStdString());
}

TEST_F(RemoteFileWindowTest, AStalledReadShowsABoxWhoseStopEndsIt) {
  TestProxy proxy(server->port());
  ASSERT_TRUE(proxy.running());
  std::filesystem::copy_file(root.path() / "private" / "a.sgy", root.path() / "a.sgy");
  window->OpenSeismicFile(QString::fromStdString(proxy.url("a.sgy")), false);
  SeisFile* file = window->File();
  ASSERT_NE(file, nullptr);
  proxy.setMode(TestProxy::Mode::Stall, 0);
  bool boxShown = false;
  QTimer::singleShot(1000, window.get(), [&] {
    auto* box = window->findChild<QProgressDialog*>(QStringLiteral("RemoteWait"));
    boxShown = box != nullptr && box->isVisible();
    if (box) box->cancel();
  });
  const auto began = std::chrono::steady_clock::now();
  file->resetCache();
  file->traceSamples(1500);  // far from the screen, given up by the cache since the opening read it
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
  EXPECT_TRUE(boxShown);
  QCoreApplication::processEvents();
  const std::string stopped = "Reading was stopped: " + proxy.url("a.sgy");
  ASSERT_FALSE(alerts().empty());
  EXPECT_EQ(alerts().back(), stopped);
  EXPECT_EQ(window->File(), file);
}

TEST_F(RemoteFileWindowTest, AServerGoneAwayIsAMessageAndTheWindowGoesOn) {
  std::filesystem::copy_file(root.path() / "private" / "a.sgy", root.path() / "a.sgy");
  const std::string url = server->url("a.sgy");
  window->OpenSeismicFile(QString::fromStdString(url), false);
  SeisFile* file = window->File();
  ASSERT_NE(file, nullptr);
  server->stop();
  file->resetCache();
  // One message box for them all; no samples rather than zeros that would look like a trace.
  for (int k = 1500; k < 1510; ++k) EXPECT_EQ(file->traceSamples(k), nullptr) << k;
  QCoreApplication::processEvents();
  const std::string gone = "Cannot connect to the server: " + url;
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().front(), gone);
  const auto status = messages.callsOf(MessageCall::Kind::Status);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().text, gone);
  // The server comes back (the same file): once the fail-fast time is over the traces are read
  // again and the status says so.
  ASSERT_TRUE(server->restart("\"v1\""));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_NE(file->traceSamples(1505), nullptr);
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "The web server answers again: " + url);
  // The window still works: another file opens.
  const std::string local = segy("b.sgy");
  window->OpenSeismicFile(QString::fromStdString(local), false);
  ASSERT_NE(window->File(), nullptr);
  EXPECT_FALSE(window->File()->isRemote());
}

// Labels with a step need every trace header: on a web server the opening leaves that pass for
// the command, which marks what the local file's opening marks, and Stop (of a stalled read) ends it.
int marked(const bitArray& marks) {
  int n = 0;
  for (int k = 0; k < marks.Count(); ++k) n += marks[k] ? 1 : 0;
  return n;
}

TEST_F(RemoteFileWindowTest, TheHeaderPassWaitsForItsCommandAndStopEndsIt) {
  std::filesystem::copy_file(root.path() / "private" / "a.sgy", root.path() / "a.sgy");
  const int headers[] = {0}, from[] = {1}, steps[] = {7};  // every 7th trace from the first
  test::editDisplay(view(), [&](DisplayState& d) { d.labels = test::labelRows(1, headers, from, steps); });
  window->OpenSeismicFile(QString::fromStdString((root.path() / "a.sgy").string()), false);
  ASSERT_NE(window->File(), nullptr);
  ASSERT_EQ(view().Display().labels.size(), 1u);
  const bitArray local = view().LabelMarks()[0];
  ASSERT_GT(marked(local), 400);
  QAction* command = find<QAction>("MnReadAllHeaders");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), QStringLiteral("Read &All Trace Headers"));
  EXPECT_FALSE(command->isEnabled()) << "nothing owed for a local file";

  // Straight from the server: the pass waits for its command, which marks what the local opening
  // marked.
  window->OpenSeismicFile(QString::fromStdString(server->url("a.sgy")), false);
  ASSERT_NE(window->File(), nullptr);
  ASSERT_TRUE(window->File()->isRemote());
  EXPECT_TRUE(view().HeaderPassDeferred());
  EXPECT_EQ(marked(view().LabelMarks()[0]), 0) << "no header read for the labels at the opening";
  EXPECT_TRUE(command->isEnabled());
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_NE(alerts().front().find("View > Read All Trace Headers reads them."), std::string::npos)
      << alerts().front();
  command->trigger();
  EXPECT_FALSE(view().HeaderPassDeferred());
  EXPECT_FALSE(command->isEnabled());
  const bitArray& marks = view().LabelMarks()[0];
  ASSERT_EQ(marked(marks), marked(local));
  for (int k = 0; k < 3000; ++k) ASSERT_EQ(marks[k], local[k]) << k;
  auto status = messages.callsOf(MessageCall::Kind::Status);
  EXPECT_EQ(status.back().text, "All trace headers read: " + server->url("a.sgy"));

  // A stalled server: the pass's box shows, the read's wait box appears, and its Stop ends the
  // read and the pass, which stays owed.
  TestProxy proxy(server->port());
  ASSERT_TRUE(proxy.running());
  window->OpenSeismicFile(QString::fromStdString(proxy.url("a.sgy")), false);
  ASSERT_NE(window->File(), nullptr);
  ASSERT_TRUE(view().HeaderPassDeferred());
  EXPECT_EQ(alerts().size(), 1u) << "said once a session";
  proxy.setMode(TestProxy::Mode::Stall, 0);
  bool passBoxShown = false;
  QTimer::singleShot(1200, window.get(), [&] {
    auto* pass = window->findChild<QProgressDialog*>(QStringLiteral("HeaderPassBox"));
    passBoxShown = pass != nullptr && pass->isVisible();
    if (auto* box = window->findChild<QProgressDialog*>(QStringLiteral("RemoteWait"))) box->cancel();
  });
  const auto began = std::chrono::steady_clock::now();
  command->trigger();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_TRUE(passBoxShown);
  EXPECT_TRUE(view().HeaderPassDeferred());
  EXPECT_TRUE(command->isEnabled()) << "still owed";
  status = messages.callsOf(MessageCall::Kind::Status);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().text.rfind("Reading the trace headers was stopped", 0), 0u) << status.back().text;
  auto* pass = window->findChild<QProgressDialog*>(QStringLiteral("HeaderPassBox"));
  ASSERT_NE(pass, nullptr);
  EXPECT_FALSE(pass->isVisible());
  const test::ControlNames names = test::controlNames(pass);
  EXPECT_TRUE(names.unnamed.empty()) << names.unnamed.front();
}

// The cache sizes and the time-out are settings of the window, kept in the settings store; an
// environment variable wins over them (shown, not editable).
TEST_F(RemoteFileWindowTest, CacheSizesAndTimeOutAreSettingsUnlessTheEnvironmentSetsThem) {
  QAction* command = find<QAction>("MnRemoteSettings");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), QStringLiteral("&Web Server Settings..."));
  ::setenv("LUMBRA_HTTP_TIMEOUT_S", "3", 1);
  bool seen = false;
  QTimer::singleShot(0, window.get(), [&] {
    auto* dialog = window->findChild<QDialog*>(QStringLiteral("RemoteSettingsDialog"));
    ASSERT_NE(dialog, nullptr);
    seen = true;
    const test::ControlNames names = test::controlNames(dialog);
    EXPECT_TRUE(names.unnamed.empty()) << names.unnamed.front();
    auto* memory = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("HttpCacheMB"));
    auto* disk = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("HttpDiskCacheMB"));
    auto* timeout = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("HttpTimeoutS"));
    ASSERT_TRUE(memory && disk && timeout);
    EXPECT_EQ(memory->value(), 64);
    EXPECT_EQ(disk->value(), 0);
    EXPECT_FALSE(timeout->isEnabled()) << "set by the environment";
    EXPECT_EQ(timeout->value(), 3);
    memory->setValue(128);
    disk->setValue(500);
    dialog->accept();
  });
  command->trigger();
  ::unsetenv("LUMBRA_HTTP_TIMEOUT_S");
  ASSERT_TRUE(seen);
  const HttpOptions& o = remoteReading().options;
  EXPECT_EQ(o.cacheBytes, int64_t{128} << 20);
  EXPECT_EQ(o.diskCacheBytes, int64_t{500} << 20);
  EXPECT_EQ(o.diskCacheFolder, defaultHttpCacheFolder());
  EXPECT_EQ(o.stallTimeoutMs, 3000) << "the environment's";
  window->close();
  const std::string settings = test::readText(storePath);
  for (const char* key : {"HttpCacheMB", "HttpDiskCacheMB", "HttpTimeoutS"})
    EXPECT_NE(settings.find(key), std::string::npos) << key;
  // A new window reads them back; the time-out kept is the setting's (20 s), not the variable's.
  remoteReading().options = saved;
  makeWindow();
  show();
  EXPECT_EQ(remoteReading().options.cacheBytes, int64_t{128} << 20);
  EXPECT_EQ(remoteReading().options.diskCacheBytes, int64_t{500} << 20);
  EXPECT_EQ(remoteReading().options.stallTimeoutMs, 20000);
}

// A time window saved from the window out of a remote file is the file the same choice makes out
// of the local copy.
TEST_F(RemoteFileWindowTest, ATimeWindowSavedFromTheWindowEqualsTheLocalFilesOutput) {
  std::filesystem::copy_file(root.path() / "private" / "a.sgy", root.path() / "a.sgy");
  auto saveFrom = [&](const std::string& name, const std::string& out) {
    window->OpenSeismicFile(QString::fromStdString(name), false);
    EXPECT_NE(window->File(), nullptr);
    TSaveAsDlg& saveAs = *window->SaveAsDlg();
    saveAs.SetFileChooser([&out](QString& path, int& filterIndex) {
      path = QString::fromStdString(out);
      filterIndex = 1;  // IEEE
      return true;
    });
    saveAs.show();
    saveAs.CkAllTm->setChecked(false);
    saveAs.EdTmMin->setText(QStringLiteral("100"));
    saveAs.EdTmMax->setText(QStringLiteral("600"));
    saveAs.SbExportClick();
    saveAs.hide();
    EXPECT_EQ(messages.lastText(MessageCall::Kind::Status), "Saving has successfully finished") << name;
  };
  const std::string fromServer = root.file("from-server.sgy"), fromDisk = root.file("from-disk.sgy");
  saveFrom(server->url("a.sgy"), fromServer);
  saveFrom((root.path() / "a.sgy").string(), fromDisk);
  const std::string a = test::readText(fromServer), b = test::readText(fromDisk);
  EXPECT_GT(a.size(), static_cast<size_t>(3600 + 3000 * (240 + 4 * 100)));
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace lumbra
