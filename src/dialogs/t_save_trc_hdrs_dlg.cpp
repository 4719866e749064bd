/*
 * Runs the export of chosen trace header values to a text file, from the click on Save to the
 * reported result. The caller fills the columns first and then shows the dialog; showEvent turns
 * them into the text of ColLab. SbExportClick asks for a path and passes it to Export, which
 * gathers the parameters and calls TraceHeaderExport. The flag writing_ ties these together: while
 * it is set, the same button requests an abort and Working() answers true.
 */
#include "dialogs/t_save_trc_hdrs_dlg.h"

#include <QCheckBox>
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
#include "headers/seis_hdr_descr.h"
#include "output/trace_header_export.h"
#include "util/message_services.h"

namespace lumbra {

TSaveTrcHdrsDlg::TSaveTrcHdrsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent)
    : TWorkDialog(parent), file_(std::move(file)), messages_(messages) {
  setObjectName(QStringLiteral("SaveTrcHdrsDlg"));
  setWindowTitle(QStringLiteral("Export Trace Heades To ASCII file"));
  setModal(true);
  CkInfo = new QCheckBox(QStringLiteral("&Write Column Info"), this);
  CkInfo->setObjectName(QStringLiteral("CkInfo"));
  CkInfo->setAccessibleName(QStringLiteral("Write Column Info"));
  CkInfo->setToolTip(
      QStringLiteral("A column description block before the data lines (needed for the import)"));
  CkInfo->setChecked(true);
  ColLab = new QLabel(this);
  ColLab->setObjectName(QStringLiteral("ColLab"));
  ColLab->setAccessibleName(QStringLiteral("Columns"));
  ColLab->setWordWrap(true);
  SbExport = dialogButton(this, QStringLiteral("&Save"), "SbExport", QStringLiteral("Save"),
                          QStyle::SP_DialogSaveButton);
  SbClose = dialogButton(this, QStringLiteral("&Close"), "SbClose", QStringLiteral("Close"));
  ProgressBar1 = dialogProgressBar(this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(SbExport);
  buttons->addWidget(SbClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ColLab);
  layout->addWidget(CkInfo);
  layout->addLayout(buttons);
  layout->addWidget(ProgressBar1);
  setMinimumWidth(380);
  progress_ = std::make_unique<DialogProgress>(ProgressBar1);
  icons_ = std::make_unique<ActionIcons>(this);
  connect(SbExport, &QPushButton::clicked, this, &TSaveTrcHdrsDlg::SbExportClick);
  connect(SbClose, &QPushButton::clicked, this, [this] { reject(); });
}

TSaveTrcHdrsDlg::~TSaveTrcHdrsDlg() = default;

// Indexes past kMaxColumns are dropped without a message. Duplicates are kept, and columns add up
// between uses unless ClearColumns is called first.
void TSaveTrcHdrsDlg::AddColumn(int index) {
  if (columns_.size() < static_cast<size_t>(TraceHeaderExport::kMaxColumns)) columns_.push_back(index);
}

void TSaveTrcHdrsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored, and must not reset the progress bar or the label.
  if (event->spontaneous()) return;
  ProgressBar1->setValue(0);
  QStringList names{QStringLiteral("trace number")};
  const SeisFile* file = file_ ? file_() : nullptr;
  const SeisHdrDescr& descr = file ? file->hdrDescr() : SeisHdrDescr::none();
  // Index 0 is skipped because the label already starts with "trace number", and indexes outside
  // the catalogue are left out of the text although they stay in columns_.
  for (const int c : columns_)
    if (c > 0 && c < descr.fieldCount()) names << QString::fromStdString(descr.fieldName(c));
  ColLab->setText(QStringLiteral("Columns: ") + names.join(QStringLiteral(", ")) +
                  (columns_.empty()
                       ? QStringLiteral(" only (check headers in the trace headers list to add them)")
                       : QString()));
  // The wrapped text takes as many lines as it needs: the dialog grows to show them all.
  layout()->activate();
  const int needed = layout()->totalHeightForWidth(width());
  if (needed > height()) resize(width(), needed);
}

void TSaveTrcHdrsDlg::SbExportClick() {
  // A click during a run only requests the abort; the Export call still in progress returns later
  // and restores the buttons.
  if (writing_) {
    progress_->RequestAbort();
    return;
  }
  SeisFile* f = file_ ? file_() : nullptr;
  if (!f || !f->isOpen()) return;
  QString path;
  if (chooser_) {
    if (!chooser_(path)) return;
  } else {
    path = chooseTextFile(this, QStringLiteral("Export Trace Headers"), startDir_, true);
  }
  if (path.isEmpty()) return;
  // The folder is remembered before the write starts, so it is kept even when the export is
  // refused or stopped.
  startDir_ = QFileInfo(path).absolutePath();
  Export(path);
}

void TSaveTrcHdrsDlg::Export(const QString& path) {
  if (!MayWrite()) return;
  // The pointer is used unchecked here: SbExportClick has already made sure that a file is open.
  SeisFile* f = file_();
  ExportParams params;
  params.path = path.toStdString();
  params.columns = columns_;
  params.writeInfo = CkInfo->isChecked();
  params.reverse = reversed_ && reversed_();
  // Set before the export starts, so that a click arriving during it takes the abort branch
  // instead of starting a second export.
  writing_ = true;
  progress_->Reset();
  SbExport->setText(QStringLiteral("&Abort Save"));
  SbExport->setAccessibleName(QStringLiteral("Abort Save"));
  SbExport->setIcon(icons_->stop);
  SbClose->setEnabled(false);
  if (messages_) messages_->LockControls(true);
  const OutputResult r = TraceHeaderExport::Export(*f, params, progress_->progress());
  if (messages_) messages_->LockControls(false);
  // The state and the buttons are restored before the result is reported, so accept() below runs
  // with Working() false.
  writing_ = false;
  SbExport->setText(QStringLiteral("&Save"));
  SbExport->setAccessibleName(QStringLiteral("Save"));
  SbExport->setIcon(icons_->save);
  SbClose->setEnabled(true);
  progress_->Clear();
  // A finished export closes the dialog; after any other status it stays open with its settings
  // for another try.
  switch (r.status) {
    case OutputResult::Status::Finished:
      if (messages_) messages_->ShowStatus(r.message);
      accept();
      break;
    case OutputResult::Status::Refused:
      if (messages_) messages_->ShowAlert(r.message);
      break;
    default:
      if (messages_) messages_->ShowWarning(r.message);
      break;
  }
}

}  // namespace lumbra
