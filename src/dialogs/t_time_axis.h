#pragma once

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;

namespace lumbra {

class MessageServices;
class SeisDisplay;

// The axes dialog's time-axis page: the tick step in milliseconds and the time lines.
class TTimeAxis : public QWidget {
  Q_OBJECT

 public:
  explicit TTimeAxis(QWidget* parent = nullptr);

  // CbStep and CkTlines show the view's step ("%g" ms) and time lines.
  void ShowFromView(const SeisDisplay& view);
  // Checks the step; valid: the view takes it and the time-lines state, onTimeLines tells the main
  // window's box, and the result is true. Otherwise "Error : " and the reason go to ShowAlert,
  // CbStep gets the focus with its text selected, and nothing changes.
  bool ValidateTimeAxis(SeisDisplay& view, MessageServices& messages,
                        const std::function<void(bool)>& onTimeLines);

  QComboBox* CbStep() const { return cbStep_; }
  QCheckBox* CkTlines() const { return ckTlines_; }

 private:
  QComboBox* cbStep_ = nullptr;
  QCheckBox* ckTlines_ = nullptr;
};

}  // namespace lumbra
