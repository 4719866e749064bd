// The display controls of the main window: their captions and start state, how they are filled
// from the view, and what each one does to the view (display mode, fill, colours, direction,
// processing, scale and gain edits, the spring-loaded sliders, the wheel, auto gain, the two
// defaults commands).

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/t_main.h"
#include "app/t_scroll_slider.h"
#include "data/seis_file.h"
#include "graphics/palette.h"
#include "app/main_window_fixture.h"
#include "support/qt_app.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/message_services.h"
#include "util/text_util.h"
#include "view/t_seis_win_tmp.h"
#include "support/display_edit.h"

namespace lumbra {
namespace {

using test::SeismicFixture;
using Kind = MessageCall::Kind;

// "%g" keeps six significant digits and drops trailing zeros, the form the edits are expected to
// show: 5.0 / 1.24 becomes "4.03226" and 2.5 stays "2.5".
std::string formatForTest(double value) { return formatText("%g", value); }

// Whether the section canvas's density ramp is the expansion of these control points.
bool rampIs(const TSeisWinTmp& v, const PalettePoints& points) {
  // CreatePalette expands the control points into a scratch table, and the canvas's master palette
  // is compared with it shifted by 17: entry 17 against expected[0], up to entry 255 against
  // expected[238]. The last 17 expanded entries have no place in the ramp and are not compared,
  // nor are palette entries 0 to 16.
  PalEntry expected[256] = {};
  CreatePalette(points, expected);
  for (int i = 0; i < 239; ++i) {
    const PalEntry& got = v.SectionCanvas().MasterPalette()[static_cast<size_t>(17 + i)];
    if (got.red != expected[i].red || got.green != expected[i].green || got.blue != expected[i].blue)
      return false;
  }
  return true;
}

// Drives the controls of a real main window by object name and reads the result back from the
// view's Display(). The helpers imitate the user: enter() for typing, drag() for the sliders,
// wheel() for the mouse wheel. Tests that need traces call showWithFile() first, and those about
// start values work on the window alone.
class DisplayControlsTest : public test::MainWindowFixture {
 protected:
  // The window is built here but not shown, so a test can look at the controls before the first
  // show fills them. Each test shows it by itself, with or without a file.
  void SetUp() override {
    MainWindowFixture::SetUp();
    makeWindow();
  }
  // Shows the window with a file of traces whose amplitudes grow with the trace number.
  void showWithFile(int64_t traces = 8) {
    show();
    SeismicFixture f;
    f.traces = traces;
    f.samples = 40;
    // The sine peaks just under 1 within the 40 samples, so the first trace reaches nearly 10 and
    // the eighth nearly 80. The auto gain test depends on the traces having different peaks, as
    // its result must come from the first one.
    f.value = [](int64_t trace, int sample) { return (trace + 1) * std::sin(sample * 0.3) * 10.0; };
    const std::string path = dir.file("section.sgy");
    f.write(path);
    window->OpenSeismicFile(QString::fromStdString(path), true);
    ASSERT_TRUE(view().HasFile());
  }

  // A control that must exist.
  template <class T>
  T* control(const char* name) const {
    // A missing control is reported by its name, but the test goes on and gets the null pointer
    // back: a gtest ASSERT cannot be used in a function that returns a value. A caller that must
    // stop there adds its own ASSERT_NE.
    T* w = find<T>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QCheckBox* box(const char* name) const { return control<QCheckBox>(name); }
  QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
  TScrollSlider* slider(const char* name) const { return control<TScrollSlider>(name); }

  // Types text into an edit and presses Enter.
  void enter(QLineEdit* e, const QString& text) {
    // setText replaces the text without counting as user editing, so it is the Return key that
    // makes the edit report a finished entry.
    e->setText(text);
    QTest::keyClick(e, Qt::Key_Return);
  }
  // A drag of the slider's knob through the given positions, then its release.
  static void drag(TScrollSlider* s, std::initializer_list<int> positions) {
    // The order matters: Qt reports sliderMoved only while the slider is down, so positions set
    // before the press would not count as a drag. Letting go comes last and ends the drag at the
    // last position given.
    s->setSliderDown(true);
    for (int p : positions) s->setSliderPosition(p);
    s->setSliderDown(false);
  }
  // One wheel turn over the middle of a widget.
  static bool wheel(QWidget* w, int delta) {
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    // The turn is given as an angle delta, in which 120 is one notch of an ordinary wheel,
    // positive meaning away from the user. sendEvent delivers at once, so the accepted flag can be
    // read straight after it.
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
  }
};

TEST_F(DisplayControlsTest, ControlsCarryTheirCaptionsHintsAndStartState) {
  struct Expect {
    const char* name;
    const char* caption;
    const char* hint;
    bool checked;
  };
  // Captions are compared as stored, with the "&" that marks the shortcut letter and with their
  // exact blanks, such as the two before "Header". A change of spacing or shortcut therefore fails
  // here.
  const Expect boxes[] = {
      {"CkWiggle", "W&iggle", "", true},
      {"CkGray", "&Gray", "", false},
      {"CkColor", "&Color", "", false},
      {"CkTlines", "Time&lines", "", true},
      {"CkInv", "&Inversion", "Sample inversion", false},
      {"CkFlt", "Fi&lter", "Apply Bandpass Filter", false},
      {"CkAgc", "&Agc", "Apply Automatic Gain Control", false},
      {"CkWgt", "&Weight", "Apply Automatic Gain Control", false},
      {"CkNrm", "&Norm", "Apply Automatic Gain Control", false},
      {"CkDelay", "Use &Delay  Header", "Apply Delay from Header", false},
      {"CkGain", "", "", true},
  };
  for (const auto& e : boxes) {
    QCheckBox* b = box(e.name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text().toStdString(), e.caption) << e.name;
    EXPECT_EQ(b->toolTip().toStdString(), e.hint) << e.name;
    EXPECT_EQ(b->isChecked(), e.checked) << e.name;
  }
  const Expect radios[] = {
      {"RbFilNon", "&None", "", false},         {"RbFilPos", "Positive (&+) ", "", true},
      {"RbFilNeg", "Negative(&-) ", "", false}, {"RbNorm", "N&ormal", "", true},
      {"RbRev", "&Reversed", "", false},
  };
  // For the radio buttons just the caption and the checked state are compared. Two groups are
  // covered, fill and direction, each with one button on at the start: positive fill and normal
  // direction.
  for (const auto& e : radios) {
    auto* r = control<QRadioButton>(e.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text().toStdString(), e.caption) << e.name;
    EXPECT_EQ(r->isChecked(), e.checked) << e.name;
  }
  const std::pair<const char*, const char*> buttons[] = {
      {"BtnZoomAH", "Zoom to fit"},
      {"BtnZoomAV", "Zoom to fit"},
      {"BtnAutoWGain", "Wiggle Auto Gain "},
      {"BtnAutoCGain", "Color Auto Gain "},
  };
  for (const auto& [name, hint] : buttons)
    EXPECT_EQ(control<QToolButton>(name)->toolTip().toStdString(), hint) << name;
  EXPECT_EQ(control<QToolButton>("BtnAutoWGain")->text(), "A");
  for (const char* name : {"GwEd", "GcEd"})
    EXPECT_EQ(edit(name)->toolTip(), "Use Mouse Wheel to Adjust Gain");
  for (const char* name : {"PosiSlider", "TimeSlider", "WGainSlider", "CGainSlider"}) {
    // Zero is the middle of the range -100 to 100, the rest position from which a drag can go
    // either way and to which the knob springs back.
    EXPECT_EQ(slider(name)->Position(), 0) << name;
    EXPECT_EQ(slider(name)->Min(), -100) << name;
    EXPECT_EQ(slider(name)->maximum(), 100) << name;
  }

  // The colour combos: the 16 colours of the table, each filling its item one pixel in.
  const std::pair<const char*, int> combos[] = {{"WColor", 15}, {"VColor", 15}, {"SColor", 3}};
  for (const auto& [name, index] : combos) {
    auto* combo = control<QComboBox>(name);
    ASSERT_EQ(combo->count(), 16) << name;
    EXPECT_EQ(combo->currentIndex(), index) << name;
    EXPECT_EQ(combo->iconSize().height(), 13);
  }
  auto* wColor = control<QComboBox>("WColor");
  for (int i = 0; i < 16; ++i) {
    const QImage swatch = wColor->itemIcon(i).pixmap(wColor->iconSize()).toImage();
    // The table packs a colour with red in the lowest byte, then green, then blue, so 0x0000FF is
    // pure red. QColor takes the three parts in that order.
    const uint32_t c = window->ColorTable()[static_cast<size_t>(i)];
    EXPECT_EQ(swatch.pixelColor(1, 1), QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)) << i;
    // Together the four pixel checks pin down the shape: colour from (1, 1) to the opposite inner
    // corner, and a transparent border one pixel wide, probed at the top left corner and halfway
    // down the right edge.
    EXPECT_EQ(swatch.pixelColor(swatch.width() - 2, swatch.height() - 2), swatch.pixelColor(1, 1)) << i;
    EXPECT_EQ(swatch.pixelColor(0, 0).alpha(), 0) << i;
    EXPECT_EQ(swatch.pixelColor(swatch.width() - 1, 6).alpha(), 0) << i;
  }

  // The commands of the panel are available.
  for (const char* name : {"MnSeisPal", "MnVelPal", "MnOpts"})
    EXPECT_TRUE(window->findChild<QAction*>(name)->isEnabled()) << name;
  EXPECT_TRUE(control<QToolButton>("SbOptPanel")->isEnabled());

  // The trace step takes digits and backspace only.
  QLineEdit* step = edit("EdStp");
  // The keys are typed one by one because setText would go past a validator or key filter. Of
  // "1a2-3." the letter, the minus and the point are dropped, which leaves "123".
  step->clear();
  QTest::keyClicks(step, "1a2-3.");
  EXPECT_EQ(step->text(), "123");
  QTest::keyClick(step, Qt::Key_Backspace);
  EXPECT_EQ(step->text(), "12");
}

TEST_F(DisplayControlsTest, FirstShowFillsTheControlsAndTheOptionsToggleWorks) {
  show();
  EXPECT_EQ(edit("TrEd")->text(), "5");
  EXPECT_EQ(edit("TmEd")->text(), "5");
  EXPECT_EQ(edit("GwEd")->text(), "1");
  EXPECT_EQ(edit("GcEd")->text(), "1");
  EXPECT_FALSE(window->OptPanel()->isHidden());

  QAction* mnOpts = window->findChild<QAction*>("MnOpts");
  EXPECT_TRUE(mnOpts->isChecked());
  // The tool button and the menu action switch the same panel. The panel is hidden through one and
  // brought back through the other, and the action's check mark has to follow in both directions.
  control<QToolButton>("SbOptPanel")->click();
  EXPECT_TRUE(window->OptPanel()->isHidden());
  EXPECT_FALSE(mnOpts->isChecked());
  mnOpts->trigger();
  EXPECT_FALSE(window->OptPanel()->isHidden());
  EXPECT_TRUE(mnOpts->isChecked());
}

// Auto gain on loud data gives gains such as 0.00809717: the scale and gain edits show each value
// whole, from its first digit.
TEST_F(DisplayControlsTest, ScaleAndGainEditsShowTheirWholeValue) {
  showWithFile();
  TSeisWinTmp& v = view();
  // The values are picked for the width of their text: "1.23457e-05" and "0.000123457" take eleven
  // characters each. None has more than six significant digits, so the text in the edit converts
  // back to exactly the same number, which the last check of the loop relies on.
  const struct {
    double wiggleGain, colorGain, tracesPerCm;
  } cases[] = {{0.00809717, 1.23457e-05, 0.000123457}, {123456, 0.000123457, 1}, {1, 1, 2.5}};
  for (const auto& c : cases) {
    test::editDisplay(v, [&](DisplayState& d) {
      d.wiggleGain = c.wiggleGain;
      d.colorGain = c.colorGain;
      d.SetTracesPerCm(c.tracesPerCm);
    });
    // The view was changed directly, not through a control, so the edits are refilled by hand
    // before they are measured.
    window->UpdateScaleEdits();
    for (const char* name : {"TrEd", "TmEd", "GwEd", "GcEd"}) {
      QLineEdit* e = edit(name);
      SCOPED_TRACE(std::string(name) + " " + e->text().toStdString());
      // What the edit has room for inside its frame and margins.
      const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e);
      const int room = e->width() - 2 * frame - e->textMargins().left() - e->textMargins().right() - 4;
      EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), room);
      // With the cursor at the start, the edit shows its text from the first digit. A cursor left
      // at the end could scroll the leading digits of a long value out of sight.
      EXPECT_EQ(e->cursorPosition(), 0);
    }
    EXPECT_EQ(edit("GwEd")->text().toDouble(), c.wiggleGain);
  }
}

// Changes the view behind the controls' back, calls SyncDisplayControls and compares each control
// with the value set. The three cases cover each fill mode (0 none, 1 positive, 2 negative) and
// each density mode (0 off, 1 gray, 2 colour), so a control left over from the case before would
// show up.
TEST_F(DisplayControlsTest, SyncDisplayControlsShowsTheViewsState) {
  show();
  struct Case {
    int fill, wiggle, density, wcolor, vcolor, scolor;
    bool reversed, inv, wgt, flt, agc, nrm;
    const char* fillRadio;
  } cases[] = {
      {0, 1, 2, 4, 5, 6, true, true, false, true, false, true, "RbFilNon"},
      {2, 0, 1, 0, 9, 14, false, false, true, false, true, false, "RbFilNeg"},
      {1, 1, 0, 15, 15, 3, false, false, false, false, false, false, "RbFilPos"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fillRadio);
    TSeisWinTmp& v = view();
    test::editDisplay(v, [&](DisplayState& d) { d.fillMode = c.fill; });
    test::editDisplay(v, [&](DisplayState& d) { d.densityMode = c.density; });
    test::editDisplay(v, [&](DisplayState& d) { d.wiggles = c.wiggle != 0; });
    test::editDisplay(v, [&](DisplayState& d) { d.wiggleColor = c.wcolor; });
    test::editDisplay(v, [&](DisplayState& d) { d.fillColor = c.vcolor; });
    test::editDisplay(v, [&](DisplayState& d) { d.selectedColor = c.scolor; });
    test::editDisplay(v, [&](DisplayState& d) { d.reversed = c.reversed; });
    test::editDisplay(v, [&](DisplayState& d) { d.processing.inversionOn = c.inv; });
    test::editDisplay(v, [&](DisplayState& d) { d.processing.weightingOn = c.wgt; });
    test::editDisplay(v, [&](DisplayState& d) { d.processing.bandPassOn = c.flt; });
    test::editDisplay(v, [&](DisplayState& d) { d.processing.agcOn = c.agc; });
    test::editDisplay(v, [&](DisplayState& d) { d.processing.normOn = c.nrm; });
    test::editDisplay(v, [&](DisplayState& d) { d.SetTracesPerCm(2.5); });
    test::editDisplay(v, [&](DisplayState& d) { d.wiggleGain = 0.125; });
    window->SyncDisplayControls();

    EXPECT_TRUE(control<QRadioButton>(c.fillRadio)->isChecked());
    EXPECT_EQ(box("CkWiggle")->isChecked(), c.wiggle == 1);
    EXPECT_EQ(box("CkGray")->isChecked(), c.density == 1);
    EXPECT_EQ(box("CkColor")->isChecked(), c.density == 2);
    EXPECT_EQ(control<QComboBox>("WColor")->currentIndex(), c.wcolor);
    EXPECT_EQ(control<QComboBox>("VColor")->currentIndex(), c.vcolor);
    EXPECT_EQ(control<QComboBox>("SColor")->currentIndex(), c.scolor);
    EXPECT_EQ(control<QRadioButton>("RbRev")->isChecked(), c.reversed);
    EXPECT_EQ(control<QRadioButton>("RbNorm")->isChecked(), !c.reversed);
    EXPECT_EQ(box("CkInv")->isChecked(), c.inv);
    EXPECT_EQ(box("CkWgt")->isChecked(), c.wgt);
    EXPECT_EQ(box("CkFlt")->isChecked(), c.flt);
    EXPECT_EQ(box("CkAgc")->isChecked(), c.agc);
    EXPECT_EQ(box("CkNrm")->isChecked(), c.nrm);
    EXPECT_EQ(edit("TrEd")->text(), "2.5");
    EXPECT_EQ(edit("GwEd")->text(), "0.125");
    // Filling the controls gives nothing back to the view.
    EXPECT_EQ(v.Display().wiggleColor, c.wcolor);
    EXPECT_EQ(v.Display().fillMode, c.fill);
    // The flag has to be down again afterwards. While it is set the boxes ignore clicks, so a flag
    // left on would cut the controls off from the view.
    EXPECT_FALSE(window->Updating());
  }
}

// Walks the three display boxes through their rules in one sequence, each step starting from the
// state the last one left. Wiggles may be on together with gray or colour, gray and colour replace
// each other, and switching off the last display brings the wiggles back.
TEST_F(DisplayControlsTest, DisplayModeKeepsOneDisplayOn) {
  showWithFile();
  QCheckBox* wiggle = box("CkWiggle");
  QCheckBox* gray = box("CkGray");
  QCheckBox* color = box("CkColor");

  // Unchecking the last display checks the wiggles again.
  wiggle->click();
  EXPECT_TRUE(wiggle->isChecked());
  EXPECT_EQ(view().Display().wiggles, 1);
  EXPECT_EQ(view().Display().densityMode, 0);

  gray->click();
  EXPECT_EQ(view().Display().densityMode, 1);
  // Colour and grey exclude each other.
  color->click();
  EXPECT_FALSE(gray->isChecked());
  EXPECT_EQ(view().Display().densityMode, 2);
  gray->click();
  EXPECT_FALSE(color->isChecked());
  EXPECT_EQ(view().Display().densityMode, 1);

  // This time the wiggles may go off, because gray is still on. That makes gray the last display,
  // so the next click on it triggers the fallback.
  wiggle->click();
  EXPECT_EQ(view().Display().wiggles, 0);
  gray->click();  // nothing left: wiggles come back
  EXPECT_TRUE(wiggle->isChecked());
  EXPECT_EQ(view().Display().wiggles, 1);
  EXPECT_EQ(view().Display().densityMode, 0);

  // While the controls are being filled the boxes do nothing.
  window->SetUpdating(true);
  // Colour would set the density mode to 2 if the click got through. The mode stays at 0 because
  // the handler gives way while the updating flag is set.
  color->click();
  EXPECT_EQ(view().Display().densityMode, 0);
  window->SetUpdating(false);
}

TEST_F(DisplayControlsTest, FillColoursTimeLinesDirectionAndDelay) {
  showWithFile();
  // Positive fill is on at the start, so it comes last: each click then picks a button that is not
  // yet checked and causes a real change.
  const std::pair<const char*, int> fills[] = {{"RbFilNeg", 2}, {"RbFilNon", 0}, {"RbFilPos", 1}};
  for (const auto& [name, mode] : fills) {
    control<QRadioButton>(name)->click();
    EXPECT_EQ(view().Display().fillMode, mode) << name;
  }

  // Setting the index from code is enough to reach the view, with no need for a pick from the
  // list. The new indexes differ from the start values 15, 15 and 3, as Qt sends no change signal
  // for an index that is already current.
  control<QComboBox>("WColor")->setCurrentIndex(4);
  control<QComboBox>("VColor")->setCurrentIndex(9);
  control<QComboBox>("SColor")->setCurrentIndex(1);
  EXPECT_EQ(view().Display().wiggleColor, 4);
  EXPECT_EQ(view().Display().fillColor, 9);
  EXPECT_EQ(view().Display().selectedColor, 1);

  EXPECT_TRUE(view().Display().timeLines);
  box("CkTlines")->click();
  EXPECT_FALSE(view().Display().timeLines);

  // Reversing keeps the current display number selected.
  view().SelectTrace(2);
  control<QRadioButton>("RbRev")->click();
  EXPECT_TRUE(view().Display().reversed);
  EXPECT_EQ(view().CurrentTrace(), 2);
  control<QRadioButton>("RbNorm")->click();
  EXPECT_FALSE(view().Display().reversed);

  box("CkDelay")->click();
  EXPECT_TRUE(view().Display().useDelay);
  box("CkDelay")->click();
  EXPECT_FALSE(view().Display().useDelay);
}

// Each box is clicked twice, on and off, and the matching switch is read through a pointer to
// member, so one loop serves five fields. The loop leaves the switches off, which the AGC steps
// after it need, since their first click must switch AGC on.
TEST_F(DisplayControlsTest, ProcessingBoxesApplyTheirSwitches) {
  showWithFile();
  struct Case {
    const char* name;
    bool ProcessingParams::*get;
  } cases[] = {
      {"CkInv", &ProcessingParams::inversionOn}, {"CkWgt", &ProcessingParams::weightingOn},
      {"CkAgc", &ProcessingParams::agcOn},       {"CkNrm", &ProcessingParams::normOn},
      {"CkFlt", &ProcessingParams::bandPassOn},
  };
  for (const auto& c : cases) {
    box(c.name)->click();
    EXPECT_TRUE(view().Display().processing.*c.get) << c.name;
    box(c.name)->click();
    EXPECT_FALSE(view().Display().processing.*c.get) << c.name;
  }

  // AGC with no window gets 1000 ms first.
  test::editDisplay(view(), [&](DisplayState& d) { d.processing.agcWindowMs = static_cast<float>(0); });
  // AGC is off at this point, so the click switches it on and finds a window of 0. The handler
  // then puts 1000 ms into the view's display state and into the file's own processing parameters,
  // and both are checked.
  box("CkAgc")->click();
  EXPECT_TRUE(view().Display().processing.agcOn);
  EXPECT_FLOAT_EQ(view().Display().processing.agcWindowMs, 1000.0f);
  EXPECT_DOUBLE_EQ(window->File()->processingParams().agcWindowMs, 1000.0);
  // A window already set stays.
  box("CkAgc")->click();
  // The window is set while AGC is off again, so the next click meets 250 ms. The default replaces
  // a window of 0, not one the user chose.
  test::editDisplay(view(), [&](DisplayState& d) { d.processing.agcWindowMs = static_cast<float>(250); });
  box("CkAgc")->click();
  EXPECT_FLOAT_EQ(view().Display().processing.agcWindowMs, 250.0f);

  window->SetUpdating(true);
  box("CkInv")->click();
  EXPECT_FALSE(view().Display().processing.inversionOn);
  window->SetUpdating(false);
}

TEST_F(DisplayControlsTest, ScaleEditsValidateAndApply) {
  showWithFile();
  // A widget reports hasFocus() only inside the active window, so the window is made active before
  // the checks that follow the focus.
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  struct Case {
    const char* edit;
    double (DisplayState::*get)() const;
    const char* notPositive;
  } cases[] = {
      {"TrEd", &DisplayState::TracesPerCm, "Traces per cm value should be > 0"},
      {"TmEd", &DisplayState::CmPerSec, "Cm per sec value should be > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    // Alerts from the case before would otherwise still be recorded and fail the check that a good
    // value raises none.
    messages.clear();
    QLineEdit* e = edit(c.edit);
    enter(e, "7.5");
    EXPECT_DOUBLE_EQ((view().Display().*c.get)(), 7.5);
    EXPECT_TRUE(alerts().empty());

    for (const char* bad : {"0", "-3"}) {
      // A value of zero or less is refused with the edit's own message, and the view keeps the 7.5
      // entered before.
      enter(e, bad);
      EXPECT_EQ(alerts().back(), c.notPositive);
      EXPECT_DOUBLE_EQ((view().Display().*c.get)(), 7.5);
    }

    // The focus is dropped first, so that finding it in the edit afterwards shows the handler put
    // it back there, with the bad text selected for retyping.
    e->clearFocus();
    enter(e, "abc");
    EXPECT_EQ(alerts().back(), "Error : bad floating point number: abc");
    EXPECT_EQ(window->StatusText(0).toStdString(), "Error : bad floating point number: abc");
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), "abc");
    EXPECT_DOUBLE_EQ((view().Display().*c.get)(), 7.5);

    // Leaving the edit applies it as well.
    e->setText("3");
    // The edit still holds the focus from the failed entry, so moving to another edit makes it
    // lose the focus. That applies the 3 without the Return key.
    edit("GwEd")->setFocus();
    EXPECT_DOUBLE_EQ((view().Display().*c.get)(), 3.0);
  }
}

// While CkGain is checked, a value entered in either gain edit goes to both gains; unchecked, each
// edit sets its own. Return in one edit still has both edits read, wiggle first, so a bad wiggle
// value also holds back a good colour value.
TEST_F(DisplayControlsTest, GainEditsFollowTheLink) {
  showWithFile();
  QLineEdit* gw = edit("GwEd");
  QLineEdit* gc = edit("GcEd");
  ASSERT_TRUE(box("CkGain")->isChecked());
  enter(gw, "2");
  EXPECT_DOUBLE_EQ(view().Display().wiggleGain, 2.0);
  EXPECT_DOUBLE_EQ(view().Display().colorGain, 2.0);
  EXPECT_EQ(gc->text(), "2");
  enter(gc, "0.5");  // the colour edit leads the same way
  EXPECT_DOUBLE_EQ(view().Display().wiggleGain, 0.5);
  EXPECT_DOUBLE_EQ(view().Display().colorGain, 0.5);

  box("CkGain")->click();
  enter(gw, "3");
  EXPECT_DOUBLE_EQ(view().Display().wiggleGain, 3.0);
  EXPECT_DOUBLE_EQ(view().Display().colorGain, 0.5);
  enter(gc, "4");
  EXPECT_DOUBLE_EQ(view().Display().wiggleGain, 3.0);
  EXPECT_DOUBLE_EQ(view().Display().colorGain, 4.0);

  // A bad wiggle gain ends the handler before the colour gain.
  gw->setText("0");
  gc->setText("6");
  QTest::keyClick(gc, Qt::Key_Return);
  // The whole list is compared: one alert and no more. The 6 waiting in the colour edit was not
  // applied, so the colour gain is still 4.
  EXPECT_EQ(alerts(), std::vector<std::string>{"Wgain should be > 0"});
  EXPECT_DOUBLE_EQ(view().Display().colorGain, 4.0);
  // The wiggle edit gets a valid value back, or its check would end the handler again before the
  // colour text is looked at.
  gw->setText("3");
  gc->setText("-1");
  QTest::keyClick(gc, Qt::Key_Return);
  EXPECT_EQ(alerts().back(), "Cgain should be > 0");
  gc->setText("x1");
  QTest::keyClick(gc, Qt::Key_Return);
  EXPECT_EQ(alerts().back(), "Error : bad floating point number: x1");
  EXPECT_DOUBLE_EQ(view().Display().wiggleGain, 3.0);
  EXPECT_DOUBLE_EQ(view().Display().colorGain, 4.0);
}

TEST_F(DisplayControlsTest, SlidersScaleFromTheirBaseAndSpringBack) {
  showWithFile();
  TSeisWinTmp& v = view();
  test::editDisplay(v, [&](DisplayState& d) { d.SetTracesPerCm(4); });
  test::editDisplay(v, [&](DisplayState& d) { d.SetCmPerSec(5); });

  // Fully left doubles the traces per cm; the steps of the drag all count from the start value.
  TScrollSlider* posi = slider("PosiSlider");
  // The factor is 1 + |position| / 100, applied to the value at the start of the drag. For 4 the
  // steps give 5.2, 6.8 and 8; if each step built on the one before, the result would be 4 * 1.3 *
  // 1.7 * 2 = 17.68.
  drag(posi, {-30, -70, -100});
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 8.0);
  EXPECT_EQ(posi->Position(), 0);
  EXPECT_EQ(edit("TrEd")->text(), "8");
  // A new drag starts from the value reached; fully right halves it.
  drag(posi, {50, 100});
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 4.0);

  TScrollSlider* time = slider("TimeSlider");
  // This slider works the other way round from the trace slider: right multiplies and left
  // divides. 5 goes to 10, back to 5, and at -50 to 5 / 1.5, about 3.33.
  drag(time, {100});
  EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 10.0);
  drag(time, {-100});
  EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 5.0);
  drag(time, {-50});
  EXPECT_NEAR(v.Display().CmPerSec(), 5.0 / 1.5, 1e-12);
  EXPECT_EQ(time->Position(), 0);

  // Gains: linked, both follow; unlinked only the one dragged.
  test::editDisplay(v, [&](DisplayState& d) { d.wiggleGain = 1; });
  test::editDisplay(v, [&](DisplayState& d) { d.colorGain = 1; });
  drag(slider("WGainSlider"), {100});
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 2.0);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 2.0);
  box("CkGain")->click();
  // With the link off, fully left halves the colour gain from 2 to 1 and leaves the wiggle gain at
  // 2.
  drag(slider("CGainSlider"), {-100});
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 1.0);
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 2.0);
  EXPECT_EQ(edit("GcEd")->text(), "1");

  // A page click is no drag: the knob goes back and nothing changes.
  posi->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(posi->Position(), 0);
  // Qt keeps the knob's position and the slider's value separately, so both must be back at zero.
  EXPECT_EQ(posi->value(), 0);
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 4.0);
}

// Tests the slider by itself, with no window listening, to separate its own behaviour from what
// the window's handlers add.
TEST_F(DisplayControlsTest, SliderReportsTrackingAndRelease) {
  TScrollSlider s;
  std::vector<std::pair<int, int>> seen;  // code, position
  s.OnScroll = [&](int code) { seen.emplace_back(code, s.Position()); };
  drag(&s, {-20, -40});
  // The release still reports the last position, -40. The slider does not go back to zero by
  // itself, so a handler can read where the drag ended before it resets the knob.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{TScrollSlider::kTrack, -20},
                                                    {TScrollSlider::kTrack, -40},
                                                    {TScrollSlider::kEndScroll, -40}}));
  seen.clear();
  s.SetPosition(0);
  // SetPosition is silent, so a handler can reset the knob from inside OnScroll without being
  // called again.
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(s.Position(), 0);
  s.triggerAction(QAbstractSlider::SliderSingleStepSub);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, TScrollSlider::kLineUp);
}

// A turn scales by 1 + 0.24 per notch, forwards multiplying and backwards dividing. Two notches in
// one event give 1.48, not 1.24 * 1.24 = 1.5376, because the notches are added before the factor
// is formed.
TEST_F(DisplayControlsTest, WheelOverTheScaleEdits) {
  showWithFile();
  TSeisWinTmp& v = view();
  test::editDisplay(v, [&](DisplayState& d) { d.SetCmPerSec(5); });
  test::editDisplay(v, [&](DisplayState& d) { d.SetTracesPerCm(4); });
  test::editDisplay(v, [&](DisplayState& d) { d.wiggleGain = 1; });
  test::editDisplay(v, [&](DisplayState& d) { d.colorGain = 1; });

  // One notch backwards over the time edit divides by 1.24.
  EXPECT_TRUE(wheel(edit("TmEd"), -120));
  EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 5.0 / 1.24);
  EXPECT_EQ(edit("TmEd")->text().toStdString(), "4.03226");
  EXPECT_TRUE(wheel(edit("TrEd"), 240));
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 4.0 * 1.48);

  // Gains, linked and not.
  EXPECT_TRUE(wheel(edit("GwEd"), 120));
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 1.24);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 1.24);
  box("CkGain")->click();
  EXPECT_TRUE(wheel(edit("GcEd"), -120));
  // 1.24 divided by 1.24 gives 1 again, so one notch back undoes one notch forward. The wiggle
  // gain stays at 1.24 because the link is off.
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 1.0);
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 1.24);

  // Over any other control of the window nothing changes, and the event is taken.
  auto* combo = control<QComboBox>("WColor");
  // A Qt combo box normally steps through its items on the wheel. Here the event is taken before
  // that happens, so the index stays at 15 and no scale changes.
  EXPECT_TRUE(wheel(combo, 120));
  EXPECT_TRUE(wheel(box("CkInv"), -120));
  EXPECT_EQ(combo->currentIndex(), 15);
  EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 5.0 / 1.24);
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 4.0 * 1.48);
}

TEST_F(DisplayControlsTest, AutoGainButtons) {
  showWithFile();
  TSeisWinTmp& v = view();
  // The first trace's largest amplitude decides (no trace selected).
  const float* s = window->File()->traceSamples(0, false);
  ASSERT_NE(s, nullptr);
  double a = 0;
  // The expected gain is worked out from the samples read back from the file, by absolute value,
  // so a negative peak counts as much as a positive one.
  for (int i = 0; i < window->File()->sampleCount(true); ++i) a = std::max(a, std::fabs(double(s[i])));
  ASSERT_GT(a, 0);
  // The gain brings the largest amplitude to 2: a peak of 10 would give 0.2. The check above it
  // keeps a trace of zeros from causing a division by zero.
  const double g = 2.0 / a;

  control<QToolButton>("BtnAutoCGain")->click();  // linked: both
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, g);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, g);
  EXPECT_EQ(edit("GwEd")->text(), QString::number(g, 'g', 6));

  box("CkGain")->click();
  // Both gains go back to 1, so that a button which also changed the other gain would be noticed.
  test::editDisplay(v, [&](DisplayState& d) { d.wiggleGain = 1; });
  test::editDisplay(v, [&](DisplayState& d) { d.colorGain = 1; });
  control<QToolButton>("BtnAutoWGain")->click();
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, g);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 1.0);
  test::editDisplay(v, [&](DisplayState& d) { d.wiggleGain = 1; });
  control<QToolButton>("BtnAutoCGain")->click();
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 1.0);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, g);
}

// Each button fits one direction: BtnZoomAH may change the traces per cm but not the time scale,
// BtnZoomAV the reverse. Each also adds one entry to the zoom stack, counted from what opening the
// file has already put there.
TEST_F(DisplayControlsTest, ZoomToFitButtonsRefreshTheEdits) {
  showWithFile(40);
  TSeisWinTmp& v = view();
  // (the first file of a first run is already fitted once)
  const int zooms = v.ZoomStack().Count();
  const double time = v.Display().CmPerSec();
  control<QToolButton>("BtnZoomAH")->click();
  EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), time);
  EXPECT_EQ(edit("TrEd")->text().toStdString(), formatForTest(v.Display().TracesPerCm()));
  const double traces = v.Display().TracesPerCm();
  control<QToolButton>("BtnZoomAV")->click();
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), traces);
  EXPECT_EQ(edit("TmEd")->text().toStdString(), formatForTest(v.Display().CmPerSec()));
  EXPECT_EQ(v.ZoomStack().Count(), zooms + 2);
}

TEST_F(DisplayControlsTest, VelocityAndSeismicDefaults) {
  showWithFile();
  TSeisWinTmp& v = view();
  // Switches on four processing steps and unlinks the gains, so that the two commands have
  // something to undo. Had they been off already, the checks would pass without the commands doing
  // anything.
  box("CkAgc")->click();
  box("CkFlt")->click();
  box("CkInv")->click();
  box("CkNrm")->click();
  box("CkGain")->click();

  window->findChild<QAction*>("MnVelPal")->trigger();
  EXPECT_EQ(v.Display().wiggles, 0);
  EXPECT_EQ(v.Display().densityMode, 2);
  EXPECT_FALSE(v.Display().processing.agcOn || v.Display().processing.normOn ||
               v.Display().processing.bandPassOn || v.Display().processing.inversionOn);
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 0.0001);
  // Both gains become 0.0001 although the link was just switched off: the command sets each of
  // them itself.
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 0.0001);
  EXPECT_EQ(edit("GwEd")->text(), "0.0001");
  EXPECT_EQ(edit("GcEd")->text(), "0.0001");
  EXPECT_EQ(window->PaletteName(), "Velocity (Default)");
  for (const char* name : {"CkWiggle", "CkGray", "CkAgc", "CkNrm", "CkFlt", "CkInv"})
    EXPECT_FALSE(box(name)->isChecked()) << name;
  EXPECT_TRUE(box("CkColor")->isChecked());
  EXPECT_TRUE(rampIs(v, VelocityPalette()));

  window->findChild<QAction*>("MnSeisPal")->trigger();
  EXPECT_TRUE(window->PaletteName().isEmpty());
  EXPECT_TRUE(box("CkGain")->isChecked());
  EXPECT_EQ(v.Display().densityMode, 2);
  // The seismic command starts from the 0.0001 the velocity command left, so a larger value shows
  // that the gain was set anew. The link box is checked again and the two gains are equal.
  EXPECT_GT(v.Display().wiggleGain, 0.0001);
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, v.Display().colorGain);
  EXPECT_EQ(edit("GwEd")->text().toStdString(), formatForTest(v.Display().wiggleGain));
  EXPECT_TRUE(rampIs(v, SeismicDefaultPalette()));
}

// The filter box switches the filter on only with corners it can run with.
TEST_F(DisplayControlsTest, FilterBoxRefusesCornersThatDoNotRise) {
  showWithFile();
  // Just the first corner varies. 50 breaks the rising order against the second corner, 20, while
  // 10 < 20 < 100 < 150 keeps it.
  auto corners = [this](float f1) {
    test::editDisplay(view(), [f1](DisplayState& d) {
      d.processing.f1 = f1;
      d.processing.f2 = 20;
      d.processing.f3 = 100;
      d.processing.f4 = 150;
    });
  };
  corners(50);
  box("CkFlt")->click();
  // Refusing also takes the check mark back, so the box does not show a filter that the view is
  // not running.
  EXPECT_FALSE(box("CkFlt")->isChecked());
  EXPECT_FALSE(view().Display().processing.bandPassOn);
  EXPECT_EQ(messages.lastText(Kind::Alert), "Error : Condition F1 < F2 < F3 < F4 must be true!");
  corners(10);
  box("CkFlt")->click();
  EXPECT_TRUE(box("CkFlt")->isChecked());
  EXPECT_TRUE(view().Display().processing.bandPassOn);
}

// Assistive technologies and scripts switch a box through its accessible "toggle" action (no mouse
// click): the view follows the state all the same.
TEST_F(DisplayControlsTest, BoxesToggledThroughAccessibilityReachTheView) {
  showWithFile();
  struct Case {
    const char* name;
    // Returning an int lets one table hold on/off switches and modes alike. The test asks only
    // whether the state changed, not what it became.
    std::function<int(const TSeisWinTmp&)> state;  // the view's state the box switches
  } cases[] = {
      {"CkTlines", [](const TSeisWinTmp& v) { return v.Display().timeLines ? 1 : 0; }},
      {"CkInv", [](const TSeisWinTmp& v) { return v.Display().processing.inversionOn ? 1 : 0; }},
      {"CkNrm", [](const TSeisWinTmp& v) { return v.Display().processing.normOn ? 1 : 0; }},
      {"CkDelay", [](const TSeisWinTmp& v) { return v.Display().useDelay ? 1 : 0; }},
      {"CkGray", [](const TSeisWinTmp& v) { return v.Display().densityMode; }},
      {"RbFilNeg", [](const TSeisWinTmp& v) { return v.Display().fillMode; }},
      {"RbRev", [](const TSeisWinTmp& v) { return v.Display().reversed ? 1 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* button = find<QAbstractButton>(c.name);
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    const int before = c.state(view());
    const bool was = button->isChecked();
    // Uses the toggle action where the button offers one and the press action otherwise, so check
    // boxes and radio buttons can share the loop.
    const QString action =
        a->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction())
            ? QAccessibleActionInterface::toggleAction()
            : QAccessibleActionInterface::pressAction();
    a->actionInterface()->doAction(action);
    QCoreApplication::processEvents();
    QTest::qWait(150);  // a press runs as an animated click
    // The button itself must have changed first. If the action had no effect on it, the view check
    // after this would say nothing about the link between the two.
    ASSERT_NE(button->isChecked(), was);
    EXPECT_NE(c.state(view()), before);
  }
}

}  // namespace
}  // namespace lumbra
