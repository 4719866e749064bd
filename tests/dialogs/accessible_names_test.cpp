// Every control of every dialog has a name a screen reader can say: its caption, the label it
// belongs to, or an accessible name where it has neither.

#include <gtest/gtest.h>

#include <QDialog>
#include <memory>
#include <string>

#include "dialogs/dialog_fixture.h"
#include "dialogs/output_dialog_fixture.h"
#include "dialogs/t_about.h"
#include "dialogs/t_load_trc_hdrs_dlg.h"
#include "dialogs/t_options.h"
#include "dialogs/t_palette.h"
#include "dialogs/t_proc.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_update_trc_hdrs_dlg.h"
#include "support/accessible_names.h"

namespace lumbra {
namespace {

// The dialog is shown and its events are run first, so that controls set up on showing are in
// place when they are collected. The count must be above 0, since a scan that found no controls
// would also report none unnamed.
void expectAllNamed(QWidget& dialog, const char* what) {
  dialog.show();
  QCoreApplication::processEvents();
  const test::ControlNames names = test::controlNames(&dialog);
  EXPECT_GT(names.controls, 0) << what;
  EXPECT_TRUE(names.unnamed.empty()) << what << ": " << ::testing::PrintToString(names.unnamed);
}

class ViewDialogNamesTest : public test::ViewDialogFixture {};

TEST_F(ViewDialogNamesTest, ViewDialogsNameEveryControl) {
  // Unlike the output fixture, which opens its file in SetUp, this one loads only on request.
  ASSERT_GE(load(), 0);
  {
    // Each block destroys its dialog before the next one is built on the same view.
    TOptions d(*view, messages);
    expectAllNamed(d, "axes");
  }
  {
    TPalette d(*view, messages);
    expectAllNamed(d, "palette");
  }
  {
    TProc d(*view, messages);
    expectAllNamed(d, "processing");
  }
  {
    TAbout d;
    expectAllNamed(d, "about");
  }
}

class OutputDialogNamesTest : public test::OutputDialogTest {};

TEST_F(OutputDialogNamesTest, OutputDialogsNameEveryControl) {
  // The dialogs take a function that yields the file, not the file itself. filePtr is a protected
  // member of the fixture, so the lambda reaches it through this.
  auto file = [this] { return filePtr(); };
  {
    TSelection d(file, &messages);
    expectAllNamed(d, "selection");
  }
  {
    TSaveAsDlg d(file, &messages);
    expectAllNamed(d, "save as");
  }
  {
    TSaveTrcHdrsDlg d(file, &messages);
    expectAllNamed(d, "export");
  }
  {
    TLoadTrcHdrsDlg d(file, &messages);
    expectAllNamed(d, "import");
  }
  {
    TUpdateTrcHdrsDlg d(file, &messages);
    expectAllNamed(d, "update");
  }
}

}  // namespace
}  // namespace lumbra
