// The main window's part of files on web servers: File > "Open &URL...", the wait box of reads
// that take long (progress and "&Stop"), and the report of reads that failed.

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "app/t_main.h"
#include "data/seis_file_opener.h"
#include "remote/remote_address.h"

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

void TMain::MnOpenUrlClick() {
  if (!ConfirmPendingChanges()) return;
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenUrlDialog"));
  dialog.setWindowTitle(QStringLiteral("Open URL"));
  dialog.setAccessibleName(QStringLiteral("Open URL"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(QStringLiteral("Address of a file on a web server (http:// or https://):"));
  dialog.setOkButtonText(QStringLiteral("&Open"));
  dialog.resize(640, dialog.sizeHint().height());
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setObjectName(QStringLiteral("UrlEdit"));
    edit->setAccessibleName(QStringLiteral("Address"));
  }
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->accessibleName().isEmpty()) b->setAccessibleName(b->text().remove(QLatin1Char('&')));
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string address = dialog.textValue().trimmed().toStdString();
  if (address.empty()) return;
  if (!isRemoteAddress(address)) {
    ShowAlert("Only http:// and https:// addresses can be opened: " + addressWithoutCredentials(address));
    return;
  }
  OpenSeismicFile(QString::fromStdString(address), false, false);
}

void TMain::InstallRemoteReading() {
  remoteWaitClock_ = std::make_unique<QElapsedTimer>();
  remoteWaitClock_->start();
  RemoteReading& reading = remoteReading();
  reading.wait = [this](int64_t received, int64_t wanted) { return RemoteWait(received, wanted); };
  reading.fault = [this](const std::string& message) { RemoteFault(message); };
}

bool TMain::RemoteWait(int64_t received, int64_t wanted) {
  const int64_t now = remoteWaitClock_->elapsed();
  // Calls come about ten times a second while one read waits; a longer gap starts another wait.
  if (now - remoteWaitLast_ > 1000) {
    remoteWaitStart_ = now;
    if (remoteWait_) remoteWait_->reset();
  }
  remoteWaitLast_ = now;
  const int64_t waited = now - remoteWaitStart_;
  if (paintingNow()) return waited < kPaintWaitLimitMs;
  if (waited < kShowAfterMs) return true;
  if (!remoteWait_) {
    remoteWait_ = new QProgressDialog(this);
    remoteWait_->setObjectName(QStringLiteral("RemoteWait"));
    remoteWait_->setAccessibleName(QStringLiteral("Reading from the web server"));
    remoteWait_->setWindowTitle(QStringLiteral("WAIT ..."));
    remoteWait_->setCancelButtonText(QStringLiteral("&Stop"));
    remoteWait_->setWindowModality(Qt::ApplicationModal);
    remoteWait_->setMinimumDuration(0);
    remoteWait_->setAutoClose(false);
    remoteWait_->setAutoReset(false);
    remoteWait_->setRange(0, 100);
    if (auto* stop = remoteWait_->findChild<QPushButton*>()) stop->setAccessibleName(QStringLiteral("Stop"));
    // The box closes once reading goes on without waiting.
    auto* closer = new QTimer(remoteWait_);
    closer->setInterval(300);
    connect(closer, &QTimer::timeout, this, [this] {
      if (remoteWait_ && remoteWaitClock_->elapsed() - remoteWaitLast_ > 300) remoteWait_->hide();
    });
    closer->start();
  }
  if (!remoteWait_->isVisible()) {
    remoteWait_->reset();
    const QString name = File() ? QString::fromStdString(File()->fullPath()) : QString();
    remoteWait_->setLabelText(QStringLiteral("Reading from the web server ...\n") + name);
    remoteWait_->show();
  }
  remoteWait_->setValue(wanted > 0 ? static_cast<int>(std::min<int64_t>(received * 100 / wanted, 99)) : 0);
  // The box's own events run (its Stop button), the modal box keeps the user's input from the
  // other windows, and the main window does not paint meanwhile: a paint would read the file in the
  // middle of this read.
  if (remoteWaitNested_) return false;
  remoteWaitNested_ = true;
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  QCoreApplication::processEvents();
  setUpdatesEnabled(updates);
  remoteWaitNested_ = false;
  return !remoteWait_->wasCanceled();
}

void TMain::RemoteFault(const std::string& message) {
  ShowStatus(message);
  // What was decoded while the read failed holds zeros: the trace cache forgets it, so that the
  // traces are read again once the server answers. Both this and the message box wait until no
  // read is in progress (a fault may come while the section is drawn).
  if (!remoteResetPending_) {
    remoteResetPending_ = true;
    AfterRemoteReads([this] {
      remoteResetPending_ = false;
      if (SeisFile* f = File()) f->resetCache();
    });
  }
  if (message == remoteFaultShown_ || remoteFaultPending_) return;
  remoteFaultShown_ = message;
  remoteFaultPending_ = true;
  AfterRemoteReads([this, message] {
    remoteFaultPending_ = false;
    ShowAlert(message);
  });
}

void TMain::AfterRemoteReads(std::function<void()> work) {
  QTimer::singleShot(0, this, [this, work = std::move(work)]() mutable {
    if (remoteWaitNested_) {
      AfterRemoteReads(std::move(work));  // the wait box runs the events inside a read
      return;
    }
    work();
  });
}

}  // namespace lumbra
