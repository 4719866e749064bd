#include "app/remote_read_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "data/seis_file.h"
#include "data/seis_file_opener.h"

namespace lumbra {

namespace {

// Whether a widget is painting now: a read that waits there must not run the window's events.
bool paintingNow() {
  for (QWidget* w : QApplication::allWidgets())
    if (w->paintingActive()) return true;
  return false;
}

constexpr int64_t kShowAfterMs = 400;        // a wait shorter than this shows nothing
constexpr int64_t kPaintWaitLimitMs = 5000;  // a read while painting gives up after this

}  // namespace

RemoteReadWait::RemoteReadWait(QWidget* window, Hooks hooks)
    : QObject(window), window_(window), hooks_(std::move(hooks)), clock_(std::make_unique<QElapsedTimer>()) {
  clock_->start();
}

RemoteReadWait::~RemoteReadWait() = default;

void RemoteReadWait::Install() {
  RemoteReading& reading = remoteReading();
  reading.wait = [this](int64_t received, int64_t wanted) { return Wait(received, wanted); };
  reading.fault = [this](const std::string& message) { Fault(message); };
}

bool RemoteReadWait::Wait(int64_t received, int64_t wanted) {
  const int64_t now = clock_->elapsed();
  // Calls come about ten times a second while one read waits; a longer gap starts another wait.
  if (now - last_ > 1000) {
    start_ = now;
    if (box_) box_->reset();
  }
  last_ = now;
  const int64_t waited = now - start_;
  if (paintingNow()) return waited < kPaintWaitLimitMs;
  if (waited < kShowAfterMs) return true;
  if (!box_) {
    box_ = MakeBox(window_, QStringLiteral("RemoteWait"), QStringLiteral("Reading from the web server"));
    // The box closes once reading goes on without waiting.
    auto* closer = new QTimer(box_);
    closer->setInterval(300);
    connect(closer, &QTimer::timeout, this, [this] {
      if (box_ && clock_->elapsed() - last_ > 300) box_->hide();
    });
    closer->start();
  }
  if (!box_->isVisible()) {
    box_->reset();
    SeisFile* file = hooks_.file();
    const QString name = file ? QString::fromStdString(file->fullPath()) : QString();
    box_->setLabelText(QStringLiteral("Reading from the web server ...\n") + name);
    box_->show();
  }
  box_->setValue(wanted > 0 ? static_cast<int>(std::min<int64_t>(received * 100 / wanted, 99)) : 0);
  // The box's own events run (its Stop button), the modal box keeps the user's input from the
  // other windows, and the main window does not paint meanwhile: a paint would read the file in the
  // middle of this read.
  if (nested_) return false;
  nested_ = true;
  const bool updates = window_->updatesEnabled();
  window_->setUpdatesEnabled(false);
  QCoreApplication::processEvents();
  window_->setUpdatesEnabled(updates);
  nested_ = false;
  return !box_->wasCanceled();
}

QProgressDialog* RemoteReadWait::MakeBox(QWidget* parent, const QString& objectName,
                                         const QString& accessibleName) {
  auto* box = new QProgressDialog(parent);
  box->setObjectName(objectName);
  box->setAccessibleName(accessibleName);
  box->setWindowTitle(QStringLiteral("WAIT ..."));
  box->setCancelButtonText(QStringLiteral("&Stop"));
  box->setWindowModality(Qt::ApplicationModal);
  box->setMinimumDuration(0);
  box->setAutoClose(false);
  box->setAutoReset(false);
  box->setRange(0, 100);
  if (auto* stop = box->findChild<QPushButton*>()) stop->setAccessibleName(QStringLiteral("Stop"));
  return box;
}

void RemoteReadWait::Fault(const std::string& message) {
  if (message.empty()) {
    // The server answers again: the status no longer says it does not, and its next fault is
    // shown again even with the same text.
    SeisFile* file = hooks_.file();
    hooks_.status("The web server answers again: " + (file ? file->fullPath() : std::string()));
    faultShown_.clear();
    return;
  }
  ++faults_;
  hooks_.status(message);
  // What was decoded while the read failed holds zeros: the trace cache forgets it, so that the
  // traces are read again once the server answers. Both this and the message box wait until no
  // read is in progress (a fault may come while the section is drawn).
  if (!resetPending_) {
    resetPending_ = true;
    AfterReads([this] {
      resetPending_ = false;
      if (SeisFile* f = hooks_.file()) f->resetCache();
    });
  }
  if (message == faultShown_ || faultPending_) return;
  faultShown_ = message;
  faultPending_ = true;
  AfterReads([this, message] {
    faultPending_ = false;
    hooks_.alert(message);
  });
}

void RemoteReadWait::AfterReads(std::function<void()> work) {
  QTimer::singleShot(0, this, [this, work = std::move(work)]() mutable {
    if (nested_) {
      AfterReads(std::move(work));  // the wait box runs the events inside a read
      return;
    }
    work();
  });
}

bool RemoteReadWait::PassProgress(int percent) {
  if (percent >= 100) {
    if (passBox_) passBox_->hide();
    return true;
  }
  if (!passBox_) {
    passBox_ = MakeBox(window_, QStringLiteral("HeaderPassBox"), QStringLiteral("Reading the trace headers"));
  }
  if (percent == 0 || !passBox_->isVisible()) {
    passFaults_ = faults_;
    passBox_->reset();
    passBox_->setLabelText(
        QStringLiteral("Reading the trace headers from the web server ...\n") +
        QString::fromStdString(hooks_.file && hooks_.file() ? hooks_.file()->fullPath() : std::string()));
    passBox_->show();
  }
  passBox_->setValue(percent);
  // The box's own events (its Stop button); the window does not paint meanwhile, so that the
  // traces it shows do not push the headers read out of the cache.
  const bool updates = window_->updatesEnabled();
  window_->setUpdatesEnabled(false);
  QCoreApplication::processEvents();
  window_->setUpdatesEnabled(updates);
  // A failed read ends the pass: the reads after it would fail too.
  return !passBox_->wasCanceled() && faults_ == passFaults_;
}

}  // namespace lumbra
