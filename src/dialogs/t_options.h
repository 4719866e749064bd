#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QTabWidget;

namespace lumbra {

class MessageServices;
class TLabelOptions;
class SeisDisplay;
class TTimeAxis;

// The axes dialog ("Axes"): the header-label page and the time-axis page. It edits copies of the
// view's state and hands them back only on "&OK" or "&Apply".
class TOptions : public QDialog {
  Q_OBJECT

 public:
  TOptions(SeisDisplay& view, MessageServices& messages, QWidget* parent = nullptr);

  // The main window's time-lines box follows the dialog (its handler redraws).
  std::function<void(bool on)> OnTimeLines;
  // After labels were applied: the hardcopy window follows.
  std::function<void()> OnLabelsApplied;

  // The view's labels become the label page's entries (on every show, and after the settings
  // were read).
  void CopyLabelsFromView();
  // The view takes the label page's entries (truncated to integers), scans the headers for them,
  // lays out its axes and redraws.
  void ApplyLabels();
  // "&OK" (closes on success) and "&Apply": the time axis is checked first; when it fails nothing
  // is applied.
  bool OkClick();
  bool ApplyClick();

  TLabelOptions* LabelPage() const { return labels_; }
  TTimeAxis* TimePage() const { return time_; }
  QTabWidget* TabControl() const { return tabs_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SeisDisplay& view_;
  MessageServices& messages_;
  QTabWidget* tabs_ = nullptr;
  TLabelOptions* labels_ = nullptr;
  TTimeAxis* time_ = nullptr;
  QPushButton* btnOk_ = nullptr;
  QPushButton* btnApply_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

}  // namespace lumbra
