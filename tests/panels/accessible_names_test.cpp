// Every control of the panels' own dialogs has a name a screen reader can say.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "panels/t_edit_trc_hdr.h"
#include "support/accessible_names.h"
#include "support/qt_app.h"
#include "util/message_services.h"

namespace lumbra {
namespace {

class PanelDialogNamesTest : public ::testing::Test, public test::WithQtApp {};

TEST_F(PanelDialogNamesTest, CustomHeaderDialogNamesEveryControl) {
  RecordingMessageServices messages;
  TEditTrcHdr d(&messages);
  d.show();
  QCoreApplication::processEvents();
  const test::ControlNames names = test::controlNames(&d);
  EXPECT_GT(names.controls, 0);
  EXPECT_TRUE(names.unnamed.empty()) << ::testing::PrintToString(names.unnamed);
}

}  // namespace
}  // namespace lumbra
