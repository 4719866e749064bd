#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "support/qt_app.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/int_array.h"
#include "util/message_services.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_box.h"
#include "view/view_cursors.h"
#include "support/display_edit.h"

namespace {

using lumbra::MessageCall;
using lumbra::RecordingMessageServices;
using lumbra::TSeisWinTmp;
using lumbra::ViewCursors;
using lumbra::test::SeismicFixture;
using lumbra::test::TempDir;

// The number a read-out text ends with ("Time=12.5" -> 12.5).
double readNumber(const std::string& text) {
  const auto eq = text.find('=');
  return eq == std::string::npos ? NAN : std::stod(text.substr(eq + 1));
}

bool sameImage(const QCursor& cursor, const QPixmap& expected) {
  return cursor.shape() == Qt::BitmapCursor && cursor.pixmap().toImage() == expected.toImage();
}

class SeisViewToolsTest : public ::testing::Test, protected lumbra::test::WithQtApp {
 protected:
  SeisViewToolsTest() : view(&messages) {
    view.resize(640, 420);
    view.show();
    view.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The panel check runs when a test calls it, never in the middle of one.
    view.Timer1()->stop();
    view.OnStatusText = [this](int panel, const std::string& text) { status[panel] = text; };
    view.OnSampleMarked = [this](int j) { marked.push_back(j); };
  }

  ~SeisViewToolsTest() override {
    // Leave the pointer outside the window for the next test.
    QCursor::setPos(QPoint(5000, 5000));
    QCoreApplication::processEvents();
  }

  int load(int64_t traces, int samples, int intervalUs, std::function<double(int64_t, int)> value = nullptr) {
    SeismicFixture f;
    f.format = 5;
    f.traces = traces;
    f.samples = samples;
    f.intervalUs = intervalUs;
    if (value) f.value = std::move(value);
    path = dir.file("tools.sgy");
    f.write(path);
    return view.LoadFile(path, std::make_unique<lumbra::SegyFile>());
  }

  // One label row naming the CDP of every trace (CDP = 100 + trace index).
  void labelCdp() {
    int cdp = -1;
    auto& cat = view.File()->hdrDescr();
    for (int i = 0; i < cat.fieldCount(); ++i)
      if (cat.position(i) == 21) cdp = i;
    ASSERT_GE(cdp, 0);
    const int headers[] = {cdp}, from[] = {0}, step[] = {0};
    lumbra::test::editDisplay(
        view, [&](lumbra::DisplayState& d) { d.labels = lumbra::test::labelRows(1, headers, from, step); });
  }

  lumbra::TSPntBox* box() const { return view.ScrollBox()->PaintBox(); }
  int pageWidth() const { return box()->width(); }
  int pageHeight() const { return box()->height(); }
  double ppt() { return view.TracePanel().PixelsPerTrace(); }
  double pps() { return view.TracePanel().PixelsPerTime(); }
  void scrollTo(int h, int v) {
    view.ScrollBox()->SetHorzPosition(h);
    view.ScrollBox()->SetVertPosition(v);
    view.Relayout();
  }
  // Paint-box pixel of a display trace position and time.
  QPoint at(double trace, double time) {
    return QPoint(static_cast<int>(std::lround(trace * ppt())) - view.HorzPosition(),
                  static_cast<int>(std::lround(time * pps())) - view.VertPosition());
  }

  // A pointer move without buttons goes through the window system (as the real pointer would).
  void hover(QWidget* w, QPoint p) { QTest::mouseMove(w, p); }
  void press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mousePress(box(), b, m, p);
  }
  void drag(QPoint p) { QTest::mouseMove(box(), p); }  // with a button held: straight to the box
  void release(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::mouseRelease(box(), b, m, p);
  }
  void click(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier) {
    press(b, p, m);
    release(b, p, m);
  }

  template <class T>
  T* child(const char* name) {
    T* w = view.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  TempDir dir;
  std::string path;
  RecordingMessageServices messages;
  TSeisWinTmp view;
  std::map<int, std::string> status;
  std::vector<int> marked;
};

TEST_F(SeisViewToolsTest, RightDragPansAlongTheMovementWithTheHandCursor) {
  ASSERT_GE(load(400, 1000, 4000), 0);
  scrollTo(200, 150);
  ASSERT_EQ(view.HorzPosition(), 200);
  ASSERT_EQ(view.VertPosition(), 150);

  press(Qt::RightButton, QPoint(300, 150));
  EXPECT_TRUE(view.Panning());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(sameImage(*QGuiApplication::overrideCursor(), ViewCursors::Image(ViewCursors::kHand)));
  drag(QPoint(260, 150));  // 40 pixels to the left: the view moves 40 pixels on
  drag(QPoint(250, 150));
  EXPECT_EQ(view.HorzPosition(), 250);
  EXPECT_EQ(view.VertPosition(), 150);
  drag(QPoint(250, 130));  // then up: only the vertical position changes
  EXPECT_EQ(view.HorzPosition(), 250);
  EXPECT_EQ(view.VertPosition(), 170);
  release(Qt::RightButton, QPoint(250, 130));
  EXPECT_FALSE(view.Panning());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Dragging beyond the start stops at position 0.
  press(Qt::RightButton, QPoint(10, 10));
  drag(QPoint(600, 10));
  release(Qt::RightButton, QPoint(600, 10));
  EXPECT_EQ(view.HorzPosition(), 0);
  EXPECT_EQ(view.VertPosition(), 170);
}

TEST_F(SeisViewToolsTest, ARightClickWithoutMovementWhilePickingOpensThePickMenu) {
  ASSERT_GE(load(200, 500, 4000), 0);
  std::vector<QPoint> popups;
  view.PopupSelMenu = [&](const QPoint& g) { popups.push_back(g); };

  // Not picking: a right click opens nothing.
  click(Qt::RightButton, QPoint(100, 100));
  EXPECT_TRUE(popups.empty());

  child<QComboBox>("LnameCb")->setEditText("Horizon A");
  child<QToolButton>("PickButton")->click();
  ASSERT_TRUE(view.Picking());
  click(Qt::RightButton, QPoint(100, 100));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0], box()->mapToGlobal(QPoint(100, 100)));
  EXPECT_EQ(view.Picks().GetSet(0).Count(), 0);  // the right button adds no pick

  // After a drag it does not.
  press(Qt::RightButton, QPoint(100, 100));
  drag(QPoint(90, 100));
  release(Qt::RightButton, QPoint(90, 100));
  EXPECT_EQ(popups.size(), 1u);

  // A selection mode treats the right button as a pan that did not move.
  child<QToolButton>("PtSelBtn")->click();
  ASSERT_EQ(view.SelectionMode(), 3);
  click(Qt::RightButton, QPoint(50, 60));
  EXPECT_EQ(popups.size(), 2u);

  // The menu and its items.
  QMenu* menu = view.SelMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), "SelMenu");
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text();
  EXPECT_EQ(items, QStringList({"&Break Line", "Remove Last &Point", "Cancel Last &Line", "&End Picking",
                                "&Close Menu"}));
}

TEST_F(SeisViewToolsTest, WindowZoomAtOnePointKeepsTheScalesAndScrollsThePointToTheTopLeft) {
  ASSERT_GE(load(400, 2000, 4000), 0);  // 8 seconds: a canvas much larger than the window
  const double traceScale = view.TraceScale(), timeScale = view.TimeScale();
  scrollTo(30, 40);

  view.Zoom(2);
  EXPECT_EQ(view.WindowZoomState(), 1);
  EXPECT_TRUE(sameImage(box()->cursor(), ViewCursors::Image(ViewCursors::kZoomWindow)));
  click(Qt::LeftButton, QPoint(120, 80));
  EXPECT_EQ(view.WindowZoomState(), 0);
  EXPECT_EQ(view.CurrentTrace(), -1);  // the click zoomed instead of selecting a trace
  EXPECT_DOUBLE_EQ(view.TraceScale(), traceScale);
  EXPECT_DOUBLE_EQ(view.TimeScale(), timeScale);
  EXPECT_EQ(view.HorzPosition(), 150);
  EXPECT_EQ(view.VertPosition(), 120);
  EXPECT_EQ(box()->cursor().shape(), Qt::ArrowCursor);

  // A dragged band fits its ranges to the window, its corner at the top-left.
  scrollTo(0, 0);
  view.Zoom(2);
  const auto a = view.PixelToWorld(40, 30);
  const auto b = view.PixelToWorld(200, 130);
  press(Qt::LeftButton, QPoint(200, 130));
  drag(QPoint(120, 60));
  drag(QPoint(40, 30));
  EXPECT_EQ(view.WindowZoomState(), 2);
  EXPECT_EQ(view.RubberBand(), QRect(QPoint(40, 30), QPoint(200, 130)));
  const int stacked = view.ZoomStack().Count();
  release(Qt::LeftButton, QPoint(40, 30));
  EXPECT_EQ(view.WindowZoomState(), 0);
  EXPECT_EQ(view.ZoomStack().Count(), stacked + 1);
  EXPECT_NEAR(ppt() * (b.trace - a.trace), pageWidth(), 1e-6);
  EXPECT_NEAR(pps() * (b.time - a.time), pageHeight(), 1e-6);
  const auto corner = view.VisibleWorldRect().topLeft;
  EXPECT_NEAR(corner.trace, a.trace, 1.0 / ppt());
  EXPECT_NEAR(corner.time, a.time, 1.0 / pps());
}

TEST_F(SeisViewToolsTest, LeftClickSelectsTheNearestTraceHalvesAwayFromZero) {
  ASSERT_GE(load(300, 200, 4000), 0);
  std::vector<int> shown;
  view.OnCurrentTrace = [&](int n) { shown.push_back(n); };
  struct Case {
    double position;  // display trace position clicked
    int trace;
  };
  for (const Case& c : {Case{7.3, 7}, Case{7.7, 8}, Case{1.2, 1}, Case{20.6, 21}}) {
    const int x = static_cast<int>(std::lround(c.position * ppt()));
    click(Qt::LeftButton, QPoint(x, 50));
    EXPECT_EQ(view.CurrentTrace(), c.trace) << c.position;
  }
  EXPECT_EQ(shown, (std::vector<int>{7, 8, 1, 21}));
  // The middle button does nothing.
  click(Qt::MiddleButton, QPoint(static_cast<int>(3 * ppt()), 50));
  EXPECT_EQ(view.CurrentTrace(), 21);
}

TEST_F(SeisViewToolsTest, ReadOutShowsTraceTimeAndSampleWithThreeOrSevenDecimals) {
  // Trace 1 (index 0) holds 0.0005 everywhere, trace 2 holds 0.5, trace 3 -2.25.
  ASSERT_GE(load(20, 250, 4000, [](int64_t k, int) { return k == 0 ? 0.0005 : k == 1 ? 0.5 : -2.25; }), 0);
  struct Case {
    int trace;
    double time;
    std::string sample;
  };
  for (const Case& c :
       {Case{1, 0.2, "Smp= 0.0005000"}, Case{2, 0.2, "Smp=     0.500"}, Case{3, 0.4, "Smp=    -2.250"}}) {
    status.clear();
    marked.clear();
    const QPoint p = at(c.trace, c.time);
    hover(box(), p);
    EXPECT_EQ(status[1], "Trc=" + std::to_string(c.trace));
    const double ms = readNumber(status[2]);
    EXPECT_NEAR(ms, c.time * 1000, 1000.0 / pps() + 0.05);
    EXPECT_EQ(status[3], c.sample);
    ASSERT_EQ(marked.size(), 1u);
    // The marked sample is the one the time falls in.
    EXPECT_EQ(marked[0], static_cast<int>(p.y() / pps() / 0.004)) << c.trace;
  }

  // Beyond the last trace only trace and time are read out.
  status.clear();
  hover(box(), at(30, 0.2));
  EXPECT_EQ(status[1], "Trc=30");
  EXPECT_FALSE(status[2].empty());
  EXPECT_EQ(status.count(3), 0u);

  // Below the last sample there is no sample read-out.
  ASSERT_GE(load(20, 10, 4000), 0);  // 40 ms
  status.clear();
  hover(box(), at(2, 0.2));
  EXPECT_EQ(status[1], "Trc=2");
  EXPECT_EQ(status.count(3), 0u);
}

TEST_F(SeisViewToolsTest, ReadOutNamesTheFileTraceOfASelectionAndOfAReversedDirection) {
  ASSERT_GE(load(30, 100, 4000, [](int64_t k, int) { return 1.0 + k; }), 0);
  const int list[] = {5, 9, 20};
  view.File()->setSelection(lumbra::intArray(list, 3));
  view.ReattachFile();
  for (int k = 1; k <= 3; ++k) {
    status.clear();
    hover(box(), at(k, 0.1));
    EXPECT_EQ(status[1], "Trc=" + std::to_string(list[k - 1] + 1)) << k;
    EXPECT_EQ(status[3], "Smp=" + std::string(k == 3 ? "    21.000" : k == 2 ? "    10.000" : "     6.000"));
  }

  // Reversed, display position 1 shows the last trace of the selection.
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.reversed = true; });
  view.Redraw();
  status.clear();
  hover(box(), at(1, 0.1));
  EXPECT_EQ(status[1], "Trc=21");
  EXPECT_EQ(status[3], "Smp=    21.000");
}

TEST_F(SeisViewToolsTest, OverTheLabelStripTheTimeIsZeroAndTheValuePanelFollowsThePointer) {
  labelCdp();
  ASSERT_GE(load(200, 500, 4000, [](int64_t k, int) { return 0.25 * k; }), 0);
  QWidget* strip = view.HdrsLab();
  QWidget* panel = view.CurHdrsPanel();
  ASSERT_GT(strip->height(), 4);
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(panel->width(), TSeisWinTmp::kCurHdrsWidth);
  EXPECT_EQ(panel->height(), view.HdrsLabPanel()->height());
  scrollTo(40, 60);

  struct Case {
    int trace;
  };
  for (int trace : {12, 20}) {
    status.clear();
    const int px = static_cast<int>(std::lround(trace * ppt())) - view.HorzPosition();
    hover(strip, QPoint(px, strip->height() / 2));
    EXPECT_EQ(status[2], "Time=0.0");
    EXPECT_EQ(status[1], "Trc=" + std::to_string(trace));
    EXPECT_EQ(status[3], "Smp=" + std::string(trace == 12 ? "     2.750" : "     4.750"));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->x(), px + 1 - TSeisWinTmp::kCurHdrsWidth / 2);
    EXPECT_EQ(view.PointerShift(), 0);
    ASSERT_EQ(view.CurHdrsLabels().size(), 1u);
    EXPECT_EQ(view.CurHdrsLabels()[0]->text().toStdString(), std::to_string(99 + trace));
  }

  // Leaving the strip and the section hides the panel.
  hover(view.TimeLab(), QPoint(5, 5));
  EXPECT_TRUE(panel->isHidden());

  // Over the section the panel shows again; a zoom hides it.
  hover(box(), at(15, 0.3));
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(view.CurHdrsLabels()[0]->text().toStdString(), "114");
  view.Zoom(4);
  EXPECT_TRUE(panel->isHidden());
}

TEST_F(SeisViewToolsTest, NearTheLeftEdgeThePanelStaysAtZeroAndItsMarksMoveLeft) {
  labelCdp();
  ASSERT_GE(load(50, 100, 4000), 0);
  QWidget* strip = view.HdrsLab();
  const int px = static_cast<int>(std::lround(1 * ppt()));
  hover(strip, QPoint(px, 2));
  QWidget* panel = view.CurHdrsPanel();
  ASSERT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->x(), 0);
  const int shift = px + 1 - TSeisWinTmp::kCurHdrsWidth / 2;
  ASSERT_LT(shift, 0);
  EXPECT_EQ(view.PointerShift(), shift);

  // The two ticks sit at the centre plus the shift: one from the top, one from the bottom.
  const QImage shot = view.CurHdrsBox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int x = shot.width() / 2 + shift;
  const int h = shot.height();
  for (int y : {0, 3, h - 1, h - 4}) EXPECT_EQ(qGray(shot.pixel(x, y)), 0) << y;
  EXPECT_NE(qGray(shot.pixel(shot.width() / 2, 0)), 0);

  // Further right the marks are centred again.
  hover(strip, QPoint(static_cast<int>(std::lround(10 * ppt())), 2));
  EXPECT_EQ(view.PointerShift(), 0);
  EXPECT_GT(panel->x(), 0);
}

TEST_F(SeisViewToolsTest, TheTimerHidesThePanelWhenThePointerIsElsewhere) {
  labelCdp();
  ASSERT_GE(load(50, 100, 4000), 0);
  if (QGuiApplication::applicationState() != Qt::ApplicationActive)
    GTEST_SKIP() << "the application is not active on this platform";
  hover(view.HdrsLab(), QPoint(100, 2));
  ASSERT_TRUE(view.CurHdrsPanel()->isVisible());
  view.CheckPointerPanel();  // over the strip: stays
  EXPECT_TRUE(view.CurHdrsPanel()->isVisible());
  // The pointer moves away without the window seeing it leave.
  QCursor::setPos(QPoint(5000, 5000));
  view.CheckPointerPanel();
  EXPECT_TRUE(view.CurHdrsPanel()->isHidden());
}

TEST_F(SeisViewToolsTest, WheelZoomsAboutThePointerAndTheAreaChoosesTheScales) {
  ASSERT_GE(load(400, 2000, 4000), 0);
  scrollTo(100, 100);
  auto wheel = [&](QWidget* w, QPoint p, int delta) {
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered as the window system would: a widget that ignores it passes it to its parent.
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(w, &e);
    return e.isAccepted();
  };

  struct Case {
    const char* area;
    QWidget* widget;
    int delta;
    double traceFactor;
    double timeFactor;
  };
  const double f = 1.12;
  const std::vector<Case> cases = {
      {"time axis", view.TimeLab(), 120, 1, f},
      {"vertical bar", view.ScrollBox()->VertBar(), -120, 1, 1 / f},
      {"horizontal bar", view.ScrollBox()->HorzBar(), 120, f, 1},
      {"label strip", view.HdrsLab(), 240, 1.24, 1},
      {"section", box(), 120, f, f},
      {"section, small turn", box(), -3, 1, 1},  // 3 / 2 = 1 step of 0.002
  };
  for (const Case& c : cases) {
    const double ts = view.TraceScale(), ms = view.TimeScale();
    const int stacked = view.ZoomStack().Count();
    const QPoint p(c.widget->width() / 2, c.widget->height() / 2);
    EXPECT_TRUE(wheel(c.widget, p, c.delta)) << c.area;
    const double small = c.delta == -3 ? 1 / 1.002 : 1;
    EXPECT_NEAR(view.TraceScale(), ts * c.traceFactor * (c.traceFactor == 1 ? small : 1), 1e-9) << c.area;
    EXPECT_NEAR(view.TimeScale(), ms * c.timeFactor * (c.timeFactor == 1 ? small : 1), 1e-9) << c.area;
    EXPECT_EQ(view.ZoomStack().Count(), stacked + 1) << c.area;
  }

  // The position under the pointer stays in place.
  const QPoint m(200, 150);
  const auto before = view.PixelToWorld(m.x() + view.HorzPosition(), m.y() + view.VertPosition());
  wheel(box(), m, 120);
  const auto after = view.PixelToWorld(m.x() + view.HorzPosition(), m.y() + view.VertPosition());
  EXPECT_NEAR(after.trace, before.trace, 1.0 / ppt());
  EXPECT_NEAR(after.time, before.time, 1.0 / pps());

  // Without a file nothing changes.
  TSeisWinTmp empty(nullptr);
  empty.resize(300, 200);
  empty.show();
  const double ts = empty.TraceScale();
  wheel(empty.ScrollBox()->PaintBox(), QPoint(10, 10), 120);
  EXPECT_DOUBLE_EQ(empty.TraceScale(), ts);
  EXPECT_EQ(empty.ZoomStack().Count(), 0);
}

TEST_F(SeisViewToolsTest, PickingAddsPointsBreaksLinesAndRemovesTheLastPoint) {
  ASSERT_GE(load(100, 500, 4000), 0);
  EXPECT_TRUE(view.LinePanel()->isHidden());
  EXPECT_EQ(view.LinePanel()->objectName(), "LinePanel");
  EXPECT_EQ(view.ToolBar2()->objectName(), "ToolBar2");
  auto* pick = child<QToolButton>("PickButton");
  auto* name = child<QComboBox>("LnameCb");
  auto* width = child<QLineEdit>("LwidthEd");
  auto* colour = child<QComboBox>("LcolorCb");
  EXPECT_EQ(pick->toolTip(), "Pick");
  EXPECT_EQ(name->toolTip(), "Pick Name");
  EXPECT_EQ(width->toolTip(), "Pick Line Width");
  EXPECT_EQ(width->text(), "0.6");
  EXPECT_EQ(colour->toolTip(), "Pick Color");
  EXPECT_EQ(colour->count(), 16);
  EXPECT_EQ(colour->currentIndex(), 1);
  EXPECT_EQ(child<QToolButton>("LnSelBtn")->toolTip(), "Add Picks");
  EXPECT_EQ(child<QToolButton>("PtSelBtn")->toolTip(), "Remove Picks");
  EXPECT_EQ(child<QToolButton>("PkUpdBtn")->toolTip(), "Update/Rename Current Picks");

  // An empty name: the button pops up again.
  name->setEditText("   ");
  pick->click();
  EXPECT_FALSE(pick->isChecked());
  EXPECT_FALSE(view.Picking());
  EXPECT_EQ(view.Picks().Count(), 0);

  name->setEditText("  Horizon A ");
  width->setText("0.8mm");  // read like "%lf"
  colour->setCurrentIndex(3);
  pick->click();
  ASSERT_TRUE(view.Picking());
  EXPECT_TRUE(pick->isChecked());
  ASSERT_EQ(view.Picks().Count(), 1);
  lumbra::TPicks& set = view.Picks().GetSet(0);
  EXPECT_EQ(set.Name(), "Horizon A");
  EXPECT_DOUBLE_EQ(set.Width(), 0.8);
  EXPECT_EQ(set.Colour(), 3);
  EXPECT_EQ(name->count(), 1);
  EXPECT_TRUE(sameImage(box()->cursor(), ViewCursors::Image(ViewCursors::kPen)));
  EXPECT_EQ(view.ScrollBox()->toolTip(), "Click Right Mouse Button to Show Menu");

  // Three clicks make one line of three points at the positions under the pointer.
  const std::vector<QPoint> pixels = {QPoint(50, 40), QPoint(120, 60), QPoint(200, 50)};
  for (const QPoint& p : pixels) click(Qt::LeftButton, p);
  EXPECT_EQ(view.CurrentTrace(), -1);  // picking clicks select no trace
  ASSERT_EQ(set.Count(), 1);
  ASSERT_EQ(set.GetLine(0).Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const auto w = view.PixelToWorld(pixels[i].x(), pixels[i].y());
    EXPECT_DOUBLE_EQ(set.GetLine(0).Trace(i), w.trace);
    EXPECT_DOUBLE_EQ(set.GetLine(0).Time(i), w.time);
    EXPECT_EQ(view.PickToBox(w.time, w.trace), pixels[i]);
  }

  // The overlay draws the line in the set's colour over the section.
  const auto blue = lumbra::Gfx::FixedColours()[3];
  const QImage shot = box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(120, 60), qRgb(blue.red, blue.green, blue.blue));
  EXPECT_EQ(shot.pixel(85, 50), qRgb(blue.red, blue.green, blue.blue));  // on the polyline

  // Break Line starts a second line; the next click goes there.
  QMenu* menu = view.SelMenu();
  menu->actions()[0]->trigger();
  ASSERT_EQ(set.Count(), 2);
  menu->actions()[0]->trigger();  // the last line is empty: no third line
  EXPECT_EQ(set.Count(), 2);
  click(Qt::LeftButton, QPoint(60, 200));
  EXPECT_EQ(set.GetLine(1).Count(), 1);

  // Removing the only point of the last line removes that line and the point before it.
  menu->actions()[1]->trigger();
  ASSERT_EQ(set.Count(), 1);
  EXPECT_EQ(set.GetLine(0).Count(), 2);

  // Cancel Last Line keeps picking on; End Picking ends it.
  menu->actions()[2]->trigger();
  EXPECT_TRUE(view.Picking());
  menu->actions()[3]->trigger();
  EXPECT_FALSE(view.Picking());
  EXPECT_FALSE(pick->isChecked());
  EXPECT_EQ(box()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(view.ScrollBox()->toolTip().isEmpty());
  // A click now selects a trace again.
  click(Qt::LeftButton, QPoint(static_cast<int>(std::lround(4 * ppt())), 100));
  EXPECT_EQ(view.CurrentTrace(), 4);

  // Picking again with the same name continues that set.
  pick->click();
  EXPECT_EQ(view.Picks().Count(), 1);
  EXPECT_TRUE(view.Picking());
  pick->click();
  EXPECT_FALSE(view.Picking());
}

TEST_F(SeisViewToolsTest, SelectionModesSelectMoveAndDeletePicks) {
  ASSERT_GE(load(100, 500, 4000), 0);
  view.SelectTrace(5);
  child<QComboBox>("LnameCb")->setEditText("A");
  auto* pick = child<QToolButton>("PickButton");
  pick->click();
  const std::vector<QPoint> line0 = {QPoint(40, 40), QPoint(100, 60), QPoint(160, 40)};
  for (const QPoint& p : line0) click(Qt::LeftButton, p);
  view.BreakLine();
  click(Qt::LeftButton, QPoint(40, 200));
  click(Qt::LeftButton, QPoint(160, 220));
  pick->click();  // picking off
  child<QComboBox>("LnameCb")->setEditText("B");
  pick->click();
  click(Qt::LeftButton, QPoint(300, 300));
  click(Qt::LeftButton, QPoint(350, 300));
  pick->click();
  ASSERT_EQ(view.Picks().Count(), 2);
  lumbra::TPicks& a = view.Picks().GetSet(0);
  lumbra::TPicks& b = view.Picks().GetSet(1);

  auto* pkSel = child<QToolButton>("PkSelBtn");
  auto* lnSel = child<QToolButton>("LnSelBtn");
  auto* ptSel = child<QToolButton>("PtSelBtn");
  auto* movSel = child<QToolButton>("MovSelBtn");

  // Mode 1 selects a whole set and clears the current-trace highlight.
  pkSel->click();
  EXPECT_EQ(view.SelectionMode(), 1);
  EXPECT_TRUE(pkSel->isChecked());
  EXPECT_EQ(view.CurrentTraceObject().File(), nullptr);
  EXPECT_TRUE(sameImage(box()->cursor(), ViewCursors::Image(ViewCursors::kSelectSets)));
  click(Qt::LeftButton, QPoint(305, 305));
  EXPECT_EQ(view.Picks().CurrentIndex(), 1);
  EXPECT_EQ(b.GetLine(0).MarkedCount(), 2);
  EXPECT_EQ(a.MarkedLineCount(), 0);
  EXPECT_EQ(child<QComboBox>("LnameCb")->currentText(), "B");

  // Another mode button while a mode is on switches the mode off.
  lnSel->click();
  EXPECT_EQ(view.SelectionMode(), 0);
  EXPECT_FALSE(pkSel->isChecked());
  EXPECT_FALSE(lnSel->isChecked());
  EXPECT_EQ(view.CurrentTrace(), 5);
  EXPECT_NE(view.CurrentTraceObject().File(), nullptr);

  // Mode 2 selects the nearest line; Shift adds to the selection.
  lnSel->click();
  EXPECT_EQ(view.SelectionMode(), 2);
  EXPECT_TRUE(lnSel->isChecked());
  click(Qt::LeftButton, QPoint(100, 210));
  EXPECT_EQ(view.Picks().CurrentIndex(), 0);
  EXPECT_EQ(a.GetLine(1).MarkedCount(), 2);
  EXPECT_EQ(a.GetLine(0).MarkedCount(), 0);
  EXPECT_EQ(b.MarkedLineCount(), 0);  // the earlier selection was cleared
  click(Qt::LeftButton, QPoint(100, 62), Qt::ShiftModifier);
  EXPECT_EQ(a.GetLine(0).MarkedCount(), 3);
  EXPECT_EQ(a.GetLine(1).MarkedCount(), 2);
  lnSel->click();

  // Mode 4: select a point, then drag it; it moves with the pointer.
  movSel->click();
  EXPECT_EQ(view.SelectionMode(), 4);
  EXPECT_EQ(box()->cursor().shape(), Qt::SizeAllCursor);
  click(Qt::LeftButton, QPoint(101, 59));
  EXPECT_EQ(a.GetLine(0).MarkedCount(), 1);
  EXPECT_EQ(a.GetLine(0).Mark(1), 1);
  const double t0 = a.GetLine(0).Time(1), x0 = a.GetLine(0).Trace(1);
  press(Qt::LeftButton, QPoint(101, 59));
  EXPECT_TRUE(view.MovingSelection());
  drag(QPoint(111, 64));
  drag(QPoint(131, 79));
  release(Qt::LeftButton, QPoint(131, 79));
  EXPECT_FALSE(view.MovingSelection());
  const auto d0 = view.PixelToWorld(101, 59), d1 = view.PixelToWorld(131, 79);
  EXPECT_NEAR(a.GetLine(0).Trace(1), x0 + d1.trace - d0.trace, 1e-9);
  EXPECT_NEAR(a.GetLine(0).Time(1), t0 + d1.time - d0.time, 1e-9);
  EXPECT_DOUBLE_EQ(a.GetLine(0).Trace(0), view.PixelToWorld(40, 40).trace);  // others stay
  EXPECT_EQ(a.GetLine(0).Mark(1), 1);  // the release selected the moved point
  movSel->click();

  // Mode 3 and delete: the selected point goes.
  ptSel->click();
  EXPECT_TRUE(sameImage(box()->cursor(), ViewCursors::Image(ViewCursors::kSelectPoints)));
  click(Qt::LeftButton, QPoint(160, 41));
  EXPECT_EQ(a.GetLine(0).Mark(2), 1);
  child<QToolButton>("DelSelBtn")->click();
  EXPECT_EQ(a.GetLine(0).Count(), 2);
  EXPECT_EQ(a.GetLine(1).Count(), 2);
  EXPECT_EQ(b.GetLine(0).Count(), 2);
  ptSel->click();

  // Update/Rename: the current set takes the name, colour and width shown.
  auto* name = child<QComboBox>("LnameCb");
  name->setEditText("B");  // an existing name makes that set current
  EXPECT_EQ(view.Picks().CurrentIndex(), 1);
  name->setEditText("Base");
  child<QLineEdit>("LwidthEd")->setText("1.5");
  child<QComboBox>("LcolorCb")->setCurrentIndex(9);
  child<QToolButton>("PkUpdBtn")->click();
  EXPECT_EQ(b.Name(), "Base");
  EXPECT_DOUBLE_EQ(b.Width(), 1.5);
  EXPECT_EQ(b.Colour(), 9);
  EXPECT_EQ(name->count(), 2);
  EXPECT_EQ(name->itemText(1), "Base");
}

TEST_F(SeisViewToolsTest, PicksSaveAndLoadThroughTheToolbarAndKeepDataPositionsWhenReversed) {
  ASSERT_GE(load(100, 500, 4000), 0);
  child<QComboBox>("LnameCb")->setEditText("Top");
  child<QLineEdit>("LwidthEd")->setText("0.8");
  child<QComboBox>("LcolorCb")->setCurrentIndex(4);
  child<QToolButton>("PickButton")->click();
  click(Qt::LeftButton, QPoint(50, 40));
  click(Qt::LeftButton, QPoint(150, 80));
  view.BreakLine();
  click(Qt::LeftButton, QPoint(70, 300));
  child<QToolButton>("PickButton")->click();
  child<QComboBox>("LnameCb")->setEditText("Base");
  child<QLineEdit>("LwidthEd")->setText("0.25");
  child<QComboBox>("LcolorCb")->setCurrentIndex(2);
  child<QToolButton>("PickButton")->click();
  click(Qt::LeftButton, QPoint(200, 350));
  child<QToolButton>("PickButton")->click();
  const lumbra::TPickSet saved = view.Picks();

  const std::string file = dir.file("picks.txt");
  int asked = 0;
  view.PickSaveFileName = [&] {
    ++asked;
    return file;
  };
  child<QToolButton>("SaveBtn")->click();
  EXPECT_EQ(asked, 1);
  std::ifstream in(file);
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "->Top                    0.8          4");

  // Cancelled dialogs change nothing.
  view.PickLoadFileName = [] { return std::string(); };
  child<QToolButton>("LoadBtn")->click();
  EXPECT_EQ(view.Picks().Count(), 2);

  view.Picks().Clear();
  view.RefreshPickNames();
  view.PickLoadFileName = [&] { return file; };
  child<QToolButton>("LoadBtn")->click();
  ASSERT_EQ(view.Picks().Count(), 2);
  for (int s = 0; s < 2; ++s) {
    const lumbra::TPicks& x = view.Picks().GetSet(s);
    const lumbra::TPicks& y = saved.GetSet(s);
    EXPECT_EQ(x.Name(), y.Name());
    EXPECT_DOUBLE_EQ(x.Width(), y.Width());
    EXPECT_EQ(x.Colour(), y.Colour());
    ASSERT_EQ(x.Count(), y.Count());
    for (int l = 0; l < x.Count(); ++l) {
      ASSERT_EQ(x.GetLine(l).Count(), y.GetLine(l).Count());
      for (int i = 0; i < x.GetLine(l).Count(); ++i) {
        EXPECT_NEAR(x.GetLine(l).Trace(i), y.GetLine(l).Trace(i), 1e-4);
        EXPECT_NEAR(x.GetLine(l).Time(i), y.GetLine(l).Time(i), 1e-5);
      }
    }
  }
  // The name list shows the sets, the current one with its colour and width.
  auto* name = child<QComboBox>("LnameCb");
  ASSERT_EQ(name->count(), 2);
  EXPECT_EQ(name->itemText(0), "Top");
  EXPECT_EQ(name->itemText(1), "Base");
  EXPECT_EQ(name->currentText(), "Base");
  EXPECT_EQ(child<QLineEdit>("LwidthEd")->text(), "0.25");
  EXPECT_EQ(child<QComboBox>("LcolorCb")->currentIndex(), 2);

  // A file that cannot be read is reported in the alert box.
  view.PickLoadFileName = [&] { return dir.file("missing.txt"); };
  child<QToolButton>("LoadBtn")->click();
  EXPECT_EQ(messages.lastText(MessageCall::Kind::Alert), "Cannot open text file: " + dir.file("missing.txt"));

  // Reversed: a pick at display position p is data position N + 1 - p and shows where it was made.
  view.Picks().Clear();
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.reversed = true; });
  view.Redraw();
  child<QComboBox>("LnameCb")->setEditText("R");
  child<QToolButton>("PickButton")->click();
  click(Qt::LeftButton, QPoint(120, 90));
  const auto w = view.PixelToWorld(120 + view.HorzPosition(), 90 + view.VertPosition());
  ASSERT_EQ(view.Picks().Count(), 1);
  EXPECT_DOUBLE_EQ(view.Picks().GetSet(0).GetLine(0).Trace(0), 101 - w.trace);
  EXPECT_EQ(
      view.PickToBox(view.Picks().GetSet(0).GetLine(0).Time(0), view.Picks().GetSet(0).GetLine(0).Trace(0)),
      QPoint(120, 90));
}

TEST(ViewCursorsTest, TheDrawnCursorsLoadWithTheirHotSpots) {
  lumbra::test::qtApp();
  for (int id : {ViewCursors::kPen, ViewCursors::kZoomWindow, ViewCursors::kSelectSets,
                 ViewCursors::kSelectLines, ViewCursors::kSelectPoints, ViewCursors::kHand}) {
    const QPixmap image = ViewCursors::Image(id);
    ASSERT_FALSE(image.isNull()) << id;
    EXPECT_EQ(image.size(), QSize(32, 32)) << id;
    const QPoint hot = ViewCursors::HotSpot(id);
    EXPECT_TRUE(QRect(0, 0, 32, 32).contains(hot)) << id;
    const QCursor c = ViewCursors::Cursor(id);
    EXPECT_EQ(c.shape(), Qt::BitmapCursor) << id;
    EXPECT_EQ(c.hotSpot(), hot) << id;
    // Something is drawn, and some of it is see-through.
    const QImage img = image.toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) opaque += qAlpha(img.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 30) << id;
    EXPECT_LT(opaque, 32 * 32 - 100) << id;
  }
  EXPECT_EQ(ViewCursors::ResourceName(ViewCursors::kHand), ":/cursors/HAND1");
  EXPECT_EQ(ViewCursors::Cursor(ViewCursors::kMove).shape(), Qt::SizeAllCursor);
  EXPECT_EQ(ViewCursors::SelectionCursor(4).shape(), Qt::SizeAllCursor);
  EXPECT_EQ(ViewCursors::Cursor(99).shape(), Qt::ArrowCursor);
}

}  // namespace
