/*
 * Shows the main window and compares its complete title text.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include "app/t_main.h"

namespace {

// QApplication keeps a reference to argc, so it must outlive app.
int argc = 1;
char arg0[] = "lumbra_gui_tests";
char* argv[] = {arg0, nullptr};

TEST(MainWindow, StartCaptionKeepsTheTwoBlanksOfTheBuildDate) {
  QApplication app(argc, argv);
  lumbra::TMain window;
  window.show();
  EXPECT_EQ(window.windowTitle().toStdString(), "Lumbra (Version 2.20.1) ( build May  6 2013)");
}

}  // namespace
