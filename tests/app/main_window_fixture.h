#pragma once

// A main window for tests: recorded messages instead of modal boxes, its own settings file and
// seismic fixtures in a temporary folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/t_main.h"
#include "support/qt_app.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/message_services.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra::test {

class MainWindowFixture : public ::testing::Test, public WithQtApp {
 protected:
  void SetUp() override {
    const char* old = std::getenv("LUMBRA_SETTINGS");
    oldSettings_ = old ? old : "";
    useStore("settings.json");
  }
  void TearDown() override {
    window.reset();
    setenv("LUMBRA_SETTINGS", oldSettings_.c_str(), 1);
  }

  // Points the program at a settings file in the temporary folder.
  void useStore(const std::string& name) {
    storePath = dir.file(name);
    setenv("LUMBRA_SETTINGS", storePath.c_str(), 1);
  }

  // A new main window (the old one goes first) with the message recorder; not shown yet.
  TMain& makeWindow() {
    window.reset();
    messages.clear();
    window = std::make_unique<TMain>(&messages);
    return *window;
  }
  // Shows the window; the first showing reads the settings.
  void show() {
    window->show();
    QCoreApplication::sendPostedEvents();
  }

  std::string write(const SeismicFixture& f, const std::string& name) {
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }
  std::string segy(const std::string& name, int64_t traces = 6) {
    SeismicFixture f;
    f.traces = traces;
    f.samples = 40;
    return write(f, name);
  }
  std::string cst(const std::string& name) {
    SeismicFixture f;
    f.layout = FixtureLayout::Cst;
    f.format = 1;
    f.traces = 4;
    f.samples = 250;
    f.intervalUs = 2000;
    return write(f, name);
  }

  template <class T>
  T* find(const char* name) const {
    return window->findChild<T*>(QString::fromLatin1(name));
  }
  TSeisWinTmp& view() const { return *window->SeisWin(); }

  std::vector<std::string> alerts() const {
    std::vector<std::string> out;
    for (const auto& c : messages.callsOf(MessageCall::Kind::Alert)) out.push_back(c.text);
    return out;
  }

  TempDir dir;
  std::string storePath;
  RecordingMessageServices messages;
  std::unique_ptr<TMain> window;

 private:
  std::string oldSettings_;
};

}  // namespace lumbra::test
