// The main window's part of files on web servers: File > "Open &URL...", File > "&Web Server
// Settings...", View > "Read &All Trace Headers" and its progress (the wait box of single reads and
// the report of failed reads are RemoteReadWait's).

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/remote_read_wait.h"
#include "app/t_main.h"
#include "data/seis_file_opener.h"
#include "remote/remote_address.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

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

void TMain::CreateRemoteCommands() {
  mnRemoteSettings_ = new QAction(QStringLiteral("&Web Server Settings..."), this);
  mnRemoteSettings_->setObjectName(QStringLiteral("MnRemoteSettings"));
  mnRemoteSettings_->setStatusTip(QStringLiteral("Cache sizes and time-out of reading files on web servers"));
  fileMenu_->insertAction(mnReopen_->menuAction(), mnRemoteSettings_);
  connect(mnRemoteSettings_, &QAction::triggered, this, [this] { RemoteSettingsClick(); });

  viewMenu_->addSeparator();
  mnReadAllHeaders_ = viewMenu_->addAction(QStringLiteral("Read &All Trace Headers"));
  mnReadAllHeaders_->setObjectName(QStringLiteral("MnReadAllHeaders"));
  mnReadAllHeaders_->setStatusTip(
      QStringLiteral("Read every trace header of the file on the web server for the labels with a step "
                     "and the header delay"));
  mnReadAllHeaders_->setEnabled(false);
  connect(mnReadAllHeaders_, &QAction::triggered, this, [this] { ReadAllTraceHeadersClick(); });
  seisWin_->RemoteScanProgress = [this](int percent) { return HeaderPassProgress(percent); };
}

void TMain::SetRemoteChoice(const RemoteCacheChoice& choice) {
  remoteChoice_ = choice;
  // Only the three chosen values: the rest of the options stay as they are.
  const HttpOptions chosen = remoteOptionsFor(choice);
  HttpOptions& options = remoteReading().options;
  options.cacheBytes = chosen.cacheBytes;
  options.diskCacheBytes = chosen.diskCacheBytes;
  options.diskCacheFolder = chosen.diskCacheFolder;
  options.stallTimeoutMs = chosen.stallTimeoutMs;
}

void TMain::AfterRemoteOpen() {
  const bool owed = seisWin_->HasFile() && seisWin_->HeaderPassDeferred();
  mnReadAllHeaders_->setEnabled(owed);
  // Said once a session, in a box: status panel 0 is too narrow for it, and the empty label row
  // alone would look like a fault.
  if (!owed || headerPassNoteShown_) return;
  headerPassNoteShown_ = true;
  ShowAlert(
      "Labels with a step and the header delay need every trace header, which for a file on a web "
      "server means reading the whole file. They are left out for now: View > Read All Trace Headers "
      "reads them.");
}

bool TMain::HeaderPassProgress(int percent) {
  if (percent >= 100) {
    if (headerPassBox_) headerPassBox_->hide();
    return true;
  }
  if (!headerPassBox_) {
    headerPassBox_ = RemoteReadWait::MakeBox(this, QStringLiteral("HeaderPassBox"),
                                             QStringLiteral("Reading the trace headers"));
  }
  if (percent == 0 || !headerPassBox_->isVisible()) {
    headerPassFaults_ = remoteReads_->Faults();
    headerPassBox_->reset();
    headerPassBox_->setLabelText(QStringLiteral("Reading the trace headers from the web server ...\n") +
                                 QString::fromStdString(File() ? File()->fullPath() : std::string()));
    headerPassBox_->show();
  }
  headerPassBox_->setValue(percent);
  // The box's own events (its Stop button); the window does not paint meanwhile, so that the
  // traces it shows do not push the headers read out of the cache.
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  QCoreApplication::processEvents();
  setUpdatesEnabled(updates);
  // A failed read ends the pass: the reads after it would fail too.
  return !headerPassBox_->wasCanceled() && remoteReads_->Faults() == headerPassFaults_;
}

void TMain::ReadAllTraceHeadersClick() {
  if (!seisWin_->HasFile()) return;
  const bool complete = seisWin_->CompleteHeaderPass();
  mnReadAllHeaders_->setEnabled(seisWin_->HeaderPassDeferred());
  HardcopyRefresh();
  if (complete) {
    ShowStatus("All trace headers read: " + File()->fullPath());
  } else {
    ShowStatus(
        "Reading the trace headers was stopped: labels with a step are marked only as far as "
        "it went, and the header delay stays off");
  }
}

void TMain::RemoteSettingsClick() {
  QDialog dialog(this);
  dialog.setObjectName(QStringLiteral("RemoteSettingsDialog"));
  dialog.setWindowTitle(QStringLiteral("Web Server Settings"));
  dialog.setAccessibleName(QStringLiteral("Web Server Settings"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  const std::array<bool, 3> fromEnvironment = remoteChoicesFromEnvironment();
  const HttpOptions now = remoteOptionsFor(remoteChoice_);
  struct Field {
    const char* object;
    const char* label;
    const char* name;
    double least, most, value;
    int decimals;
    const char* variable;
  };
  const Field fields[3] = {
      {"HttpCacheMB", "&Memory cache (MB):", "Memory cache (MB)", 4, 65536, now.cacheBytes / 1048576.0, 0,
       "LUMBRA_HTTP_CACHE_MB"},
      {"HttpDiskCacheMB", "&Disk cache (MB, 0: none):", "Disk cache (MB, 0: none)", 0, 1e7,
       now.diskCacheBytes / 1048576.0, 0, "LUMBRA_HTTP_DISK_CACHE_MB"},
      {"HttpTimeoutS", "&Time-out (s):", "Time-out (s)", 1, 3600, now.stallTimeoutMs / 1000.0, 1,
       "LUMBRA_HTTP_TIMEOUT_S"},
  };
  QDoubleSpinBox* boxes[3] = {};
  for (int i = 0; i < 3; ++i) {
    const Field& f = fields[i];
    auto* box = new QDoubleSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(f.object));
    box->setAccessibleName(QString::fromLatin1(f.name));
    box->setDecimals(f.decimals);
    box->setRange(f.least, f.most);
    box->setValue(f.value);
    if (fromEnvironment[static_cast<size_t>(i)]) {
      // The variable wins over the setting: shown, not editable.
      box->setEnabled(false);
      box->setToolTip(QStringLiteral("Set by $") + QString::fromLatin1(f.variable));
    }
    auto* label = new QLabel(QString::fromLatin1(f.label), &dialog);
    label->setBuddy(box);
    form->addRow(label, box);
    boxes[i] = box;
  }
  const std::string folder = defaultHttpCacheFolder();
  auto* note = new QLabel(
      QStringLiteral("The disk cache lives in %1. New values apply to the files opened from now on.%2")
          .arg(QString::fromStdString(folder.empty() ? std::string("(no cache folder)") : folder),
               fromEnvironment[0] || fromEnvironment[1] || fromEnvironment[2]
                   ? QStringLiteral(" Values set by environment variables cannot be changed here.")
                   : QString()),
      &dialog);
  note->setObjectName(QStringLiteral("RemoteSettingsNote"));
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  for (QPushButton* b : buttons->findChildren<QPushButton*>())
    b->setAccessibleName(b->text().remove(QLatin1Char('&')));
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  RemoteCacheChoice choice = remoteChoice_;
  // A value the environment sets keeps what the settings said.
  if (!fromEnvironment[0]) choice.memoryMb = boxes[0]->value();
  if (!fromEnvironment[1]) choice.diskMb = boxes[1]->value();
  if (!fromEnvironment[2]) choice.timeoutS = boxes[2]->value();
  SetRemoteChoice(choice);
}

}  // namespace lumbra
