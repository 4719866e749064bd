// The main window's part of files on web servers: File > "Open &URL...", File > "&Web Server
// Settings..." (its dialog is EditWebServerSettings) and View > "Read &All Trace Headers" (the wait
// boxes and the report of failed reads are RemoteReadWait's).

#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/remote_read_wait.h"
#include "app/t_main.h"
#include "dialogs/t_web_server_settings_dlg.h"
#include "data/seis_file_opener.h"
#include "remote/remote_address.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

// Carries addresses and read settings between the menus and the remote reader. A typed address
// must pass isRemoteAddress before OpenSeismicFile gets it. CreateRemoteCommands has to run before
// AfterRemoteOpen, which uses the action made there. AfterRemoteOpen enables that action while the
// view still owes a header pass, and ReadAllTraceHeadersClick runs the pass. The cache and
// time-out choice lives in remoteChoice_, and SetRemoteChoice copies it into the options that
// remote reading uses.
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
  // QInputDialog builds its edit and buttons on demand, so they are looked up only after the calls
  // above have made them.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setObjectName(QStringLiteral("UrlEdit"));
    edit->setAccessibleName(QStringLiteral("Address"));
  }
  // The mnemonic mark is taken out of a copy of the text: "&Open" is announced as "Open" while the
  // button keeps its shortcut.
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->accessibleName().isEmpty()) b->setAccessibleName(b->text().remove(QLatin1Char('&')));
  if (dialog.exec() != QDialog::Accepted) return;
  // Blanks around a pasted address are dropped; an entry of blanks alone becomes empty and ends
  // the command silently.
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
  // Inserting before the reopen submenu's own action puts the settings directly above that
  // submenu.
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
  // remoteReads_ is looked up at each report, not here, so it must exist by the first pass. The
  // result of PassProgress goes back to the view.
  seisWin_->RemoteScanProgress = [this](int percent) { return remoteReads_->PassProgress(percent); };
}

void TMain::SetRemoteChoice(const RemoteCacheChoice& choice) {
  remoteChoice_ = choice;
  // Only the three chosen values: the rest of the options stay as they are.
  const HttpOptions chosen = remoteOptionsFor(choice);
  // A reference, so the assignments below change the shared options in place.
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
  // Set before the alert, so another open handled while the box is up does not repeat the note.
  headerPassNoteShown_ = true;
  ShowAlert(
      "Labels with a step and the header delay need every trace header, which for a file on a web "
      "server means reading the whole file. They are left out for now: View > Read All Trace Headers "
      "reads them.");
}

void TMain::ReadAllTraceHeadersClick() {
  if (!seisWin_->HasFile()) return;
  const bool complete = seisWin_->CompleteHeaderPass();
  // The view is asked again, so the command stays available as long as a pass is still owed.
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
  // The dialog edits a copy: unless it returns true, neither the kept choice nor the reading
  // options change.
  RemoteCacheChoice choice = remoteChoice_;
  if (EditWebServerSettings(this, choice)) SetRemoteChoice(choice);
}

}  // namespace lumbra
