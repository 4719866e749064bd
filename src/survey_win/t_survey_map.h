#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "survey/survey_geometry.h"
#include "survey/survey_grid.h"
#include "survey_win/survey_view_rules.h"
#include "util/progress.h"

class QComboBox;
class QPainter;
class QLabel;
class QTabWidget;

namespace lumbra {

class SeisFile;
class SurveyPictureArea;

// The survey map window: on its "Map" page the grid as a picture (each cell coloured by its fold
// or by the minimum, maximum or mean of a header word over its traces, holes and duplicates
// marked), by inline and crossline or at the real positions of the traces (source, group or CDP
// coordinates with their scalar); on its "Header graph" page one or two header words against
// trace number and a histogram. A click on a cell opens its line, a click on the graph moves to
// that trace.
class TSurveyMap : public QWidget {
  Q_OBJECT

 public:
  // What the map takes from its owner.
  struct Host {
    std::function<SeisFile*()> file;
    // A progress for a pass over the headers, told what the pass does; done() ends it.
    std::function<Progress(const QString& what)> progress;
    std::function<void()> done;
    // A click on the map: open the inline (or crossline) of that value.
    std::function<void(MapLine kind, int64_t value)> openLine;
    // A click on the graph: move to file index k.
    std::function<void(int64_t k)> showTrace;
  };

  explicit TSurveyMap(Host host, QWidget* parent = nullptr);
  ~TSurveyMap() override;

  // A new file: its grid (null or invalid: the graph page only), the key fields it was built from,
  // and the catalogue's field names for the word choices (field index, name).
  void SetSurvey(std::shared_ptr<const SurveyGrid> grid, const SurveyKeys& keys,
                 const std::vector<std::pair<int, QString>>& fields);
  // The line the section shows (kind AllTraces: none) and the current trace (file index, -1 none).
  void SetCurrentLine(MapLine kind, int64_t axisIndex);
  void SetCurrentTrace(int64_t k);

  // The choices, as the controls hold them (for the owner and for tests).
  enum class Positions { Grid, Source, Group, Cdp };
  // Field -1 is the fold.
  void SetColouring(int field, CellStatistic statistic);
  void SetPositions(Positions positions);
  void SetGraphWords(int first, int second);  // second -1: none
  // Which line a click at pixel (x, y) of the map area opens; nullopt where there is none.
  struct LineChoice {
    MapLine kind = MapLine::Inline;
    int64_t value = 0;
  };
  std::optional<LineChoice> LineAt(double x, double y) const;
  // What the read-out says about pixel (x, y) of the map area (empty off the grid).
  QString ReadoutAt(double x, double y) const;

  // Parts, for the drawing areas and tests.
  const SurveyGrid* Grid() const { return grid_.get(); }
  const std::vector<double>& CellValues() const { return cellValues_; }
  const std::optional<ValueRange>& Range() const { return range_; }
  Positions PositionsShown() const { return positions_; }
  const std::vector<MapPoint>& Points() const { return points_; }
  const std::vector<int64_t>& PointCells() const { return pointCells_; }
  MapLine CurrentMapLine() const { return lineKind_; }
  int64_t CurrentLineIndex() const { return lineIndex_; }
  int64_t CurrentTrace() const { return currentTrace_; }
  const std::vector<double>& GraphWord(int n) const { return graphValues_[static_cast<size_t>(n)]; }
  QString GraphWordName(int n) const;
  QString ColourName() const;
  SurveyPictureArea* MapArea() const { return mapArea_; }
  SurveyPictureArea* GraphArea() const { return graphArea_; }
  SurveyPictureArea* HistogramArea() const { return histArea_; }
  // Where the grid's cells lie in the map area (grid positions), the ground-to-pixel view of the
  // map area (real coordinates), and the plotting box of a graph area, at their present sizes.
  MapLayout MapLayoutNow() const;
  WorldView GroundView() const;
  static QRectF PlotBox(const QWidget* area);
  QTabWidget* Pages() const { return pages_; }
  QLabel* Readout() const { return readout_; }
  QComboBox* ColourBox() const { return colourBox_; }
  QComboBox* StatisticBox() const { return statBox_; }
  QComboBox* PositionsBox() const { return posBox_; }
  QComboBox* FirstWordBox() const { return word1Box_; }
  QComboBox* SecondWordBox() const { return word2Box_; }
  // The colour of palette entry c of n (blue to red through green and yellow), and of holes.
  static QRgb RampColour(int c, int n);
  static constexpr int kRampColours = 64;

  // The map's picture: one pixel per cell.
  const QImage& CellImage() const { return cellImage_; }

  void ShowReadout(const QString& text);
  void MapClicked(double x, double y);
  void GraphClicked(double x);
  void GraphMoved(double x);

 private:
  void PaintMap(QPainter& p) const;
  void PaintGraph(QPainter& p, bool histogram) const;
  void Recolour();
  void RefreshPositions();
  void RefreshGraph();
  // The key values of every trace, read once per file; false when the pass was stopped.
  bool EnsureKeys();
  bool ReadWords(const std::vector<int>& fields, std::vector<std::vector<double>>& values,
                 const QString& what);
  int FieldOf(const QComboBox* box) const;

  Host host_;
  std::shared_ptr<const SurveyGrid> grid_;
  SurveyKeys keys_;
  std::vector<std::pair<int, QString>> fields_;
  std::vector<int32_t> inlines_, crosslines_;
  bool keysRead_ = false;
  std::vector<double> cellValues_;
  std::optional<ValueRange> range_;
  QImage cellImage_;
  Positions positions_ = Positions::Grid;
  std::vector<MapPoint> points_;
  std::vector<int64_t> pointCells_;  // per trace: its cell (inline-major) or -1
  MapLine lineKind_ = MapLine::None;
  int64_t lineIndex_ = -1;
  int64_t currentTrace_ = -1;
  std::vector<double> graphValues_[2];
  bool filling_ = false;

  QTabWidget* pages_ = nullptr;
  QComboBox* colourBox_ = nullptr;
  QComboBox* statBox_ = nullptr;
  QComboBox* posBox_ = nullptr;
  QComboBox* word1Box_ = nullptr;
  QComboBox* word2Box_ = nullptr;
  SurveyPictureArea* mapArea_ = nullptr;
  SurveyPictureArea* graphArea_ = nullptr;
  SurveyPictureArea* histArea_ = nullptr;
  QLabel* readout_ = nullptr;
  QLabel* graphReadout_ = nullptr;
};

}  // namespace lumbra
