/*
 * Draws a survey as a grid of coloured cells or as trace positions on the ground, and header words
 * as a graph and a histogram. SetSurvey comes first and resets what was read for the previous
 * survey; after that Recolour fills the cell values and image, RefreshPositions the ground points
 * and RefreshGraph the graph words, and the paint functions draw from these without reading the
 * file. Cells are stored row by row, inline index times crossline count plus crossline index.
 * Mouse events from the picture areas are turned back into cells or traces with the layouts used
 * for painting and passed to the host. filling_ silences the combo boxes while code changes them.
 */
#include "survey_win/t_survey_map.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/seis_file.h"
#include "survey/survey_geometry.h"
#include "survey_win/survey_picture_area.h"

namespace lumbra {

namespace {

// Room right of the map for the colour bar and the key.
constexpr int kRight = 120;

// Prints whole values in full and others with six significant digits: 1234567 stays "1234567",
// where the short form would give 1.23457e+06, and 0.125 stays "0.125".
QString number(double v) {
  // The limit keeps the conversion to a 64-bit integer in range. NaN and infinity fail the first
  // test, since their difference is NaN, and go to the general form.
  if (std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1e15)
    return QString::number(static_cast<qint64>(std::llround(v)));
  return QString::number(v, 'g', 6);
}

// Serves the positions list, the progress text and the map's axis title. Grid leaves the switch
// for the shared return below.
QString positionsName(TSurveyMap::Positions p) {
  switch (p) {
    case TSurveyMap::Positions::Source: return QStringLiteral("Source X/Y");
    case TSurveyMap::Positions::Group: return QStringLiteral("Group X/Y");
    case TSurveyMap::Positions::Cdp: return QStringLiteral("CDP X/Y");
    case TSurveyMap::Positions::Grid: break;
  }
  return QStringLiteral("Inline / crossline");
}

}  // namespace

// ----- the drawing ---------------------------------------------------------------------------------

MapLayout TSurveyMap::MapLayoutNow() const {
  // Painting and hit testing both take their layout from here, so the cell under the pointer is
  // the cell drawn there.
  return gridPictureLayout(grid_.get(), mapArea_->width(), mapArea_->height(), kRight);
}

WorldView TSurveyMap::GroundView() const {
  // Fits the points into the plot frame less four pixels on each side, so that the small squares
  // of the outermost traces stay inside it.
  return fitWorldView(points_, kGridLeft + 4, kGridTop + 4, mapArea_->width() - kGridLeft - kRight - 8,
                      mapArea_->height() - kGridTop - kGridBottom - 8);
}

// The frame shared by drawing and mouse handling. An area of 700 by 200 gives a box from 70 to 680
// across and from 10 to 166 down, which leaves room for value labels at the left and two lines of
// text below.
QRectF TSurveyMap::PlotBox(const QWidget* area) {
  return QRectF(70, 10, area->width() - 90, area->height() - 44);
}

// Paints either the cells or the ground positions, then the colour bar and key common to both. It
// reads state that Recolour and RefreshPositions have prepared.
void TSurveyMap::PaintMap(QPainter& p) const {
  const SurveyGrid* g = grid_.get();
  const QPen ink = p.pen();
  if (!g || !g->valid()) {
    p.drawText(mapArea_->rect(), Qt::AlignCenter,
               QStringLiteral("No inline / crossline grid: see the header graph"));
    return;
  }
  const QFontMetrics fm(p.font());
  const bool grid = PositionsShown() == TSurveyMap::Positions::Grid;
  const QRectF box(kGridLeft, kGridTop, mapArea_->width() - kGridLeft - kRight,
                   mapArea_->height() - kGridTop - kGridBottom);
  if (grid) {
    const MapLayout l = MapLayoutNow();
    paintGridPicture(p, *g, l, cellImage_, lineKind_, lineIndex_);
    // Duplicates: a dark square in the middle of each cell holding more than one trace.
    const double mark = std::clamp(std::min(l.cellWidth, l.cellHeight) * 0.5, 3.0, 8.0);
    // The mark is half the smaller cell side, held between 3 and 8 pixels: a 10 pixel cell gets 5,
    // a 2 pixel cell still gets 3, and a 40 pixel cell stops at 8.
    for (int64_t i = 0; i < g->inlineAxis().count; ++i)
      for (int64_t j = 0; j < g->crosslineAxis().count; ++j)
        if (g->cellFold(i, j) > 1) {
          // The half moves from the cell's edge to its centre: column 2 with cells 10 wide and the
          // left edge at 50 gives 75.
          const double cx = l.left + (static_cast<double>(j) + 0.5) * l.cellWidth;
          const double cy = l.top + (static_cast<double>(i) + 0.5) * l.cellHeight;
          p.fillRect(QRectF(cx - mark / 2, cy - mark / 2, mark, mark), Qt::black);
        }
  } else {
    const WorldView v = GroundView();
    const auto& points = Points();
    const auto& cellOf = PointCells();
    const auto& values = CellValues();
    const std::optional<ValueRange>& range = Range();
    for (size_t k = 0; k < points.size(); ++k) {
      // A position that is not a finite number has no pixel to draw at.
      if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y)) continue;
      // Grey stays for a trace off the grid and for one whose cell value gets no colour.
      QRgb c = 0xff808080;
      if (cellOf[k] >= 0 && range) {
        const int idx = colourIndex(values[static_cast<size_t>(cellOf[k])], *range, TSurveyMap::kRampColours);
        if (idx >= 0) c = TSurveyMap::RampColour(idx, TSurveyMap::kRampColours);
      }
      p.fillRect(QRectF(v.PixelX(points[k].x) - 1.5, v.PixelY(points[k].y) - 1.5, 3, 3), QColor::fromRgb(c));
    }
    // The line the section shows, through its traces' positions.
    if (CurrentLineIndex() >= 0) {
      const SurveyAxis& axis = CurrentMapLine() == MapLine::Inline ? g->inlineAxis() : g->crosslineAxis();
      // The current line is kept as an index along its axis, while the grid finds traces by key
      // value, so the index is converted first.
      const int64_t value = axis.valueAt(CurrentLineIndex());
      const std::vector<int64_t> traces =
          CurrentMapLine() == MapLine::Inline ? g->inlineTraces(value) : g->crosslineTraces(value);
      QPainterPath path;
      // The first trace not skipped starts the path, wherever it stands in the list. A trace
      // skipped later is bridged by a straight segment between its neighbours.
      bool first = true;
      for (const int64_t k : traces) {
        // Trace numbers come from the grid and points from a separate read, which may have been
        // stopped and left the list empty.
        if (k < 0 || static_cast<size_t>(k) >= points.size() ||
            !std::isfinite(points[static_cast<size_t>(k)].x))
          continue;
        const QPointF at(v.PixelX(points[static_cast<size_t>(k)].x),
                         v.PixelY(points[static_cast<size_t>(k)].y));
        if (first)
          path.moveTo(at);
        else
          path.lineTo(at);
        first = false;
      }
      p.setPen(QPen(QColor::fromRgb(kShownLineColour), 2));
      p.drawPath(path);
      // The frame and labels below are drawn in the ordinary ink again.
      p.setPen(ink);
    }
    p.drawRect(box);
    const WorldView w = v;
    // Ticks cover the whole frame, not just the span of the points, and the width of eight digits
    // keeps neighbouring labels apart.
    for (const double t : niceTicks(w.WorldX(box.left()), w.WorldX(box.right()), box.width(),
                                    fm.horizontalAdvance(QStringLiteral("00000000")))) {
      const double x = w.PixelX(t);
      p.drawLine(QPointF(x, box.bottom()), QPointF(x, box.bottom() + 4));
      const QString s = number(t);
      p.drawText(QPointF(x - fm.horizontalAdvance(s) / 2.0, box.bottom() + 4 + fm.ascent()), s);
    }
    for (const double t :
         niceTicks(w.WorldY(box.bottom()), w.WorldY(box.top()), box.height(), fm.height() * 2.0)) {
      const double y = w.PixelY(t);
      p.drawLine(QPointF(box.left() - 4, y), QPointF(box.left(), y));
      const QString s = number(t);
      // The label is turned to read upwards, centred on its tick by half its width. Without save
      // and restore the shift and rotation would carry over to everything drawn after it.
      p.save();
      p.translate(box.left() - 6, y);
      p.rotate(-90);
      p.drawText(QPointF(-fm.horizontalAdvance(s) / 2.0, -2), s);
      p.restore();
    }
    const QString name = positionsName(PositionsShown());
    const QString xTitle = name.left(name.indexOf(QLatin1Char('/'))) + QStringLiteral("X");
    p.drawText(
        QPointF(box.center().x() - fm.horizontalAdvance(xTitle) / 2.0, box.bottom() + 6 + 2 * fm.height()),
        xTitle);
  }
  // The colour bar, its range, and the marks' key.
  const double barX = mapArea_->width() - kRight + 14;
  const double barTop = kGridTop + fm.height() + 4;
  // The bar shrinks with the window to leave room for the key, within 40 to 240 pixels. With text
  // 15 high, a box of 200 gives 200 - 45 - 40 = 115, a box of 400 is held to 240 and a box of 100
  // is raised to 40.
  const double barH = std::max(40.0, std::min(box.height() - 3.0 * fm.height() - 40, 240.0));
  p.drawText(QPointF(barX, kGridTop + fm.ascent()), ColourName());
  for (int c = 0; c < TSurveyMap::kRampColours; ++c) {
    // Colour 0 belongs at the bottom, so the highest colour gives the offset 0 and starts at
    // barTop.
    const double y0 = barTop + barH * (TSurveyMap::kRampColours - 1 - c) / TSurveyMap::kRampColours;
    // One extra pixel of height overlaps the next band and hides gaps from fractional edges.
    p.fillRect(QRectF(barX, y0, 16, barH / TSurveyMap::kRampColours + 1),
               QColor::fromRgb(TSurveyMap::RampColour(c, TSurveyMap::kRampColours)));
  }
  p.drawRect(QRectF(barX, barTop, 16, barH));
  // There is no range when no filled cell holds a finite value; the bar then stands without
  // numbers.
  if (const auto& r = Range()) {
    p.drawText(QPointF(barX + 20, barTop + fm.ascent()), number(r->hi));
    p.drawText(QPointF(barX + 20, barTop + barH), number(r->lo));
  }
  double keyY = barTop + barH + 10;
  // Holes exist as cells of the grid picture; the ground view draws traces and has none to
  // explain. keyY moves down by a row for each entry drawn.
  if (grid) {
    p.fillRect(QRectF(barX, keyY, 16, 12), QColor::fromRgb(kHoleColour));
    p.drawRect(QRectF(barX, keyY, 16, 12));
    p.drawText(QPointF(barX + 20, keyY + fm.ascent() - 1), QStringLiteral("hole"));
    keyY += fm.height() + 4;
  }
  p.fillRect(QRectF(barX + 4, keyY + 2, 8, 8), Qt::black);
  p.drawText(QPointF(barX + 20, keyY + fm.ascent() - 1), QStringLiteral("duplicate"));
  keyY += fm.height() + 4;
  // The sample has the colour and width used for the shown line in the ground view.
  p.setPen(QPen(QColor::fromRgb(kShownLineColour), 2));
  p.drawLine(QPointF(barX, keyY + 6), QPointF(barX + 16, keyY + 6));
  p.setPen(ink);
  p.drawText(QPointF(barX + 20, keyY + fm.ascent() - 1), QStringLiteral("shown"));
}

// Paints both picture areas of the graph page. The histogram uses the first word alone and returns
// early; the graph overlays up to two words by trace number.
void TSurveyMap::PaintGraph(QPainter& p, bool histogram) const {
  const QPen ink = p.pen();
  const QWidget* area = histogram ? histArea_ : graphArea_;
  const QFontMetrics fm(p.font());
  const QRectF box = PlotBox(area);
  p.setPen(ink);
  p.drawRect(box);
  const std::vector<double>& a = GraphWord(0);
  if (a.empty()) {
    p.drawText(area->rect(), Qt::AlignCenter, QStringLiteral("No header word chosen"));
    return;
  }
  if (histogram) {
    // One bar for about six pixels: a box 300 wide gets 50 bars and one 610 wide is held to 100.
    // The lower limit keeps one bar in a very narrow window.
    const Histogram h = histogramOf(a, std::clamp(static_cast<int>(box.width() / 6), 1, 100));
    // The maximum below is read through an iterator, which needs at least one bar.
    if (h.counts.empty()) return;
    const int64_t most = *std::max_element(h.counts.begin(), h.counts.end());
    const double bw = box.width() / static_cast<double>(h.counts.size());
    for (size_t b = 0; b < h.counts.size(); ++b) {
      // Heights are relative to the fullest bar: 50 traces where the most is 200 fill a quarter of
      // the box. The test for zero avoids a division by it.
      const double bh =
          most > 0 ? box.height() * static_cast<double>(h.counts[b]) / static_cast<double>(most) : 0;
      // A pixel is left free between bars, but a bar keeps at least one pixel when they are
      // narrow.
      p.fillRect(
          QRectF(box.left() + static_cast<double>(b) * bw, box.bottom() - bh, std::max(1.0, bw - 1), bh),
          QColor(40, 90, 200));
    }
    p.drawText(QPointF(box.left(), box.bottom() + fm.ascent() + 2), number(h.lo));
    const QString hi = number(h.hi);
    p.drawText(QPointF(box.right() - fm.horizontalAdvance(hi), box.bottom() + fm.ascent() + 2), hi);
    const QString title = GraphWordName(0) + QStringLiteral(": traces per value");
    p.drawText(QPointF(box.center().x() - fm.horizontalAdvance(title) / 2.0, box.bottom() + fm.ascent() + 2),
               title);
    const QString top = QString::number(most);
    p.drawText(QPointF(box.left() - 6 - fm.horizontalAdvance(top), box.top() + fm.ascent()), top);
    p.drawText(QPointF(box.left() - 6 - fm.horizontalAdvance(QStringLiteral("0")), box.bottom()),
               QStringLiteral("0"));
    return;
  }
  const int64_t n = static_cast<int64_t>(a.size());
  const QColor colours[2] = {QColor(40, 90, 200), QColor(210, 60, 30)};
  for (int w = 0; w < 2; ++w) {
    const std::vector<double>& v = GraphWord(w);
    if (v.empty()) continue;
    // A word without a finite value has no scale and is left out, labels included.
    const std::optional<ValueRange> r = finiteRange(v);
    if (!r) continue;
    // A word with the same value throughout would give a span of 0; with 1 the division stays
    // defined and the line runs along the bottom.
    const double span = r->hi > r->lo ? r->hi - r->lo : 1;
    // Each word is scaled by its own range, so the two curves share the box but not a scale. With
    // a range of 100 to 300, the value 150 lies a quarter of the way up.
    auto yOf = [&](double x) { return box.bottom() - (x - r->lo) / span * box.height(); };
    // One vertical stroke per pixel column from the column's smallest to its largest value, so
    // that a million traces draw as fast as a thousand and no spike is lost.
    p.setPen(colours[w]);
    const int columns = std::max(1, static_cast<int>(box.width()));
    int64_t k = 0;
    for (int c = 0; c < columns && k < n; ++c) {
      const int64_t end = std::max(k + 1, static_cast<int64_t>((c + 1) * static_cast<double>(n) / columns));
      // Starting from infinity and minus infinity, a column without finite values ends with hi
      // below lo, draws nothing and shows as a gap.
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (; k < end && k < n; ++k)
        if (std::isfinite(v[static_cast<size_t>(k)])) {
          lo = std::min(lo, v[static_cast<size_t>(k)]);
          hi = std::max(hi, v[static_cast<size_t>(k)]);
        }
      if (hi >= lo) {
        const double x = box.left() + c + 0.5;
        // A column with a single value would give a stroke of no length, so its upper end is
        // raised by one pixel.
        p.drawLine(QPointF(x, yOf(lo)), QPointF(x, yOf(hi) - (hi == lo ? 1 : 0)));
      }
    }
    // Its range on its own side.
    const QString hiText = number(r->hi), loText = number(r->lo);
    // The wider label sets the position for both, so the left-hand pair starts at one x and ends
    // before the frame.
    const double x =
        w == 0 ? box.left() - 6 - std::max(fm.horizontalAdvance(hiText), fm.horizontalAdvance(loText))
               : box.right() + 4;
    p.drawText(QPointF(x, box.top() + fm.ascent()), hiText);
    p.drawText(QPointF(x, box.bottom()), loText);
  }
  p.setPen(ink);
  // Trace numbers below.
  for (const double t :
       niceTicks(1, static_cast<double>(n), box.width(), fm.horizontalAdvance(QStringLiteral("0000000")))) {
    // Ticks are trace numbers counted from 1, while pixelOfTrace takes an index from 0: the tick
    // 1000 asks for index 999.
    const double x = pixelOfTrace(static_cast<int64_t>(t) - 1, box.left(), box.width(), n);
    p.drawLine(QPointF(x, box.bottom()), QPointF(x, box.bottom() + 4));
    const QString s = number(t);
    p.drawText(QPointF(x - fm.horizontalAdvance(s) / 2.0, box.bottom() + 4 + fm.ascent()), s);
  }
  QString title = QStringLiteral("Trace number: ") + GraphWordName(0) + QStringLiteral(" (blue)");
  if (!GraphWord(1).empty()) title += QStringLiteral(", ") + GraphWordName(1) + QStringLiteral(" (red)");
  p.drawText(QPointF(box.left(), box.bottom() + 6 + 2 * fm.height()), title);
  // The current trace.
  if (CurrentTrace() >= 0 && CurrentTrace() < n) {
    const double x = pixelOfTrace(CurrentTrace(), box.left(), box.width(), n);
    p.setPen(QPen(QColor::fromRgb(kShownLineColour), 2));
    p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
  }
}

// Shows the values under the pointer. It uses the box and length that GraphClicked uses, so the
// trace read out is the one a click moves to.
void TSurveyMap::GraphMoved(double x) {
  const std::vector<double>& a = GraphWord(0);
  const QRectF box = PlotBox(graphArea_);
  const int64_t k = traceAtPixel(x, box.left(), box.width(), static_cast<int64_t>(a.size()));
  // A negative index means that no trace lies under the pointer; the last readout then stays.
  if (k < 0) return;
  // Name and value go in with one arg call, so a percent sign followed by a digit in a field name
  // is not taken for a place to fill.
  QString text =
      QStringLiteral("Trace %1: %2 %3").arg(k + 1).arg(GraphWordName(0), number(a[static_cast<size_t>(k)]));
  const std::vector<double>& b = GraphWord(1);
  if (!b.empty()) text += QStringLiteral(", %1 %2").arg(GraphWordName(1), number(b[static_cast<size_t>(k)]));
  ShowReadout(text);
}

// ----- the window ----------------------------------------------------------------------------------

TSurveyMap::TSurveyMap(Host host, QWidget* parent) : QWidget(parent, Qt::Window), host_(std::move(host)) {
  setObjectName(QStringLiteral("SurveyMap"));
  setWindowTitle(QStringLiteral("Survey map"));
  setAccessibleName(QStringLiteral("Survey map"));
  auto* column = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("SurveyPages"));
  pages_->setAccessibleName(QStringLiteral("Survey pages"));
  column->addWidget(pages_, 1);

  auto combo = [](QWidget* parent, const char* name, const QString& accessible) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
  };
  auto labelFor = [](QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
  };

  auto* mapPage = new QWidget(pages_);
  mapPage->setObjectName(QStringLiteral("MapPage"));
  auto* mapColumn = new QVBoxLayout(mapPage);
  auto* row = new QHBoxLayout;
  colourBox_ = combo(mapPage, "ColourBox", QStringLiteral("Colour by"));
  statBox_ = combo(mapPage, "StatisticBox", QStringLiteral("Statistic over the cell"));
  statBox_->addItems({QStringLiteral("Minimum"), QStringLiteral("Maximum"), QStringLiteral("Mean")});
  // Mean is the starting statistic. Recolour casts the row number to CellStatistic, so the rows
  // must keep the order of that type.
  statBox_->setCurrentIndex(2);
  posBox_ = combo(mapPage, "PositionsBox", QStringLiteral("Positions"));
  // The handler below casts the row number to Positions, so the rows added here must follow that
  // type's order.
  for (const Positions p : {Positions::Grid, Positions::Source, Positions::Group, Positions::Cdp})
    posBox_->addItem(positionsName(p));
  row->addWidget(labelFor(mapPage, QStringLiteral("&Colour by"), colourBox_));
  row->addWidget(colourBox_);
  row->addWidget(labelFor(mapPage, QStringLiteral("&Statistic"), statBox_));
  row->addWidget(statBox_);
  row->addSpacing(12);
  row->addWidget(labelFor(mapPage, QStringLiteral("&Positions"), posBox_));
  row->addWidget(posBox_);
  row->addStretch(1);
  mapColumn->addLayout(row);
  mapArea_ = new SurveyPictureArea("SurveyMapArea", QStringLiteral("Survey map"), QSize(320, 240), mapPage);
  // The area holds no survey state of its own: it calls back for painting and for each mouse
  // event, with coordinates that the handlers take as the area's own pixels.
  mapArea_->paint = [this](QPainter& p) { PaintMap(p); };
  mapArea_->moved = [this](double x, double y) { ShowReadout(ReadoutAt(x, y)); };
  mapArea_->clicked = [this](double x, double y) { MapClicked(x, y); };
  mapArea_->left = [this] { ShowReadout(QString()); };
  mapColumn->addWidget(mapArea_, 1);
  auto* hint = new QLabel(
      QStringLiteral("Click a cell to open its inline (its crossline while crosslines are shown)."), mapPage);
  hint->setObjectName(QStringLiteral("MapHint"));
  mapColumn->addWidget(hint);
  pages_->addTab(mapPage, QStringLiteral("&Map"));

  auto* graphPage = new QWidget(pages_);
  graphPage->setObjectName(QStringLiteral("GraphPage"));
  auto* graphColumn = new QVBoxLayout(graphPage);
  auto* graphRow = new QHBoxLayout;
  word1Box_ = combo(graphPage, "FirstWordBox", QStringLiteral("First header word"));
  word2Box_ = combo(graphPage, "SecondWordBox", QStringLiteral("Second header word"));
  graphRow->addWidget(labelFor(graphPage, QStringLiteral("&Header word"), word1Box_));
  graphRow->addWidget(word1Box_);
  graphRow->addWidget(labelFor(graphPage, QStringLiteral("&and"), word2Box_));
  graphRow->addWidget(word2Box_);
  graphRow->addStretch(1);
  graphColumn->addLayout(graphRow);
  graphArea_ = new SurveyPictureArea("SurveyGraphArea", QStringLiteral("Header words by trace number"),
                                     QSize(320, 140), graphPage);
  graphArea_->paint = [this](QPainter& p) { PaintGraph(p, false); };
  graphArea_->moved = [this](double x, double) { GraphMoved(x); };
  graphArea_->clicked = [this](double x, double) { GraphClicked(x); };
  histArea_ =
      new SurveyPictureArea("SurveyHistogramArea", QStringLiteral("Histogram of the first header word"),
                            QSize(320, 140), graphPage);
  histArea_->paint = [this](QPainter& p) { PaintGraph(p, true); };
  histArea_->setCursor(Qt::ArrowCursor);
  graphColumn->addWidget(graphArea_, 3);
  graphColumn->addWidget(histArea_, 2);
  graphReadout_ = new QLabel(QStringLiteral("Click the graph to move to that trace."), graphPage);
  graphReadout_->setObjectName(QStringLiteral("GraphHint"));
  graphColumn->addWidget(graphReadout_);
  pages_->addTab(graphPage, QStringLiteral("&Header graph"));

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("MapReadout"));
  readout_->setMinimumHeight(readout_->fontMetrics().height() + 4);
  column->addWidget(readout_);

  // Without the filling_ test, filling the lists in SetSurvey or setting two boxes in SetColouring
  // would start a recolouring, and perhaps a pass over the file, for each single change.
  connect(colourBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Recolour();
  });
  connect(statBox_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) Recolour();
  });
  connect(posBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_) SetPositions(static_cast<Positions>(i));
  });
  connect(word1Box_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) RefreshGraph();
  });
  connect(word2Box_, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_) RefreshGraph();
  });
  resize(900, 640);
}

TSurveyMap::~TSurveyMap() = default;

// Blends between five fixed colours, the first for c = 0 and the last for c = n - 1. A ramp of one
// colour takes the middle stop.
QRgb TSurveyMap::RampColour(int c, int n) {
  // Blue, cyan, green, yellow, red: a ramp that a reader tells apart from the grey of holes.
  const double t = n > 1 ? static_cast<double>(c) / (n - 1) : 0.5;
  static const double stops[5][3] = {
      {40, 60, 200}, {30, 180, 220}, {60, 190, 60}, {240, 220, 40}, {215, 40, 30}};
  // The place along the ramp is split into a segment and a fraction: c = 3 of n = 9 gives s = 1.5,
  // halfway between the second and third stops.
  const double s = t * 4;
  // At the top end s is 4 and would need a sixth stop; held to 3, the fraction becomes 1 and gives
  // the last colour exactly.
  const int a = std::min(3, static_cast<int>(s));
  const double f = s - a;
  auto mix = [&](int ch) {
    return static_cast<int>(std::lround(stops[a][ch] + (stops[a + 1][ch] - stops[a][ch]) * f));
  };
  return qRgb(mix(0), mix(1), mix(2));
}

// Takes over a survey and drops what was read for the one before. Keys, points and cell numbers
// belong to the old grid and would index the new one wrongly.
void TSurveyMap::SetSurvey(std::shared_ptr<const SurveyGrid> grid, const SurveyKeys& keys,
                           const std::vector<std::pair<int, QString>>& fields) {
  grid_ = std::move(grid);
  keys_ = keys;
  fields_ = fields;
  // Makes EnsureKeys read the line keys afresh for the new survey.
  keysRead_ = false;
  inlines_.clear();
  crosslines_.clear();
  points_.clear();
  pointCells_.clear();
  graphValues_[0].clear();
  graphValues_[1].clear();
  lineKind_ = MapLine::None;
  lineIndex_ = -1;
  currentTrace_ = -1;
  filling_ = true;
  colourBox_->clear();
  // The data value -1 marks a row that is not a header field; FieldOf returns it and callers test
  // for a negative number. The "(none)" row works the same way.
  colourBox_->addItem(QStringLiteral("Fold"), -1);
  word1Box_->clear();
  word2Box_->clear();
  word2Box_->addItem(QStringLiteral("(none)"), -1);
  for (const auto& [f, name] : fields_) {
    colourBox_->addItem(name, f);
    word1Box_->addItem(name, f);
    word2Box_->addItem(name, f);
  }
  colourBox_->setCurrentIndex(0);
  posBox_->setCurrentIndex(0);
  // Set by hand, because the handler of posBox_ is silenced here.
  positions_ = Positions::Grid;
  // The graph starts with the CDP number when the catalogue has it, else the first field.
  const int cdp = word1Box_->findText(QStringLiteral("CDP"));
  word1Box_->setCurrentIndex(cdp >= 0 ? cdp : 0);
  word2Box_->setCurrentIndex(0);
  filling_ = false;
  const bool haveGrid = grid_ && grid_->valid();
  pages_->setTabEnabled(0, haveGrid);
  // Without a valid grid the map page is disabled and the graph page opens, since header words can
  // be drawn without a grid.
  pages_->setCurrentIndex(haveGrid ? 0 : 1);
  Recolour();
  if (!haveGrid) RefreshGraph();
}

// The axis index may be -1 for no line; the ground view tests for that before drawing it.
void TSurveyMap::SetCurrentLine(MapLine kind, int64_t axisIndex) {
  lineKind_ = kind;
  lineIndex_ = axisIndex;
  mapArea_->update();
}

void TSurveyMap::SetCurrentTrace(int64_t k) {
  if (k == currentTrace_) return;
  currentTrace_ = k;
  graphArea_->update();
}

// Gives the chosen field number, or -1 for an empty box and for the rows "Fold" and "(none)".
int TSurveyMap::FieldOf(const QComboBox* box) const {
  return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

QString TSurveyMap::ColourName() const {
  const int f = FieldOf(colourBox_);
  if (f < 0) return QStringLiteral("Fold");
  return colourBox_->currentText() + QStringLiteral(" (") + statBox_->currentText().toLower() +
         QStringLiteral(")");
}

QString TSurveyMap::GraphWordName(int n) const { return (n == 0 ? word1Box_ : word2Box_)->currentText(); }

void TSurveyMap::SetColouring(int field, CellStatistic statistic) {
  filling_ = true;
  // A field missing from the list falls back to row 0, the fold.
  colourBox_->setCurrentIndex(std::max(0, colourBox_->findData(field)));
  statBox_->setCurrentIndex(static_cast<int>(statistic));
  filling_ = false;
  // One call after both boxes are set, so the header word is read once and not once per box.
  Recolour();
}

// Used by the box's handler and by callers alike; setting the box again does no harm while
// filling_ is on.
void TSurveyMap::SetPositions(Positions positions) {
  filling_ = true;
  posBox_->setCurrentIndex(static_cast<int>(positions));
  filling_ = false;
  positions_ = positions;
  RefreshPositions();
  mapArea_->update();
}

void TSurveyMap::SetGraphWords(int first, int second) {
  filling_ = true;
  word1Box_->setCurrentIndex(std::max(0, word1Box_->findData(first)));
  word2Box_->setCurrentIndex(std::max(0, word2Box_->findData(second)));
  filling_ = false;
  RefreshGraph();
}

// Reads several header words in one pass, one list per field in the order asked for. False covers
// a missing or closed file as well as a pass that did not finish.
bool TSurveyMap::ReadWords(const std::vector<int>& fields, std::vector<std::vector<double>>& values,
                           const QString& what) {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !f->isOpen()) return false;
  const Progress progress = host_.progress ? host_.progress(what) : Progress{};
  const bool ok = readHeaderWords(*f, fields, values, progress);
  // Called after success and failure alike, so that whatever the host began with progress is
  // ended.
  if (host_.done) host_.done();
  return ok;
}

// Reads the inline and crossline key of the traces once and keeps them until the next SetSurvey.
// Recolouring by a header word and the ground positions both need them to place a trace in its
// cell.
bool TSurveyMap::EnsureKeys() {
  if (keysRead_) return true;
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !grid_ || !grid_->valid() || !f->isOpen()) return false;
  const Progress progress =
      host_.progress ? host_.progress(QStringLiteral("Reading the line keys")) : Progress{};
  const bool ok = readSurveyKeys(*f, keys_, inlines_, crosslines_, progress);
  if (host_.done) host_.done();
  // A failed or stopped read leaves this false, so the next request tries again instead of using
  // partial lists.
  keysRead_ = ok;
  return ok;
}

// Rebuilds the cell values, their range and the image from the chosen field and statistic. The
// order matters: the range needs the values, and the image needs both.
void TSurveyMap::Recolour() {
  cellValues_.clear();
  range_.reset();
  if (!grid_ || !grid_->valid()) {
    cellImage_ = QImage();
    mapArea_->update();
    return;
  }
  const int field = FieldOf(colourBox_);
  // A statistic over the cell means something for a header word only.
  statBox_->setEnabled(field >= 0);
  if (field < 0) {
    cellValues_ = cellFolds(*grid_);
  } else {
    std::vector<std::vector<double>> words;
    // Keys come first, because a word cannot be assigned to cells without them; if they cannot be
    // read, the pass for the word is not started.
    if (EnsureKeys() && ReadWords({field}, words, QStringLiteral("Reading ") + colourBox_->currentText()))
      cellValues_ = cellStatistics(*grid_, inlines_, crosslines_, words[0],
                                   static_cast<CellStatistic>(std::max(0, statBox_->currentIndex())));
  }
  // The loops below index this list for the cells of the whole grid, so after a read that gave
  // nothing the fold takes its place.
  if (cellValues_.empty()) cellValues_ = cellFolds(*grid_);
  // The fold's range leaves the holes out: the colours spread over the folds that occur.
  std::vector<double> filled;
  const SurveyAxis& il = grid_->inlineAxis();
  const SurveyAxis& xl = grid_->crosslineAxis();
  // One pixel per cell, with crosslines across and inlines down. The 32-bit format lets a row be
  // written below as an array of QRgb.
  cellImage_ = QImage(static_cast<int>(xl.count), static_cast<int>(il.count), QImage::Format_RGB32);
  for (int64_t i = 0; i < il.count; ++i)
    for (int64_t j = 0; j < xl.count; ++j)
      if (grid_->cellFold(i, j) > 0) filled.push_back(cellValues_[static_cast<size_t>(i * xl.count + j)]);
  // Stays empty when no filled cell holds a finite value; every cell then gets the hole colour.
  range_ = finiteRange(filled);
  for (int64_t i = 0; i < il.count; ++i) {
    auto* line = reinterpret_cast<QRgb*>(cellImage_.scanLine(static_cast<int>(i)));
    for (int64_t j = 0; j < xl.count; ++j) {
      const double v = cellValues_[static_cast<size_t>(i * xl.count + j)];
      // Holes are told by their fold and not by their value, so a statistic of 0 in a filled cell
      // still gets a colour of the ramp.
      const int c = grid_->cellFold(i, j) > 0 && range_ ? colourIndex(v, *range_, kRampColours) : -1;
      line[j] = c < 0 ? kHoleColour : RampColour(c, kRampColours);
    }
  }
  mapArea_->update();
}

// Reads the ground position of the traces for the chosen kind and finds the cell of each. On the
// grid view, or when something cannot be read, both lists are left empty.
void TSurveyMap::RefreshPositions() {
  points_.clear();
  pointCells_.clear();
  if (positions_ == Positions::Grid) return;
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !f->isOpen() || !EnsureKeys()) return;
  // Byte positions of the X field; Y starts four bytes later, so the source takes 73 and 77, the
  // group 81 and 85, and the CDP 181 and 185.
  const int x = positions_ == Positions::Source ? 73 : positions_ == Positions::Group ? 81 : 181;
  const Progress progress =
      host_.progress ? host_.progress(QStringLiteral("Reading ") + positionsName(positions_)) : Progress{};
  const bool ok = readTracePositions(*f, x, x + 4, points_, progress);
  if (host_.done) host_.done();
  if (!ok) {
    // A stopped read may leave some points behind, and these would have no matching entries in
    // pointCells_.
    points_.clear();
    return;
  }
  const SurveyAxis& il = grid_->inlineAxis();
  const SurveyAxis& xl = grid_->crosslineAxis();
  // Same length as points_, so one trace number serves both lists. The value -1 marks a trace off
  // the grid and stays for traces without keys.
  pointCells_.assign(points_.size(), -1);
  for (size_t k = 0; k < points_.size() && k < inlines_.size(); ++k) {
    const int64_t i = il.indexOf(inlines_[k]);
    const int64_t j = xl.indexOf(crosslines_[k]);
    // With 50 crosslines, inline index 3 and crossline index 7 give cell 157; LineAt and ReadoutAt
    // undo this by dividing by the same count.
    if (i >= 0 && j >= 0) pointCells_[k] = i * xl.count + j;
  }
}

void TSurveyMap::RefreshGraph() {
  graphValues_[0].clear();
  graphValues_[1].clear();
  std::vector<int> fields;
  // The first box has no "(none)" row, so it lacks a choice just when there are no fields at all.
  // Then the second box has none either, and values[0] is the first word whenever something is
  // read.
  if (word1Box_->currentIndex() >= 0) fields.push_back(FieldOf(word1Box_));
  if (FieldOf(word2Box_) >= 0) fields.push_back(FieldOf(word2Box_));
  std::vector<std::vector<double>> values;
  // Both words come from one pass, so they cover the same traces and an index into one suits the
  // other. If the pass fails, both stay empty.
  if (!fields.empty() && ReadWords(fields, values, QStringLiteral("Reading the header words"))) {
    graphValues_[0] = std::move(values[0]);
    if (values.size() > 1) graphValues_[1] = std::move(values[1]);
  }
  graphArea_->update();
  histArea_->update();
}

// Finds the line to open for a pixel and returns its key value, not its index. Nothing is returned
// outside the grid or away from the traces.
std::optional<TSurveyMap::LineChoice> TSurveyMap::LineAt(double x, double y) const {
  if (!grid_ || !grid_->valid()) return std::nullopt;
  int64_t i = -1, j = -1;
  if (positions_ == Positions::Grid) {
    const std::optional<MapCell> c = cellAt(MapLayoutNow(), x, y);
    if (!c) return std::nullopt;
    i = c->inlineIndex;
    j = c->crosslineIndex;
  } else {
    const WorldView v = GroundView();
    const int64_t k = nearestPoint(points_, v.WorldX(x), v.WorldY(y));
    // A trace off the grid belongs to no line that could be opened.
    if (k < 0 || pointCells_[static_cast<size_t>(k)] < 0) return std::nullopt;
    // Only a trace drawn near the pointer counts.
    const MapPoint& p = points_[static_cast<size_t>(k)];
    // The nearest trace is found in ground units, but the limit is in pixels and so feels the same
    // at any scale: 9 across and 7 down is 11.4 and counts, 9 and 8 is just over 12 and does not.
    if (std::hypot(v.PixelX(p.x) - x, v.PixelY(p.y) - y) > 12) return std::nullopt;
    // Splits the cell number again: 157 with 50 crosslines gives inline index 3 here and crossline
    // index 7 below.
    i = pointCells_[static_cast<size_t>(k)] / grid_->crosslineAxis().count;
    j = pointCells_[static_cast<size_t>(k)] % grid_->crosslineAxis().count;
  }
  // A click keeps the kind of line being shown; when none is shown yet, it opens an inline.
  if (lineKind_ == MapLine::Crossline)
    return LineChoice{MapLine::Crossline, grid_->crosslineAxis().valueAt(j)};
  return LineChoice{MapLine::Inline, grid_->inlineAxis().valueAt(i)};
}

// Describes the cell or trace under the pointer. Unlike LineAt it sets no distance limit on the
// ground view, so the nearest trace is named however far away it is.
QString TSurveyMap::ReadoutAt(double x, double y) const {
  if (!grid_ || !grid_->valid()) return {};
  int64_t i = -1, j = -1;
  QString text;
  if (positions_ == Positions::Grid) {
    const std::optional<MapCell> c = cellAt(MapLayoutNow(), x, y);
    if (!c) return {};
    i = c->inlineIndex;
    j = c->crosslineIndex;
    text = QStringLiteral("Inline");
  } else {
    const WorldView v = GroundView();
    const int64_t k = nearestPoint(points_, v.WorldX(x), v.WorldY(y));
    if (k < 0) return {};
    const MapPoint& p = points_[static_cast<size_t>(k)];
    text = QStringLiteral("X %1, Y %2, ").arg(number(p.x), number(p.y));
    // Such a trace has no cell to look up, so the text ends with its position and number.
    if (pointCells_[static_cast<size_t>(k)] < 0)
      return text + QStringLiteral("trace %1 (off the grid)").arg(k + 1);
    i = pointCells_[static_cast<size_t>(k)] / grid_->crosslineAxis().count;
    j = pointCells_[static_cast<size_t>(k)] % grid_->crosslineAxis().count;
    text += QStringLiteral("inline");
  }
  text += QStringLiteral(" %1, crossline %2: ")
              .arg(grid_->inlineAxis().valueAt(i))
              .arg(grid_->crosslineAxis().valueAt(j));
  const int fold = grid_->cellFold(i, j);
  // A hole has no trace and no value, so the lines below must not be reached for it.
  if (fold == 0) return text + QStringLiteral("hole (no trace)");
  text += QStringLiteral("trace %1").arg(grid_->cellTrace(i, j) + 1);
  if (fold > 1) text += QStringLiteral(", fold %1 (duplicates)").arg(fold);
  // For the fold no value is added; the text already gives it where it is more than 1.
  if (FieldOf(colourBox_) >= 0 && !cellValues_.empty())
    text += QStringLiteral(", %1 %2").arg(
        ColourName(), number(cellValues_[static_cast<size_t>(i * grid_->crosslineAxis().count + j)]));
  return text;
}

void TSurveyMap::ShowReadout(const QString& text) { readout_->setText(text); }

void TSurveyMap::MapClicked(double x, double y) {
  const std::optional<LineChoice> line = LineAt(x, y);
  // Callbacks of the host may be left unset, so each is tested before the call.
  if (line && host_.openLine) host_.openLine(line->kind, line->value);
}

void TSurveyMap::GraphClicked(double x) {
  const QRectF box = PlotBox(graphArea_);
  // Must use the frame and trace count of the painted graph, or a click would land on another
  // trace. The host receives the index counted from 0, while the readout shows it plus 1.
  const int64_t k = traceAtPixel(x, box.left(), box.width(), static_cast<int64_t>(graphValues_[0].size()));
  if (k >= 0 && host_.showTrace) host_.showTrace(k);
}

}  // namespace lumbra
