#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "support/qt_app.h"
#include "headers/seis_hdr_descr.h"
#include "plot/plot_test_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/message_services.h"
#include "view/qt_target_device.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_box.h"
#include "support/display_edit.h"

namespace {

using lumbra::MessageCall;
using lumbra::RecordingMessageServices;
using lumbra::TSeisWinTmp;
using lumbra::test::CountingFile;
using lumbra::test::SeismicFixture;
using lumbra::test::TempDir;

constexpr double kMmPerInch = 25.4;

// Pixel extent of count units at mm millimetres per unit on a screen of dpi dots per inch.
int extent(double count, double mm, double dpi) {
  return static_cast<int>(count * mm * dpi / kMmPerInch + 0.5);
}

class SeisViewTest : public ::testing::Test, protected lumbra::test::WithQtApp {
 protected:
  SeisViewTest() : view(&messages) {
    view.resize(640, 420);
    view.show();
  }

  // Writes a SEG-Y file of IEEE samples and loads it into the view through a counting reader.
  int load(int64_t traces, int samples, int intervalUs, std::function<double(int64_t, int)> value = nullptr,
           std::function<void(int64_t, std::vector<lumbra::test::FixtureField>&)> fields = nullptr,
           const std::string& name = "view.sgy") {
    SeismicFixture f;
    f.format = 5;
    f.traces = traces;
    f.samples = samples;
    f.intervalUs = intervalUs;
    if (value) f.value = std::move(value);
    if (fields) f.traceFields = std::move(fields);
    const std::string path = dir.file(name);
    f.write(path);
    auto counting = std::make_unique<CountingFile>();
    file = counting.get();
    return view.LoadFile(path, std::move(counting));
  }

  int pageWidth() const { return view.ScrollBox()->PaintBox()->width(); }
  int pageHeight() const { return view.ScrollBox()->PaintBox()->height(); }
  int hRange() const { return view.ScrollBox()->HorzBar()->Range(); }
  int vRange() const { return view.ScrollBox()->VertBar()->Range(); }
  double dpiX() const { return view.logicalDpiX(); }
  double dpiY() const { return view.logicalDpiY(); }

  TempDir dir;
  RecordingMessageServices messages;
  TSeisWinTmp view;
  CountingFile* file = nullptr;
};

TEST_F(SeisViewTest, TheDisplayStateReachesThePlotAndTheFileAndIsSignalled) {
  ASSERT_GE(load(40, 200, 4000), 0);
  int changes = 0;
  QObject::connect(&view, &TSeisWinTmp::DisplayChanged, [&changes] { ++changes; });
  view.SetDisplay(view.Display());
  EXPECT_EQ(changes, 0);  // nothing changed, nothing told

  using lumbra::DisplayState;
  using lumbra::GfxSeisObj;
  const int cdp = view.File()->hdrDescr().findByName("CDP");
  ASSERT_GE(cdp, 0);
  struct Case {
    const char* name;
    std::function<void(DisplayState&)> edit;
    std::function<void()> check;
  } cases[] = {
      {"processing goes to the file",
       [](DisplayState& d) {
         d.processing.agcOn = true;
         d.processing.agcWindowMs = 250;
       },
       [this] {
         EXPECT_TRUE(file->processingParams().agcOn);
         EXPECT_DOUBLE_EQ(file->processingParams().agcWindowMs, 250);
       }},
      {"reversed direction", [](DisplayState& d) { d.reversed = true; },
       [this] { EXPECT_TRUE(view.TracePanel().TraceReversed()); }},
      {"grey density without wiggles, negative fill",
       [](DisplayState& d) {
         d.wiggles = false;
         d.densityMode = 1;
         d.fillMode = 2;
       },
       [this] {
         EXPECT_EQ(view.TracePanel().Mode(), GfxSeisObj::kModeInterpolated);
         EXPECT_EQ(view.TracePanel().Fill(), -1);
         const auto grey = lumbra::DensityColours(view.Display());
         EXPECT_EQ(view.SectionCanvas().MasterPalette()[lumbra::Gfx::kRampFirst + 100].red, grey[100].red);
       }},
      {"gains and colours",
       [](DisplayState& d) {
         d.wiggleGain = 4;
         d.colorGain = 8;
         d.wiggleColor = 2;
         d.fillColor = 5;
         d.selectedColor = 9;
       },
       [this] {
         EXPECT_DOUBLE_EQ(view.TracePanel().WiggleAmp(), 0.25);
         EXPECT_DOUBLE_EQ(view.TracePanel().DensityAmp(), 0.125);
         EXPECT_EQ(view.TracePanel().LineIndex(), 2);
         EXPECT_EQ(view.TracePanel().FillIndex(), 5);
         EXPECT_EQ(view.CurrentTraceObject().LineIndex(), 9);
       }},
      {"a zero gain keeps the amplitude", [](DisplayState& d) { d.wiggleGain = 0; },
       [this] { EXPECT_DOUBLE_EQ(view.TracePanel().WiggleAmp(), 0.25); }},
      {"scales lay the section out again", [](DisplayState& d) { d.SetTracesPerCm(1); },
       [this] { EXPECT_EQ(hRange(), extent(40, 10, dpiX())); }},
      {"labels are scanned",
       [cdp](DisplayState& d) {
         d.labels = {{cdp, 100, 5}};
       },
       [this] {
         ASSERT_NE(view.LabelMarks(), nullptr);
         EXPECT_TRUE(view.LabelMarks()[0][0]);  // CDP 100
         EXPECT_FALSE(view.LabelMarks()[0][1]);
         EXPECT_TRUE(view.LabelMarks()[0][5]);
       }},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumbra::test::editDisplay(view, c.edit);
    EXPECT_EQ(changes, ++expected);
    c.check();
  }
}

TEST_F(SeisViewTest, LoadingSetsScrollRangesFromTheScalesAndASecondFileKeepsTheView) {
  EXPECT_EQ(view.File()->isOpen(), false);
  EXPECT_TRUE(view.FileName().empty());
  ASSERT_GE(load(300, 500, 4000), 0);  // 2 seconds
  EXPECT_EQ(view.File(), file);
  EXPECT_EQ(view.FileName(), dir.file("view.sgy"));
  ASSERT_GT(pageWidth(), 100);
  ASSERT_GT(pageHeight(), 100);

  // Defaults: 4 traces per cm, 5 cm per second.
  EXPECT_DOUBLE_EQ(view.Display().TracesPerCm(), 4.0);
  EXPECT_DOUBLE_EQ(view.Display().CmPerSec(), 5.0);
  EXPECT_EQ(hRange(), extent(300, 2.5, dpiX()));
  EXPECT_EQ(vRange(), extent(2.0, 50.0, dpiY()));
  EXPECT_EQ(view.CurrentTrace(), -1);

  // The window shows the drawn section and the time axis beside it.
  auto darkPixels = [](QWidget* w) {
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 128;
    return dark;
  };
  EXPECT_EQ(darkPixels(view.ScrollBox()->PaintBox()), 0);  // colour index 0 is white
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.wiggleColor = lumbra::Gfx::kTextBlack; });
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.fillColor = lumbra::Gfx::kTextBlack; });
  view.Redraw();
  EXPECT_GT(darkPixels(view.ScrollBox()->PaintBox()), pageWidth());
  EXPECT_GT(darkPixels(view.TimeLab()), 2 * view.TimeLab()->height());
  if (const char* out = getenv("LUMBRA_VIEW_SHOT")) view.grab().save(out);

  // A scale change followed by a re-layout: 0 traces per cm counts as 10.
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.SetTracesPerCm(0); });
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.SetCmPerSec(2); });
  view.Relayout();
  EXPECT_DOUBLE_EQ(view.Display().TracesPerCm(), 10.0);
  EXPECT_EQ(hRange(), extent(300, 1.0, dpiX()));
  EXPECT_EQ(vRange(), extent(2.0, 20.0, dpiY()));

  // A position beyond the canvas end is pulled back so the window ends at the canvas end.
  view.ScrollBox()->SetHorzPosition(hRange());
  view.ScrollBox()->SetVertPosition(vRange());
  view.Relayout();
  EXPECT_EQ(view.HorzPosition(), std::max(0, hRange() - pageWidth()));
  EXPECT_EQ(view.VertPosition(), std::max(0, vRange() - pageHeight()));
  const int h = view.HorzPosition();

  // A smaller second file keeps the scales and the position, clamped to its canvas.
  ASSERT_GE(load(200, 250, 4000, nullptr, nullptr, "second.sgy"), 0);
  EXPECT_DOUBLE_EQ(view.Display().TracesPerCm(), 10.0);
  EXPECT_DOUBLE_EQ(view.Display().CmPerSec(), 2.0);
  EXPECT_EQ(hRange(), extent(200, 1.0, dpiX()));
  EXPECT_EQ(view.HorzPosition(), std::min(h, std::max(0, hRange() - pageWidth())));
  EXPECT_EQ(view.VertPosition(), std::max(0, vRange() - pageHeight()));
  EXPECT_EQ(view.ZoomStack().Count(), 0);

  // A file that cannot be opened leaves no file shown.
  EXPECT_EQ(view.LoadFile(dir.file("missing.sgy")), lumbra::kOpenCannotOpen);
  EXPECT_TRUE(view.FileName().empty());
}

TEST_F(SeisViewTest, ZoomStackFitAndInOutKeepTheTopLeftPosition) {
  ASSERT_GE(load(100, 2000, 2000), 0);  // 4 seconds
  view.Zoom(3);                         // empty stack: nothing changes
  EXPECT_DOUBLE_EQ(view.Display().TracesPerCm(), 4.0);

  // Zoom in and scroll somewhere inside the canvas.
  view.Zoom(4);
  EXPECT_DOUBLE_EQ(view.TraceScale(), 2.5 * 1.5);
  EXPECT_DOUBLE_EQ(view.TimeScale(), 50 * 1.5);
  view.ScrollBox()->SetHorzPosition(hRange() / 3);
  view.ScrollBox()->SetVertPosition(vRange() / 3);
  const int h0 = view.HorzPosition(), v0 = view.VertPosition();
  const auto before = view.VisibleWorldRect().topLeft;

  // In, then out: the same scales and the same top-left position.
  view.Zoom(4);
  const auto inner = view.VisibleWorldRect().topLeft;
  EXPECT_NEAR(inner.trace, before.trace, 1.0 / view.TracePanel().PixelsPerTrace());
  EXPECT_NEAR(inner.time, before.time, 1.0 / view.TracePanel().PixelsPerTime());
  view.Zoom(5);
  EXPECT_NEAR(view.TraceScale(), 2.5 * 1.5, 1e-12);
  EXPECT_NEAR(view.TimeScale(), 50 * 1.5, 1e-12);
  EXPECT_NEAR(view.HorzPosition(), h0, 1);
  EXPECT_NEAR(view.VertPosition(), v0, 1);

  // Fit: 0 ... 101 trace spacings across the width, the whole time range down the height.
  view.Zoom(1);
  EXPECT_EQ(view.HorzPosition(), 0);
  EXPECT_EQ(view.VertPosition(), 0);
  EXPECT_NEAR(view.TracePanel().PixelsPerTrace() * 101, pageWidth(), 1e-6);
  EXPECT_NEAR(view.TracePanel().PixelsPerTime() * 4.0, pageHeight(), 1e-6);
  EXPECT_LE(hRange(), pageWidth());
  EXPECT_EQ(vRange(), pageHeight());
  const double fitTrace = view.TraceScale(), fitTime = view.TimeScale();

  // Fit traces only / time only keep the other scale.
  view.Zoom(10);  // time in
  view.Zoom(7);
  EXPECT_DOUBLE_EQ(view.TraceScale(), fitTrace);
  EXPECT_DOUBLE_EQ(view.TimeScale(), fitTime * 1.5);
  EXPECT_EQ(view.ZoomStack().Count(), 6);

  // Previous walks back through every zoom; once empty it changes nothing.
  view.Zoom(3);
  EXPECT_DOUBLE_EQ(view.TimeScale(), fitTime * 1.5);
  view.Zoom(3);
  EXPECT_DOUBLE_EQ(view.TimeScale(), fitTime);
  view.Zoom(3);  // before the fit
  EXPECT_NEAR(view.TraceScale(), 2.5 * 1.5, 1e-12);
  EXPECT_NEAR(view.HorzPosition(), h0, 1);
  view.Zoom(3);
  view.Zoom(3);
  EXPECT_EQ(view.HorzPosition(), h0);
  EXPECT_DOUBLE_EQ(view.TraceScale(), 2.5 * 1.5);
  view.Zoom(3);
  EXPECT_DOUBLE_EQ(view.TraceScale(), 2.5);
  EXPECT_EQ(view.ZoomStack().Count(), 0);
  view.Zoom(3);
  EXPECT_DOUBLE_EQ(view.TraceScale(), 2.5);
  EXPECT_EQ(view.HorzPosition(), 0);

  // The window zoom: the rectangle's ranges fill the window, its corner at the top-left.
  view.Zoom(2);
  EXPECT_TRUE(view.WindowZoomArmed());
  const auto a = view.PixelToWorld(40, 30);
  const auto b = view.PixelToWorld(140, 90);
  view.ZoomToRect(140, 90, 40, 30);
  EXPECT_FALSE(view.WindowZoomArmed());
  EXPECT_NEAR(view.TracePanel().PixelsPerTrace() * (b.trace - a.trace), pageWidth(), 1e-6);
  EXPECT_NEAR(view.TracePanel().PixelsPerTime() * (b.time - a.time), pageHeight(), 1e-6);
  const auto corner = view.VisibleWorldRect().topLeft;
  EXPECT_NEAR(corner.trace, a.trace, 1.0 / view.TracePanel().PixelsPerTrace());
  EXPECT_NEAR(corner.time, a.time, 1.0 / view.TracePanel().PixelsPerTime());
  view.Zoom(3);
  EXPECT_DOUBLE_EQ(view.TraceScale(), 2.5);
}

TEST_F(SeisViewTest, CurrentTraceSteppingAndScrollingToTheTrace) {
  ASSERT_GE(load(400, 100, 4000), 0);
  std::vector<int> shown;
  view.OnCurrentTrace = [&](int n) { shown.push_back(n); };

  struct Step {
    int next;  // > 0 NextTrace, < 0 PrevTrace with -next
    int current;
    bool notified;
  };
  // From none: step 1 gives 0 (nothing shown), then 1; step 5 then 4 more; past the end is only
  // recorded and the way back shows the last trace; stepping below 1 clears.
  const std::vector<Step> steps = {{1, 0, false},   {1, 1, true},    {5, 6, true},    {394, 400, true},
                                   {1, 401, false}, {-1, 400, true}, {-398, 2, true}, {-5, -3, true}};
  for (const Step& s : steps) {
    shown.clear();
    if (s.next > 0)
      view.NextTrace(s.next);
    else
      view.PrevTrace(-s.next);
    EXPECT_EQ(view.CurrentTrace(), s.current) << "step " << s.next;
    EXPECT_EQ(shown.size(), s.notified ? 1u : 0u) << "step " << s.next;
  }

  // Trace 400 lies beyond the first screen: the view scrolled to the canvas end.
  view.SelectTrace(400);
  EXPECT_EQ(view.HorzPosition(), hRange() - pageWidth());
  EXPECT_DOUBLE_EQ(view.CurrentTraceObject().Position(), 400);
  EXPECT_EQ(view.CurrentTraceObject().TraceIndex(), 399);

  // A trace in the middle is centred.
  view.SelectTrace(200);
  const double x200 = 200 * view.TracePanel().PixelsPerTrace();
  EXPECT_NEAR(view.HorzPosition(), x200 - pageWidth() / 2, 1.5);

  // Reversed: display number 1 stays the leftmost column and shows the last data trace.
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.reversed = true; });
  view.SelectTrace(1);
  EXPECT_EQ(view.HorzPosition(), 0);
  EXPECT_LT(view.CurrentTraceObject().PixelPosition(), 2 * view.TracePanel().PixelsPerTrace());
  EXPECT_EQ(view.CurrentTraceObject().TraceIndex(), 0);
  ASSERT_TRUE(view.CurrentTraceObject().TraceReversed());
  const int n = file->sampleCount();
  const float* last = file->traceSamples(399, false);
  ASSERT_NE(last, nullptr);
  const std::vector<float> lastTrace(last, last + n);
  const float* shownSamples = file->traceSamples(0, true);
  ASSERT_NE(shownSamples, nullptr);
  EXPECT_EQ(std::vector<float>(shownSamples, shownSamples + n), lastTrace);
}

TEST_F(SeisViewTest, OnlyTheVisibleTracesAreRead) {
  const int64_t traces = 20000;
  ASSERT_GE(load(traces, 8, 4000), 0);
  const double ppt = view.TracePanel().PixelsPerTrace();
  const int64_t perScreen = static_cast<int64_t>(pageWidth() / ppt) + 1;
  ASSERT_LT(perScreen * 10, traces);
  auto distinct = file->distinctReads();
  ASSERT_FALSE(distinct.empty());
  // A wiggle may swing up to ten trace spacings beyond its own band.
  EXPECT_LE(*distinct.rbegin(), perScreen + 11);
  EXPECT_LE(static_cast<int64_t>(distinct.size()), perScreen + 22);

  // Scrolling far to the right reads only the traces now in view.
  file->reads.clear();
  const int to = hRange() / 2;
  view.ScrollBox()->SetHorzPosition(to);
  view.ScrollBox()->NotifyScroll(-to, 0);
  distinct = file->distinctReads();
  ASSERT_FALSE(distinct.empty());
  const int64_t firstVisible = static_cast<int64_t>(to / ppt);
  EXPECT_GE(*distinct.begin(), firstVisible - 11);
  EXPECT_LE(*distinct.rbegin(), firstVisible + perScreen + 11);
  EXPECT_LE(static_cast<int64_t>(distinct.size()), perScreen + 22);
}

TEST_F(SeisViewTest, HeaderScanMarksLabelsReportsProgressAndAppliesTheDelay) {
  // No label with a step and no delay: no scan, no wait box.
  ASSERT_GE(load(30, 50, 4000), 0);
  EXPECT_EQ(messages.count(MessageCall::Kind::Wait), 0u);

  // Label 0: CDP (100 + k) from 100 every 10; label 1: step 0 marks everything.
  int cdp = -1;
  auto& cat = view.File()->hdrDescr();
  for (int i = 0; i < cat.fieldCount(); ++i)
    if (cat.position(i) == 21) cdp = i;
  ASSERT_GE(cdp, 0);
  const int headers[] = {cdp, cdp};
  const int from[] = {100, 0};
  const int step[] = {10, 0};
  lumbra::test::editDisplay(
      view, [&](lumbra::DisplayState& d) { d.labels = lumbra::test::labelRows(2, headers, from, step); });
  messages.clear();
  ASSERT_GE(load(30, 50, 4000, nullptr,
                 [](int64_t k, std::vector<lumbra::test::FixtureField>& h) {
                   h.push_back({109, 2, 4.0 * static_cast<double>(k)});
                 }),
            0);
  const auto waits = messages.callsOf(MessageCall::Kind::Wait);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[0].text, "Scanning Trace Headers ...");
  EXPECT_EQ(waits[1].text, "");
  const auto progress = messages.callsOf(MessageCall::Kind::Progress);
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front().value, 0);
  EXPECT_GT(progress[progress.size() - 2].value, 90);
  EXPECT_EQ(progress.back().value, 0);
  EXPECT_EQ(messages.calls().back(), (MessageCall{MessageCall::Kind::Wait, "", 0}));
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ(view.LabelMarks()[0][k], k % 10 == 0) << k;
    EXPECT_TRUE(view.LabelMarks()[1][k]) << k;
  }
  EXPECT_EQ(view.DelayMin(), 0);
  EXPECT_EQ(view.DelayMax(), 4 * 29);
  EXPECT_GT(view.HdrsLabPanel()->height(), 4);

  // The labels stand inside the strip: nothing is drawn in its top two pixel rows (a label cut by
  // the top edge would show there), while the rows below do hold the labels.
  view.HdrsLab()->grab();  // paints the strip now
  const lumbra::Gfx& strip = view.HdrsCanvas();
  ASSERT_GT(strip.Height(), 6);
  auto inkInRow = [&](int y) {
    int ink = 0;
    for (int x = 0; x < strip.Width(); ++x) ink += strip.Row(y)[x] != strip.Row(0)[0];
    return ink;
  };
  EXPECT_EQ(inkInRow(0) + inkInRow(1), 0);
  int below = 0;
  for (int y = 2; y < strip.Height(); ++y) below += inkInRow(y);
  EXPECT_GT(below, 0);

  // The delay: the file shifts each trace and the canvas grows by the delay range.
  const int vBefore = vRange();
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.useDelay = true; });
  EXPECT_TRUE(view.File()->headerDelayOn());
  EXPECT_GT(view.File()->sampleCount(true), 50);
  EXPECT_EQ(vRange(), extent(view.File()->sampleCount(true) * 0.004, 50.0, dpiY()));
  EXPECT_GT(vRange(), vBefore);
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.useDelay = false; });
  EXPECT_FALSE(view.File()->headerDelayOn());
  EXPECT_EQ(vRange(), vBefore);
}

TEST_F(SeisViewTest, AutoGainUsesTheLargestAbsoluteSampleOfTheCurrentTrace) {
  // Trace 0 is all zeros; trace k > 0 peaks at -25 k.
  ASSERT_GE(load(5, 40, 4000, [](int64_t k, int i) { return i == 7 ? -25.0 * k : 0.0; }), 0);
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.wiggleGain = 3; });
  lumbra::test::editDisplay(view, [&](lumbra::DisplayState& d) { d.colorGain = 3; });
  view.AutoGain(3);  // no current trace: the first trace, all zeros
  EXPECT_DOUBLE_EQ(view.Display().wiggleGain, 1.0);
  EXPECT_DOUBLE_EQ(view.Display().colorGain, 1.0);
  view.SelectTrace(3);
  view.AutoGain(1);
  EXPECT_DOUBLE_EQ(view.Display().wiggleGain, 2.0 / 50);
  EXPECT_DOUBLE_EQ(view.Display().colorGain, 1.0);
  EXPECT_DOUBLE_EQ(view.TracePanel().WiggleAmp(), 25.0);
  view.SelectTrace(5);
  view.AutoGain(2);
  EXPECT_DOUBLE_EQ(view.Display().colorGain, 2.0 / 100);
  EXPECT_DOUBLE_EQ(view.Display().wiggleGain, 2.0 / 50);
}

TEST(QtTargetDeviceTest, CopiesAndStretchesIndexedPixelsThroughTheColourTable) {
  lumbra::test::qtApp();
  lumbra::Gfx canvas;
  lumbra::QtTargetDevice device;
  canvas.SetTargetDevice(&device);
  canvas.SetViewPort(0, 0, 4, 3);
  canvas.DrawHLine(1, 0, 3, 1, lumbra::Gfx::kBlack);
  canvas.DrawVLine(3, 0, 2, 1, 2);  // a fixed colour
  const lumbra::PalEntry c2 = lumbra::Gfx::FixedColours()[2];

  QImage copy(4, 3, QImage::Format_RGB32);
  copy.fill(Qt::green);
  {
    QPainter painter(&copy);
    device.SetPainter(&painter);
    canvas.Copy2Dc();
  }
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  EXPECT_EQ(copy.pixel(0, 0), white);
  EXPECT_EQ(copy.pixel(1, 1), black);
  EXPECT_EQ(copy.pixel(3, 2), qRgb(c2.red, c2.green, c2.blue));

  QImage stretched(10, 8, QImage::Format_RGB32);
  stretched.fill(Qt::green);
  {
    QPainter painter(&stretched);
    device.SetPainter(&painter);
    canvas.Print2Dc(2, 2);  // same size at an offset
  }
  device.SetPainter(nullptr);
  EXPECT_EQ(stretched.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(stretched.pixel(2, 2), white);
  EXPECT_EQ(stretched.pixel(3, 3), black);
  canvas.Copy2Dc();  // no painter: nothing happens
}

}  // namespace
