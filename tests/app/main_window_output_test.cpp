// The main window's output commands: available with a file, the dialogs reset when a file opens,
// the views and status panel 4 following a new selection.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "data/seis_file.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_trace_choice_pages.h"
#include "app/main_window_fixture.h"

namespace lumbra {
namespace {

using MainWindowOutputTest = test::MainWindowFixture;

TEST_F(MainWindowOutputTest, SelectionReachesTheViewAndStatusPanelAndResetsOnOpen) {
  makeWindow();
  show();
  for (const char* name : {"MnSaveAs", "TraceSelection1", "MnSaveTrcHdrs", "MnLoadTrcHdrs"})
    EXPECT_TRUE(TMain::CommandAvailable(window->findChild<QAction*>(QString::fromLatin1(name)))) << name;
  for (const char* name : {"SbSaveAs", "SbSelect"}) EXPECT_TRUE(TMain::CommandAvailable(find<QToolButton>(name)));

  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy", 10)), true);
  EXPECT_EQ(window->StatusText(4).toStdString(), "ALL");
  int followed = 0;
  TMain::OutputHooks hooks;
  hooks.selectionChanged = [&followed] { ++followed; };
  window->SetOutputHooks(hooks);

  TSelection& sel = *window->Selection();
  sel.show();
  EXPECT_EQ(sel.Pages()->EdTrMax->text().toStdString(), "10");
  sel.Pages()->CkAllTr->click();
  sel.Pages()->EdTrMin->setText("2");
  sel.Pages()->EdTrMax->setText("7");
  sel.Pages()->EdTrStp->setEditText("1");
  sel.SbSelect->click();
  sel.SbOK->click();
  EXPECT_EQ(view().File()->displayCount(), 6);
  EXPECT_EQ(window->StatusText(4).toStdString(), "SEL");
  EXPECT_EQ(followed, 1);

  // Another file: the view shows it whole again and the dialogs take its ranges.
  window->OpenSeismicFile(QString::fromStdString(segy("b.sgy", 4)), true);
  EXPECT_EQ(window->StatusText(4).toStdString(), "ALL");
  sel.hide();
  sel.show();
  EXPECT_EQ(sel.Pages()->EdTrMin->text().toStdString(), "1");
  EXPECT_EQ(sel.Pages()->EdTrMax->text().toStdString(), "4");
  sel.hide();
  TSaveAsDlg& saveAs = *window->SaveAsDlg();
  saveAs.show();
  EXPECT_EQ(saveAs.Pages()->EdTrMax->text().toStdString(), "4");
  saveAs.hide();
}

}  // namespace
}  // namespace lumbra
