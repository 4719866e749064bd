#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include <functional>
#include <memory>

#include "util/progress.h"

class QCloseEvent;
class QFileDialog;

namespace lumbra {

// The progress of a long core loop as the output dialogs show it: the bar is redrawn only when its
// whole per cent changes, at most once per visit to the event queue, and pending window events run
// often enough for the window to stay
// responsive (and for the abort button to be clicked) without costing the loop a visit to the event
// queue before every trace.
class DialogProgress {
 public:
  explicit DialogProgress(QProgressBar* bar) : bar_(bar) {}

  // The callback for the core; it returns false once RequestAbort was called.
  Progress progress();
  void RequestAbort() { abort_ = true; }
  void Reset() {
    abort_ = false;
    last_ = -1;
  }
  bool AbortRequested() const { return abort_; }
  // Puts the bar back to 0.
  void Clear();

  // Window events run at most this often (milliseconds) while a loop runs.
  static constexpr int kEventInterval = 30;

 private:
  bool step(int percent);

  QPointer<QProgressBar> bar_;
  QElapsedTimer sinceEvents_;
  bool abort_ = false;
  int last_ = -1;
};

// The glyphs of an output dialog's action button: "save" while idle, "stop" while it aborts. Looked
// up once: the style loads an icon's files on every lookup, which costs a short export more than
// its own work.
struct ActionIcons {
  explicit ActionIcons(const QWidget* widget)
      : save(widget->style()->standardIcon(QStyle::SP_DialogSaveButton)),
        stop(widget->style()->standardIcon(QStyle::SP_BrowserStop)) {}
  const QIcon& of(bool running) const { return running ? stop : save; }
  QIcon save;
  QIcon stop;
};

// The output dialogs' action and close buttons: caption, object name and accessible name, never the
// default button; icon when given (SP_CustomBase: none).
QPushButton* dialogButton(QWidget* parent, const QString& caption, const char* name,
                          const QString& accessibleName, QStyle::StandardPixmap icon = QStyle::SP_CustomBase);
// Their file dialogs opened large enough, and with the size, type and date columns fitted, so that
// they are not cut to "78....MiB" (as at Qt's default size); never larger than the screen.
void fitFileDialog(QFileDialog& dialog);
// Their progress bar "ProgressBar1", 0 to 100, at 0.
QProgressBar* dialogProgressBar(QWidget* parent);
// A trace-header text file chosen in a file dialog ("Text files (*.txt)"): an existing one to open,
// or a name to save under (".txt" added when none is given). Empty when the user cancels.
QString chooseTextFile(QWidget* parent, const QString& caption, const QString& startDir, bool save);

// An output dialog that runs long work: while it works, Escape, "&Close" and the window's close box
// ask the work to stop (StopWork) and the dialog stays up.
class TWorkDialog : public QDialog {
 public:
  explicit TWorkDialog(QWidget* parent) : QDialog(parent) {}
  void reject() override;

  // Asked before the work writes anything: false when the open file was changed on the disk by
  // another program since it was read (the main window has offered to open it again). The work
  // then does not start, nothing is written and the dialog closes. Without a check, the work runs.
  void SetWriteCheck(std::function<bool()> check) { writeCheck_ = std::move(check); }

 protected:
  // The write check; on false the dialog has closed.
  bool MayWrite();
  virtual bool Working() const = 0;
  // By default the work is asked to abort at its next progress step.
  virtual void StopWork();
  void closeEvent(QCloseEvent* event) override;

  std::unique_ptr<DialogProgress> progress_;

 private:
  std::function<bool()> writeCheck_;
};

}  // namespace lumbra
