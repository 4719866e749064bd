/*
 * Drives the survey map with real mouse events and checks what it draws, what it says and what it
 * asks of its host. Most of the setup is in the fixture class: open() writes a small seismic file
 * and finds its grid, then makeMap() shows a TSurveyMap whose host callbacks record the lines and
 * traces asked for. open() must come first, because makeMap() uses the file, grid and field list
 * it stored. Clicks on cells and traces go to pixels worked out from the map's own layout or view.
 */
#include "survey_win/t_survey_map.h"
#include "survey_win/survey_picture_area.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <memory>
#include <vector>

#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/qt_app.h"
#include "support/test_paths.h"
#include "survey/survey_geometry.h"
#include "survey_win/survey_test_file.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Inlines 1..3 by crosslines 101..104 at the standard positions, with the cell (2, 102) a hole
// and the cell (1, 103) holding a second trace at the end of the file. CDP X/Y are 1000 * inline
// and 10 * crossline, stored ten times larger with the scalar -10. The shot point (byte 17) is
// 1000 + the file index, as the fixture writes it.
struct CubeTrace {
  int il, xl;
};
// File order gives the indexes the tests rely on: inline 1 has 0 to 3, inline 2 only 4 to 6
// because of the hole, inline 3 has 7 to 10, and the duplicate is 11.
std::vector<CubeTrace> cubeTraces() {
  std::vector<CubeTrace> t;
  for (int i = 1; i <= 3; ++i)
    for (int j = 101; j <= 104; ++j)
      if (!(i == 2 && j == 102)) t.push_back({i, j});
  t.push_back({1, 103});
  return t;
}

SeismicFixture cubeFixture() {
  const std::vector<CubeTrace> t = cubeTraces();
  SeismicFixture f;
  f.traces = static_cast<int64_t>(t.size());
  f.samples = 8;
  // The list is captured by value, since the fixture is used after this function has returned.
  // Inline 3, crossline 101 stores 30000 and 10100, which the scalar -10 divides to 3000 and 1010.
  f.traceFields = [t](int64_t k, std::vector<FixtureField>& h) {
    const CubeTrace& c = t[static_cast<size_t>(k)];
    h.push_back({189, 4, static_cast<double>(c.il)});
    h.push_back({193, 4, static_cast<double>(c.xl)});
    h.push_back({71, 2, -10});
    h.push_back({181, 4, 10000.0 * c.il});
    h.push_back({185, 4, 100.0 * c.xl});
  };
  return f;
}

class SurveyMapTest : public ::testing::Test, public test::WithQtApp {
 protected:
  void open(const SeismicFixture& f) {
    survey.open(f, dir.file("cube.sgy"));
    file = survey.file.get();
    geometry = survey.geometry;
    grid = survey.grid;
    const SeisHdrDescr& d = file->hdrDescr();
    for (int i = 1; i < d.fieldCount(); ++i) {
      fields.emplace_back(i, QString::fromStdString(d.fieldName(i)));
      // The first field at byte 17 with type code 4 is kept; shotPoint stays -1 if there is none.
      if (d.position(i) == 17 && d.typeCode(i) == 4 && shotPoint < 0) shotPoint = i;
    }
  }

  TSurveyMap& makeMap() {
    TSurveyMap::Host host;
    host.file = [this] { return file; };
    host.progress = [this](const QString&) {
      ++passes;
      return Progress{};
    };
    host.done = [] {};
    host.openLine = [this](MapLine kind, int64_t value) { opened.push_back({kind, value}); };
    host.showTrace = [this](int64_t k) { shownTraces.push_back(k); };
    map = std::make_unique<TSurveyMap>(std::move(host));
    map->resize(900, 640);
    map->show();
    map->SetSurvey(grid, geometry.keys, fields);
    // Runs the pending show and resize events, so that the pixel positions the tests ask for next
    // are settled.
    QCoreApplication::processEvents();
    return *map;
  }

  // The centre pixel of cell (i, j) of the map area.
  QPoint cellCentre(int64_t i, int64_t j) const {
    // i and j count rows and columns from 0 and are not key values: in the cube (2, 3) is inline
    // 3, crossline 104.
    const MapLayout l = map->MapLayoutNow();
    return QPoint(static_cast<int>(l.left + (static_cast<double>(j) + 0.5) * l.cellWidth),
                  static_cast<int>(l.top + (static_cast<double>(i) + 0.5) * l.cellHeight));
  }

  struct Opened {
    MapLine kind;
    int64_t value;
  };
  test::TempDir dir;
  test::SurveyTestFile survey;
  SeisFile* file = nullptr;
  SurveyGeometry geometry;
  std::shared_ptr<const SurveyGrid> grid;
  std::vector<std::pair<int, QString>> fields;
  int shotPoint = -1;
  int passes = 0;
  std::vector<Opened> opened;
  std::vector<int64_t> shownTraces;
  // Declared last so that it is destroyed first, while the file and the records its callbacks use
  // still exist; dir, declared first, outlives them all.
  std::unique_ptr<TSurveyMap> map;
};

TEST_F(SurveyMapTest, CellsShowTheirFoldOrAWordOverTheirTraces) {
  open(cubeFixture());
  ASSERT_TRUE(grid && grid->valid()) << geometry.summary();
  TSurveyMap& m = makeMap();
  // The fold: one colour for the cells of one trace, the top colour for the duplicate, the hole grey.
  const QImage& img = m.CellImage();
  ASSERT_EQ(img.width(), 4);
  ASSERT_EQ(img.height(), 3);
  const QRgb one = TSurveyMap::RampColour(0, TSurveyMap::kRampColours);
  const QRgb two = TSurveyMap::RampColour(TSurveyMap::kRampColours - 1, TSurveyMap::kRampColours);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      // Row 1, column 1 is the hole at inline 2, crossline 102; row 0, column 2 is the cell with
      // two traces. pixel() takes the column first.
      const QRgb want = (i == 1 && j == 1) ? 0xffd8d8d8 : (i == 0 && j == 2) ? two : one;
      EXPECT_EQ(img.pixel(j, i), want) << "cell " << i << "," << j;
    }
  EXPECT_EQ(passes, 0) << "the fold needs no pass over the headers";

  // The shot point (1000 + file index) over each cell: the duplicate cell holds traces 2 and 11.
  ASSERT_GE(shotPoint, 0);
  struct Case {
    CellStatistic statistic;
    double duplicateCell;
  } cases[] = {{CellStatistic::Minimum, 1002}, {CellStatistic::Maximum, 1011}, {CellStatistic::Mean, 1006.5}};
  for (const Case& c : cases) {
    m.SetColouring(shotPoint, c.statistic);
    // Twelve cells, row by row, so entry 2 is the duplicate cell and entry 5 the hole. The last
    // cell, entry 11, holds file index 10 because the hole took no trace, hence 1010.
    ASSERT_EQ(m.CellValues().size(), 12u);
    EXPECT_DOUBLE_EQ(m.CellValues()[2], c.duplicateCell);
    EXPECT_DOUBLE_EQ(m.CellValues()[0], 1000);
    EXPECT_DOUBLE_EQ(m.CellValues()[11], 1010);
    EXPECT_TRUE(std::isnan(m.CellValues()[5])) << "the hole";
    ASSERT_TRUE(m.Range());
    EXPECT_EQ(m.Range()->lo, 1000);
    // The range spans the cell values, not the traces. The 1011 of the second trace shows only as
    // a maximum; by minimum or mean its cell gives 1002 or 1006.5, and the highest value is the
    // last cell's 1010.
    EXPECT_EQ(m.Range()->hi, c.statistic == CellStatistic::Maximum ? 1011 : 1010);
  }
  EXPECT_NE(m.ColourName().indexOf(QStringLiteral("mean")), -1) << m.ColourName().toStdString();
}

TEST_F(SurveyMapTest, AClickOpensTheLineOfTheCellAndTheReadoutNamesIt) {
  open(cubeFixture());
  ASSERT_TRUE(grid && grid->valid());
  TSurveyMap& m = makeMap();
  QTest::mouseClick(m.MapArea(), Qt::LeftButton, {}, cellCentre(2, 3));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, MapLine::Inline);
  EXPECT_EQ(opened[0].value, 3);
  // While crosslines are shown a click opens the crossline.
  m.SetCurrentLine(MapLine::Crossline, 0);
  QTest::mouseClick(m.MapArea(), Qt::LeftButton, {}, cellCentre(0, 3));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].kind, MapLine::Crossline);
  EXPECT_EQ(opened[1].value, 104);
  // Off the grid nothing opens.
  QTest::mouseClick(m.MapArea(), Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(opened.size(), 2u);

  const QPoint hole = cellCentre(1, 1);
  EXPECT_EQ(m.ReadoutAt(hole.x(), hole.y()), QStringLiteral("Inline 2, crossline 102: hole (no trace)"));
  // The readout counts traces from 1, so file index 2, the first of this cell's two traces, is
  // called trace 3.
  const QPoint dup = cellCentre(0, 2);
  EXPECT_EQ(m.ReadoutAt(dup.x(), dup.y()),
            QStringLiteral("Inline 1, crossline 103: trace 3, fold 2 (duplicates)"));
  QTest::mouseMove(m.MapArea(), hole);
  EXPECT_EQ(m.Readout()->text(), QStringLiteral("Inline 2, crossline 102: hole (no trace)"));
}

TEST_F(SurveyMapTest, RealCoordinatesTakeTheScalarAndAClickNearATraceOpensItsLine) {
  open(cubeFixture());
  ASSERT_TRUE(grid && grid->valid());
  TSurveyMap& m = makeMap();
  m.SetPositions(TSurveyMap::Positions::Cdp);
  const std::vector<CubeTrace> t = cubeTraces();
  ASSERT_EQ(m.Points().size(), t.size());
  for (size_t k = 0; k < t.size(); ++k) {
    EXPECT_DOUBLE_EQ(m.Points()[k].x, 1000.0 * t[k].il) << k;
    EXPECT_DOUBLE_EQ(m.Points()[k].y, 10.0 * t[k].xl) << k;
  }
  // The trace of inline 3, crossline 101 (file index 7) where it is drawn.
  const WorldView v = m.GroundView();
  // Rounding to a whole pixel can put the click up to half a pixel off the point each way, so the
  // map has to accept a near hit.
  const QPoint at(static_cast<int>(std::lround(v.PixelX(3000))),
                  static_cast<int>(std::lround(v.PixelY(1010))));
  QTest::mouseClick(m.MapArea(), Qt::LeftButton, {}, at);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].kind, MapLine::Inline);
  EXPECT_EQ(opened[0].value, 3);
  EXPECT_EQ(m.ReadoutAt(at.x(), at.y()), QStringLiteral("X 3000, Y 1010, inline 3, crossline 101: trace 8"));
}

TEST_F(SurveyMapTest, WithoutAGridTheHeaderGraphMovesToTheTraceClicked) {
  // A 2-D line: no inline or crossline numbers, CDP 100 + k.
  SeismicFixture f;
  f.traces = 40;
  f.samples = 8;
  open(f);
  EXPECT_FALSE(grid) << "no grid in a line without keys";
  TSurveyMap& m = makeMap();
  EXPECT_FALSE(m.Pages()->isTabEnabled(0));
  EXPECT_EQ(m.Pages()->currentIndex(), 1);
  EXPECT_EQ(m.GraphWordName(0), QStringLiteral("CDP"));
  ASSERT_EQ(m.GraphWord(0).size(), 40u);
  for (size_t k = 0; k < 40; ++k) EXPECT_EQ(m.GraphWord(0)[k], 100.0 + static_cast<double>(k));
  const QRectF box = TSurveyMap::PlotBox(m.GraphArea());
  for (const int64_t k : {0, 17, 39}) {
    const double x = pixelOfTrace(k, box.left(), box.width(), 40);
    QTest::mouseClick(m.GraphArea(), Qt::LeftButton, {},
                      QPoint(static_cast<int>(x), static_cast<int>(box.center().y())));
  }
  // showTrace gets file indexes counted from 0, unlike the trace numbers in the readout, and one
  // call for each click.
  EXPECT_EQ(shownTraces, (std::vector<int64_t>{0, 17, 39}));
  // A second word beside the first.
  m.SetGraphWords(m.FirstWordBox()->currentData().toInt(), shotPoint);
  ASSERT_EQ(m.GraphWord(1).size(), 40u);
  EXPECT_EQ(m.GraphWord(1)[5], 1005);
}

}  // namespace
}  // namespace lumbra
