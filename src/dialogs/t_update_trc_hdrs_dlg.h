#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "dialogs/dialog_progress.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace lumbra {

struct ActionIcons;
class ExprEval;
class MessageServices;
class SeisFile;
class TraceHeaderUpdate;

// The update dialog: sets chosen trace headers of every trace of the selection to values computed
// by expressions, in place, keeping an undo journal (the core's TraceHeaderUpdate, as lumbra-cli
// update-headers and undo-headers). The change page of the trace headers list sets the headers
// and expressions, chooses update or undo, and shows it modally; it closes itself when done.
class TUpdateTrcHdrsDlg : public TWorkDialog {
  Q_OBJECT

 public:
  TUpdateTrcHdrsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent = nullptr);
  ~TUpdateTrcHdrsDlg() override;

  // Catalogue indices of the headers to set and their expressions, one each: texts, or the
  // change page's expression objects (not owned; they outlive the dialog's run).
  void SetHeaders(std::vector<int> headers, std::vector<std::string> expressions);
  void SetHeaderObjects(std::vector<int> headers, std::vector<ExprEval*> expressions);
  // The action button's caption: "&Undo" for an undo, "&Update" otherwise.
  void SetUndoMode(bool undo);
  bool UndoMode() const;
  // Traces the last update journalled; 0 when there is nothing to undo (the change page enables
  // its "Undo" by it).
  int64_t JournalRecordCount() const;
  const std::string& JournalPath() const;
  // Whether the journal holds an update of this file to undo. The journal of another file is never
  // applied: it would write that file's old values into this one.
  bool CanUndo(const SeisFile* file) const;
  // Why an undo of this file is refused ("" when it is not): the last update changed another file.
  std::string UndoRefusal(const SeisFile* file) const;
  // The file the journal belongs to.
  const std::string& UpdatedPath() const { return updatedPath_; }
  bool Running() const { return running_; }
  // The open file the dialog works on (null when none is open).
  SeisFile* CurrentFile() const { return file_ ? file_() : nullptr; }
  // Called after an update or undo wrote into the file: the views that show headers refresh.
  void SetHeadersChanged(std::function<void()> hook) { headersChanged_ = std::move(hook); }

  void SbExportClick();

  QLabel* UpdLab = nullptr;
  QPushButton* SbExport = nullptr;
  QPushButton* SbClose = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 protected:
  bool Working() const override { return running_; }
  void showEvent(QShowEvent* event) override;

 private:
  void Update();
  void Undo();
  void Finish(const std::string& message, bool failed);

  std::function<SeisFile*()> file_;
  MessageServices* messages_;
  std::function<void()> headersChanged_;
  std::unique_ptr<TraceHeaderUpdate> update_;
  std::unique_ptr<ActionIcons> icons_;
  std::vector<int> headers_;
  std::vector<std::string> expressions_;
  std::vector<ExprEval*> expressionObjects_;  // used instead of expressions_ when given
  std::string updatedPath_;
  bool running_ = false;
};

}  // namespace lumbra
