#include "survey_win/t_survey_map.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/seis_file.h"
#include "survey/survey_geometry.h"

namespace lumbra {

namespace {

// Margins of the map area around the grid: the inline labels left, the crossline labels below,
// the colour bar right.
constexpr int kLeft = 64;
constexpr int kTop = 12;
constexpr int kRight = 120;
constexpr int kBottom = 44;
constexpr QRgb kHoleColour = 0xffd8d8d8;
constexpr QRgb kLineColour = 0xffff00ff;

QString number(double v) {
  if (std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1e15)
    return QString::number(static_cast<qint64>(std::llround(v)));
  return QString::number(v, 'g', 6);
}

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

// ----- the map area --------------------------------------------------------------------------------

SurveyMapArea::SurveyMapArea(TSurveyMap* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  setObjectName(QStringLiteral("SurveyMapArea"));
  setAccessibleName(QStringLiteral("Survey map"));
  setMouseTracking(true);
  setMinimumSize(320, 240);
  setCursor(Qt::CrossCursor);
}

MapLayout SurveyMapArea::Layout() const {
  const SurveyGrid* g = owner_->Grid();
  if (!g || !g->valid()) return {};
  return fitMapLayout(g->inlineAxis().count, g->crosslineAxis().count, kLeft, kTop, width() - kLeft - kRight,
                      height() - kTop - kBottom, false);
}

WorldView SurveyMapArea::GroundView() const {
  return fitWorldView(owner_->Points(), kLeft + 4, kTop + 4, width() - kLeft - kRight - 8,
                      height() - kTop - kBottom - 8);
}

void SurveyMapArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const SurveyGrid* g = owner_->Grid();
  const QColor ink = palette().color(QPalette::Text);
  p.setPen(ink);
  if (!g || !g->valid()) {
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No inline / crossline grid: see the header graph"));
    return;
  }
  const QFontMetrics fm(font());
  const bool grid = owner_->PositionsShown() == TSurveyMap::Positions::Grid;
  const QRectF box(kLeft, kTop, width() - kLeft - kRight, height() - kTop - kBottom);
  if (grid) {
    const MapLayout l = Layout();
    const QRectF cells(l.left, l.top, l.cellWidth * static_cast<double>(l.crosslines),
                       l.cellHeight * static_cast<double>(l.inlines));
    p.drawImage(cells, owner_->CellImage());
    p.drawRect(cells);
    // Duplicates: a dark square in the middle of each cell holding more than one trace.
    const SurveyAxis& il = g->inlineAxis();
    const SurveyAxis& xl = g->crosslineAxis();
    const double mark = std::clamp(std::min(l.cellWidth, l.cellHeight) * 0.5, 3.0, 8.0);
    for (int64_t i = 0; i < il.count; ++i)
      for (int64_t j = 0; j < xl.count; ++j)
        if (g->cellFold(i, j) > 1) {
          const double cx = l.left + (static_cast<double>(j) + 0.5) * l.cellWidth;
          const double cy = l.top + (static_cast<double>(i) + 0.5) * l.cellHeight;
          p.fillRect(QRectF(cx - mark / 2, cy - mark / 2, mark, mark), Qt::black);
        }
    // The line the section shows.
    if (owner_->CurrentLineIndex() >= 0) {
      QPen pen(QColor::fromRgb(kLineColour), 2);
      p.setPen(pen);
      const double n = static_cast<double>(owner_->CurrentLineIndex()) + 0.5;
      if (owner_->CurrentMapLine() == MapLine::Inline)
        p.drawLine(QPointF(cells.left(), l.top + n * l.cellHeight),
                   QPointF(cells.right(), l.top + n * l.cellHeight));
      else if (owner_->CurrentMapLine() == MapLine::Crossline)
        p.drawLine(QPointF(l.left + n * l.cellWidth, cells.top()),
                   QPointF(l.left + n * l.cellWidth, cells.bottom()));
      p.setPen(ink);
    }
    // Axes: crosslines below, inlines left.
    for (const int64_t v :
         axisLabelValues(xl, cells.width(), fm.horizontalAdvance(QStringLiteral("000000")))) {
      const double x = l.left + (static_cast<double>(xl.indexOf(v)) + 0.5) * l.cellWidth;
      p.drawLine(QPointF(x, cells.bottom()), QPointF(x, cells.bottom() + 4));
      const QString t = QString::number(v);
      p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2.0, cells.bottom() + 4 + fm.ascent()), t);
    }
    for (const int64_t v : axisLabelValues(il, cells.height(), fm.height() * 1.5)) {
      const double y = l.top + (static_cast<double>(il.indexOf(v)) + 0.5) * l.cellHeight;
      p.drawLine(QPointF(cells.left() - 4, y), QPointF(cells.left(), y));
      const QString t = QString::number(v);
      p.drawText(QPointF(cells.left() - 6 - fm.horizontalAdvance(t), y + fm.ascent() / 2.0 - 1), t);
    }
    const QString xTitle = QStringLiteral("Crossline");
    p.drawText(QPointF(cells.center().x() - fm.horizontalAdvance(xTitle) / 2.0,
                       cells.bottom() + 6 + 2 * fm.height()),
               xTitle);
    p.save();
    p.translate(12, cells.center().y());
    p.rotate(-90);
    const QString yTitle = QStringLiteral("Inline");
    p.drawText(QPointF(-fm.horizontalAdvance(yTitle) / 2.0, fm.ascent() / 2.0), yTitle);
    p.restore();
  } else {
    const WorldView v = GroundView();
    const auto& points = owner_->Points();
    const auto& cellOf = owner_->PointCells();
    const auto& values = owner_->CellValues();
    const std::optional<ValueRange>& range = owner_->Range();
    for (size_t k = 0; k < points.size(); ++k) {
      if (!std::isfinite(points[k].x) || !std::isfinite(points[k].y)) continue;
      QRgb c = 0xff808080;
      if (cellOf[k] >= 0 && range) {
        const int idx = colourIndex(values[static_cast<size_t>(cellOf[k])], *range, TSurveyMap::kRampColours);
        if (idx >= 0) c = TSurveyMap::RampColour(idx, TSurveyMap::kRampColours);
      }
      p.fillRect(QRectF(v.PixelX(points[k].x) - 1.5, v.PixelY(points[k].y) - 1.5, 3, 3), QColor::fromRgb(c));
    }
    // The line the section shows, through its traces' positions.
    if (owner_->CurrentLineIndex() >= 0) {
      const SurveyAxis& axis =
          owner_->CurrentMapLine() == MapLine::Inline ? g->inlineAxis() : g->crosslineAxis();
      const int64_t value = axis.valueAt(owner_->CurrentLineIndex());
      const std::vector<int64_t> traces =
          owner_->CurrentMapLine() == MapLine::Inline ? g->inlineTraces(value) : g->crosslineTraces(value);
      QPainterPath path;
      bool first = true;
      for (const int64_t k : traces) {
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
      p.setPen(QPen(QColor::fromRgb(kLineColour), 2));
      p.drawPath(path);
      p.setPen(ink);
    }
    p.drawRect(box);
    const WorldView w = v;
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
      p.save();
      p.translate(box.left() - 6, y);
      p.rotate(-90);
      p.drawText(QPointF(-fm.horizontalAdvance(s) / 2.0, -2), s);
      p.restore();
    }
    const QString name = positionsName(owner_->PositionsShown());
    const QString xTitle = name.left(name.indexOf(QLatin1Char('/'))) + QStringLiteral("X");
    p.drawText(
        QPointF(box.center().x() - fm.horizontalAdvance(xTitle) / 2.0, box.bottom() + 6 + 2 * fm.height()),
        xTitle);
  }
  // The colour bar, its range, and the marks' key.
  const double barX = width() - kRight + 14;
  const double barTop = kTop + fm.height() + 4;
  const double barH = std::max(40.0, std::min(box.height() - 3.0 * fm.height() - 40, 240.0));
  p.drawText(QPointF(barX, kTop + fm.ascent()), owner_->ColourName());
  for (int c = 0; c < TSurveyMap::kRampColours; ++c) {
    const double y0 = barTop + barH * (TSurveyMap::kRampColours - 1 - c) / TSurveyMap::kRampColours;
    p.fillRect(QRectF(barX, y0, 16, barH / TSurveyMap::kRampColours + 1),
               QColor::fromRgb(TSurveyMap::RampColour(c, TSurveyMap::kRampColours)));
  }
  p.drawRect(QRectF(barX, barTop, 16, barH));
  if (const auto& r = owner_->Range()) {
    p.drawText(QPointF(barX + 20, barTop + fm.ascent()), number(r->hi));
    p.drawText(QPointF(barX + 20, barTop + barH), number(r->lo));
  }
  double keyY = barTop + barH + 10;
  if (grid) {
    p.fillRect(QRectF(barX, keyY, 16, 12), QColor::fromRgb(kHoleColour));
    p.drawRect(QRectF(barX, keyY, 16, 12));
    p.drawText(QPointF(barX + 20, keyY + fm.ascent() - 1), QStringLiteral("hole"));
    keyY += fm.height() + 4;
  }
  p.fillRect(QRectF(barX + 4, keyY + 2, 8, 8), Qt::black);
  p.drawText(QPointF(barX + 20, keyY + fm.ascent() - 1), QStringLiteral("duplicate"));
  keyY += fm.height() + 4;
  p.setPen(QPen(QColor::fromRgb(kLineColour), 2));
  p.drawLine(QPointF(barX, keyY + 6), QPointF(barX + 16, keyY + 6));
  p.setPen(ink);
  p.drawText(QPointF(barX + 20, keyY + fm.ascent() - 1), QStringLiteral("shown"));
}

void SurveyMapArea::mouseMoveEvent(QMouseEvent* event) {
  owner_->ShowReadout(owner_->ReadoutAt(event->position().x(), event->position().y()));
}

void SurveyMapArea::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) owner_->MapClicked(event->position().x(), event->position().y());
}

void SurveyMapArea::leaveEvent(QEvent*) { owner_->ShowReadout(QString()); }

// ----- the graph areas -------------------------------------------------------------------------------

SurveyGraphArea::SurveyGraphArea(TSurveyMap* owner, Kind kind, QWidget* parent)
    : QWidget(parent), owner_(owner), kind_(kind) {
  setObjectName(kind == Kind::Graph ? QStringLiteral("SurveyGraphArea")
                                    : QStringLiteral("SurveyHistogramArea"));
  setAccessibleName(kind == Kind::Graph ? QStringLiteral("Header words by trace number")
                                        : QStringLiteral("Histogram of the first header word"));
  setMinimumSize(320, 140);
  if (kind == Kind::Graph) {
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
  }
}

QRectF SurveyGraphArea::PlotBox() const { return QRectF(70, 10, width() - 90, height() - 44); }

void SurveyGraphArea::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const QColor ink = palette().color(QPalette::Text);
  const QFontMetrics fm(font());
  const QRectF box = PlotBox();
  p.setPen(ink);
  p.drawRect(box);
  const std::vector<double>& a = owner_->GraphWord(0);
  if (a.empty()) {
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No header word chosen"));
    return;
  }
  if (kind_ == Kind::Histogram) {
    const Histogram h = histogramOf(a, std::clamp(static_cast<int>(box.width() / 6), 1, 100));
    if (h.counts.empty()) return;
    const int64_t most = *std::max_element(h.counts.begin(), h.counts.end());
    const double bw = box.width() / static_cast<double>(h.counts.size());
    for (size_t b = 0; b < h.counts.size(); ++b) {
      const double bh =
          most > 0 ? box.height() * static_cast<double>(h.counts[b]) / static_cast<double>(most) : 0;
      p.fillRect(
          QRectF(box.left() + static_cast<double>(b) * bw, box.bottom() - bh, std::max(1.0, bw - 1), bh),
          QColor(40, 90, 200));
    }
    p.drawText(QPointF(box.left(), box.bottom() + fm.ascent() + 2), number(h.lo));
    const QString hi = number(h.hi);
    p.drawText(QPointF(box.right() - fm.horizontalAdvance(hi), box.bottom() + fm.ascent() + 2), hi);
    const QString title = owner_->GraphWordName(0) + QStringLiteral(": traces per value");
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
    const std::vector<double>& v = owner_->GraphWord(w);
    if (v.empty()) continue;
    const std::optional<ValueRange> r = finiteRange(v);
    if (!r) continue;
    const double span = r->hi > r->lo ? r->hi - r->lo : 1;
    auto yOf = [&](double x) { return box.bottom() - (x - r->lo) / span * box.height(); };
    // One vertical stroke per pixel column from the column's smallest to its largest value, so
    // that a million traces draw as fast as a thousand and no spike is lost.
    p.setPen(colours[w]);
    const int columns = std::max(1, static_cast<int>(box.width()));
    int64_t k = 0;
    for (int c = 0; c < columns && k < n; ++c) {
      const int64_t end = std::max(k + 1, static_cast<int64_t>((c + 1) * static_cast<double>(n) / columns));
      double lo = std::numeric_limits<double>::infinity(), hi = -lo;
      for (; k < end && k < n; ++k)
        if (std::isfinite(v[static_cast<size_t>(k)])) {
          lo = std::min(lo, v[static_cast<size_t>(k)]);
          hi = std::max(hi, v[static_cast<size_t>(k)]);
        }
      if (hi >= lo) {
        const double x = box.left() + c + 0.5;
        p.drawLine(QPointF(x, yOf(lo)), QPointF(x, yOf(hi) - (hi == lo ? 1 : 0)));
      }
    }
    // Its range on its own side.
    const QString hiText = number(r->hi), loText = number(r->lo);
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
    const double x = pixelOfTrace(static_cast<int64_t>(t) - 1, box.left(), box.width(), n);
    p.drawLine(QPointF(x, box.bottom()), QPointF(x, box.bottom() + 4));
    const QString s = number(t);
    p.drawText(QPointF(x - fm.horizontalAdvance(s) / 2.0, box.bottom() + 4 + fm.ascent()), s);
  }
  QString title = QStringLiteral("Trace number: ") + owner_->GraphWordName(0) + QStringLiteral(" (blue)");
  if (!owner_->GraphWord(1).empty())
    title += QStringLiteral(", ") + owner_->GraphWordName(1) + QStringLiteral(" (red)");
  p.drawText(QPointF(box.left(), box.bottom() + 6 + 2 * fm.height()), title);
  // The current trace.
  if (owner_->CurrentTrace() >= 0 && owner_->CurrentTrace() < n) {
    const double x = pixelOfTrace(owner_->CurrentTrace(), box.left(), box.width(), n);
    p.setPen(QPen(QColor::fromRgb(kLineColour), 2));
    p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
  }
}

void SurveyGraphArea::mousePressEvent(QMouseEvent* event) {
  if (kind_ == Kind::Graph && event->button() == Qt::LeftButton) owner_->GraphClicked(event->position().x());
}

void SurveyGraphArea::mouseMoveEvent(QMouseEvent* event) {
  if (kind_ != Kind::Graph) return;
  const std::vector<double>& a = owner_->GraphWord(0);
  const QRectF box = PlotBox();
  const int64_t k =
      traceAtPixel(event->position().x(), box.left(), box.width(), static_cast<int64_t>(a.size()));
  if (k < 0) return;
  QString text = QStringLiteral("Trace %1: %2 %3")
                     .arg(k + 1)
                     .arg(owner_->GraphWordName(0), number(a[static_cast<size_t>(k)]));
  const std::vector<double>& b = owner_->GraphWord(1);
  if (!b.empty())
    text += QStringLiteral(", %1 %2").arg(owner_->GraphWordName(1), number(b[static_cast<size_t>(k)]));
  owner_->ShowReadout(text);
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
  statBox_->setCurrentIndex(2);
  posBox_ = combo(mapPage, "PositionsBox", QStringLiteral("Positions"));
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
  mapArea_ = new SurveyMapArea(this, mapPage);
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
  graphArea_ = new SurveyGraphArea(this, SurveyGraphArea::Kind::Graph, graphPage);
  histArea_ = new SurveyGraphArea(this, SurveyGraphArea::Kind::Histogram, graphPage);
  graphColumn->addWidget(graphArea_, 3);
  graphColumn->addWidget(histArea_, 2);
  graphReadout_ = new QLabel(QStringLiteral("Click the graph to move to that trace."), graphPage);
  graphReadout_->setObjectName(QStringLiteral("GraphHint"));
  graphColumn->addWidget(graphReadout_);
  pages_->addTab(graphPage, QStringLiteral("&Header graph"));

  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("MapReadout"));
  readout_->setAccessibleName(QStringLiteral("Read-out"));
  readout_->setMinimumHeight(readout_->fontMetrics().height() + 4);
  column->addWidget(readout_);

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

QRgb TSurveyMap::RampColour(int c, int n) {
  // Blue, cyan, green, yellow, red: a ramp that a reader tells apart from the grey of holes.
  const double t = n > 1 ? static_cast<double>(c) / (n - 1) : 0.5;
  static const double stops[5][3] = {
      {40, 60, 200}, {30, 180, 220}, {60, 190, 60}, {240, 220, 40}, {215, 40, 30}};
  const double s = t * 4;
  const int a = std::min(3, static_cast<int>(s));
  const double f = s - a;
  auto mix = [&](int ch) {
    return static_cast<int>(std::lround(stops[a][ch] + (stops[a + 1][ch] - stops[a][ch]) * f));
  };
  return qRgb(mix(0), mix(1), mix(2));
}

void TSurveyMap::SetSurvey(std::shared_ptr<const SurveyGrid> grid, const SurveyKeys& keys,
                           const std::vector<std::pair<int, QString>>& fields) {
  grid_ = std::move(grid);
  keys_ = keys;
  fields_ = fields;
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
  positions_ = Positions::Grid;
  // The graph starts with the CDP number when the catalogue has it, else the first field.
  const int cdp = word1Box_->findText(QStringLiteral("CDP"));
  word1Box_->setCurrentIndex(cdp >= 0 ? cdp : 0);
  word2Box_->setCurrentIndex(0);
  filling_ = false;
  const bool haveGrid = grid_ && grid_->valid();
  pages_->setTabEnabled(0, haveGrid);
  pages_->setCurrentIndex(haveGrid ? 0 : 1);
  Recolour();
  if (!haveGrid) RefreshGraph();
}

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
  colourBox_->setCurrentIndex(std::max(0, colourBox_->findData(field)));
  statBox_->setCurrentIndex(static_cast<int>(statistic));
  filling_ = false;
  Recolour();
}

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

bool TSurveyMap::ReadWords(const std::vector<int>& fields, std::vector<std::vector<double>>& values,
                           const QString& what) {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !f->isOpen()) return false;
  const Progress progress = host_.progress ? host_.progress(what) : Progress{};
  const bool ok = readHeaderWords(*f, fields, values, progress);
  if (host_.done) host_.done();
  return ok;
}

bool TSurveyMap::EnsureKeys() {
  if (keysRead_) return true;
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !grid_ || !grid_->valid() || !f->isOpen()) return false;
  const Progress progress =
      host_.progress ? host_.progress(QStringLiteral("Reading the line keys")) : Progress{};
  const bool ok = readSurveyKeys(*f, keys_, inlines_, crosslines_, progress);
  if (host_.done) host_.done();
  keysRead_ = ok;
  return ok;
}

void TSurveyMap::Recolour() {
  cellValues_.clear();
  range_.reset();
  if (!grid_ || !grid_->valid()) {
    cellImage_ = QImage();
    mapArea_->update();
    return;
  }
  const int field = FieldOf(colourBox_);
  if (field < 0) {
    cellValues_ = cellFolds(*grid_);
  } else {
    std::vector<std::vector<double>> words;
    if (EnsureKeys() && ReadWords({field}, words, QStringLiteral("Reading ") + colourBox_->currentText()))
      cellValues_ = cellStatistics(*grid_, inlines_, crosslines_, words[0],
                                   static_cast<CellStatistic>(std::max(0, statBox_->currentIndex())));
  }
  if (cellValues_.empty()) cellValues_ = cellFolds(*grid_);
  // The fold's range leaves the holes out: the colours spread over the folds that occur.
  std::vector<double> filled;
  const SurveyAxis& il = grid_->inlineAxis();
  const SurveyAxis& xl = grid_->crosslineAxis();
  cellImage_ = QImage(static_cast<int>(xl.count), static_cast<int>(il.count), QImage::Format_RGB32);
  for (int64_t i = 0; i < il.count; ++i)
    for (int64_t j = 0; j < xl.count; ++j)
      if (grid_->cellFold(i, j) > 0) filled.push_back(cellValues_[static_cast<size_t>(i * xl.count + j)]);
  range_ = finiteRange(filled);
  for (int64_t i = 0; i < il.count; ++i) {
    auto* line = reinterpret_cast<QRgb*>(cellImage_.scanLine(static_cast<int>(i)));
    for (int64_t j = 0; j < xl.count; ++j) {
      const double v = cellValues_[static_cast<size_t>(i * xl.count + j)];
      const int c = grid_->cellFold(i, j) > 0 && range_ ? colourIndex(v, *range_, kRampColours) : -1;
      line[j] = c < 0 ? kHoleColour : RampColour(c, kRampColours);
    }
  }
  mapArea_->update();
}

void TSurveyMap::RefreshPositions() {
  points_.clear();
  pointCells_.clear();
  if (positions_ == Positions::Grid) return;
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !f->isOpen() || !EnsureKeys()) return;
  const int x = positions_ == Positions::Source ? 73 : positions_ == Positions::Group ? 81 : 181;
  const Progress progress =
      host_.progress ? host_.progress(QStringLiteral("Reading ") + positionsName(positions_)) : Progress{};
  const bool ok = readTracePositions(*f, x, x + 4, points_, progress);
  if (host_.done) host_.done();
  if (!ok) {
    points_.clear();
    return;
  }
  const SurveyAxis& il = grid_->inlineAxis();
  const SurveyAxis& xl = grid_->crosslineAxis();
  pointCells_.assign(points_.size(), -1);
  for (size_t k = 0; k < points_.size() && k < inlines_.size(); ++k) {
    const int64_t i = il.indexOf(inlines_[k]);
    const int64_t j = xl.indexOf(crosslines_[k]);
    if (i >= 0 && j >= 0) pointCells_[k] = i * xl.count + j;
  }
}

void TSurveyMap::RefreshGraph() {
  graphValues_[0].clear();
  graphValues_[1].clear();
  std::vector<int> fields;
  if (word1Box_->currentIndex() >= 0) fields.push_back(FieldOf(word1Box_));
  if (FieldOf(word2Box_) >= 0) fields.push_back(FieldOf(word2Box_));
  std::vector<std::vector<double>> values;
  if (!fields.empty() && ReadWords(fields, values, QStringLiteral("Reading the header words"))) {
    graphValues_[0] = std::move(values[0]);
    if (values.size() > 1) graphValues_[1] = std::move(values[1]);
  }
  graphArea_->update();
  histArea_->update();
}

std::optional<TSurveyMap::LineChoice> TSurveyMap::LineAt(double x, double y) const {
  if (!grid_ || !grid_->valid()) return std::nullopt;
  int64_t i = -1, j = -1;
  if (positions_ == Positions::Grid) {
    const std::optional<MapCell> c = cellAt(mapArea_->Layout(), x, y);
    if (!c) return std::nullopt;
    i = c->inlineIndex;
    j = c->crosslineIndex;
  } else {
    const WorldView v = mapArea_->GroundView();
    const int64_t k = nearestPoint(points_, v.WorldX(x), v.WorldY(y));
    if (k < 0 || pointCells_[static_cast<size_t>(k)] < 0) return std::nullopt;
    // Only a trace drawn near the pointer counts.
    const MapPoint& p = points_[static_cast<size_t>(k)];
    if (std::hypot(v.PixelX(p.x) - x, v.PixelY(p.y) - y) > 12) return std::nullopt;
    i = pointCells_[static_cast<size_t>(k)] / grid_->crosslineAxis().count;
    j = pointCells_[static_cast<size_t>(k)] % grid_->crosslineAxis().count;
  }
  if (lineKind_ == MapLine::Crossline)
    return LineChoice{MapLine::Crossline, grid_->crosslineAxis().valueAt(j)};
  return LineChoice{MapLine::Inline, grid_->inlineAxis().valueAt(i)};
}

QString TSurveyMap::ReadoutAt(double x, double y) const {
  if (!grid_ || !grid_->valid()) return {};
  int64_t i = -1, j = -1;
  QString text;
  if (positions_ == Positions::Grid) {
    const std::optional<MapCell> c = cellAt(mapArea_->Layout(), x, y);
    if (!c) return {};
    i = c->inlineIndex;
    j = c->crosslineIndex;
    text = QStringLiteral("Inline");
  } else {
    const WorldView v = mapArea_->GroundView();
    const int64_t k = nearestPoint(points_, v.WorldX(x), v.WorldY(y));
    if (k < 0) return {};
    const MapPoint& p = points_[static_cast<size_t>(k)];
    text = QStringLiteral("X %1, Y %2, ").arg(number(p.x), number(p.y));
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
  if (fold == 0) return text + QStringLiteral("hole (no trace)");
  text += QStringLiteral("trace %1").arg(grid_->cellTrace(i, j) + 1);
  if (fold > 1) text += QStringLiteral(", fold %1 (duplicates)").arg(fold);
  if (FieldOf(colourBox_) >= 0 && !cellValues_.empty())
    text += QStringLiteral(", %1 %2").arg(
        ColourName(), number(cellValues_[static_cast<size_t>(i * grid_->crosslineAxis().count + j)]));
  return text;
}

void TSurveyMap::ShowReadout(const QString& text) { readout_->setText(text); }

void TSurveyMap::MapClicked(double x, double y) {
  const std::optional<LineChoice> line = LineAt(x, y);
  if (line && host_.openLine) host_.openLine(line->kind, line->value);
}

void TSurveyMap::GraphClicked(double x) {
  const QRectF box = graphArea_->PlotBox();
  const int64_t k = traceAtPixel(x, box.left(), box.width(), static_cast<int64_t>(graphValues_[0].size()));
  if (k >= 0 && host_.showTrace) host_.showTrace(k);
}

}  // namespace lumbra
