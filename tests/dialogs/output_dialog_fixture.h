#pragma once

// Shared by the output dialogs' tests: a SEG-Y file written by the fixture writer, opened with the
// catalogue lumbra-cli takes, the message recorder, and the batch program run on the same file so
// that what a dialog writes can be compared byte for byte with what lumbra-cli writes.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "support/qt_app.h"
#include "headers/segy_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/message_services.h"

namespace lumbra::test {

class OutputDialogTest : public ::testing::Test, public WithQtApp {
 protected:
  void SetUp() override {
    const char* old = std::getenv("LUMBRA_SETTINGS");
    oldSettings_ = old ? old : "";
    setenv("LUMBRA_SETTINGS", dir.file("settings.json").c_str(), 1);
    fixture.traces = 12;
    fixture.samples = 30;
    fixture.intervalUs = 4000;
    fixture.value = [](int64_t k, int i) { return double(k * 100 + i); };
    fixture.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({21, 4, 100.0 + 5 * k});        // CDP
      h.push_back({73, 4, 1000.0 - 7 * k});       // SRCX
      h.push_back({109, 2, k == 3 ? 8.0 : 0.0});  // delay: 2 samples at 4 ms
    };
    source = dir.file("in.sgy");
    fixture.write(source);
    open();
  }
  void TearDown() override {
    file.reset();
    setenv("LUMBRA_SETTINGS", oldSettings_.c_str(), 1);
  }

  void open() {
    file = std::make_unique<SegyFile>();
    ASSERT_GE(file->open(source), 0);
  }
  SeisFile* filePtr() { return file.get(); }
  int field(const char* name) { return file->hdrDescr().findByName(name); }

  // lumbra-cli on path (the source unless given) with the arguments; fails the test on an error.
  CommandResult cli(const std::string& command, const std::string& args, const std::string& path = {}) {
    const CommandResult r =
        runCommand("'" + cliPath() + "' " + command + " '" + (path.empty() ? source : path) + "' " + args);
    EXPECT_EQ(r.status, 0) << command << " " << args << ": " << r.err << r.out;
    return r;
  }
  // A copy of the source, for the batch program to change in place.
  std::string copyOfSource(const std::string& name) {
    const std::string path = dir.file(name);
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    return path;
  }
  // Clicks a button as soon as the event loop runs: inside a long loop, that is at its first
  // visit to the event queue.
  template <class Button>
  static void clickSoon(Button* button) {
    QTimer::singleShot(0, button, [button] { button->click(); });
  }
  std::vector<std::string> texts(MessageCall::Kind kind) const {
    std::vector<std::string> out;
    for (const auto& c : messages.callsOf(kind)) out.push_back(c.text);
    return out;
  }
  bool noTemporaryLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename().string()[0] == '.') return false;
    return true;
  }

  TempDir dir;
  SeismicFixture fixture;
  std::string source;
  std::unique_ptr<SegyFile> file;
  RecordingMessageServices messages;

 private:
  std::string oldSettings_;
};

}  // namespace lumbra::test
