// What the window shows of reads from a web server: a box with progress and "&Stop" while a read
// waits, and one report of each read that failed.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QElapsedTimer;
class QProgressDialog;
class QWidget;

namespace lumbra {

class SeisFile;

class RemoteReadWait : public QObject {
 public:
  struct Hooks {
    std::function<void(const std::string&)> status;  // the status bar
    std::function<void(const std::string&)> alert;   // a message box
    std::function<SeisFile*()> file;                 // the open file (null: none)
  };
  // The box belongs to window, whose painting is held while the box runs the events.
  RemoteReadWait(QWidget* window, Hooks hooks);
  ~RemoteReadWait() override;

  // A hidden modal box of percentages with "&Stop", named for screen readers.
  static QProgressDialog* MakeBox(QWidget* parent, const QString& objectName, const QString& accessibleName);
  // Hands the core this wait and fault report.
  void Install();
  // One wait of a read from a web server: false stops it.
  bool Wait(int64_t received, int64_t wanted);
  // A read from a web server failed: the status bar, and the message box once per new message;
  // an empty message: reads work again (the status bar says so).
  void Fault(const std::string& message);
  // Runs work from the event loop once no read from a web server is in progress.
  void AfterReads(std::function<void()> work);
  // Another file is opened: its first fault is shown even when the text is the same.
  void ForgetShownFault() { faultShown_.clear(); }
  // How many reads from a web server have failed so far.
  int64_t Faults() const { return faults_; }
  // The progress of a pass over every trace header of the open file (0 at its start, 100 at its
  // end), in a box of its own with "&Stop": false stops the pass, as does a read that fails.
  bool PassProgress(int percent);

 private:
  QWidget* window_;
  Hooks hooks_;
  QProgressDialog* box_ = nullptr;
  std::unique_ptr<QElapsedTimer> clock_;
  int64_t last_ = 0;        // ms on clock_ of the last wait call
  int64_t start_ = 0;       // ms on clock_ when this wait began
  std::string faultShown_;  // the last fault the message box showed
  bool faultPending_ = false;
  int64_t faults_ = 0;
  bool nested_ = false;  // the wait runs the window's events now
  bool resetPending_ = false;
  QProgressDialog* passBox_ = nullptr;
  int64_t passFaults_ = 0;  // the failed reads counted when the pass began
};

}  // namespace lumbra
