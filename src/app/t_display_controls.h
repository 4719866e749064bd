#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "util/message_services.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPoint;
class QRadioButton;
class QToolButton;

namespace lumbra {

class TScrollSlider;
class SeisDisplay;
struct DisplayState;

// The display controls panel across the top of the main window: display mode, fill, colours,
// scales and gains with their spring-loaded sliders, direction, processing switches and the header
// delay. Every control edits a copy of the view's display state and hands it back; the panel keeps
// no display state of its own.
class TDisplayControls : public QWidget {
  Q_OBJECT

 public:
  // What the rest of the program does when the display changes: the hardcopy preview follows the
  // display and its outline the scales; the trace-headers list follows the direction.
  struct Hooks {
    std::function<void()> hardcopyRefresh;
    std::function<void()> hardcopyOutline;
    std::function<void()> refreshHdrList;
  };

  // colours: the 16 drawing colours (red + 256 * green + 65536 * blue) shown in the colour combos.
  // updating: the main window's flag, set while it copies state into controls; handlers then do
  // nothing.
  TDisplayControls(SeisDisplay& view, MessageServices& messages, const std::array<uint32_t, 16>& colours,
                   bool& updating, QWidget* parent = nullptr);

  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Fills every control from the view's state (handlers do not react meanwhile).
  void SyncDisplayControls();
  // The view's state changed: the controls follow unless the change came from them.
  void DisplayChanged();
  // TrEd, TmEd, GwEd and GcEd show the view's traces per cm, cm per second and the two gains, each
  // whole: the edits are as wide as the widest value their form gives ("0.000123457").
  void UpdateScaleEdits();
  // The wheel over the main window's own controls: delta in eighths of a degree, the pointer's
  // global position. Adjusts the gain or scale whose edit is under the pointer; false when none is.
  bool MouseWheel(int delta, const QPoint& globalPos);
  // After the main window set the view to the seismic or velocity defaults.
  void DefaultsShown();

  // The boxes whose state the settings keep.
  QCheckBox* GainLinkBox() const { return ckGain_; }
  QCheckBox* DelayBox() const { return ckDelay_; }
  QCheckBox* TimeLinesBox() const { return ckTlines_; }

 protected:
  // The scale and gain edits take their value when they lose the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static int ScaleEditWidth(const QLineEdit& edit);
  void CreateControls();
  void DisplayModeClick(QCheckBox* clicked);
  void FillClick();
  void ColorChange();
  void TimeLinesClick();
  void DirectionClick();
  void ProcessingClick();
  void DelayClick();
  void GainLinkClick();
  // The view takes a copy of its state changed by edit.
  void Change(const std::function<void(DisplayState&)>& edit);
  // TrEd or TmEd on Enter or on leaving it.
  void ScaleEditDone(QLineEdit* edit);
  // GwEd or GcEd on Enter or on leaving it.
  void GainEditDone(QLineEdit* edit);
  // Parses an edit as a real number; on failure the edit is focused with its text selected and
  // the error is shown.
  bool ParseEdit(QLineEdit* edit, double& value);
  void SliderScroll(TScrollSlider* slider, int code);
  void AutoGainClick(bool wiggle);
  void HardcopyRefresh();
  void HardcopyOutline();
  void RefreshHdrList();

  SeisDisplay* seisWin_;
  MessageServices& messages_;
  const std::array<uint32_t, 16>& colorTable_;
  bool& updating_;
  bool changing_ = false;  // set while a control hands the view its change
  Hooks hooks_;

  // Slider base values, taken at the first tracking event of a drag, and the drag flags (the two
  // gain sliders share one).
  double posiBase_ = 0;
  double timeBase_ = 0;
  double wGainBase_ = 0;
  double cGainBase_ = 0;
  bool posiDrag_ = false;
  bool timeDrag_ = false;
  bool gainDrag_ = false;

  QCheckBox* ckWiggle_ = nullptr;
  QCheckBox* ckGray_ = nullptr;
  QCheckBox* ckColor_ = nullptr;
  QCheckBox* ckTlines_ = nullptr;
  QRadioButton* rbFilNon_ = nullptr;
  QRadioButton* rbFilPos_ = nullptr;
  QRadioButton* rbFilNeg_ = nullptr;
  QComboBox* wColor_ = nullptr;
  QComboBox* vColor_ = nullptr;
  QComboBox* sColor_ = nullptr;
  TScrollSlider* posiSlider_ = nullptr;
  TScrollSlider* timeSlider_ = nullptr;
  TScrollSlider* wGainSlider_ = nullptr;
  TScrollSlider* cGainSlider_ = nullptr;
  QLineEdit* trEd_ = nullptr;
  QLineEdit* tmEd_ = nullptr;
  QLineEdit* gwEd_ = nullptr;
  QLineEdit* gcEd_ = nullptr;
  QToolButton* btnZoomAH_ = nullptr;
  QToolButton* btnZoomAV_ = nullptr;
  QToolButton* btnAutoWGain_ = nullptr;
  QToolButton* btnAutoCGain_ = nullptr;
  QCheckBox* ckGain_ = nullptr;
  QRadioButton* rbNorm_ = nullptr;
  QRadioButton* rbRev_ = nullptr;
  QCheckBox* ckInv_ = nullptr;
  QCheckBox* ckFlt_ = nullptr;
  QCheckBox* ckAgc_ = nullptr;
  QCheckBox* ckWgt_ = nullptr;
  QCheckBox* ckNrm_ = nullptr;
  QCheckBox* ckDelay_ = nullptr;
};

}  // namespace lumbra
