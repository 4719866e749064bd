/*
 * Exercises the main window through its menu commands, tool buttons, modal dialogs, dropped files
 * and the first fit of a file, and reads the outcome back from the window and its seismic view.
 * The tests share the fixture's window and temporary folder, and what must be in the settings at
 * start is stored before makeWindow and show. A modal exec blocks its caller, so whenShown has to
 * be called before the dialog is opened: it queues a callback that runs inside the dialog's own
 * event loop. The checks on the results follow once exec or the triggering click has returned.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "dialogs/t_about.h"
#include "dialogs/t_label_options.h"
#include "dialogs/t_options.h"
#include "dialogs/t_palette.h"
#include "dialogs/t_proc.h"
#include "dialogs/t_time_axis.h"
#include "data/auto_gain.h"
#include "data/seis_file.h"
#include "graphics/palette_store.h"
#include "app/main_window_fixture.h"
#include "platform/t_my_registry.h"
#include "util/guide_location.h"

namespace lumbra {
namespace {

using MainWindowDialogsTest = test::MainWindowFixture;

// Runs action once the modal dialog is up, then lets exec return.
void whenShown(QDialog* dialog, std::function<void()> action) {
  // The zero timer fires when an event loop next runs, which is the one inside exec. The dialog is
  // the timer's context, so the callback is dropped if the dialog is destroyed first. Locals that
  // the action captures by reference must outlive that loop.
  QTimer::singleShot(0, dialog, [dialog, action = std::move(action)] {
    action();
    // An action that ends in OkClick may have closed the dialog already. One that only looks at it
    // leaves it open, and without reject exec would not return and the test would hang.
    if (dialog->isVisible()) dialog->reject();
  });
}

TEST_F(MainWindowDialogsTest, CommandsOpenTheirDialogs) {
  makeWindow();
  show();
  struct Command {
    const char* action;
    const char* button;
    QDialog* dialog;
  };
  const Command commands[] = {{"MnViewOpts", "SbOpts", (QDialog*)window->Options()},
                              {"ProcMn", "SbProc", (QDialog*)window->Proc()},
                              {"MnPalette", "SbPalette", (QDialog*)window->PaletteEditor()},
                              {"MnAbout", nullptr, (QDialog*)window->About()}};
  for (const Command& c : commands) {
    QAction* a = find<QAction>(c.action);
    ASSERT_NE(a, nullptr) << c.action;
    EXPECT_TRUE(a->isEnabled()) << c.action;
    bool shown = false;
    // The flag is set from inside the modal loop, because after trigger returns the dialog is
    // hidden again and could not be checked.
    whenShown(c.dialog, [&] { shown = c.dialog->isVisible() && c.dialog->isModal(); });
    a->trigger();
    EXPECT_TRUE(shown) << c.action;
    if (c.button) {
      QToolButton* b = find<QToolButton>(c.button);
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(b->isEnabled()) << c.button;
      // Cleared so that the menu command's result cannot pass for the button's.
      shown = false;
      whenShown(c.dialog, [&] { shown = c.dialog->isVisible(); });
      b->click();
      EXPECT_TRUE(shown) << c.button;
    }
  }
  EXPECT_TRUE(find<QAction>("MnHomePg")->isEnabled());
  // The home page is the English guide.
  EXPECT_TRUE(window->About()->HomeUrl().toLocalFile().endsWith(QString::fromLatin1(kGuideEnglish)));
}

TEST_F(MainWindowDialogsTest, AxesDialogDrivesTheMainWindowsTimeLinesBox) {
  makeWindow();
  show();
  auto* ckTlines = find<QCheckBox>("CkTlines");
  ASSERT_NE(ckTlines, nullptr);
  // The box has to start checked, otherwise finding it unchecked at the end would prove nothing.
  ASSERT_TRUE(ckTlines->isChecked());
  whenShown(window->Options(), [&] {
    window->Options()->TimePage()->CkTlines()->setChecked(false);
    window->Options()->TimePage()->CbStep()->setEditText("40");
    window->Options()->OkClick();
  });
  window->Options()->exec();
  EXPECT_FALSE(ckTlines->isChecked());
  EXPECT_FALSE(view().TimeLines());
  EXPECT_EQ(view().TimeAxisStep(), 40);
}

TEST_F(MainWindowDialogsTest, ProcessingDialogRefreshesTheDisplayControls) {
  makeWindow();
  show();
  auto* ckFlt = find<QCheckBox>("CkFlt");
  auto* ckAgc = find<QCheckBox>("CkAgc");
  ASSERT_NE(ckFlt, nullptr);
  ASSERT_NE(ckAgc, nullptr);
  whenShown(window->Proc(), [&] {
    TProc* p = window->Proc();
    p->EdF(0)->setText("5");
    p->EdF(1)->setText("10");
    p->EdF(2)->setText("40");
    p->EdF(3)->setText("60");
    p->EdAw()->setText("300");
    p->CkUseFilter()->setChecked(true);
    p->CkUseAgc()->setChecked(true);
    p->OkClick();
  });
  window->Proc()->exec();
  // The view's flags and the main window's check boxes are separate state, so both are compared:
  // the dialog may change the view and still leave the boxes stale.
  EXPECT_TRUE(view().UseFilter());
  EXPECT_TRUE(view().UseAgc());
  EXPECT_TRUE(ckFlt->isChecked());
  EXPECT_TRUE(ckAgc->isChecked());
}

TEST_F(MainWindowDialogsTest, PaletteEditorSetsThePaletteNameAndADamagedStoredPaletteIsReported) {
  {
    TMyRegistry reg;
    // Stored before the window exists, because the first showing reads the settings. The settings
    // name the palette "broken", and the palette's own key then gets a colour entry that is not a
    // number.
    ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\", true));
    reg.WriteString("Palette", "broken");
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(PaletteStore::KeyOf("broken"), true));
    reg.WriteString("color[0]", "x");
    reg.CloseKey();
  }
  makeWindow();
  show();
  EXPECT_NE(window->StatusText(0).indexOf("Palette \"broken\" is damaged"), -1)
      << window->StatusText(0).toStdString();
  // Saved before the editor opens so that findText can find "mine" in its list; for a missing name
  // it returns -1.
  PaletteStore().SavePalette("mine", VelocityPalette());
  whenShown(window->PaletteEditor(), [&] {
    TPalette* p = window->PaletteEditor();
    p->ChoosePalette(p->PalList()->findText("mine"));
    p->OkClick();
  });
  window->PaletteEditor()->exec();
  EXPECT_EQ(window->PaletteName(), "mine");
}

TEST_F(MainWindowDialogsTest, DroppedFilesAreOpened) {
  const std::string path = segy("dropped.sgy");
  makeWindow();
  show();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  // The event keeps a pointer to the mime data and does not own it, so data must outlive both the
  // enter and the drop event.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &drop);
  // Runs whatever the drop handler has queued, so the file name is compared after the opening is
  // over.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(window->FileName().toStdString(), path);

  // Folders and other URLs are not taken.
  QMimeData other;
  other.setUrls(
      {QUrl::fromLocalFile(QString::fromStdString(dir.path().string())), QUrl("https://example.org/x.sgy")});
  QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(MainWindowDialogsTest, TheFirstFileOfTheFirstRunIsFittedWithAutoGain) {
  const std::string first = segy("first.sgy", 30);
  const std::string second = segy("second.sgy", 12);
  makeWindow();
  window->resize(900, 700);
  show();
  EXPECT_EQ(view().WiggleGain(), 1.0);
  window->OpenSeismicFile(QString::fromStdString(first), true);
  const float* s = view().File()->traceSamples(0);
  ASSERT_NE(s, nullptr);
  // The expected gain comes from the first trace through the same function, so the test holds no
  // fixed number that depends on the fixture's samples.
  const double gain = AutoGainFor(s, view().File()->sampleCount(true));
  // With a gain of exactly 1.0 the next two checks would pass even if no fit had happened.
  EXPECT_NE(gain, 1.0);
  EXPECT_DOUBLE_EQ(view().WiggleGain(), gain);
  EXPECT_DOUBLE_EQ(view().ColorGain(), gain);
  EXPECT_NE(view().TracesPerCm(), 5.0);  // fitted to the window, not the first-run 5 traces/cm
  const double tracesPerCm = view().TracesPerCm();
  // Only the first file: the next one keeps what the user has now.
  view().SetWiggleGain(3);
  window->OpenSeismicFile(QString::fromStdString(second), true);
  EXPECT_EQ(view().WiggleGain(), 3.0);
  EXPECT_EQ(view().TracesPerCm(), tracesPerCm);

  // With settings stored, no fit at all.
  window->close();
  makeWindow();
  show();
  const double stored = view().WiggleGain();
  window->OpenSeismicFile(QString::fromStdString(first), true);
  // Closing stored the settings, so this window is no longer a first run. The gain it loaded has
  // to survive the opening of the same file that was fitted before.
  EXPECT_EQ(view().WiggleGain(), stored);
}

}  // namespace
}  // namespace lumbra
