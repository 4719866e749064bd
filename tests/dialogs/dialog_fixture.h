#pragma once

// A seismic view with a small SEG-Y file, a message recorder and a settings file of its own, for
// the dialogs that edit the view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "support/qt_app.h"
#include "data/seis_file.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/message_services.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra::test {

class ViewDialogFixture : public ::testing::Test, public WithQtApp {
 protected:
  void SetUp() override {
    const char* old = std::getenv("LUMBRA_SETTINGS");
    oldSettings_ = old ? old : "";
    setenv("LUMBRA_SETTINGS", dir.file("settings.json").c_str(), 1);
    view = std::make_unique<TSeisWinTmp>(&messages);
    view->resize(640, 420);
    view->show();
  }
  void TearDown() override {
    view.reset();
    setenv("LUMBRA_SETTINGS", oldSettings_.c_str(), 1);
  }

  // 20 traces of 50 samples at 4 ms (200 ms); the CDP of trace k (0-based) is 100 + k and the
  // FFID is 1 + k / 5.
  int load() {
    SeismicFixture f;
    f.traces = 20;
    f.samples = 50;
    f.intervalUs = 4000;
    f.traceFields = [](int64_t k, std::vector<FixtureField>& fields) {
      fields.push_back(FixtureField{21, 4, double(100 + k)});
      fields.push_back(FixtureField{9, 4, double(1 + k / 5)});
    };
    const std::string path = dir.file("dialogs.sgy");
    f.write(path);
    return view->LoadFile(path);
  }

  static void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  TempDir dir;
  RecordingMessageServices messages;
  std::unique_ptr<TSeisWinTmp> view;

 private:
  std::string oldSettings_;
};

}  // namespace lumbra::test
