#pragma once

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lumbra {

class MessageServices;
class SeisDisplay;

// The processing dialog ("Processing"): band-pass corners, AGC window and the four switches of the
// display processing. It writes them into the view only on "&OK" or "&Apply".
class TProc : public QDialog {
  Q_OBJECT

 public:
  TProc(SeisDisplay& view, MessageServices& messages, QWidget* parent = nullptr);

  // After the view took the values: the main window refreshes its display controls and the
  // hardcopy window follows.
  std::function<void()> OnApplied;

  // The edits and boxes show the view's values.
  void ShowFromView();
  // Parses and checks the five edits; an error goes to ShowAlert as "Error : " and its text, the
  // offending edit gets the focus with its text selected, and the result is false.
  bool ValidateProcessing();
  // The view takes the values ValidateProcessing parsed last.
  void ApplyProcessing();
  bool OkClick();
  bool ApplyClick();

  bool FilterOn() const { return filterOn_; }
  bool AgcOn() const { return agcOn_; }
  QLineEdit* EdF(int i) const { return edF_[static_cast<size_t>(i)]; }  // 0..3
  QLineEdit* EdAw() const { return edAw_; }
  QCheckBox* CkUseFilter() const { return ckUseFilter_; }
  QCheckBox* CkUseAgc() const { return ckUseAgc_; }
  QCheckBox* CkUseInv() const { return ckUseInv_; }
  QCheckBox* CkUseWgt() const { return ckUseWgt_; }
  QWidget* FilterPicture() const { return picture_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SeisDisplay& view_;
  MessageServices& messages_;
  std::array<double, 4> corners_{};
  double agcWindow_ = 0;
  bool filterOn_ = false;
  bool agcOn_ = false;

  QWidget* picture_ = nullptr;
  std::array<QLineEdit*, 4> edF_{};
  QLineEdit* edAw_ = nullptr;
  QCheckBox* ckUseFilter_ = nullptr;
  QCheckBox* ckUseAgc_ = nullptr;
  QCheckBox* ckUseInv_ = nullptr;
  QCheckBox* ckUseWgt_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnApply_ = nullptr;
  QPushButton* btnCancel_ = nullptr;
};

}  // namespace lumbra
