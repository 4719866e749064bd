/*
 * Drives the processing dialog against a real view and checks what reaches the view's display
 * state and when. The fixture builds the dialog on the view and message recorder of its base class
 * and counts the calls of OnApplied. A test puts values into the view, opens the dialog, types new
 * ones with fill() and presses Apply, OK or Cancel. It then reads the outcome in three places: the
 * display state, the recorded alerts and the dialog's visibility and focus. The view must be
 * filled before open(), because the checks expect the edits to show what it held then.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs/dialog_fixture.h"
#include "dialogs/t_proc.h"
#include "support/display_edit.h"

namespace lumbra {
namespace {

class ProcDialogTest : public test::ViewDialogFixture {
 protected:
  void SetUp() override {
    ViewDialogFixture::SetUp();
    // Needs the base SetUp() to have run: the view is dereferenced here.
    dlg = std::make_unique<TProc>(*view, messages);
    dlg->OnApplied = [this] { ++applied; };
  }
  void TearDown() override {
    // The dialog was built on the base fixture's view and messages, so it goes first, while both
    // still exist.
    dlg.reset();
    ViewDialogFixture::TearDown();
  }
  void open() {
    dlg->show();
    dlg->activateWindow();
    (void)QTest::qWaitForWindowActive(dlg.get());  // offscreen windows may never become active
    settle();
  }
  // Only types into the boxes. The switches are left alone and nothing reaches the view before
  // ApplyClick() or OkClick().
  void fill(const char* f1, const char* f2, const char* f3, const char* f4, const char* aw) {
    const char* f[4] = {f1, f2, f3, f4};
    for (int i = 0; i < 4; ++i) dlg->EdF(i)->setText(f[i]);
    dlg->EdAw()->setText(aw);
  }

  std::unique_ptr<TProc> dlg;
  // GoogleTest builds a new fixture object for each test, so the count starts at 0 without a
  // reset.
  int applied = 0;
};

TEST_F(ProcDialogTest, ShowsTheViewsValuesAndAppliesOnlyOnApply) {
  test::editDisplay(*view, [&](DisplayState& d) {
    d.processing.f1 = 10;
    d.processing.f2 = 20;
    d.processing.f3 = 100;
    d.processing.f4 = 150;
  });
  test::editDisplay(*view, [&](DisplayState& d) { d.processing.agcWindowMs = static_cast<float>(1000); });
  test::editDisplay(*view, [&](DisplayState& d) { d.processing.inversionOn = true; });
  open();
  EXPECT_EQ(dlg->windowTitle(), "Processing");
  EXPECT_EQ(dlg->EdF(0)->text(), "10");
  EXPECT_EQ(dlg->EdF(3)->text(), "150");
  EXPECT_EQ(dlg->EdAw()->text(), "1000");
  EXPECT_TRUE(dlg->CkUseInv()->isChecked());
  EXPECT_FALSE(dlg->CkUseFilter()->isChecked());

  // These numbers, 12.5 included, have an exact float form, so the comparisons below can ask for
  // equality without a tolerance.
  fill("5", "12.5", "60", "90", "150");
  dlg->CkUseFilter()->setChecked(true);
  dlg->CkUseAgc()->setChecked(true);
  dlg->CkUseInv()->setChecked(false);
  dlg->CkUseWgt()->setChecked(true);
  EXPECT_FALSE(view->Display().processing.bandPassOn);  // not yet
  ASSERT_TRUE(dlg->ApplyClick());
  // Apply leaves the dialog open, whereas OK further down stores the values and hides it.
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(view->Display().processing.f1, 5.0f);
  EXPECT_EQ(view->Display().processing.f2, 12.5f);
  EXPECT_EQ(view->Display().processing.f4, 90.0f);
  EXPECT_TRUE(view->Display().processing.bandPassOn);
  EXPECT_EQ(view->Display().processing.agcWindowMs, 150.0f);
  EXPECT_TRUE(view->Display().processing.agcOn);
  EXPECT_FALSE(view->Display().processing.inversionOn);
  EXPECT_TRUE(view->Display().processing.weightingOn);
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(messages.count(MessageCall::Kind::Alert), 0u);

  // Unchecked switches store the values with the switch off; "AGC off" keeps a window of 0.
  dlg->CkUseFilter()->setChecked(false);
  dlg->CkUseAgc()->setChecked(false);
  // With both switches off the numbers are still stored: F3 becomes 3 and the window 0. The same 0
  // is refused in the next test once AGC is on.
  fill("1", "2", "3", "4", "0");
  ASSERT_TRUE(dlg->OkClick());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(view->Display().processing.bandPassOn);
  EXPECT_FALSE(view->Display().processing.agcOn);
  EXPECT_EQ(view->Display().processing.f3, 3.0f);
  EXPECT_EQ(view->Display().processing.agcWindowMs, 0.0f);
}

TEST_F(ProcDialogTest, BadValuesAreRefusedWithTheFocusOnTheirEdit) {
  // The upper limit of the AGC window comes from the trace length, so a file has to be loaded for
  // the 500 ms case to fail.
  ASSERT_GE(load(), 0);  // traces of 200 ms
  test::editDisplay(*view, [&](DisplayState& d) {
    d.processing.f1 = 10;
    d.processing.f2 = 20;
    d.processing.f3 = 100;
    d.processing.f4 = 150;
  });
  test::editDisplay(*view, [&](DisplayState& d) { d.processing.agcWindowMs = static_cast<float>(100); });
  open();
  // One refused input: the texts, the two switches, the exact alert and the edit that must get the
  // focus.
  struct Case {
    const char* f[4];
    const char* aw;
    bool filter, agc;
    const char* alert;
    int focus;  // 0..3 F1..F4, 4 the window
  };
  // The switches show which checks depend on them. "x" and "nan" are refused with the filter off,
  // so each text must be a finite number in any case. The order of the corners and the limits of
  // the window are tried with their own switch on.
  const Case cases[] = {
      {{"-1", "20", "100", "150"}, "100", true, false, "Error : F1 should be > 0!", 0},
      {{"10", "10", "100", "150"},
       "100",
       true,
       false,
       "Error : Condition F1 < F2 < F3 < F4 must be true!",
       0},
      {{"10", "20", "x", "150"}, "100", false, false, "Error : bad floating point number: x", 2},
      {{"10", "20", "100", "nan"}, "100", false, false, "Error : F4 should be a finite number!", 3},
      {{"10", "20", "100", "150"}, "0", false, true, "Error : AGC window should be > 0!", 4},
      {{"10", "20", "100", "150"},
       "500",
       false,
       true,
       "Error : AGC window should not be longer than the traces (200 ms)!",
       4},
  };
  // One dialog serves all the cases. That works because each pass sets the five texts and both
  // switches anew and clears the recorded messages.
  for (const Case& c : cases) {
    messages.clear();
    fill(c.f[0], c.f[1], c.f[2], c.f[3], c.aw);
    dlg->CkUseFilter()->setChecked(c.filter);
    dlg->CkUseAgc()->setChecked(c.agc);
    EXPECT_FALSE(dlg->OkClick()) << c.alert;
    EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert), c.alert);
    EXPECT_TRUE(dlg->isVisible()) << c.alert;
    QLineEdit* expected = c.focus < 4 ? dlg->EdF(c.focus) : dlg->EdAw();
    EXPECT_EQ(QApplication::focusWidget(), expected) << c.alert;
    // The whole text is selected, so the user's next key replaces the wrong value.
    EXPECT_EQ(expected->selectedText(), expected->text()) << c.alert;
    // nothing reached the view
    EXPECT_EQ(view->Display().processing.f1, 10.0f) << c.alert;
    EXPECT_EQ(view->Display().processing.agcWindowMs, 100.0f) << c.alert;
    EXPECT_FALSE(view->Display().processing.bandPassOn) << c.alert;
    EXPECT_FALSE(view->Display().processing.agcOn) << c.alert;
  }
  // Six refused OK clicks must not have called OnApplied once.
  EXPECT_EQ(applied, 0);
  // F1 = 0 is a valid corner.
  fill("0", "20", "100", "150", "200");
  dlg->CkUseFilter()->setChecked(true);
  dlg->CkUseAgc()->setChecked(true);
  // The window of 200 equals the trace length, so the upper limit is inclusive; 500 was refused
  // above.
  EXPECT_TRUE(dlg->ApplyClick());
  EXPECT_TRUE(dlg->FilterOn());
  EXPECT_TRUE(dlg->AgcOn());
}

// Stored corners that do not rise (the view starts with 0, 0, 0, 0) block nothing while the filter
// stays off: AGC and inversion are applied; switching the filter on with them is refused.
TEST_F(ProcDialogTest, CornersAreCheckedOnlyForAFilterThatIsOn) {
  ASSERT_GE(load(), 0);
  // F1 = 50 lies above F2 = 20, so the corners break the rule F1 < F2 from the start.
  test::editDisplay(*view, [](DisplayState& d) {
    d.processing.f1 = 50;
    d.processing.f2 = 20;
    d.processing.f3 = 100;
    d.processing.f4 = 150;
  });
  open();
  EXPECT_FALSE(dlg->CkUseFilter()->isChecked());
  dlg->CkUseAgc()->setChecked(true);
  dlg->EdAw()->setText("100");
  dlg->findChild<QCheckBox*>("CkUseInv")->setChecked(true);
  ASSERT_TRUE(dlg->ApplyClick());
  EXPECT_EQ(messages.count(MessageCall::Kind::Alert), 0u);
  EXPECT_TRUE(view->Display().processing.agcOn);
  EXPECT_TRUE(view->Display().processing.inversionOn);
  EXPECT_FALSE(view->Display().processing.bandPassOn);
  // The wrong corner is stored as it stood, neither corrected nor reset.
  EXPECT_EQ(view->Display().processing.f1, 50.0f);

  // Only the switch changes here. The same corners that passed a moment ago now stop the whole
  // apply.
  dlg->CkUseFilter()->setChecked(true);
  EXPECT_FALSE(dlg->ApplyClick());
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert), "Error : Condition F1 < F2 < F3 < F4 must be true!");
  EXPECT_FALSE(view->Display().processing.bandPassOn);
}

// Cancel must drop typed texts and switches alike. No values are set beforehand, so the view holds
// its initial zeros.
TEST_F(ProcDialogTest, CancelKeepsTheView) {
  open();
  fill("1", "2", "3", "4", "5");
  dlg->CkUseFilter()->setChecked(true);
  dlg->findChild<QPushButton*>("BtnCancel")->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(view->Display().processing.bandPassOn);
  EXPECT_EQ(view->Display().processing.f1, 0.0f);
  // Reopened, the edits show the view again.
  open();
  // A dialog that kept its old texts would show "1" here.
  EXPECT_EQ(dlg->EdF(0)->text(), "0");
  EXPECT_FALSE(dlg->CkUseFilter()->isChecked());
}

}  // namespace
}  // namespace lumbra
