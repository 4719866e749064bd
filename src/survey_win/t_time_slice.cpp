/*
 * Draws one sample of a survey as a picture of inlines against crosslines and moves it through the
 * samples. SetSurvey hands over the grid and creates the cache object; until then ShowSample does
 * nothing. ShowSample records the sample in wanted_, ReadWanted fetches it from a finished cache
 * or else from the file, Recolour turns the values into picture_, and Paint draws that. Direct
 * reads and the cache build run in short steps from two timers on the event loop, so the window
 * stays responsive. A direct read has priority over the build, and both pause while the host is
 * busy.
 */
#include "survey_win/t_time_slice.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "data/seis_file.h"
#include "survey_win/survey_picture_area.h"

namespace lumbra {

namespace {

// Room right of the slice.
constexpr int kRight = 16;
// A step of a direct read takes about this long (milliseconds) before the events run again.
constexpr qint64 kStepTime = 8;
// Cells read between looks at the clock.
constexpr int64_t kCellsPerLook = 256;

}  // namespace

// ----- the window ----------------------------------------------------------------------------------

TTimeSlice::TTimeSlice(Host host, QWidget* parent) : QWidget(parent, Qt::Window), host_(std::move(host)) {
  setObjectName(QStringLiteral("TimeSlice"));
  setWindowTitle(QStringLiteral("Time slice"));
  setAccessibleName(QStringLiteral("Time slice"));
  auto* column = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  prevBtn_ = new QToolButton(this);
  prevBtn_->setObjectName(QStringLiteral("PrevSample"));
  prevBtn_->setText(QStringLiteral("<"));
  prevBtn_->setToolTip(QStringLiteral("Previous sample (Page Up)"));
  prevBtn_->setAccessibleName(QStringLiteral("Previous sample"));
  sampleBox_ = new QSpinBox(this);
  sampleBox_->setObjectName(QStringLiteral("SampleBox"));
  sampleBox_->setAccessibleName(QStringLiteral("Sample"));
  // Without keyboard tracking, valueChanged waits until typing is finished, so entering 250 does
  // not start reads for samples 2 and 25 on the way.
  sampleBox_->setKeyboardTracking(false);
  sampleBox_->setRange(1, 1);
  nextBtn_ = new QToolButton(this);
  nextBtn_->setObjectName(QStringLiteral("NextSample"));
  nextBtn_->setText(QStringLiteral(">"));
  nextBtn_->setToolTip(QStringLiteral("Next sample (Page Down)"));
  nextBtn_->setAccessibleName(QStringLiteral("Next sample"));
  auto* sampleLab = new QLabel(QStringLiteral("&Sample"), this);
  sampleLab->setBuddy(sampleBox_);
  timeLab_ = new QLabel(this);
  timeLab_->setObjectName(QStringLiteral("TimeLabel"));
  timeLab_->setMinimumWidth(timeLab_->fontMetrics().horizontalAdvance(QStringLiteral("Time 00000.000 ms")));
  cacheBtn_ = new QPushButton(QStringLiteral("Build slice &cache"), this);
  cacheBtn_->setObjectName(QStringLiteral("CacheButton"));
  cacheBtn_->setAccessibleName(QStringLiteral("Build slice cache"));
  cacheBtn_->setAutoDefault(false);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("SliceProgress"));
  progress_->setAccessibleName(QStringLiteral("Progress"));
  progress_->setRange(0, 100);
  progress_->setMaximumWidth(160);
  row->addWidget(sampleLab);
  row->addWidget(prevBtn_);
  row->addWidget(sampleBox_);
  row->addWidget(nextBtn_);
  row->addWidget(timeLab_);
  row->addStretch(1);
  row->addWidget(cacheBtn_);
  row->addWidget(progress_);
  column->addLayout(row);
  area_ = new SurveyPictureArea("TimeSliceArea", QStringLiteral("Time slice"), QSize(320, 240), this);
  area_->paint = [this](QPainter& p) { Paint(p); };
  area_->moved = [this](double x, double y) { ShowReadout(ReadoutAt(x, y)); };
  area_->clicked = [this](double x, double y) { Clicked(x, y); };
  area_->left = [this] { ShowReadout(QString()); };
  column->addWidget(area_, 1);
  // The labels' texts are what a screen reader says of them: no accessible name hides them.
  state_ = new QLabel(this);
  state_->setWordWrap(true);
  state_->setObjectName(QStringLiteral("SliceState"));
  readout_ = new QLabel(this);
  readout_->setObjectName(QStringLiteral("SliceReadout"));
  readout_->setMinimumHeight(readout_->fontMetrics().height() + 4);
  column->addWidget(readout_);
  column->addWidget(state_);

  // A zero interval fires whenever the event loop has nothing else to do, so each step must be
  // short and return.
  buildTimer_ = new QTimer(this);
  buildTimer_->setInterval(0);
  connect(buildTimer_, &QTimer::timeout, this, [this] { CacheStep(); });
  readTimer_ = new QTimer(this);
  readTimer_->setInterval(0);
  connect(readTimer_, &QTimer::timeout, this, [this] { ReadStep(); });
  // The buttons count from wanted_, not from the slice on screen, so quick clicks add up even
  // while a read is still under way.
  connect(prevBtn_, &QToolButton::clicked, this, [this] { ShowSample(wanted_ - 1); });
  connect(nextBtn_, &QToolButton::clicked, this, [this] { ShowSample(wanted_ + 1); });
  connect(sampleBox_, &QSpinBox::valueChanged, this, [this](int v) {
    // The box is 1-based and wanted_ is 0-based: box value 1 is sample 0. A value that matches
    // wanted_ already starts no new read.
    if (v - 1 != wanted_) ShowSample(v - 1);
  });
  connect(cacheBtn_, &QPushButton::clicked, this, [this] { StartCache(); });
  resize(820, 640);
  ShowState();
}

// Reset uses the timers, labels and picture area. They are child objects that QWidget's destructor
// deletes later, so they still exist here.
TTimeSlice::~TTimeSlice() { Reset(); }

// Worked out afresh from the area's present size for painting, readout and clicks alike, so a
// mouse position maps to the cell drawn there, also after a resize.
MapLayout TTimeSlice::Layout() const {
  return gridPictureLayout(grid_.get(), area_->width(), area_->height(), kRight);
}

void TTimeSlice::Paint(QPainter& p) const {
  if (!grid_ || !grid_->valid()) {
    p.drawText(area_->rect(), Qt::AlignCenter, QStringLiteral("No inline / crossline grid: no time slices"));
    return;
  }
  paintGridPicture(p, *grid_, Layout(), picture_, lineKind_, lineIndex_);
}

// Returns the window to having no survey. The order matters: the timers stop and the reader goes
// first, so no step can run on a cache or grid that is being dropped. A build under way is aborted
// before its cache object is destroyed.
void TTimeSlice::Reset() {
  StopReading();
  buildTimer_->stop();
  if (cache_ && cache_->state() == SliceCache::State::Building) cache_->abortBuild();
  cache_.reset();
  grid_.reset();
  shown_ = TimeSlice{};
  picture_ = QImage();
  source_ = 0;
  lineKind_ = MapLine::None;
  lineIndex_ = -1;
  area_->update();
  ShowState();
}

// Takes over a new grid and prepares the sample range, but reads nothing: a slice appears with the
// next ShowSample. Without an open file or a valid grid it returns early and leaves cache_ null,
// which the other methods take as "no slices".
void TTimeSlice::SetSurvey(std::shared_ptr<const SurveyGrid> grid, std::string cacheFolder, int64_t budget) {
  Reset();
  grid_ = std::move(grid);
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !f->isOpen() || !grid_ || !grid_->valid()) return;
  cache_ = std::make_unique<SliceCache>(*f, std::move(cacheFolder), budget);
  const int64_t n = sliceCount(*f);
  // Changing the range can change the box's value; with signals on, that would call ShowSample and
  // start a read from here.
  sampleBox_->blockSignals(true);
  // The box holds an int, so the count is held between 1 and 2^30; an empty file still gives the
  // valid range 1 to 1.
  sampleBox_->setRange(1, static_cast<int>(std::clamp<int64_t>(n, 1, 1 << 30)));
  sampleBox_->blockSignals(false);
  // Starts in the middle of the trace: 1000 samples give index 500, while 1 or 0 samples give
  // index 0.
  wanted_ = std::min<int64_t>(n / 2, std::max<int64_t>(n - 1, 0));
  ShowState();
}

// The line is painted over picture_, so a repaint is enough and the slice is neither read nor
// coloured again.
void TTimeSlice::SetCurrentLine(MapLine kind, int64_t axisIndex) {
  lineKind_ = kind;
  lineIndex_ = axisIndex;
  area_->update();
}

// s is 0-based and may lie outside the file: it is clamped, so stepping back from sample 0 stays
// at 0. The label and box change at once, while the picture follows when the read is finished.
void TTimeSlice::ShowSample(int64_t s) {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !grid_ || !cache_) return;
  const int64_t n = sliceCount(*f);
  if (n <= 0) return;
  wanted_ = std::clamp<int64_t>(s, 0, n - 1);
  sampleBox_->blockSignals(true);
  sampleBox_->setValue(static_cast<int>(wanted_ + 1));
  sampleBox_->blockSignals(false);
  timeLab_->setText(QStringLiteral("Time %1 ms").arg(sliceTimeMs(*f, wanted_), 0, 'g', 8));
  ReadWanted();
}

// Any read under way is dropped first, so the latest sample asked for wins. If a ready cache
// cannot deliver the slice, control falls through to the direct read.
void TTimeSlice::ReadWanted() {
  StopReading();
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!f || !grid_ || !cache_) return;
  if (cache_->ready()) {
    TimeSlice slice;
    if (cache_->read(*grid_, wanted_, slice)) {
      source_ = 2;
      shown_ = std::move(slice);
      Recolour();
      ShowState();
      return;
    }
  }
  // Straight from the file: the first step at once (a small grid is read in it), the others from
  // the event loop.
  reader_ = std::make_unique<TimeSliceReader>(*f, *grid_, wanted_);
  if (reader_->failed()) {
    reader_.reset();
    ShowState();
    return;
  }
  ReadStep();
  // ReadStep clears reader_ when it completes the slice, so a reader still here means cells are
  // left and the timer has to carry on.
  if (reader_) {
    readTimer_->start();
    ShowState();
  }
}

// Reads cells until the time or the cell budget runs out, and publishes the slice when the reader
// has no more. Until then shown_ keeps the previous slice, so a half-read one is not painted.
void TTimeSlice::ReadStep() {
  if (!reader_) {
    readTimer_->stop();
    return;
  }
  // The main window's own long task goes first; it runs the events in a loop of its own.
  if (host_.busy && host_.busy()) return;
  QElapsedTimer clock;
  clock.start();
  // A positive cellsPerStep_ caps the step by count as well as by time: 600 is read as batches of
  // 256, 256 and 88. Otherwise the clock alone ends the step.
  int64_t left = cellsPerStep_ > 0 ? cellsPerStep_ : std::numeric_limits<int64_t>::max();
  bool more = true;
  while (more && left > 0) {
    const int64_t cells = std::min(left, kCellsPerLook);
    more = reader_->step(cells);
    left -= cells;
    // The clock is checked after a batch, so even a slow file advances by at least one batch per
    // step.
    if (clock.elapsed() >= kStepTime) break;
  }
  if (more) {
    progress_->setValue(reader_->percent());
    return;
  }
  // The slice must be moved out before StopReading, which destroys the reader that owns it.
  shown_ = std::move(reader_->slice());
  source_ = 1;
  StopReading();
  Recolour();
  ShowState();
}

void TTimeSlice::StopReading() {
  readTimer_->stop();
  if (!reader_) return;
  reader_.reset();
  // The bar is shared: after a read it goes back to the build's percentage, or to 0 when no build
  // is running.
  progress_->setValue(cache_ && cache_->state() == SliceCache::State::Building ? percent_ : 0);
}

// Rebuilds picture_ from the values in shown_ without reading the file, one pixel per cell: rows
// are inlines, columns crosslines. Without host callbacks it uses a default palette and a gain of
// 1.
void TTimeSlice::Recolour() {
  if (shown_.rows <= 0 || shown_.columns <= 0) {
    picture_ = QImage();
    area_->update();
    return;
  }
  const std::array<PalEntry, 256> colours = host_.colours ? host_.colours() : std::array<PalEntry, 256>{};
  const double gain = host_.colourGain ? host_.colourGain() : 1.0;
  picture_ = QImage(static_cast<int>(shown_.columns), static_cast<int>(shown_.rows), QImage::Format_RGB32);
  for (int64_t r = 0; r < shown_.rows; ++r) {
    // Format_RGB32 stores 32 bits per pixel, which is what allows a scan line to be written as
    // QRgb values.
    auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(static_cast<int>(r)));
    for (int64_t c = 0; c < shown_.columns; ++c) {
      if (shown_.hole(r, c)) {
        line[c] = kHoleColour;
        continue;
      }
      // The array index is unchecked, so sliceColourEntry has to return 0 to 255 for any value and
      // gain.
      const PalEntry& e = colours[static_cast<size_t>(sliceColourEntry(shown_.at(r, c), gain))];
      line[c] = qRgb(e.red, e.green, e.blue);
    }
  }
  area_->update();
}

// Starts a build from the missing or failed state; a call while one is running or finished does
// nothing. If the build cannot begin, ShowState displays the cache's message.
void TTimeSlice::StartCache() {
  if (!cache_ || cache_->ready() || cache_->state() == SliceCache::State::Building) return;
  if (!cache_->beginBuild()) {
    ShowState();
    return;
  }
  percent_ = 0;
  buildTimer_->start();
  ShowState();
}

void TTimeSlice::CacheStep() {
  SeisFile* f = host_.file ? host_.file() : nullptr;
  if (!cache_ || !f) {
    buildTimer_->stop();
    return;
  }
  // A direct read goes first, and both wait for the main window's own long task.
  if (reader_ || (host_.busy && host_.busy())) return;
  const bool more = cache_->buildStep();
  // At least 1, so a file without traces does not divide by zero. The percentage is rounded down:
  // 2500 of 10000 traces gives 25, 9999 gives 99.
  const int64_t traces = std::max<int64_t>(1, f->traceCount());
  percent_ = static_cast<int>(cache_->builtTraces() * 100 / traces);
  progress_->setValue(percent_);
  if (!more) {
    buildTimer_->stop();
    progress_->setValue(0);
    // The slice shown comes from the cache from now on.
    if (cache_->ready() && shown_.sample >= 0) ReadWanted();
  }
  ShowState();
}

// Derives the text, bar and buttons from cache_ and reader_ alone, so it has to be called after
// either of them changes.
void TTimeSlice::ShowState() {
  QString text;
  if (!cache_) {
    text = QStringLiteral("No slices: the file has no inline / crossline grid");
  } else {
    switch (cache_->state()) {
      case SliceCache::State::Ready: text = QStringLiteral("Slices come from the slice cache"); break;
      case SliceCache::State::Building:
        text = QStringLiteral("Building the slice cache (%1%); slices are read from the file meanwhile")
                   .arg(percent_);
        break;
      case SliceCache::State::Failed:
        text = QStringLiteral("No slice cache: ") + QString::fromStdString(cache_->message()) +
               QStringLiteral("; slices are read from the file");
        break;
      case SliceCache::State::Missing: text = QStringLiteral("Slices are read from the file"); break;
    }
    if (reader_) text = QStringLiteral("Reading the slice from the file ... ") + text;
  }
  state_->setText(text);
  // The bar says whose progress it shows: the direct read's or the cache build's.
  const bool building = cache_ && cache_->state() == SliceCache::State::Building;
  progress_->setTextVisible(reader_ || building);
  progress_->setFormat(reader_ ? QStringLiteral("Reading %p%") : QStringLiteral("Cache %p%"));
  cacheBtn_->setEnabled(cache_ && (cache_->state() == SliceCache::State::Missing ||
                                   cache_->state() == SliceCache::State::Failed));
  const bool any = cache_ != nullptr;
  prevBtn_->setEnabled(any);
  nextBtn_->setEnabled(any);
  sampleBox_->setEnabled(any);
}

// Gives the value as read, before gain and colours. The cell comes from the grid but the value
// from shown_, so indices beyond the slice's rows or columns yield an empty text.
QString TTimeSlice::ReadoutAt(double x, double y) const {
  if (!grid_ || shown_.rows <= 0) return {};
  const std::optional<MapCell> c = cellAt(Layout(), x, y);
  if (!c || c->inlineIndex >= shown_.rows || c->crosslineIndex >= shown_.columns) return {};
  QString text = QStringLiteral("Inline %1, crossline %2: ")
                     .arg(grid_->inlineAxis().valueAt(c->inlineIndex))
                     .arg(grid_->crosslineAxis().valueAt(c->crosslineIndex));
  if (shown_.hole(c->inlineIndex, c->crosslineIndex)) return text + QStringLiteral("hole (no trace)");
  return text + QString::number(shown_.at(c->inlineIndex, c->crosslineIndex), 'g', 6);
}

void TTimeSlice::ShowReadout(const QString& text) { readout_->setText(text); }

void TTimeSlice::Clicked(double x, double y) {
  if (!grid_ || !host_.openLine) return;
  const std::optional<MapCell> c = cellAt(Layout(), x, y);
  if (!c) return;
  // A click opens the same kind of line as the one marked; with an inline or nothing marked it
  // opens the inline. The host gets the axis value, such as inline 105, not the index.
  if (lineKind_ == MapLine::Crossline)
    host_.openLine(MapLine::Crossline, grid_->crosslineAxis().valueAt(c->crosslineIndex));
  else
    host_.openLine(MapLine::Inline, grid_->inlineAxis().valueAt(c->inlineIndex));
}

void TTimeSlice::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_PageUp) {
    ShowSample(wanted_ - 1);
    return;
  }
  if (event->key() == Qt::Key_PageDown) {
    ShowSample(wanted_ + 1);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TTimeSlice::closeEvent(QCloseEvent* event) {
  // A read under way stops; the cache build goes on while the window is away.
  StopReading();
  // Refreshes the state text, which would otherwise still announce the read that was just stopped.
  ShowState();
  QWidget::closeEvent(event);
}

}  // namespace lumbra
