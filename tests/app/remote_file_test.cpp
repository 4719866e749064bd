// The main window over files on a web server: opened by address (credentials kept out of the
// caption, the recent files and the settings), read-only, a stalled read shows a box whose Stop
// ends it, and a server gone away is a message while the window goes on.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <filesystem>

#include "app/main_window_fixture.h"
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
    // A cache smaller than the file: what the opening's pass over the headers read is gone again
    // from its start when the tests read there.
    saved = remoteReading().options;
    remoteReading().options.blockSize = 64 << 10;
    remoteReading().options.cacheBytes = 256 << 10;
    makeWindow();
    show();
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
  for (int k = 1500; k < 1510; ++k) file->traceSamples(k);  // one message box for them all
  QCoreApplication::processEvents();
  const std::string gone = "Cannot connect to the server: " + url;
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts().front(), gone);
  const auto status = messages.callsOf(MessageCall::Kind::Status);
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().text, gone);
  // The window still works: another file opens.
  const std::string local = segy("b.sgy");
  window->OpenSeismicFile(QString::fromStdString(local), false);
  ASSERT_NE(window->File(), nullptr);
  EXPECT_FALSE(window->File()->isRemote());
}

}  // namespace
}  // namespace lumbra
