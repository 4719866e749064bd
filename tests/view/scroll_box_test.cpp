/*
 * Checks the scroll box, which joins two scroll bars and a paint box, and then the paint box
 * alone, by sending Qt events to the widgets and comparing what their callbacks report. A press on
 * a bar moves that bar's position and reaches OnScroll as a horizontal and vertical delta, which
 * the box fixture appends to a log. Positions set through the owner's setters stay out of that
 * log. The paint box tests look at rendered pixels, the update rectangle and the order of handler
 * calls.
 */
#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/qt_app.h"
#include "view/t_s_pnt_box.h"
#include "view/t_vek_scroll_box.h"

namespace {

using lumbra::ThumbGeometry;
using lumbra::TSPntBox;
using lumbra::TVekScrollBar;
using lumbra::TVekScrollBox;

void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  // sendEvent delivers synchronously, so the handlers have run when this returns and callers can
  // check results at once.
  QCoreApplication::sendEvent(w, &event);
}

// No repeat tick is run between press and release, so a click on an arrow gives a single step.
void click(QWidget* w, QPoint at) {
  sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

// A 300 x 200 box: paint box 284 x 184, horizontal track 268, vertical track 152.
class ScrollBoxTest : public ::testing::Test, protected lumbra::test::WithQtApp {
 protected:
  void SetUp() override {
    box.resize(300, 200);
    box.OnScroll = [this](int sx, int sy) { scrolls.emplace_back(sx, sy); };
    box.show();
  }

  using Scrolls = std::vector<std::pair<int, int>>;
  TVekScrollBox box;
  Scrolls scrolls;
};

TEST_F(ScrollBoxTest, BarsAlongTheBottomAndRightAroundThePaintBox) {
  // The bottom bar also takes the corner, so its track is 300 - 2 * 16 = 268, while the right bar
  // stops above it at 184 and keeps 184 - 2 * 16 = 152.
  EXPECT_EQ(box.HorzBar()->geometry(), QRect(0, 184, 300, 16));  // spans the full width
  EXPECT_EQ(box.VertBar()->geometry(), QRect(284, 0, 16, 184));
  EXPECT_EQ(box.PaintBox()->geometry(), QRect(0, 0, 284, 184));
  EXPECT_EQ(box.HorzBar()->Orientation(), 0);
  EXPECT_EQ(box.VertBar()->Orientation(), 1);
  // The pages are the paint box's size.
  EXPECT_EQ(box.HorzBar()->Page(), 284);
  EXPECT_EQ(box.VertBar()->Page(), 184);
}

TEST_F(ScrollBoxTest, StartsWithEmptyRangesAndCannotScroll) {
  EXPECT_EQ(box.HorzBar()->Range(), 0);
  EXPECT_EQ(box.VertBar()->Range(), 0);
  EXPECT_EQ(box.HorzPosition(), 0);
  EXPECT_EQ(box.VertPosition(), 0);
  EXPECT_EQ(box.HorzBar()->Thumb(), (ThumbGeometry{0, 268}));
  // x 292 lies in the right arrow (284..299) and y 176 in the down arrow (168..183), so both
  // clicks hit a button and are refused because the range is 0.
  click(box.HorzBar(), QPoint(292, 8));
  click(box.VertBar(), QPoint(8, 176));
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollBoxTest, PositionsAndRangesAreStoredAsGivenWithoutScrollEvents) {
  box.SetHorzRange(1000);
  box.SetHorzPosition(5000);  // beyond the range: the owner clamps
  EXPECT_EQ(box.HorzPosition(), 5000);
  box.SetHorzRange(2000);  // the position is kept
  EXPECT_EQ(box.HorzPosition(), 5000);
  box.SetVertRange(800);
  box.SetVertPosition(-7);
  EXPECT_EQ(box.VertPosition(), -7);
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollBoxTest, UserScrollingIsReportedAsOldMinusNew) {
  box.SetHorzRange(1000);
  box.SetVertRange(1000);
  click(box.HorzBar(), QPoint(292, 8));  // right arrow
  click(box.VertBar(), QPoint(8, 176));  // down arrow
  click(box.VertBar(), QPoint(8, 3));    // up arrow
  // a press on the horizontal track after the thumb: half the 284-pixel page
  click(box.HorzBar(), QPoint(16 + 260, 8));
  // The thumb is 268 / 1000 * 284 = 76 pixels long, so track pixel 260 lies after it. The
  // horizontal position goes 0, 16, 158, and the last delta is 16 - 158 = -142.
  EXPECT_EQ(scrolls, (Scrolls{{-16, 0}, {0, -16}, {0, 16}, {-142, 0}}));
  EXPECT_EQ(box.HorzPosition(), 158);
  EXPECT_EQ(box.VertPosition(), 0);
}

TEST_F(ScrollBoxTest, ADraggedThumbScrollsOnceWhenReleased) {
  box.SetVertRange(1840);  // page 184: thumb 152 / 1840 * 184 = 15.2 -> 15
  ASSERT_EQ(box.VertBar()->Thumb(), (ThumbGeometry{0, 15}));
  TVekScrollBar* bar = box.VertBar();
  sendMouse(bar, QEvent::MouseButtonPress, QPoint(8, 16 + 5), Qt::LeftButton, Qt::LeftButton);
  // These are 35 one-pixel moves. Rounding each to 1840 / 152 = 12 would add up to 420, so the 424
  // below holds only if the position comes from the whole distance since the press.
  for (int y = 6; y <= 40; ++y)
    sendMouse(bar, QEvent::MouseMove, QPoint(8, 16 + y), Qt::NoButton, Qt::LeftButton);
  EXPECT_TRUE(scrolls.empty());
  sendMouse(bar, QEvent::MouseButtonRelease, QPoint(8, 16 + 40), Qt::LeftButton, Qt::NoButton);
  // 1840 * 35 / 152 = 423.7 -> 424
  EXPECT_EQ(box.VertPosition(), 424);
  EXPECT_EQ(scrolls, (Scrolls{{0, -424}}));
}

TEST_F(ScrollBoxTest, ResizingReLaysBothThumbsAndKeepsPositions) {
  box.SetHorzRange(1000);
  box.SetVertRange(1000);
  box.SetHorzPosition(300);
  box.SetVertPosition(400);
  box.resize(516, 416);  // paint box 500 x 400, tracks 484 and 368
  EXPECT_EQ(box.HorzBar()->Page(), 500);
  // The start is the free track times the position over the scrollable span: (484 - 242) * 300 /
  // (1000 - 500) = 145.2, shown as 145.
  EXPECT_EQ(box.HorzBar()->Thumb(), (ThumbGeometry{145, 242}));  // 484 / 1000 * 500; 242 * 300 / 500
  EXPECT_EQ(box.VertBar()->Thumb(), (ThumbGeometry{147, 147}));  // 368 / 1000 * 400 = 147.2; 221 * 400 / 600
  EXPECT_EQ(box.HorzPosition(), 300);
  EXPECT_EQ(box.VertPosition(), 400);
  EXPECT_TRUE(scrolls.empty());
}

TEST_F(ScrollBoxTest, ScrollNotificationsWithoutMovementOrHandlerAreDropped) {
  box.NotifyScroll(0, 0);
  EXPECT_TRUE(scrolls.empty());
  box.NotifyScroll(3, 0);
  EXPECT_EQ(scrolls, (Scrolls{{3, 0}}));
  box.OnScroll = nullptr;
  box.SetHorzRange(1000);
  // The position ends at 16, one step from 0, which also shows that NotifyScroll(3, 0) only
  // reported and moved no bar.
  click(box.HorzBar(), QPoint(292, 8));  // no handler: the position still moves
  EXPECT_EQ(box.HorzPosition(), 16);
}

TEST_F(ScrollBoxTest, ThePaintBoxPaintIsForwardedWithTheBoxAsSender) {
  std::vector<QObject*> senders;
  box.OnPaint = [&](QObject* sender) {
    senders.push_back(sender);
    QPainter* canvas = box.PaintBox()->Canvas();
    // A failing ASSERT leaves only this lambda, not the test, but it does keep the null canvas
    // from being used below.
    ASSERT_NE(canvas, nullptr);
    canvas->fillRect(QRect(0, 0, 10, 10), Qt::blue);
  };
  const QImage picture = box.PaintBox()->grab().toImage();
  ASSERT_FALSE(senders.empty());
  EXPECT_EQ(senders.front(), &box);
  EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(box.PaintBox()->Canvas(), nullptr);  // only valid while painting
}

// ---- the paint box on its own -------------------------------------------------------------------

class PaintBoxTest : public ::testing::Test, protected lumbra::test::WithQtApp {
 protected:
  void SetUp() override {
    pb.resize(60, 40);
    pb.show();
  }
  // Paints the box for rect into a magenta image, with no background drawn by the toolkit.
  QImage render(const QRect& rect) {
    QImage image(pb.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    // The offset equals the rectangle's corner, so painted pixels keep their widget coordinates in
    // the image. With empty flags Qt draws no background itself, and whatever the paint box leaves
    // alone stays magenta.
    pb.render(&image, rect.topLeft(), QRegion(rect), QWidget::RenderFlags());
    return image;
  }
  TSPntBox pb;
};

TEST_F(PaintBoxTest, BackgroundIsErasedOnlyWhenBgEraseIsSet) {
  int painted = 0;
  pb.OnPaint = [&](QObject* sender) {
    EXPECT_EQ(sender, &pb);
    ++painted;
  };
  const QColor background = pb.palette().color(pb.backgroundRole());
  // If the background were magenta too, an erased and an untouched pixel would look the same.
  ASSERT_NE(background, QColor(Qt::magenta));

  EXPECT_TRUE(pb.BgErase);
  EXPECT_EQ(render(pb.rect()).pixelColor(30, 20), background);
  pb.BgErase = false;
  EXPECT_EQ(render(pb.rect()).pixelColor(30, 20), QColor(Qt::magenta));
  // One call for each render: OnPaint runs whether or not the background is erased.
  EXPECT_EQ(painted, 2);
}

TEST_F(PaintBoxTest, TheUpdateRectangleIsCapturedBeforeOnPaint) {
  QRect seen;
  pb.OnPaint = [&](QObject*) { seen = pb.UpdateRect(); };
  render(QRect(10, 5, 20, 15));
  EXPECT_EQ(seen, QRect(10, 5, 20, 15));
}

TEST_F(PaintBoxTest, PointerEventsGoToTheHandlersAndStayInThePaintBox) {
  std::vector<std::string> log;
  pb.OnMouseDown = [&](QObject* s, QMouseEvent* e) {
    EXPECT_EQ(s, &pb);
    log.push_back("down " + std::to_string(e->position().toPoint().x()));
  };
  pb.OnMouseUp = [&](QObject*, QMouseEvent*) { log.push_back("up"); };
  pb.OnMouseMove = [&](QObject*, QMouseEvent*) { log.push_back("move"); };
  pb.OnDblClick = [&](QObject*) { log.push_back("dbl"); };
  pb.OnMouseEnter = [&](QObject*) { log.push_back("enter"); };
  pb.OnMouseLeave = [&](QObject*) { log.push_back("leave"); };
  pb.OnResize = [&](QObject*) { log.push_back("resize"); };

  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), pb.mapToGlobal(QPointF(1, 1)));
  QCoreApplication::sendEvent(&pb, &enter);
  // Qt drops a move without a held button unless the widget has mouse tracking on, so the "move"
  // entry depends on it.
  sendMouse(&pb, QEvent::MouseMove, QPoint(4, 4), Qt::NoButton, Qt::NoButton);  // no button held
  sendMouse(&pb, QEvent::MouseButtonPress, QPoint(7, 4), Qt::LeftButton, Qt::LeftButton);
  sendMouse(&pb, QEvent::MouseButtonRelease, QPoint(7, 4), Qt::LeftButton, Qt::NoButton);
  // A double-click logs two entries, "dbl" and then "down 8", because OnMouseDown is called after
  // OnDblClick.
  sendMouse(&pb, QEvent::MouseButtonDblClick, QPoint(8, 4), Qt::LeftButton, Qt::LeftButton);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&pb, &leave);
  // The widget is already visible, so Qt sends the resize event at once, before the log is
  // compared.
  pb.resize(70, 40);

  EXPECT_EQ(log,
            (std::vector<std::string>{"enter", "move", "down 7", "up", "dbl", "down 8", "leave", "resize"}));
  EXPECT_TRUE(pb.hasMouseTracking());
}

// Qt offers a mouse event that a child ignores to its parent, so the box's count stays 0 only if
// the paint box accepts the press.
TEST_F(ScrollBoxTest, PointerEventsOfThePaintBoxDoNotReachTheBox) {
  int boxDowns = 0;
  int paintBoxDowns = 0;
  box.OnMouseDown = [&](QObject*, QMouseEvent*) { ++boxDowns; };
  box.PaintBox()->OnMouseDown = [&](QObject*, QMouseEvent*) { ++paintBoxDowns; };
  click(box.PaintBox(), QPoint(20, 20));
  EXPECT_EQ(paintBoxDowns, 1);
  EXPECT_EQ(boxDowns, 0);
}

}  // namespace
