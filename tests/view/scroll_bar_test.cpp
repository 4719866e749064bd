#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "support/qt_app.h"
#include "view/t_vek_scroll_bar.h"

namespace {

using lumbra::ClampScrollPosition;
using lumbra::ComputeThumb;
using lumbra::DragScrollPosition;
using lumbra::RoundHalfUp;
using lumbra::ScrollStepRefused;
using lumbra::ThumbGeometry;
using lumbra::TVekScrollBar;

// ---- arithmetic -------------------------------------------------------------------------------

TEST(ScrollArithmetic, RoundHalfUpAddsAHalfAndTruncates) {
  EXPECT_EQ(RoundHalfUp(33.49), 33);
  EXPECT_EQ(RoundHalfUp(33.5), 34);
  EXPECT_EQ(RoundHalfUp(-0.7), 0);  // -0.2 truncated towards zero
  EXPECT_EQ(RoundHalfUp(-1.7), -1);
  EXPECT_EQ(RoundHalfUp(1e300), INT_MAX);
  EXPECT_EQ(RoundHalfUp(-1e300), INT_MIN);
}

struct ThumbCase {
  int track, page, range, position;
  ThumbGeometry expected;
};

TEST(ScrollArithmetic, ThumbLengthAndStart) {
  const ThumbCase cases[] = {
      {200, 500, 0, 0, {0, 200}},     // no canvas: the thumb fills the track
      {200, 500, 1000, 0, {0, 100}},  // half the canvas visible: half the track
      {200, 500, 1000, 250, {50, 100}},
      {200, 500, 1000, 500, {100, 100}},  // at the end of the canvas
      {100, 100, 300, 100, {34, 33}},     // 33.33 -> 33; start 67 * 100 / 200 = 33.5 -> 34
      {100, 100, 100000, 0, {0, 6}},      // 0.1 pixels: never shorter than 6
      {100, 100, 100000, 99900, {94, 6}},
      {100, 500, 300, 10, {0, 167}},        // canvas smaller than the page: thumb at the start
      {100, 500, 500, 10, {0, 100}},        // canvas as large as the page: no division by zero
      {200, 500, 1000, 5000, {1000, 100}},  // a position beyond the range is shown as it is
  };
  for (const ThumbCase& c : cases) {
    EXPECT_EQ(ComputeThumb(c.track, c.page, c.range, c.position), c.expected)
        << "track " << c.track << " page " << c.page << " range " << c.range << " position " << c.position;
  }
}

TEST(ScrollArithmetic, PositionsAreKeptInsideTheScrollableSpan) {
  EXPECT_EQ(ClampScrollPosition(-5, 1000, 100), 0);
  EXPECT_EQ(ClampScrollPosition(500, 1000, 100), 500);
  EXPECT_EQ(ClampScrollPosition(950, 1000, 100), 900);
  // A canvas narrower than the page can only be at 0, never at a negative position.
  EXPECT_EQ(ClampScrollPosition(50, 100, 300), 0);
  EXPECT_EQ(ClampScrollPosition(static_cast<std::int64_t>(INT_MAX) + 10, INT_MAX, 0), INT_MAX);
}

TEST(ScrollArithmetic, StepsAtTheEndsAreRefused) {
  struct {
    int position, page, range, delta;
    bool refused;
  } cases[] = {
      {0, 100, 1000, -16, true},    {0, 100, 1000, 16, false},  {900, 100, 1000, 16, true},
      {900, 100, 1000, -16, false}, {0, 500, 300, 16, true},    {0, 500, 300, -16, true},
      {-3, 100, 1000, -1, true},    {950, 100, 1000, 16, true}, {899, 100, 1000, 16, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScrollStepRefused(c.position, c.page, c.range, c.delta), c.refused)
        << c.position << " " << c.page << " " << c.range << " " << c.delta;
  }
}

TEST(ScrollArithmetic, DragMapsTheThumbStartThroughRangeOverTrack) {
  // range 1000 over a 200-pixel track: 5 canvas pixels per track pixel
  EXPECT_EQ(DragScrollPosition(1000, 500, 200, 60, 10, 0), 250);
  EXPECT_EQ(DragScrollPosition(1000, 500, 200, 60, 10, 40), 450);
  EXPECT_EQ(DragScrollPosition(1000, 500, 200, 500, 10, 0), 500);  // lowered to range - page
  EXPECT_EQ(DragScrollPosition(1000, 500, 200, -90, 10, 0), 0);    // raised to 0
  // 1000 / 300 per pixel: one pixel is 3.33 -> 3, two are 6.67 -> 7
  EXPECT_EQ(DragScrollPosition(1000, 100, 300, 1, 0, 0), 3);
  EXPECT_EQ(DragScrollPosition(1000, 100, 300, 2, 0, 0), 7);
}

// ---- the bar ----------------------------------------------------------------------------------

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &event);
}

void press(QWidget* w, QPoint at) {
  sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}
void move(QWidget* w, QPoint at) { sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
void release(QWidget* w, QPoint at) {
  sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// A bar of a given orientation with a 200-pixel track, an adjustable page and a log of what it
// tells its owner.
class ScrollBarTest : public ::testing::Test, protected lumbra::test::WithQtApp {
 protected:
  void make(int orientation) {
    bar = std::make_unique<TVekScrollBar>(orientation);
    if (orientation == 0) {
      bar->resize(232, TVekScrollBar::kThickness);
    } else {
      bar->resize(TVekScrollBar::kThickness, 232);
    }
    bar->SetPageSource([this] { return page; });
    bar->OnNotify = [this](int sx, int sy) { notes.emplace_back(sx, sy); };
    bar->show();
    bar->UpdateThumb();
  }
  void SetUp() override { make(0); }

  // Runs n ticks of the auto-repeat timer.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) bar->RepeatTick();
  }

  using Notes = std::vector<std::pair<int, int>>;
  int page = 500;
  std::unique_ptr<TVekScrollBar> bar;
  Notes notes;
};

TEST_F(ScrollBarTest, StartsWithTheDefaultRangeAndATwentyMillisecondTimerThatIsOff) {
  EXPECT_EQ(bar->Range(), 1000);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(bar->TrackLength(), 200);
  EXPECT_EQ(bar->RepeatTimer().interval(), 20);
  EXPECT_FALSE(bar->RepeatTimer().isActive());
  EXPECT_EQ(bar->CurrentMode(), TVekScrollBar::Mode::Idle);
  EXPECT_EQ(bar->Thumb(), (ThumbGeometry{0, 100}));
}

TEST_F(ScrollBarTest, SetRangeAndSetPositionOnlyReLayTheThumb) {
  bar->SetPosition(250);
  EXPECT_EQ(bar->Thumb(), (ThumbGeometry{50, 100}));
  bar->SetRange(2500);  // position kept, thumb shrinks to 200 / 2500 * 500 = 40
  EXPECT_EQ(bar->Position(), 250);
  EXPECT_EQ(bar->Thumb(), (ThumbGeometry{20, 40}));  // start 160 * 250 / 2000
  EXPECT_TRUE(notes.empty());
}

TEST_F(ScrollBarTest, ScrollByClampsAndReportsOldMinusNew) {
  bar->ScrollBy(100);
  bar->ScrollBy(1000);  // lowered to range - page
  bar->ScrollBy(16);    // already at the end: refused
  bar->ScrollBy(-700);  // raised to 0
  bar->ScrollBy(-16);   // already at the start: refused
  EXPECT_EQ(notes, (Notes{{-100, 0}, {-400, 0}, {500, 0}}));
  EXPECT_EQ(bar->Position(), 0);
}

TEST_F(ScrollBarTest, ACanvasSmallerThanThePageScrollsBackToZeroAndNoFurther) {
  bar->SetRange(300);
  bar->SetPosition(100);  // stored as given by the owner
  bar->ScrollBy(16);      // the page already reaches past the end
  EXPECT_TRUE(notes.empty());
  bar->ScrollBy(-16);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(notes, (Notes{{100, 0}}));
}

TEST_F(ScrollBarTest, RangeZeroFillsTheTrackAndIgnoresArrowsAndDrags) {
  bar->SetPosition(300);
  bar->SetRange(0);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(bar->Thumb(), (ThumbGeometry{0, 200}));
  EXPECT_EQ(bar->PartAt(QPoint(20, 8)), TVekScrollBar::Part::Thumb);
  EXPECT_EQ(bar->PartAt(QPoint(210, 8)), TVekScrollBar::Part::Thumb);

  press(bar.get(), QPoint(224, 8));  // second arrow
  ticks(20);
  release(bar.get(), QPoint(224, 8));
  press(bar.get(), QPoint(100, 8));  // the thumb
  EXPECT_FALSE(bar->Dragging());
  move(bar.get(), QPoint(150, 8));
  release(bar.get(), QPoint(150, 8));
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_TRUE(notes.empty());
}

TEST_F(ScrollBarTest, HoldingAnArrowStepsOnceThenAfterTenTicksOnEveryTick) {
  press(bar.get(), QPoint(224, 8));  // second (right) arrow
  EXPECT_EQ(bar->Position(), 16);
  EXPECT_EQ(bar->RepeatStep(), 16);
  EXPECT_TRUE(bar->RepeatTimer().isActive());
  EXPECT_EQ(bar->CurrentMode(), TVekScrollBar::Mode::Repeating);

  ticks(9);  // the first 180 ms: nothing
  EXPECT_EQ(bar->Position(), 16);
  ticks(1);  // tick 10, 200 ms after the press
  EXPECT_EQ(bar->Position(), 32);
  ticks(2);  // then every 20 ms
  EXPECT_EQ(bar->Position(), 64);

  release(bar.get(), QPoint(224, 8));
  EXPECT_FALSE(bar->RepeatTimer().isActive());
  EXPECT_EQ(bar->RepeatStep(), 0);
  EXPECT_EQ(bar->CurrentMode(), TVekScrollBar::Mode::Idle);
  ticks(5);  // a tick that was already queued moves nothing
  EXPECT_EQ(bar->Position(), 64);
  EXPECT_EQ(notes, (Notes{{-16, 0}, {-16, 0}, {-16, 0}, {-16, 0}}));

  // The first arrow goes back, again one step at once.
  press(bar.get(), QPoint(3, 8));
  EXPECT_EQ(bar->Position(), 48);
  EXPECT_EQ(bar->RepeatStep(), -16);
  release(bar.get(), QPoint(3, 8));
  EXPECT_EQ(notes.back(), std::make_pair(16, 0));
}

TEST_F(ScrollBarTest, RepeatingStopsChangingAtTheEnd) {
  bar->SetPosition(470);
  bar->PressSecondButton();
  ticks(40);
  bar->ReleaseButton();
  EXPECT_EQ(bar->Position(), 500);
  EXPECT_EQ(notes, (Notes{{-16, 0}, {-14, 0}}));
}

TEST_F(ScrollBarTest, ReleasingTheButtonElsewhereStillStopsTheRepeat) {
  press(bar.get(), QPoint(224, 8));
  release(bar.get(), QPoint(100, 40));  // dragged off the bar before letting go
  EXPECT_FALSE(bar->RepeatTimer().isActive());
}

TEST_F(ScrollBarTest, DisablingOrHidingTheBarEndsAPressThatWillNeverBeReleased) {
  press(bar.get(), QPoint(224, 8));
  bar->setEnabled(false);  // e.g. the main window's controls are locked
  EXPECT_FALSE(bar->RepeatTimer().isActive());
  bar->setEnabled(true);

  press(bar.get(), QPoint(16 + 50, 8));
  move(bar.get(), QPoint(16 + 70, 8));  // 1000 * (20 + 3) / 200 = 115
  bar->hide();
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(notes, (Notes{{-16, 0}, {-99, 0}}));
}

TEST_F(ScrollBarTest, TheRepeatTimerDrivesTheTicks) {
  bar->PressSecondButton();
  auto& timer = const_cast<QTimer&>(bar->RepeatTimer());
  for (int i = 0; i < 10; ++i) QMetaObject::invokeMethod(&timer, "timeout");
  EXPECT_EQ(bar->RepeatTicks(), 10);
  EXPECT_EQ(bar->Position(), 32);
  bar->ReleaseButton();
}

TEST_F(ScrollBarTest, TrackPressesMoveHalfAPageAndRepeat) {
  page = 501;
  bar->UpdateThumb();
  EXPECT_EQ(bar->Thumb(), (ThumbGeometry{0, 100}));  // 200 / 1000 * 501 = 100.2

  press(bar.get(), QPoint(16 + 150, 8));  // after the thumb's end
  EXPECT_EQ(bar->Position(), 250);
  EXPECT_EQ(bar->RepeatStep(), 250);
  EXPECT_TRUE(bar->RepeatTimer().isActive());
  ticks(10);  // the repeat reaches the end: 499
  ticks(5);
  release(bar.get(), QPoint(16 + 150, 8));
  EXPECT_FALSE(bar->RepeatTimer().isActive());
  EXPECT_EQ(bar->Position(), 499);
  EXPECT_EQ(bar->Thumb(), (ThumbGeometry{100, 100}));

  press(bar.get(), QPoint(16 + 10, 8));  // before the thumb
  EXPECT_EQ(bar->Position(), 249);
  EXPECT_EQ(bar->RepeatStep(), -250);
  release(bar.get(), QPoint(16 + 10, 8));
  EXPECT_EQ(notes, (Notes{{-250, 0}, {-249, 0}, {250, 0}}));
}

TEST_F(ScrollBarTest, ATrackPressOnTheThumbAreaDoesNothing) {
  bar->SetPosition(250);  // thumb at 50..149
  bar->PressTrack(60);
  bar->PressTrack(149);
  EXPECT_EQ(bar->Position(), 250);
  EXPECT_FALSE(bar->RepeatTimer().isActive());
  EXPECT_TRUE(notes.empty());
  bar->PressTrack(150);
  EXPECT_EQ(bar->Position(), 500);
  bar->ReleaseTrack();
}

TEST_F(ScrollBarTest, DraggingMovesThePositionButReportsOnceAtRelease) {
  press(bar.get(), QPoint(16 + 50, 8));  // on the thumb (0..99)
  EXPECT_TRUE(bar->Dragging());
  EXPECT_EQ(bar->CurrentMode(), TVekScrollBar::Mode::Dragging);
  move(bar.get(), QPoint(16 + 90, 8));  // 1000 * 40 / 200
  EXPECT_EQ(bar->Position(), 200);
  EXPECT_EQ(bar->Thumb().start, 40);
  move(bar.get(), QPoint(16 + 110, 40));  // off the bar: still dragging
  EXPECT_EQ(bar->Position(), 300);
  EXPECT_EQ(bar->DragDelta(), -300);
  EXPECT_TRUE(notes.empty());

  release(bar.get(), QPoint(16 + 110, 40));
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(bar->DragDelta(), 0);
  EXPECT_EQ(notes, (Notes{{-300, 0}}));

  // Moves after the release no longer drag.
  move(bar.get(), QPoint(16 + 10, 8));
  EXPECT_EQ(bar->Position(), 300);
}

TEST_F(ScrollBarTest, DraggingBackToTheStartReportsNothing) {
  bar->SetPosition(250);  // thumb at 50
  press(bar.get(), QPoint(16 + 60, 8));
  move(bar.get(), QPoint(16 + 100, 8));
  move(bar.get(), QPoint(16 + 0, 8));
  EXPECT_EQ(bar->Position(), 0);
  move(bar.get(), QPoint(16 + 60, 8));
  EXPECT_EQ(bar->Position(), 250);
  release(bar.get(), QPoint(16 + 60, 8));
  EXPECT_TRUE(notes.empty());
  EXPECT_FALSE(bar->Dragging());
}

TEST_F(ScrollBarTest, AVerticalBarReportsOnTheSecondAxis) {
  make(1);
  EXPECT_EQ(bar->PartAt(QPoint(8, 3)), TVekScrollBar::Part::FirstButton);
  EXPECT_EQ(bar->PartAt(QPoint(8, 224)), TVekScrollBar::Part::SecondButton);
  EXPECT_EQ(bar->PartAt(QPoint(8, 16 + 50)), TVekScrollBar::Part::Thumb);
  EXPECT_EQ(bar->PartAt(QPoint(8, 16 + 150)), TVekScrollBar::Part::Track);
  EXPECT_EQ(bar->ThumbRect(), QRect(0, 16, 16, 100));

  press(bar.get(), QPoint(8, 224));
  release(bar.get(), QPoint(8, 224));
  EXPECT_EQ(bar->Thumb().start, 3);  // 100 * 16 / 500 = 3.2
  press(bar.get(), QPoint(8, 16 + 50));
  move(bar.get(), QPoint(8, 16 + 70));  // the thumb's start 3 + 20 pixels: 1000 * 23 / 200 = 115
  release(bar.get(), QPoint(8, 16 + 70));
  EXPECT_EQ(bar->Position(), 115);
  EXPECT_EQ(notes, (Notes{{0, -16}, {0, -99}}));
}

TEST_F(ScrollBarTest, ADragAlongAnEmptyTrackChangesNothing) {
  bar->resize(30, TVekScrollBar::kThickness);  // narrower than the two buttons
  bar->UpdateThumb();
  EXPECT_EQ(bar->TrackLength(), 0);
  bar->PressThumb(0);
  bar->MoveThumb(40);
  bar->ReleaseThumb();
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_TRUE(notes.empty());
}

TEST(ScrollBarPattern, TrackPatternAlternatesWhiteAndTheScrollBarColour) {
  lumbra::test::qtApp();
  const QColor grey(200, 200, 200);
  const QImage pattern = TVekScrollBar::TrackPattern(grey);
  ASSERT_EQ(pattern.size(), QSize(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(pattern.pixelColor(x, y), (x + y) % 2 ? QColor(Qt::white) : grey) << x << "," << y;
    }
  }
}

TEST(ScrollBarGlyphs, ArrowGlyphsAreInTheResources) {
  lumbra::test::qtApp();
  TVekScrollBar bar(0);  // registers the resources
  for (const char* name : {":/bitmaps/LEFT", ":/bitmaps/RIGHT", ":/bitmaps/UP", ":/bitmaps/DOWN"}) {
    const QImage glyph(QString::fromLatin1(name));
    EXPECT_FALSE(glyph.isNull()) << name;
  }
}

}  // namespace
