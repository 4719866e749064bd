#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/output_result.h"
#include "output/trace_header_update.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumbra {

class ExprEval;
class MessageServices;
class SeisFile;

// What runs the change page's "Update Trace Headers" and "Undo": the header-update dialog of the
// output dialogs once it exists (it implements this and is handed to THdrList::SetUpdateRunner), or
// until then the small progress box below. Both go through the core's TraceHeaderUpdate.
class HeaderUpdateRunner {
 public:
  virtual ~HeaderUpdateRunner() = default;
  // Writes into every trace of the file's selection the values of expressions[i] into the stored
  // header headers[i] (catalogue indices), with progress and abort, and reports the outcome.
  virtual void RunUpdate(SeisFile& file, const std::vector<int>& headers,
                         const std::vector<ExprEval*>& expressions) = 0;
  // Restores the values the last update replaced, and reports the outcome.
  virtual void RunUndo(SeisFile& file) = 0;
  // Whether there is an update of this file to undo (never one of another file: its journal
  // would write that file's old values into this one).
  virtual bool CanUndo(const SeisFile* file) const = 0;
};

// The stand-in runner: a modal box with the running text, a progress bar and an abort button,
// driving TraceHeaderUpdate with a journal in a temporary file. The outcome goes to the message
// services: the status bar when finished, a warning when aborted or failed, an alert when refused.
class THdrUpdateBox : public QDialog, public HeaderUpdateRunner {
  Q_OBJECT

 public:
  explicit THdrUpdateBox(MessageServices* services, QWidget* parent = nullptr);
  ~THdrUpdateBox() override;

  void RunUpdate(SeisFile& file, const std::vector<int>& headers,
                 const std::vector<ExprEval*>& expressions) override;
  void RunUndo(SeisFile& file) override;
  bool CanUndo(const SeisFile* file) const override;

  const OutputResult& LastResult() const { return last_; }
  QPushButton* AbortBtn() const { return abortBtn_; }
  QProgressBar* ProgressBar() const { return progress_; }
  // Called at every progress step, after the pending events ran (tests press the abort button here).
  std::function<void(int percent)> OnStep;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // Shows the box, runs work with the progress callback, hides the box and reports.
  void Run(const QString& caption, bool abortable, const std::function<OutputResult(const Progress&)>& work);
  void Report(const OutputResult& result);

  MessageServices* services_;
  TraceHeaderUpdate update_;
  OutputResult last_;
  std::string updatedPath_;  // the file the journal belongs to
  QLabel* text_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* abortBtn_ = nullptr;
  bool running_ = false;
  bool abort_ = false;
};

}  // namespace lumbra
