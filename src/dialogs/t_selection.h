#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "util/int_array.h"
#include "dialogs/dialog_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QCloseEvent;

namespace lumbra {

class MessageServices;
class SeisFile;
class TTraceChoicePages;

// The selection dialog: chooses which traces of the open file are shown and processed, by a range
// and step of trace numbers, of one header's values, or by an expression evaluated for every
// trace. "&OK" hands the list to the file (setSelection) and lets every view that works on the
// selection follow it.
class TSelection : public TWorkDialog {
  Q_OBJECT

 public:
  // file gives the open file (null when none); messages gets the alerts and locks the main
  // window's controls while a pass runs.
  TSelection(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent = nullptr);
  ~TSelection() override;

  // After a file is opened: min 1, max the trace count, header 0 (the step is kept).
  void ResetSelectionParams();
  // Called after "&OK" has handed a new selection to the file: the seismic view, the hardcopy
  // window, the trace headers list and the spectrum follow it.
  void SetSelectionChanged(std::function<void()> hook) { selectionChanged_ = std::move(hook); }

  // What Save As copies with "&Copy Selection".
  TTraceChoicePages* Pages() const { return pages_; }
  bool Running() const { return running_; }
  const intArray& SelectionList() const { return list_; }

  void SbSelectClick();
  void SbOKClick();
  void SbCloseClick();

  QLabel* SelLab = nullptr;
  QPushButton* SbSelect = nullptr;
  QPushButton* SbOK = nullptr;
  QPushButton* SbClose = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 protected:
  bool Working() const override { return running_; }
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void ShowParams();
  bool ReadParams();
  void DoSelect();

  std::function<SeisFile*()> file_;
  MessageServices* messages_;
  std::function<void()> selectionChanged_;
  TTraceChoicePages* pages_ = nullptr;
  intArray list_;
  double min_ = 1, max_ = 0, step_ = 1;
  bool running_ = false;
};

}  // namespace lumbra
