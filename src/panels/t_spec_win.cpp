/*
 * Computes and draws two amplitude spectra over shared axes. Reset sizes the buffers and the
 * frequency scale from the open file, ShowTraceSpectrum fills the trace curve, and ComputeSection
 * fills the section curve while window events keep running. Because those events can call back
 * into this window, computing_ guards against a second run, stopRequest_ asks the running one to
 * give up, and alive_ tells it that the window is gone. The paint methods only read this state,
 * and traceIndex_ and sectionCount_ tell them whether a curve is valid.
 */
#include "panels/t_spec_win.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "data/seis_file.h"
#include "data/spectrum.h"

namespace lumbra {

namespace {

// Layout measures with this same font that the axes draw with, so the strips fit their labels. The
// size is in pixels because the tick lengths and margins are too.
QFont axisFont() {
  QFont f(QStringLiteral("Tahoma"));
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(10);
  return f;
}

}  // namespace

SpecArea::SpecArea(TSpecWin* owner, Kind kind, QWidget* parent)
    : QWidget(parent), owner_(owner), kind_(kind) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

// The area holds no data of its own and passes itself to the owner as the paint device. The
// owner's paint methods must be reached from here, since a widget may be painted only during its
// own paint event.
void SpecArea::paintEvent(QPaintEvent*) {
  switch (kind_) {
    case Kind::Plot: owner_->PaintPlot(this); break;
    case Kind::Frequency: owner_->PaintFrequencyAxis(this); break;
    case Kind::Amplitude: owner_->PaintAmplitudeAxis(this); break;
  }
}

TSpecWin::TSpecWin(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SpecWin"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("TopBar"));
  auto* topRow = new QHBoxLayout(top);
  topRow->setContentsMargins(4, 2, 4, 2);
  ckSect_ = new QCheckBox(QStringLiteral("&Section"), top);
  ckSect_->setObjectName(QStringLiteral("CkSect"));
  ckSect_->setAccessibleName(QStringLiteral("Section"));
  ckSect_->setToolTip(QStringLiteral("Mean spectrum of all selected traces (red)"));
  ckTrace_ = new QCheckBox(QStringLiteral("&Trace"), top);
  ckTrace_->setObjectName(QStringLiteral("CkTrace"));
  ckTrace_->setAccessibleName(QStringLiteral("Trace"));
  ckTrace_->setToolTip(QStringLiteral("Spectrum of the current trace (blue)"));
  ckTrace_->setChecked(true);
  // The colours of the two curves stand beside their boxes.
  ckSect_->setStyleSheet(QStringLiteral("QCheckBox { color: #c00000; }"));
  ckTrace_->setStyleSheet(QStringLiteral("QCheckBox { color: #0000c0; }"));
  topRow->addWidget(ckSect_);
  topRow->addWidget(ckTrace_);
  topRow->addStretch(1);
  column->addWidget(top);

  viewPanel_ = new QWidget(this);
  viewPanel_->setObjectName(QStringLiteral("ViewPanel"));
  viewPanel_->setAutoFillBackground(true);
  QPalette p = viewPanel_->palette();
  p.setColor(QPalette::Window, Qt::white);
  viewPanel_->setPalette(p);
  corner_ = new QLabel(QStringLiteral("A\\ F"), viewPanel_);
  corner_->setObjectName(QStringLiteral("Corner"));
  corner_->setAccessibleName(QStringLiteral("Amplitude (%) by frequency (Hz)"));
  corner_->setAlignment(Qt::AlignCenter);
  corner_->setFrameShape(QFrame::Box);
  frqLab_ = new SpecArea(this, SpecArea::Kind::Frequency, viewPanel_);
  frqLab_->setObjectName(QStringLiteral("FrqLab"));
  frqLab_->setAccessibleName(QStringLiteral("Frequency axis (Hz)"));
  ampLab_ = new SpecArea(this, SpecArea::Kind::Amplitude, viewPanel_);
  ampLab_->setObjectName(QStringLiteral("AmpLab"));
  ampLab_->setAccessibleName(QStringLiteral("Amplitude axis (%)"));
  spView_ = new SpecArea(this, SpecArea::Kind::Plot, viewPanel_);
  spView_->setObjectName(QStringLiteral("SpView"));
  spView_->setAccessibleName(QStringLiteral("Amplitude spectrum"));
  column->addWidget(viewPanel_, 1);

  progressBar1_ = new QProgressBar(this);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setAccessibleName(QStringLiteral("Section spectrum progress"));
  progressBar1_->setRange(0, 100);
  progressBar1_->setVisible(false);
  column->addWidget(progressBar1_);

  initTimer_ = new QTimer(this);
  initTimer_->setObjectName(QStringLiteral("InitTimer"));
  initTimer_->setInterval(1000);

  // Toggled rather than clicked: the keyboard and assistive technologies switch it too.
  connect(ckSect_, &QCheckBox::toggled, this, [this] { CkSectClick(); });
  connect(ckTrace_, &QCheckBox::toggled, this, [this] { spView_->update(); });
  connect(initTimer_, &QTimer::timeout, this, [this] { InitTimerTimer(); });
}

TSpecWin::~TSpecWin() {
  // ComputeSection may be further up the stack, waiting for its events to return. The flag is a
  // local variable of that call, so it can still be read after this object is gone.
  if (alive_) *alive_ = false;
  stopRequest_ = true;
}

void TSpecWin::Reset() {
  // The running computation has to unwind first, so the state is left alone and the timer tries
  // Reset again a second later.
  if (computing_) {
    stopRequest_ = true;
    initTimer_->start();
    return;
  }
  stopRequest_ = false;
  Clear();
  SeisFile* file = ctx_.File();
  if (!file) return;
  const int n = file->sampleCount(false);
  traceCount_ = file->displayCount();
  if (traceCount_ == 0 || n <= 0) {
    RepaintAll();
    return;
  }
  hasFile_ = true;
  n_ = n;
  trace_.assign(static_cast<size_t>(n), 0.0f);
  section_.assign(static_cast<size_t>(n), 0.0f);
  // The frequency step is one over the transform's duration, and the axis ends at half the
  // sampling rate. With N_ = 1024 and dt = 0.002 s, df_ is about 0.488 Hz and fmax_ is 250 Hz. An
  // interval of zero or less gives 0 for both, and the frequency axis then draws no ticks.
  N_ = spectrumLength(n);
  const double dt = file->sampleInterval();
  df_ = dt > 0 ? 1.0 / (N_ * dt) : 0;
  fmax_ = N_ * df_ / 2;
  RepaintAll();
  // Started from the event loop rather than here: Reset runs inside the open workflow, which the
  // computation's own event processing must not re-enter.
  if (PageShown && PageShown()) QTimer::singleShot(0, this, [this] { ComputeSection(); });
}

// df_ and fmax_ keep their values, so the frequency axis still has a scale, while N_ = -1 leaves
// the plot with its frame only.
void TSpecWin::Clear() {
  // A computation still running gives up at its next trace; it never touches the file again.
  if (computing_) stopRequest_ = true;
  hasFile_ = false;
  n_ = 0;
  N_ = -1;
  traceCount_ = 0;
  trace_.clear();
  trace_.shrink_to_fit();
  section_.clear();
  section_.shrink_to_fit();
  traceIndex_ = -1;
  sectionCount_ = -1;
}

void TSpecWin::ShowTraceSpectrum() {
  ClearTraceSpectrum();
  SeisFile* file = ctx_.File();
  if (!hasFile_ || !file) return;
  // The context counts traces from 1 and the spectrum call from 0, so current trace 1 is read as
  // index 0.
  const int d = ctx_.CurrentTrace() - 1;
  std::vector<float> values;
  const int N = traceSpectrum(*file, d, values);
  // A result of another length is not taken over, because point k is drawn at k * df_ and the
  // buffer must match n_. traceIndex_ then stays -1 and no trace curve appears.
  if (N >= 1 && static_cast<int>(values.size()) == n_) {
    trace_ = std::move(values);
    traceIndex_ = d;
  }
  spView_->update();
}

void TSpecWin::ClearTraceSpectrum() {
  traceIndex_ = -1;
  spView_->update();
}

void TSpecWin::ComputeSection() {
  SeisFile* file = ctx_.File();
  if (!ckSect_->isChecked() || computing_ || !hasFile_ || !file) return;
  // -1 means not computed and 0 means that no trace contributed; both allow a new run. A positive
  // count is a finished result, so unchecking and checking the box again shows the curve without
  // computing it anew.
  if (sectionCount_ != -1 && sectionCount_ != 0) return;
  computing_ = true;
  progressBar1_->setValue(0);
  progressBar1_->setVisible(true);
  bool alive = true;
  alive_ = &alive;
  int shown = 0;
  // Between traces the window's events run: the user may switch pages, pick a trace, uncheck
  // "&Section", open another file or select traces (all of which stop this computation).
  Progress progress{[&](int percent) {
    QCoreApplication::processEvents();
    // alive is tested first because it lives on this stack; stopRequest_ is a member and must not
    // be read once the window has been destroyed.
    if (!alive || stopRequest_) return false;
    if (percent != shown) {
      shown = percent;
      progressBar1_->setValue(percent);
    }
    return true;
  }};
  SectionSpectrumResult result = sectionSpectrum(*file, progress);
  if (!alive) return;  // the window went away meanwhile
  // The flag goes out of scope with this call, so the pointer must not outlive it; the destructor
  // would otherwise write through it.
  alive_ = nullptr;
  progressBar1_->setVisible(false);
  // A partial mean is thrown away rather than shown, and -1 lets a later call start from the first
  // trace.
  if (!result.complete || stopRequest_) {
    sectionCount_ = -1;
  } else if (static_cast<int>(result.values.size()) == n_) {
    section_ = std::move(result.values);
    sectionCount_ = result.traces;
  }
  stopRequest_ = false;
  computing_ = false;
  spView_->update();
}

// Does not wait for a running computation, which sees the request at its next progress step.
// Stopping the timer also cancels a Reset that was put off.
void TSpecWin::Stop() {
  initTimer_->stop();
  stopRequest_ = true;
}

void TSpecWin::CkSectClick() {
  if (computing_) {
    // Unchecked: give up. Checked again before the computation noticed: let it go on.
    stopRequest_ = !ckSect_->isChecked();
    return;
  }
  ComputeSection();
  spView_->update();
}

void TSpecWin::InitTimerTimer() {
  if (computing_) return;
  Reset();
  // Ticking goes on while a file is open but Reset found no traces or samples in it, so the
  // spectrum appears once there are some.
  if (hasFile_ || !ctx_.File()) initTimer_->stop();
}

void TSpecWin::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// One thickness serves the square corner and both axis strips, so the plot begins at (w, w) and
// its edges line up with theirs. If four digits measure 24 pixels, w is 34, and a 434 by 334 panel
// leaves a 400 by 300 plot.
void TSpecWin::Layout() {
  const QFontMetrics fm(axisFont());
  const int w = fm.horizontalAdvance(QStringLiteral("0000")) + 10;
  const int W = viewPanel_->width(), H = viewPanel_->height();
  corner_->setGeometry(0, 0, w, w);
  frqLab_->setGeometry(w, 0, std::max(0, W - w), w);
  ampLab_->setGeometry(0, w, w, std::max(0, H - w));
  spView_->setGeometry(w, w, std::max(0, W - w), std::max(0, H - w));
  RepaintAll();
}

void TSpecWin::RepaintAll() {
  for (QWidget* area : {static_cast<QWidget*>(corner_), static_cast<QWidget*>(frqLab_),
                        static_cast<QWidget*>(ampLab_), static_cast<QWidget*>(spView_)})
    area->update();
}

void TSpecWin::PaintPlot(QWidget* area) {
  QPainter p(area);
  const int W = area->width() - 1, H = area->height() - 1;
  p.setPen(Qt::black);
  p.drawRect(0, 0, W, H);
  if (N_ < 0 || n_ < 1) return;
  p.setClipRect(0, 0, W + 1, H + 1);
  p.setRenderHint(QPainter::Antialiasing, false);
  auto curve = [&](const std::vector<float>& values, const QColor& color) {
    QPolygon line;
    line.reserve(static_cast<int>(values.size()));
    for (size_t k = 0; k < values.size(); ++k) {
      // The amplitude range is given as 100 to 0 because pixel rows count downward, which puts 100
      // per cent at the top.
      line << QPoint(spectrumAxisPixel(static_cast<double>(k) * df_, 0, fmax_, W),
                     spectrumAxisPixel(values[k], 100, 0, H));
    }
    p.setPen(color);
    p.drawPolyline(line);
  };
  if (traceIndex_ >= 0 && ckTrace_->isChecked()) curve(trace_, QColor(0, 0, 255));
  // Drawn second, so the red curve covers the blue one where they meet.
  if (sectionCount_ > 0 && ckSect_->isChecked()) curve(section_, QColor(255, 0, 0));
}

void TSpecWin::PaintFrequencyAxis(QWidget* area) {
  QPainter p(area);
  const int W = area->width() - 1, H = area->height() - 1;
  p.setPen(Qt::black);
  p.drawRect(0, 0, W, H);
  const QFont font = axisFont();
  p.setFont(font);
  const QFontMetrics fm(font);
  const int h = fm.horizontalAdvance(QStringLiteral("123456789")) > 0 ? fm.height() : 10;
  // The plot's width: the axis spans the same pixels.
  const int plotW = spView_->width() - 1;
  if (!(fmax_ > 0) || plotW <= 0) return;
  const std::vector<SpectrumAxisLabel> labels = spectrumAxisLabels(0, fmax_, plotW, h, W);
  // Short ticks every 10 Hz, long ones under the labels.
  for (int f = 0; f <= fmax_ + 1e-9; f += 10) {
    const int x = spectrumAxisPixel(f, 0, fmax_, plotW);
    p.drawLine(x, H, x, H - 3);
  }
  for (const SpectrumAxisLabel& label : labels) {
    p.drawLine(label.tick, H, label.tick, H - 6);
    // Turned 90 degrees, reading upward, ending 9 pixels above the bottom edge, centred on the tick
    // (moved inside the axis at its ends).
    p.save();
    // After the turn the text's height runs across the axis, so this x is its baseline. With
    // centre 100, h 12 and ascent 10 the baseline is at 104 and the glyphs fill 94 to 106, evenly
    // about the tick.
    p.translate(label.centre - h / 2 + fm.ascent(), H - 9);
    p.rotate(-90);
    p.drawText(0, 0, QString::number(label.value));
    p.restore();
  }
}

void TSpecWin::PaintAmplitudeAxis(QWidget* area) {
  QPainter p(area);
  const int W = area->width() - 1, H = area->height() - 1;
  p.setPen(Qt::black);
  p.drawRect(0, 0, W, H);
  const QFont font = axisFont();
  p.setFont(font);
  const QFontMetrics fm(font);
  const int h = fm.height();
  const int plotH = spView_->height() - 1;
  if (plotH <= 0) return;
  for (int a = 0; a <= 100; a += 10) {
    const int y = spectrumAxisPixel(a, 100, 0, plotH);
    p.drawLine(W, y, W - 3, y);
  }
  for (const SpectrumAxisLabel& label : spectrumAxisLabels(100, 0, plotH, h, H)) {
    p.drawLine(W, label.tick, W - 6, label.tick);
    const QString text = QString::number(label.value);
    // Right-aligned beside the ticks, so that "100" never runs into them; centred on the tick
    // (moved inside the axis at 100 and 0).
    const int x = std::max(1, W - 8 - fm.horizontalAdvance(text));
    p.drawText(x, label.centre - h / 2 + fm.ascent(), text);
  }
}

}  // namespace lumbra
