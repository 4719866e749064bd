#pragma once

#include <QApplication>
#include <QByteArray>
#include <cstdlib>
#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace lumbra::test {

namespace detail {

inline QApplication*& qtAppSlot() {
  static QApplication* app = nullptr;
  return app;
}

// Deletes the application object once all tests have run, still inside main: left to the exit-time
// destructors it would outlive Qt's own process-wide tables (the input device list) and crash, and
// never deleted it leaves font-configuration memory behind for the leak checker.
class QtAppEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete qtAppSlot();
    qtAppSlot() = nullptr;
  }
};

inline ::testing::Environment* const qtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace detail

// The one application object of the GUI test program, created on first use and kept until all tests
// have run, so that any number of tests can build widgets in the same process. Tests run offscreen
// unless told otherwise, and any settings the windows write go to a throw-away file.
inline QApplication& qtApp() {
  static TempDir settingsDir;
  static int argc = 1;
  static char arg0[] = "lumbra_gui_tests";
  static char* argv[] = {arg0, nullptr};
  QApplication*& app = detail::qtAppSlot();
  if (!app) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("LUMBRA_SETTINGS", settingsDir.file("settings.json").c_str(), 1);
    app = new QApplication(argc, argv);
  }
  return *app;
}

// A base for fixtures whose members are widgets: it creates the application object before them.
struct WithQtApp {
  WithQtApp() { qtApp(); }
};

}  // namespace lumbra::test
