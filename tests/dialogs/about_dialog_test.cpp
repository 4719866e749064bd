/*
 * Checks the texts of the about dialog and its link to the user guide. OpenUrl is replaced by a
 * recorder, so no browser starts and the test sees which address would be opened.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "dialogs/t_about.h"
#include "support/qt_app.h"
#include "util/version.h"

namespace lumbra {
namespace {

TEST(AboutDialogTest, VersionDateAndHomePage) {
  test::qtApp();
  TAbout about;
  EXPECT_EQ(about.windowTitle(), "About");
  EXPECT_EQ(about.VersLab()->text(), "Version " LUMBRA_PROJECT_VERSION);
  EXPECT_EQ(about.DateLab()->text(), QString::fromLatin1(BuildDate()));
  // This text would appear if the macro name had been turned into a string instead of being
  // expanded.
  EXPECT_NE(about.DateLab()->text(), "__DATE__");
  const auto* licence = about.findChild<QLabel*>("LicenceLab");
  ASSERT_NE(licence, nullptr);
  EXPECT_TRUE(licence->text().contains("Apache License, Version 2.0")) << licence->text().toStdString();

  std::vector<QUrl> opened;
  about.OpenUrl = [&](const QUrl& url) { opened.push_back(url); };
  about.OpenHomePage();  // no address yet: nothing
  EXPECT_TRUE(opened.empty());
  const QUrl home = QUrl::fromLocalFile("/opt/lumbra/share/lumbra/html/Lumbra User Guide (Eng).htm");
  about.SetHomeUrl(home);
  EXPECT_TRUE(about.LabHomeUrl()->text().contains("Lumbra User Guide (Eng).htm"));
  // Emitting the label's signal takes the place of a click on the link.
  emit about.LabHomeUrl()->linkActivated(home.toString());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], home);

  about.show();
  about.findChild<QPushButton*>("BtnOK")->click();
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace lumbra
