/*
 * Asks for a text file and loads its trace-header values into the open file. The load button leads
 * to SbImportClick, which finds a path, and on to Import, which runs the import synchronously and
 * puts its outcome in ProcLab. The open file is fetched through file_ when needed rather than held
 * here. While running_ is set both buttons are off, and they come back before the result is
 * reported.
 */
#include "dialogs/t_load_trc_hdrs_dlg.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "dialogs/dialog_progress.h"
#include "output/trace_header_import.h"
#include "util/message_services.h"

namespace lumbra {

TLoadTrcHdrsDlg::TLoadTrcHdrsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent)
    : TWorkDialog(parent), file_(std::move(file)), messages_(messages) {
  setObjectName(QStringLiteral("LoadTrcHdrsDlg"));
  setWindowTitle(QStringLiteral("Import Trace Heades From ASCII file"));
  setModal(true);
  ProcLab = new QLabel(this);
  ProcLab->setObjectName(QStringLiteral("ProcLab"));
  ProcLab->setAccessibleName(QStringLiteral("Import status"));
  ProcLab->setWordWrap(true);
  ProcLab->setMinimumHeight(ProcLab->fontMetrics().height() * 2);
  SbImport = dialogButton(this, QStringLiteral("&Load"), "SbImport", QStringLiteral("Load"),
                          QStyle::SP_DialogOpenButton);
  SbClose = dialogButton(this, QStringLiteral("&Close"), "SbClose", QStringLiteral("Close"));
  ProgressBar1 = dialogProgressBar(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SbImport);
  buttons->addWidget(SbClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ProcLab);
  layout->addLayout(buttons);
  layout->addWidget(ProgressBar1);
  setMinimumWidth(420);
  progress_ = std::make_unique<DialogProgress>(ProgressBar1);
  connect(SbImport, &QPushButton::clicked, this, &TLoadTrcHdrsDlg::SbImportClick);
  connect(SbClose, &QPushButton::clicked, this, [this] { reject(); });
}

TLoadTrcHdrsDlg::~TLoadTrcHdrsDlg() = default;

void TLoadTrcHdrsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show, such as restoring a minimised window, keeps the last result on screen; a
  // fresh opening clears it.
  if (!event->spontaneous()) {
    ProcLab->clear();
    ProgressBar1->setValue(0);
  }
}

void TLoadTrcHdrsDlg::SbImportClick() {
  if (running_) return;
  SeisFile* f = file_ ? file_() : nullptr;
  if (!f || !f->isOpen()) return;
  QString path;
  if (chooser_) {
    // A chooser that was set replaces the file dialog; its false means cancelled.
    if (!chooser_(path)) return;
  } else {
    path = chooseTextFile(this, QStringLiteral("Import Trace Headers"), startDir_, false);
  }
  if (path.isEmpty()) return;
  // Remembered before the import runs, so the next dialog starts in this folder even if the import
  // is refused.
  startDir_ = QFileInfo(path).absolutePath();
  Import(path);
}

void TLoadTrcHdrsDlg::Import(const QString& path) {
  SeisFile* f = file_ ? file_() : nullptr;
  if (!f || !MayWrite()) return;
  ImportParams params;
  params.path = path.toStdString();
  params.status = [this](const std::string& text) { ProcLab->setText(QString::fromStdString(text)); };
  // Working() reports this flag, so it must be set before the import starts and cleared once it
  // returns.
  running_ = true;
  progress_->Reset();
  SbImport->setEnabled(false);
  SbClose->setEnabled(false);
  if (messages_) messages_->LockControls(true);
  const ImportResult r = TraceHeaderImport::Import(*f, params, progress_->progress());
  if (messages_) messages_->LockControls(false);
  running_ = false;
  progress_->Clear();
  SbImport->setEnabled(true);
  SbClose->setEnabled(true);
  ProcLab->setText(QString::fromStdString(r.message));
  // A read-only file or one that cannot be read is said plainly, beside the label.
  if (r.status == OutputResult::Status::Refused && r.message != "Couldn't open the file" && messages_)
    messages_->ShowAlert(r.message);
  // A refused import leaves the hook uncalled; after any other status the headers may have
  // changed, so the listeners refresh.
  if (r.status != OutputResult::Status::Refused && headersChanged_) headersChanged_();
}

}  // namespace lumbra
