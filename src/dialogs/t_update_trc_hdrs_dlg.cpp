/*
 * Runs an in-place update of trace headers, or its undo, from one modal window whose main button
 * starts the work and, while an update runs, asks it to stop. The caller sets the headers and
 * expressions and picks the mode. The click handler then checks the file and hands over to Update
 * or Undo, which lock the controls, do the work within the call and pass the result to Finish. The
 * journal is held through update_, so it outlasts a closing of the window while the dialog object
 * lives, and updatedPath_ ties it to one file.
 */
#include "dialogs/t_update_trc_hdrs_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "dialogs/dialog_progress.h"
#include "output/trace_header_update.h"
#include "util/message_services.h"

namespace lumbra {

namespace {
const QString kUpdate = QStringLiteral("&Update");
const QString kUndo = QStringLiteral("&Undo");
}  // namespace

TUpdateTrcHdrsDlg::TUpdateTrcHdrsDlg(std::function<SeisFile*()> file, MessageServices* messages,
                                     QWidget* parent)
    : TWorkDialog(parent),
      file_(std::move(file)),
      messages_(messages),
      update_(std::make_unique<TraceHeaderUpdate>()) {
  setObjectName(QStringLiteral("UpdateTrcHdrsDlg"));
  setWindowTitle(QStringLiteral("Update Trace Headers"));
  setModal(true);
  UpdLab = new QLabel(this);
  UpdLab->setObjectName(QStringLiteral("UpdLab"));
  UpdLab->setAccessibleName(QStringLiteral("Update status"));
  UpdLab->setWordWrap(true);
  UpdLab->setMinimumHeight(UpdLab->fontMetrics().height() * 2);
  SbExport = dialogButton(this, kUpdate, "SbExport", QStringLiteral("Update"), QStyle::SP_DialogSaveButton);
  SbClose = dialogButton(this, QStringLiteral("&Close"), "SbClose", QStringLiteral("Close"));
  ProgressBar1 = dialogProgressBar(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SbExport);
  buttons->addWidget(SbClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(UpdLab);
  layout->addLayout(buttons);
  layout->addWidget(ProgressBar1);
  setMinimumWidth(420);
  progress_ = std::make_unique<DialogProgress>(ProgressBar1);
  icons_ = std::make_unique<ActionIcons>(this);
  update_->setStatusText([this](const std::string& text) { UpdLab->setText(QString::fromStdString(text)); });
  connect(SbExport, &QPushButton::clicked, this, &TUpdateTrcHdrsDlg::SbExportClick);
  connect(SbClose, &QPushButton::clicked, this, [this] { reject(); });
}

TUpdateTrcHdrsDlg::~TUpdateTrcHdrsDlg() = default;

void TUpdateTrcHdrsDlg::SetHeaders(std::vector<int> headers, std::vector<std::string> expressions) {
  headers_ = std::move(headers);
  expressions_ = std::move(expressions);
  // Update takes the texts only when this list is empty, so objects left from an earlier call
  // would win over the new texts.
  expressionObjects_.clear();
}

void TUpdateTrcHdrsDlg::SetHeaderObjects(std::vector<int> headers, std::vector<ExprEval*> expressions) {
  headers_ = std::move(headers);
  expressions_.clear();
  expressionObjects_ = std::move(expressions);
}

bool TUpdateTrcHdrsDlg::CanUndo(const SeisFile* file) const {
  return file && update_->JournalRecordCount() > 0 && file->fullPath() == updatedPath_;
}

// An empty answer also covers no file and an empty journal, so it does not prove that there is
// something to undo; CanUndo tells that.
std::string TUpdateTrcHdrsDlg::UndoRefusal(const SeisFile* file) const {
  if (!file || update_->JournalRecordCount() == 0 || file->fullPath() == updatedPath_) return {};
  return "The last update was made to another file: " + updatedPath_;
}

void TUpdateTrcHdrsDlg::SetUndoMode(bool undo) {
  SbExport->setText(undo ? kUndo : kUpdate);
  SbExport->setAccessibleName(undo ? QStringLiteral("Undo") : QStringLiteral("Update"));
}

// The mode is kept nowhere but in the caption, so a new caption for the undo state has to go
// through kUndo.
bool TUpdateTrcHdrsDlg::UndoMode() const { return SbExport->text() == kUndo; }
int64_t TUpdateTrcHdrsDlg::JournalRecordCount() const { return update_->JournalRecordCount(); }
const std::string& TUpdateTrcHdrsDlg::JournalPath() const { return update_->JournalPath(); }

void TUpdateTrcHdrsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored; they must not wipe the status or re-enable buttons during a run.
  if (!event->spontaneous()) {
    UpdLab->clear();
    SbExport->setEnabled(true);
    SbClose->setEnabled(true);
    ProgressBar1->setValue(0);
  }
}

void TUpdateTrcHdrsDlg::SbExportClick() {
  // During an update this button is the abort button, so this test comes first: a second click
  // must never start another run.
  if (running_) {
    progress_->RequestAbort();
    return;
  }
  SeisFile* f = file_ ? file_() : nullptr;
  if (!f || !f->isOpen() || !MayWrite()) return;
  if (UndoMode())
    Undo();
  else
    Update();
}

void TUpdateTrcHdrsDlg::Update() {
  // SbExportClick has already made sure that the file exists and is open, hence no null test here.
  SeisFile* f = file_();
  running_ = true;
  progress_->Reset();
  SbExport->setText(QStringLiteral("&Abort Update"));
  SbExport->setAccessibleName(QStringLiteral("Abort Update"));
  SbExport->setIcon(icons_->stop);
  SbExport->setEnabled(true);
  SbClose->setEnabled(false);
  if (messages_) messages_->LockControls(true);
  const OutputResult r = expressionObjects_.empty()
                             ? update_->Update(*f, headers_, expressions_, progress_->progress())
                             : update_->Update(*f, headers_, expressionObjects_, progress_->progress());
  // A refused update leaves the journal of the last one (and the file it belongs to) as it was.
  if (r.status != OutputResult::Status::Refused) updatedPath_ = f->fullPath();
  if (messages_) messages_->LockControls(false);
  SbExport->setIcon(icons_->save);
  // Puts back the caption that the abort text replaced; without it the button would still offer to
  // abort on the next showing.
  SetUndoMode(false);
  Finish(r.message, r.status == OutputResult::Status::Failed || r.status == OutputResult::Status::Refused);
}

void TUpdateTrcHdrsDlg::Undo() {
  SeisFile* f = file_();
  // Checked before running_ is set and the controls are locked, so a refusal can simply return;
  // the dialog stays open with the reason in its label.
  if (const std::string why = UndoRefusal(f); !why.empty()) {
    if (messages_) messages_->ShowAlert(why);
    UpdLab->setText(QString::fromStdString(why));
    return;
  }
  running_ = true;
  progress_->Reset();
  SbExport->setEnabled(false);
  SbClose->setEnabled(false);
  if (messages_) messages_->LockControls(true);
  // A stop request does not interrupt an undo: the callback's answer is not consulted.
  const OutputResult r = update_->Undo(*f, progress_->progress());
  if (messages_) messages_->LockControls(false);
  Finish(r.message, !r.finished());
}

void TUpdateTrcHdrsDlg::Finish(const std::string& message, bool failed) {
  // Cleared before accept(), because Working() reports this flag and the dialog must not count as
  // busy while it closes.
  running_ = false;
  progress_->Clear();
  SbExport->setEnabled(true);
  SbClose->setEnabled(true);
  UpdLab->setText(QString::fromStdString(message));
  if (headersChanged_) headersChanged_();
  if (failed && messages_)
    messages_->ShowWarning(message);
  else if (messages_)
    messages_->ShowStatus(message);
  // The dialog is accepted after a failure too, so its result code does not tell the caller
  // whether the work succeeded.
  accept();
}

}  // namespace lumbra
