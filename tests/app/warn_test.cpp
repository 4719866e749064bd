/*
 * Tests the TWarn message box, the WarnMessageServices layer that forwards to it, and a recorder
 * that only logs calls. Alerts and warnings block inside their own event loop, so their checks are
 * queued with whileModal before the blocking call and run while the box is up. The wait box
 * returns at once and is checked in straight-line code. Countdown ticks are fired by hand, so no
 * test waits the real five seconds. The service tests share the box fixture and add callbacks that
 * collect status texts, locks and menu states for comparison.
 */
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/t_warn.h"
#include "app/warn_message_services.h"
#include "support/qt_app.h"
#include "util/message_services.h"

namespace {

using lumbra::MessageCall;
using lumbra::RecordingMessageServices;
using lumbra::TWarn;
using lumbra::WarnMessageServices;

// Red is expected for the default header and alerts, green for warnings and the wait box. The
// green has half intensity, so Qt::green (0, 255, 0) would not compare equal.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// Runs `inside` once the modal box is up, then makes sure it is closed so that a failing check can
// never leave the test blocked.
void whileModal(TWarn& box, std::function<void()> inside) {
  // A zero timer fires only when an event loop runs, here the one started by the blocking Show
  // call, so whileModal must come before that call. With the box as context object, the callback
  // is dropped if the box is destroyed first.
  QTimer::singleShot(0, &box, [&box, inside] {
    inside();
    if (box.isVisible()) {
      ADD_FAILURE() << "the box was still open";
      box.reject();
    }
  });
}

class WarnTest : public ::testing::Test, protected lumbra::test::WithQtApp {
 protected:
  // Base classes are constructed before members, so WithQtApp is set up before this widget; Qt
  // needs a QApplication before any QWidget is created.
  TWarn box;
};

TEST_F(WarnTest, ConstructionShowsTheDefaultTexts) {
  EXPECT_EQ(box.windowTitle(), "Lumbra");
  EXPECT_EQ(box.HeaderText(), "ATTENTION!");
  EXPECT_EQ(box.HeaderColor(), kRed);
  EXPECT_EQ(box.HeaderPanel()->height(), 41);
  EXPECT_EQ(box.HeaderPanel()->font().pixelSize(), 19);
  EXPECT_EQ(box.MessageText(), "There Is Some Warning For You!");
  EXPECT_TRUE(box.Warning()->wordWrap());
  EXPECT_EQ(box.Warning()->alignment(), Qt::AlignCenter);
  EXPECT_EQ(box.Warning()->font().pixelSize(), 19);
  EXPECT_EQ(box.ActBtn()->text(), "&OK");
  EXPECT_EQ(box.ProgressBar1()->minimum(), 0);
  EXPECT_EQ(box.ProgressBar1()->maximum(), 100);
  // Ten ticks of 500 ms make up the five seconds that an unattended alert stays open.
  EXPECT_EQ(box.Timer1().interval(), 500);
  EXPECT_FALSE(box.Timer1().isActive());
}

TEST_F(WarnTest, AnAlertIsModalAndClosesItselfAfterTenTicks) {
  // Proves that the queued checks really ran: if ShowAlert returned without an event loop, the
  // lambda would be skipped and its expectations would pass unnoticed.
  bool checked = false;
  whileModal(box, [&] {
    checked = true;
    EXPECT_TRUE(box.isVisible());
    EXPECT_TRUE(box.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), &box);
    EXPECT_EQ(box.HeaderText(), "ALERT!");
    EXPECT_EQ(box.HeaderColor(), kRed);
    EXPECT_EQ(box.MessageText(), "Error : Tmax should be greater then Tmin");
    EXPECT_TRUE(box.BtnPanel()->isVisible());
    EXPECT_TRUE(box.Timer1().isActive());
    EXPECT_EQ(box.Countdown(), 10);
    EXPECT_EQ(box.size(), QSize(450, 235));
    const QRect screen = box.screen()->geometry();
    // Centred on the box's own screen, whose origin need not be 0,0. The halves are integer
    // divisions: 450 / 2 = 225 and 235 / 2 = 117. On a 1920 x 1080 screen at the origin this gives
    // (735, 423).
    EXPECT_EQ(box.pos(),
              QPoint(screen.x() + screen.width() / 2 - 225, screen.y() + screen.height() / 2 - 117));
    // The event loop does not run while this loop does, so the real timer cannot add a tick: nine
    // calls take the countdown from 10 to exactly 1.
    for (int i = 0; i < 9; ++i) box.Timer1Timer();  // 4.5 seconds
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.Countdown(), 1);
    box.Timer1Timer();  // 5 seconds
    EXPECT_FALSE(box.isVisible());
  });
  box.ShowAlert("Error : Tmax should be greater then Tmin");  // returns once the box closed
  EXPECT_TRUE(checked);
  EXPECT_FALSE(box.isVisible());
  EXPECT_FALSE(box.Timer1().isActive());
}

TEST_F(WarnTest, AWarningIsGreenAndTheOkButtonClosesItAndStopsTheCountdown) {
  whileModal(box, [&] {
    EXPECT_EQ(box.HeaderText(), "WARNING!");
    EXPECT_EQ(box.HeaderColor(), kGreen);
    EXPECT_TRUE(box.Timer1().isActive());
    // Takes the countdown off its starting value, so that finding 10 at the second showing proves
    // a reset.
    box.Timer1Timer();
    box.ActBtn()->click();
    EXPECT_FALSE(box.isVisible());
  });
  box.ShowWarning("Print has been aborted!");
  EXPECT_EQ(box.MessageText(), "Print has been aborted!");
  EXPECT_FALSE(box.Timer1().isActive());

  // Shown again, the countdown starts from the beginning.
  whileModal(box, [&] {
    EXPECT_EQ(box.Countdown(), 10);
    box.ActBtn()->click();
  });
  box.ShowWarning("again");
}

TEST_F(WarnTest, TheCountdownTimerDrivesTheTicks) {
  whileModal(box, [&] {
    // Emitting timeout by name tests the connection from timer to tick handler, which direct calls
    // of Timer1Timer would bypass. The accessor gives a const reference, while invokeMethod needs
    // a mutable object.
    auto& timer = const_cast<QTimer&>(box.Timer1());
    for (int i = 0; i < 10; ++i) QMetaObject::invokeMethod(&timer, "timeout");
    EXPECT_FALSE(box.isVisible());
  });
  box.ShowAlert("x");
}

TEST_F(WarnTest, TheWaitBoxDoesNotBlockHasNoButtonAndNoCountdown) {
  box.ShowWait("Scanning headers");  // returns at once
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.isModal());
  EXPECT_EQ(box.HeaderText(), "WAIT ...");
  EXPECT_EQ(box.HeaderColor(), kGreen);
  EXPECT_EQ(box.MessageText(), "Scanning headers");
  EXPECT_FALSE(box.BtnPanel()->isVisible());
  EXPECT_FALSE(box.Timer1().isActive());

  box.ShowWait("Scanning headers, second pass");  // already visible: only the text changes
  EXPECT_EQ(box.MessageText(), "Scanning headers, second pass");
  EXPECT_TRUE(box.isVisible());

  // An alert while the wait box is up only changes its texts; it does not block.
  box.ShowAlert("Error : disk full");
  EXPECT_EQ(box.HeaderText(), "ALERT!");
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.Timer1().isActive());

  // An empty text is the request to close, and it works even though the header now shows the
  // alert's text.
  box.ShowWait("");
  EXPECT_FALSE(box.isVisible());
  box.ShowWait("");  // closing a closed box is harmless
  EXPECT_FALSE(box.isVisible());
}

TEST_F(WarnTest, ProgressShowsTheBarOnlyForPositiveValues) {
  // A child widget counts as visible only while its window is shown, so the box has to be open
  // before the bar is checked.
  box.ShowWait("Saving");
  EXPECT_FALSE(box.ProgressBar1()->isVisible());
  // The order of rows matters, because a value of zero or less hides the bar but keeps its last
  // value: 0 after 100 still reads 100, and -5 after 1 still reads 1. The last row, 250, must end
  // at the maximum of 100.
  struct {
    int percent;
    bool visible;
    int value;
  } cases[] = {{40, true, 40}, {100, true, 100}, {0, false, 100},
               {1, true, 1},   {-5, false, 1},   {250, true, 100}};
  for (const auto& c : cases) {
    box.ShowProgress(c.percent);
    EXPECT_EQ(box.ProgressBar1()->isVisible(), c.visible) << c.percent;
    EXPECT_EQ(box.ProgressBar1()->value(), c.value) << c.percent;
  }
  box.ShowWait("");
}

// ---- the services ------------------------------------------------------------------------------

class WarnServicesTest : public WarnTest {
 protected:
  void SetUp() override {
    services.SetStatusCallback([this](const QString& t) { status.push_back(t.toStdString()); });
    services.SetLockControlsCallback([this](bool on) { locks.push_back(on); });
    services.SetEnableMenusCallback([this](bool on) { menus.push_back(on); });
  }
  // Points at the inherited box, which is constructed before this member and destroyed after it.
  WarnMessageServices services{&box};
  std::vector<std::string> status;
  std::vector<bool> locks;
  std::vector<bool> menus;
};

TEST_F(WarnServicesTest, AlertsAndWarningsGoToTheStatusBarAndTheModalBox) {
  std::vector<std::string> statusWhileShown;
  whileModal(box, [&] {
    // Copied while the box still blocks, to show that the status text goes out before the box
    // opens; a check after the return could not tell the order.
    statusWhileShown = status;
    EXPECT_EQ(box.HeaderText(), "ALERT!");
    box.ActBtn()->click();
  });
  services.ShowAlert("Error : Time Axis Step should be >= 0.01");
  EXPECT_EQ(statusWhileShown, (std::vector<std::string>{"Error : Time Axis Step should be >= 0.01"}));

  whileModal(box, [&] {
    EXPECT_EQ(box.HeaderText(), "WARNING!");
    EXPECT_EQ(box.MessageText(), "Umlaut \u00e4");  // UTF-8 in, the same text shown
    box.ActBtn()->click();
  });
  services.ShowWarning("Umlaut \u00e4");
  EXPECT_EQ(status.back(), "Umlaut \u00e4");
}

TEST_F(WarnServicesTest, WaitStatusProgressLocksAndMenus) {
  services.ShowWait("Reading");
  EXPECT_TRUE(box.isVisible());
  services.ShowProgress(30);
  EXPECT_EQ(box.ProgressBar1()->value(), 30);
  EXPECT_TRUE(box.ProgressBar1()->isVisible());
  services.ShowProgress(0);
  EXPECT_FALSE(box.ProgressBar1()->isVisible());
  services.ShowWait("");
  EXPECT_FALSE(box.isVisible());
  services.ShowStatus("Done");
  services.LockControls(true);
  services.LockControls(false);
  services.EnableMenus(false);
  // ShowWait passes its text on to the status bar, including the empty one that closes the box,
  // while the two ShowProgress calls add nothing.
  EXPECT_EQ(status, (std::vector<std::string>{"Reading", "", "Done"}));
  EXPECT_EQ(locks, (std::vector<bool>{true, false}));
  EXPECT_EQ(menus, (std::vector<bool>{false}));
}

TEST(WarnServicesWithoutCallbacks, MissingCallbacksDoNothing) {
  // There is no fixture here, so the application must be created by hand before the box.
  lumbra::test::qtApp();
  TWarn box;
  WarnMessageServices services(&box);
  services.ShowStatus("x");
  services.LockControls(true);
  services.EnableMenus(true);
  services.ShowWait("y");
  EXPECT_TRUE(box.isVisible());
  services.ShowWait("");
  EXPECT_FALSE(box.isVisible());
}

// ---- the recorder ------------------------------------------------------------------------------

TEST(RecordingMessageServices, RecordsEveryCallInOrderAndNeverShowsAnything) {
  RecordingMessageServices recorder;
  // Calling through the base interface exercises the overrides just as client code would reach
  // them.
  lumbra::MessageServices& services = recorder;
  services.ShowWait("Scanning");
  services.ShowProgress(50);
  services.LockControls(true);
  services.ShowAlert("Error : bad");
  services.ShowWarning("careful");
  services.ShowStatus("ok");
  services.EnableMenus(false);
  services.LockControls(false);
  services.ShowAlert("Error : worse");

  EXPECT_EQ(recorder.describe(),
            (std::vector<std::string>{"ShowWait(\"Scanning\")", "ShowProgress(50)", "LockControls(true)",
                                      "ShowAlert(\"Error : bad\")", "ShowWarning(\"careful\")",
                                      "ShowStatus(\"ok\")", "EnableMenus(false)", "LockControls(false)",
                                      "ShowAlert(\"Error : worse\")"}));
  EXPECT_EQ(recorder.count(MessageCall::Kind::Alert), 2u);
  EXPECT_EQ(recorder.lastText(MessageCall::Kind::Alert), "Error : worse");
  // Calls that carry only a flag have an empty text; the flag is kept as the number 1 or 0, as the
  // two LockControls entries below show.
  EXPECT_EQ(recorder.lastText(MessageCall::Kind::EnableMenus), "");
  EXPECT_EQ(recorder.callsOf(MessageCall::Kind::LockControls),
            (std::vector<MessageCall>{{MessageCall::Kind::LockControls, "", 1},
                                      {MessageCall::Kind::LockControls, "", 0}}));
  recorder.clear();
  EXPECT_TRUE(recorder.calls().empty());
}

}  // namespace
