#include "survey_win/t_time_slice.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "plot/display_state.h"
#include "support/fixture_writer.h"
#include "support/qt_app.h"
#include "support/test_paths.h"
#include "survey/survey_geometry.h"
#include "survey_win/survey_test_file.h"
#include "survey_win/survey_picture_area.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Inlines 1..3 by crosslines 101..104 with the cell (2, 102) a hole; IEEE samples whose value
// names the trace and the sample: trace k, sample i holds (k + 1) / 16 - i / 256 (exact in a
// single).
constexpr int kSamples = 12;
float sampleOf(int64_t k, int i) { return static_cast<float>((k + 1) / 16.0 - i / 256.0); }

SeismicFixture sliceFixture() {
  std::vector<std::pair<int, int>> cells;
  for (int i = 1; i <= 3; ++i)
    for (int j = 101; j <= 104; ++j)
      if (!(i == 2 && j == 102)) cells.emplace_back(i, j);
  SeismicFixture f;
  f.format = 5;
  f.traces = static_cast<int64_t>(cells.size());
  f.samples = kSamples;
  f.value = [](int64_t k, int i) { return static_cast<double>(sampleOf(k, i)); };
  f.traceFields = [cells](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({189, 4, static_cast<double>(cells[static_cast<size_t>(k)].first)});
    h.push_back({193, 4, static_cast<double>(cells[static_cast<size_t>(k)].second)});
  };
  return f;
}

class TimeSliceViewTest : public ::testing::Test, public test::WithQtApp {
 protected:
  void SetUp() override {
    survey.open(sliceFixture(), dir.file("cube.sgy"));
    ASSERT_TRUE(survey.grid);
    file = survey.file.get();
    grid = survey.grid;
  }

  TTimeSlice& makeSlice(const std::string& cacheFolder) {
    TTimeSlice::Host host;
    host.file = [this] { return file; };
    host.colours = [this] { return DensityColours(state); };
    host.colourGain = [this] { return state.colorGain; };
    host.busy = [this] { return busy; };
    host.openLine = [this](MapLine kind, int64_t value) { opened.emplace_back(kind, value); };
    slice = std::make_unique<TTimeSlice>(std::move(host));
    slice->resize(800, 600);
    slice->show();
    slice->SetSurvey(grid, cacheFolder, int64_t{1} << 30);
    QCoreApplication::processEvents();
    return *slice;
  }

  // The slice shows sample i of every filled cell's trace, and the hole as a hole.
  void expectSample(const TTimeSlice& s, int i) {
    const TimeSlice& t = s.Shown();
    ASSERT_EQ(t.sample, i);
    ASSERT_EQ(t.rows, 3);
    ASSERT_EQ(t.columns, 4);
    int64_t k = 0;
    for (int64_t r = 0; r < 3; ++r)
      for (int64_t c = 0; c < 4; ++c) {
        if (r == 1 && c == 1) {
          EXPECT_TRUE(t.hole(r, c));
          continue;
        }
        ASSERT_FALSE(t.hole(r, c)) << r << "," << c;
        EXPECT_EQ(t.at(r, c), sampleOf(k, i)) << "cell " << r << "," << c << " sample " << i;
        ++k;
      }
  }

  QPoint cellCentre(const TTimeSlice& s, int64_t i, int64_t j) const {
    const MapLayout l = s.Layout();
    return QPoint(static_cast<int>(l.left + (static_cast<double>(j) + 0.5) * l.cellWidth),
                  static_cast<int>(l.top + (static_cast<double>(i) + 0.5) * l.cellHeight));
  }

  test::TempDir dir;
  test::SurveyTestFile survey;
  SeisFile* file = nullptr;
  std::shared_ptr<const SurveyGrid> grid;
  DisplayState state;
  bool busy = false;
  std::vector<std::pair<MapLine, int64_t>> opened;
  std::unique_ptr<TTimeSlice> slice;
};

TEST_F(TimeSliceViewTest, StepsSampleBySampleReadingDirectlyThenFromTheCache) {
  TTimeSlice& s = makeSlice(dir.file("cache"));
  s.ShowSample(3);
  expectSample(s, 3);
  EXPECT_EQ(s.Source(), 1) << "no cache yet: read from the file";
  EXPECT_FALSE(s.Reading()) << "a small grid is read in the first step";

  // Page Down / Page Up, the buttons' keys, and the spin box (which counts from 1).
  QTest::keyClick(&s, Qt::Key_PageDown);
  expectSample(s, 4);
  QTest::keyClick(&s, Qt::Key_PageUp);
  QTest::keyClick(&s, Qt::Key_PageUp);
  expectSample(s, 2);
  s.SampleBox()->setValue(8);
  expectSample(s, 7);
  EXPECT_EQ(s.SampleBox()->value(), 8);
  // Held at the ends.
  s.ShowSample(kSamples + 5);
  expectSample(s, kSamples - 1);
  s.ShowSample(-3);
  expectSample(s, 0);

  // The cache builds between events; then the slices come from it, the same values.
  s.StartCache();
  QElapsedTimer t;
  t.start();
  while (!(s.Cache() && s.Cache()->ready()) && t.elapsed() < 20000) QCoreApplication::processEvents();
  ASSERT_TRUE(s.Cache()->ready()) << s.StateLabel()->text().toStdString();
  EXPECT_EQ(s.StateLabel()->text(), QStringLiteral("Slices come from the slice cache"));
  s.ShowSample(5);
  EXPECT_EQ(s.Source(), 2);
  expectSample(s, 5);
  for (int i = 0; i < kSamples; ++i) {
    s.ShowSample(i);
    expectSample(s, i);
  }
}

TEST_F(TimeSliceViewTest, ADirectReadRunsInStepsBetweenEventsAndStopsWhenClosed) {
  TTimeSlice& s = makeSlice(dir.file("cache"));
  s.SetCellsPerStep(2);
  // Steps until the read is done; the number of them.
  auto finish = [&] {
    int steps = 0;
    while (s.Reading() && steps < 1000) {
      QCoreApplication::processEvents();
      ++steps;
    }
    return steps;
  };
  // 11 cells in steps of 2: the first at once, the others between events.
  s.ShowSample(3);
  EXPECT_TRUE(s.Reading());
  EXPECT_EQ(s.Shown().sample, -1) << "nothing half read is shown";
  EXPECT_TRUE(s.StateLabel()->text().startsWith(QStringLiteral("Reading the slice from the file ... ")))
      << s.StateLabel()->text().toStdString();
  EXPECT_TRUE(s.ProgressBar()->isTextVisible());
  EXPECT_EQ(s.ProgressBar()->format(), QStringLiteral("Reading %p%"))
      << "the bar is the read's, not the cache's";
  EXPECT_GE(finish(), 5);
  expectSample(s, 3);
  EXPECT_FALSE(s.ProgressBar()->isTextVisible()) << "no 0% while nothing runs";
  EXPECT_FALSE(s.StateLabel()->text().startsWith(QStringLiteral("Reading")));

  // Another sample asked for during a read drops it; the new one follows.
  s.ShowSample(4);
  QCoreApplication::processEvents();
  ASSERT_TRUE(s.Reading());
  QTest::keyClick(&s, Qt::Key_PageDown);
  finish();
  expectSample(s, 5);

  // While the main window runs a long task of its own, the read waits for it.
  busy = true;
  s.ShowSample(6);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(s.Reading());
  expectSample(s, 5);
  busy = false;
  finish();
  expectSample(s, 6);

  // Closing the window stops the read: nothing more is read or shown.
  s.ShowSample(2);
  ASSERT_TRUE(s.Reading());
  s.close();
  EXPECT_FALSE(s.Reading());
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  expectSample(s, 6);
  // Shown again, it reads again; a reset (another file) stops that read too.
  s.show();
  s.ShowSample(1);
  ASSERT_TRUE(s.Reading());
  s.Reset();
  EXPECT_FALSE(s.Reading());
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(s.Shown().sample, -1);
}

TEST_F(TimeSliceViewTest, ColoursFollowTheSectionsPaletteAndGainAndTheReadoutNamesTheCell) {
  TTimeSlice& s = makeSlice(dir.file("cache"));
  s.ShowSample(0);
  const QImage img = s.Picture();
  ASSERT_EQ(img.size(), QSize(4, 3));
  EXPECT_EQ(img.pixel(1, 1), 0xffd8d8d8) << "the hole";
  auto expectColours = [&] {
    const std::array<PalEntry, 256> colours = DensityColours(state);
    int64_t k = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        if (r == 1 && c == 1) continue;
        const PalEntry& e = colours[static_cast<size_t>(sliceColourEntry(sampleOf(k++, 0), state.colorGain))];
        EXPECT_EQ(s.Picture().pixel(c, r), qRgb(e.red, e.green, e.blue)) << r << "," << c;
      }
  };
  expectColours();
  // Another gain and the grey palette: the same cells recoloured.
  state.colorGain = 2.5;
  state.densityMode = 1;
  s.Recolour();
  expectColours();
  EXPECT_NE(s.Picture().pixel(3, 2), img.pixel(3, 2));

  const QPoint cell = cellCentre(s, 2, 3);
  EXPECT_EQ(s.ReadoutAt(cell.x(), cell.y()),
            QStringLiteral("Inline 3, crossline 104: ") + QString::number(sampleOf(10, 0), 'g', 6));
  const QPoint hole = cellCentre(s, 1, 1);
  EXPECT_EQ(s.ReadoutAt(hole.x(), hole.y()), QStringLiteral("Inline 2, crossline 102: hole (no trace)"));
  QTest::mouseClick(s.Area(), Qt::LeftButton, {}, cell);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], std::make_pair(MapLine::Inline, int64_t{3}));
}

TEST_F(TimeSliceViewTest, ACacheFolderThatCannotBeWrittenLeavesDirectReading) {
  // A plain file where the cache folder should be.
  const std::string blocked = dir.file("blocked");
  std::ofstream(blocked) << "x";
  TTimeSlice& s = makeSlice(blocked + "/cache");
  s.ShowSample(6);
  s.StartCache();
  QElapsedTimer t;
  t.start();
  while (s.Cache()->state() == SliceCache::State::Building && t.elapsed() < 20000)
    QCoreApplication::processEvents();
  EXPECT_EQ(s.Cache()->state(), SliceCache::State::Failed);
  EXPECT_TRUE(s.StateLabel()->text().startsWith(QStringLiteral("No slice cache: ")))
      << s.StateLabel()->text().toStdString();
  EXPECT_TRUE(s.CacheButton()->isEnabled()) << "it may be tried again";
  s.ShowSample(7);
  EXPECT_EQ(s.Source(), 1);
  expectSample(s, 7);
}

}  // namespace
}  // namespace lumbra
