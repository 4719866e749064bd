#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "panels/header_panel_context.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QTimer;

namespace lumbra {

class TSpecWin;

// One of the spectrum window's drawing areas: the plot or an axis.
class SpecArea : public QWidget {
 public:
  enum class Kind { Plot, Frequency, Amplitude };
  SpecArea(TSpecWin* owner, Kind kind, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TSpecWin* owner_;
  Kind kind_;
};

// The spectrum window: the amplitude spectrum of the current trace (blue) and the mean spectrum of
// the selection (red), on frequency (0 to Nyquist, Hz) and relative amplitude (per cent) axes. The
// section spectrum is computed trace by trace with a progress bar while the page is shown, letting
// window events run between traces; unchecking "&Section" abandons it.
class TSpecWin : public QWidget {
  Q_OBJECT

 public:
  explicit TSpecWin(QWidget* parent = nullptr);
  ~TSpecWin() override;
  void SetContext(HeaderPanelContext context) { ctx_ = std::move(context); }
  // Whether the "&Spectrum" page is the one shown (the section is computed only then).
  std::function<bool()> PageShown;

  void Reset();
  void Clear();
  void ShowTraceSpectrum();
  void ClearTraceSpectrum();
  void ComputeSection();
  void Stop();

  // State, for the drawing areas and for tests.
  int SampleCount() const { return n_; }
  int TransformLength() const { return N_; }
  double FrequencyStep() const { return df_; }
  double MaxFrequency() const { return fmax_; }
  bool Computing() const { return computing_; }
  int64_t SectionTraces() const { return sectionCount_; }
  int TraceIndex() const { return traceIndex_; }
  const std::vector<float>& TraceValues() const { return trace_; }
  const std::vector<float>& SectionValues() const { return section_; }

  QCheckBox* CkSect() const { return ckSect_; }
  QCheckBox* CkTrace() const { return ckTrace_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  QTimer* InitTimer() const { return initTimer_; }
  QWidget* SpView() const { return spView_; }
  QWidget* FrqLab() const { return frqLab_; }
  QWidget* AmpLab() const { return ampLab_; }
  QLabel* Corner() const { return corner_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class SpecArea;
  void Layout();
  void CkSectClick();
  void InitTimerTimer();
  void RepaintAll();
  void PaintPlot(QWidget* area);
  void PaintFrequencyAxis(QWidget* area);
  void PaintAmplitudeAxis(QWidget* area);

  HeaderPanelContext ctx_;
  QCheckBox* ckSect_ = nullptr;
  QCheckBox* ckTrace_ = nullptr;
  QWidget* viewPanel_ = nullptr;
  QLabel* corner_ = nullptr;
  SpecArea* frqLab_ = nullptr;
  SpecArea* ampLab_ = nullptr;
  SpecArea* spView_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  QTimer* initTimer_ = nullptr;

  bool hasFile_ = false;
  int n_ = 0;
  int N_ = -1;
  double df_ = 0;
  double fmax_ = 150;
  int64_t traceCount_ = 0;
  std::vector<float> trace_;
  int traceIndex_ = -1;
  std::vector<float> section_;
  int64_t sectionCount_ = -1;
  bool computing_ = false;
  bool stopRequest_ = false;
  bool* alive_ = nullptr;  // cleared at destruction, seen by a computation still on the stack
};

}  // namespace lumbra
