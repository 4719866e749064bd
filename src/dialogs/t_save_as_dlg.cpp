/*
 * Saves a chosen part of the open seismic file as SEG-Y, SU or text. FormShow loads the controls
 * at each showing; a click on Save then runs ReadSaveParams, ChooseFile and Write in that order.
 * ReadSaveParams leaves the checked trace and time ranges in members, and Write builds its
 * parameters from those members and not from the edits. Times are held in seconds and shown in
 * milliseconds. While writing_ is set, the Save button serves as the abort button and Close is
 * disabled.
 */
#include "dialogs/t_save_as_dlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "dialogs/dialog_progress.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_trace_choice_pages.h"
#include "output/save_as.h"
#include "util/message_services.h"
#include "util/text_util.h"

namespace lumbra {

// The position of an entry is its meaning: ChooseFile returns the index and Write casts it to
// SaveKind, so the order here has to match that enum. The first three share the pattern *.* and
// are told apart by their full text.
const char* const TSaveAsDlg::kFilter =
    "IBM32 -Seg-Y File (*.*);;IEEE -Seg-Y File (*.*);;CWP/SU File (*.*);;Trace Samples Text File (*.txt)";

namespace {

// The accessible name is the caption without its mnemonic mark and outer blanks: "Apply
// P&rocessing" becomes "Apply Processing".
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
  c->setChecked(checked);
  return c;
}

// The hint doubles as the accessible name, so a screen reader announces "Start of the traces"
// where the button shows just "min".
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setToolTip(hint);
  b->setAccessibleName(hint);
  return b;
}

// With auto-default off, Enter in one of the edits does not click Save or Close.
QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  b->setAutoDefault(false);
  return b;
}

QString llText(int64_t v) { return QString::fromStdString(formatInt64("%lld", static_cast<long long>(v))); }

}  // namespace

TSaveAsDlg::TSaveAsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent)
    : TWorkDialog(parent), file_(std::move(file)), messages_(messages) {
  setObjectName(QStringLiteral("SaveAsDlg"));
  setWindowTitle(QStringLiteral("Save As"));
  setModal(true);
  // The pages ask for the file through a callback each time, so they follow a file opened after
  // this dialog was built. The constructor parameter file hides the member function of that name,
  // hence this->file(). The pages get their parent when they are added to the trace layout below.
  pages_ = new TTraceChoicePages("SbTrStp", [this] { return this->file(); });

  auto* dataGroup = new QGroupBox(QStringLiteral("Data selection"), this);
  dataGroup->setObjectName(QStringLiteral("DataGroup"));
  auto* data = new QVBoxLayout(dataGroup);
  SbSel = toolButton(dataGroup, "SbSel", QStringLiteral("&Copy Selection"),
                     QStringLiteral("Copy data from Selection dialog"));
  SbSel->setToolButtonStyle(Qt::ToolButtonTextOnly);
  data->addWidget(SbSel, 0, Qt::AlignLeft);
  // Starts checked but hidden; FormShow reveals it when there is a line to offer.
  CkLine = checkBox(dataGroup, "CkLine", QStringLiteral("Only the &line shown"), true);
  CkLine->setVisible(false);
  data->addWidget(CkLine);
  auto* traceGroup = new QGroupBox(QStringLiteral("&Trace "), dataGroup);
  traceGroup->setObjectName(QStringLiteral("TraceGroup"));
  auto* traceLayout = new QVBoxLayout(traceGroup);
  traceLayout->addWidget(pages_);
  data->addWidget(traceGroup, 1);

  auto* timeGroup = new QGroupBox(QStringLiteral("T&ime"), dataGroup);
  timeGroup->setObjectName(QStringLiteral("TimeGroup"));
  auto* time = new QGridLayout(timeGroup);
  CkAllTm = checkBox(timeGroup, "CkAllTm", QStringLiteral("&Whole Traces"), true);
  time->addWidget(CkAllTm, 0, 0, 1, 3);
  EdTmMin = new QLineEdit(timeGroup);
  EdTmMin->setObjectName(QStringLiteral("EdTmMin"));
  EdTmMin->setAccessibleName(QStringLiteral("Time min (ms)"));
  EdTmMax = new QLineEdit(timeGroup);
  EdTmMax->setObjectName(QStringLiteral("EdTmMax"));
  EdTmMax->setAccessibleName(QStringLiteral("Time max (ms)"));
  SbTmMin = toolButton(timeGroup, "SbTmMin", QStringLiteral("min"), QStringLiteral("Start of the traces"));
  SbTmMax = toolButton(timeGroup, "SbTmMax", QStringLiteral("max"), QStringLiteral("End of the traces"));
  auto* tminLab = new QLabel(QStringLiteral("Min:"), timeGroup);
  tminLab->setBuddy(EdTmMin);
  auto* tmaxLab = new QLabel(QStringLiteral("Max:"), timeGroup);
  tmaxLab->setBuddy(EdTmMax);
  time->addWidget(tminLab, 1, 0);
  time->addWidget(EdTmMin, 1, 1);
  time->addWidget(SbTmMin, 1, 2);
  time->addWidget(new QLabel(QStringLiteral("ms"), timeGroup), 1, 3);
  time->addWidget(tmaxLab, 2, 0);
  time->addWidget(EdTmMax, 2, 1);
  time->addWidget(SbTmMax, 2, 2);
  time->addWidget(new QLabel(QStringLiteral("ms"), timeGroup), 2, 3);
  time->setColumnStretch(1, 1);
  data->addWidget(timeGroup);

  CkReversal = checkBox(dataGroup, "CkReversal", QStringLiteral("&Reversal order"), false);
  CkProcessing = checkBox(dataGroup, "CkProcessing", QStringLiteral("Apply P&rocessing"), false);
  CkHeaders = checkBox(dataGroup, "CkHeaders", QStringLiteral("&Include Headers (txt)"), false);
  CkBigEndian = checkBox(dataGroup, "CkBigEndian", QStringLiteral("&Big-endian output"), false);
  CkBigEndian->setToolTip(QStringLiteral(
      "Write SEG-Y and SU files most significant byte first; otherwise they keep the byte order of "
      "the open file"));
  CkHeaders->setToolTip(
      QStringLiteral("Text output: the headers checked in the trace headers list before each trace"));
  data->addWidget(CkReversal);
  data->addWidget(CkProcessing);
  data->addWidget(CkHeaders);
  data->addWidget(CkBigEndian);
  auto* buttons = new QHBoxLayout;
  SbExport = pushButton(dataGroup, "SbExport", QStringLiteral("&Save"));
  SbExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  SbClose = pushButton(dataGroup, "SbClose", QStringLiteral("&Close"));
  buttons->addStretch(1);
  buttons->addWidget(SbExport);
  buttons->addWidget(SbClose);
  data->addLayout(buttons);

  auto* top = new QHBoxLayout;
  top->addWidget(dataGroup, 1);
  // The header group is laid out beside the data group and becomes a child of the dialog, not of
  // pages_. Disabling pages_ in ShowEnables therefore does not disable it.
  top->addWidget(pages_->HeaderGroup, 1);  // room for the long descriptions
  ProgressBar1 = dialogProgressBar(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(ProgressBar1);
  resize(820, 620);
  // Wraps the progress bar, so it has to be made after ProgressBar1 exists.
  progress_ = std::make_unique<DialogProgress>(ProgressBar1);
  icons_ = std::make_unique<ActionIcons>(this);

  connect(SbSel, &QToolButton::clicked, this, &TSaveAsDlg::SbSelClick);
  connect(SbExport, &QPushButton::clicked, this, &TSaveAsDlg::SbExportClick);
  connect(SbClose, &QPushButton::clicked, this, [this] { reject(); });
  // The check boxes only enable and disable their boxes: what was typed into them stays.
  connect(CkAllTm, &QCheckBox::toggled, this, [this] { ShowEnables(); });
  connect(CkLine, &QCheckBox::toggled, this, [this] { ShowEnables(); });
  connect(pages_, &TTraceChoicePages::allTracesClicked, this, [this] { ShowEnables(); });
  // During a write this button is the abort button, so a change in the trace choice must not
  // disable it.
  connect(pages_, &TTraceChoicePages::actionAllowedChanged, this,
          [this](bool allowed) { SbExport->setEnabled(allowed || writing_); });
  connect(SbTmMin, &QToolButton::clicked, this, [this] { EdTmMin->setText(QStringLiteral("0")); });
  // The file is asked for at the click, not when the dialog is built; without one the edit gets 0.
  connect(SbTmMax, &QToolButton::clicked, this, [this] {
    SeisFile* f = this->file();
    EdTmMax->setText(QString::number(f ? SaveAs::MaxTimeMs(*f) : 0));
  });
}

// Defaulted here, where DialogProgress is a complete type, because a unique_ptr can delete no
// other.
TSaveAsDlg::~TSaveAsDlg() = default;

// Sets the stored ranges to the whole file. FormShow does not call this: it shows whatever ranges
// were set here or last accepted by ReadSaveParams.
void TSaveAsDlg::ResetSaveParams() {
  SeisFile* f = file();
  tmin_ = 0;
  // Time of the last sample in seconds, counted from zero, hence the minus one: 1001 samples at
  // 0.002 s end at 2.0 s, which ShowParams displays as 2000.
  tmax_ = f ? (f->sampleCount(true) - 1) * f->sampleInterval() : 0;
  trMin_ = 1;
  trMax_ = f ? f->traceCount() : 0;
  pages_->SetHeader(0);
}

void TSaveAsDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored by the window system is not a new showing; running FormShow then would
  // overwrite typed values.
  if (!event->spontaneous()) FormShow();
}

void TSaveAsDlg::FormShow() {
  // The checked headers and the current line are copied here and used by Write, so changes in
  // their sources after this point count from the next showing. A source that is not set gives an
  // empty list or no line.
  textHeaders_ = checkedSource_ ? checkedSource_() : std::vector<int>{};
  line_ = lineSource_ ? lineSource_() : std::nullopt;
  CkLine->setVisible(line_.has_value());
  if (line_) {
    CkLine->setText(QStringLiteral("Only the &line shown (") + line_->caption + QStringLiteral(")"));
    // Checked again at every showing that has a line, even if the user cleared it the last time.
    CkLine->setChecked(true);
  }
  pages_->FillHeaders();
  pages_->SetHeader(0);
  ShowParams();
  SbExport->setEnabled(pages_->ActionAllowed());
  ProgressBar1->setValue(0);
}

void TSaveAsDlg::ShowParams() {
  pages_->EdTrMin->setText(llText(trMin_));
  pages_->EdTrMax->setText(llText(trMax_));
  pages_->EdTrStp->setEditText(llText(trStep_));
  // Stored seconds become milliseconds with at most six significant digits: 2.0005 shows as
  // "2000.5". ReadSaveParams parses this text, so a longer value comes back rounded.
  EdTmMin->setText(QString::fromStdString(formatText("%lg", tmin_ * 1000)));
  EdTmMax->setText(QString::fromStdString(formatText("%lg", tmax_ * 1000)));
  pages_->SetHeader(pages_->Header());
  ShowEnables();
}

// Changes enabled states, not texts, so switching a box off and on again brings back what was
// typed.
void TSaveAsDlg::ShowEnables() {
  pages_->ShowEnables();
  // The line shown replaces the trace choice.
  const bool line = line_ && CkLine->isChecked();
  pages_->setEnabled(!line);
  SbSel->setEnabled(!line);
  // The time edits and their min and max buttons are usable just when whole traces are not wanted.
  const bool window = !CkAllTm->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{EdTmMin, EdTmMax, SbTmMin, SbTmMax})
    w->setEnabled(window);
}

// Copies the texts and the header choice of the selection dialog into this one. The stored ranges
// do not change until ReadSaveParams reads the edits on Save.
void TSaveAsDlg::SbSelClick() {
  if (!selection_ || writing_) return;
  SeisFile* f = file();
  // With no traces selected in the file the texts are still copied, but the range page is shown
  // and all traces are checked, so the copied limits do not restrict the save.
  const bool hasSelection = f && f->selectionCount() > 0;
  TTraceChoicePages* from = selection_->Pages();
  pages_->SetExpressionPage(hasSelection && from->ExpressionPage());
  pages_->SetExpressionText(from->EdExpr->toPlainText());
  pages_->SetHeader(from->Header());
  pages_->EdTrMin->setText(from->EdTrMin->text());
  pages_->EdTrMax->setText(from->EdTrMax->text());
  pages_->EdTrStp->setEditText(from->EdTrStp->currentText());
  pages_->CkAllTr->setChecked(!hasSelection);
  ShowEnables();
  SbExport->setEnabled(pages_->ActionAllowed());
}

// Needs an open file, because f is dereferenced without a test; SbExportClick makes sure of that
// first. Returns false after focusing the faulty field and showing the message, with the stored
// ranges unchanged.
bool TSaveAsDlg::ReadSaveParams() {
  SeisFile* f = file();
  SaveAsEdits edits;
  edits.expressionPage = pages_->ExpressionPage();
  edits.expression = pages_->EdExpr->toPlainText().toStdString();
  edits.allTraces = pages_->CkAllTr->isChecked();
  edits.header = pages_->Header();
  edits.trMin = pages_->EdTrMin->text().toStdString();
  edits.trMax = pages_->EdTrMax->text().toStdString();
  edits.trStep = pages_->EdTrStp->currentText().toStdString();
  edits.wholeTraces = CkAllTm->isChecked();
  edits.tmMin = EdTmMin->text().toStdString();
  edits.tmMax = EdTmMax->text().toStdString();
  const SaveAsParamsResult r = SaveAs::ReadSaveParams(edits, *f);
  if (!r.ok) {
    QWidget* focus = nullptr;
    switch (r.focus) {
      case SaveAsField::Expression: focus = pages_->EdExpr; break;
      case SaveAsField::TrMax: focus = pages_->EdTrMax; break;
      case SaveAsField::TrStep: focus = pages_->EdTrStp; break;
      case SaveAsField::TmMin: focus = EdTmMin; break;
      case SaveAsField::TmMax: focus = EdTmMax; break;
      // Errors without a case of their own put the focus on the lower trace limit.
      default: focus = pages_->EdTrMin; break;
    }
    focus->setFocus();
    // The expression box and the step combo box are not line edits, so they get the focus without
    // their text being selected.
    if (auto* e = qobject_cast<QLineEdit*>(focus)) e->selectAll();
    if (messages_) messages_->ShowAlert(r.message);
    return false;
  }
  // The range is stored just when it is in use. With an expression or all traces chosen, the last
  // accepted range stays and is shown again at the next showing.
  if (!edits.expressionPage && !edits.allTraces) {
    trMin_ = r.choice.min;
    trMax_ = r.choice.max;
    trStep_ = r.choice.step;
  }
  // The same holds for the time window: saving whole traces does not overwrite the limits used
  // before.
  if (!edits.wholeTraces) {
    tmin_ = r.choice.tmin;
    tmax_ = r.choice.tmax;
  }
  return true;
}

// Returns false on cancel and leaves both outputs as they were. A chooser_ that is set takes the
// place of the file dialog and supplies path and filter index itself.
bool TSaveAsDlg::ChooseFile(QString& path, int& filterIndex) {
  if (chooser_) return chooser_(path, filterIndex);
  QFileDialog dialog(this, QStringLiteral("Save As"), startDir_, QString::fromLatin1(kFilter));
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  fitFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().first();
  // The index is the place of the chosen filter in kFilter, so "CWP/SU File (*.*)" gives 2. A
  // filter that is not found gives -1, which becomes 0, the first format.
  filterIndex = std::max(0, static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
  return true;
}

void TSaveAsDlg::SbExportClick() {
  // Write resets writing_ before it returns, so a click that finds it set arrives from inside the
  // running Save call. It just requests the abort; Write restores the buttons once Save has
  // returned.
  if (writing_) {
    progress_->RequestAbort();
    return;
  }
  SeisFile* f = file();
  if (!f || !f->isOpen()) return;
  // Parameters are checked before the file dialog opens, so the user does not pick a name for a
  // save that would be rejected.
  if (!ReadSaveParams()) return;
  QString path;
  int filterIndex = 0;
  if (!ChooseFile(path, filterIndex) || path.isEmpty()) return;
  // Remembered before writing, so the next file dialog opens in this folder even if the save
  // fails.
  startDir_ = QFileInfo(path).absolutePath();
  Write(path, filterIndex);
}

// Takes the ranges from the members, so ReadSaveParams must have succeeded first if the current
// edits are to count. Returns once the save has finished, failed or been aborted.
void TSaveAsDlg::Write(const QString& path, int filterIndex) {
  if (!MayWrite()) return;
  SeisFile* f = file();
  SaveAsParams params;
  params.choice.expressionPage = pages_->ExpressionPage();
  params.choice.expression = pages_->ExpressionText();
  params.choice.allTraces = pages_->CkAllTr->isChecked();
  params.choice.header = pages_->Header();
  params.choice.min = trMin_;
  params.choice.max = trMax_;
  params.choice.step = trStep_;
  params.choice.wholeTraces = CkAllTm->isChecked();
  params.choice.tmin = tmin_;
  params.choice.tmax = tmax_;
  // line_ is tested as well because the hidden box stays checked when no line is offered. The
  // listed traces are added to the range choice, which remains filled in.
  if (line_ && CkLine->isChecked()) {
    params.choice.listed = true;
    params.choice.traces = line_->traces;
  }
  // Keeps the cast within the four formats even for an odd index from chooser_: -1 gives kind 0
  // and 7 gives kind 3.
  params.kind = static_cast<SaveKind>(std::clamp(filterIndex, 0, 3));
  params.path = path.toStdString();
  params.reverse = CkReversal->isChecked();
  params.processing = CkProcessing->isChecked();
  params.includeHeaders = CkHeaders->isChecked();
  params.bigEndian = CkBigEndian->isChecked();
  params.textHeaders = textHeaders_;
  // Edited header blocks are optional; without a source both header fields keep their SaveAsParams
  // defaults.
  if (headerSource_) {
    HeaderBlocks blocks = headerSource_();
    params.textHeaderLines = std::move(blocks.textLines);
    params.binaryHeader = std::move(blocks.binary);
  }

  // Set before the save starts, because clicks handled during Save look at it to tell an abort
  // from a new save.
  writing_ = true;
  progress_->Reset();
  SbExport->setText(QStringLiteral("&Abort Save"));
  SbExport->setAccessibleName(QStringLiteral("Abort Save"));
  SbExport->setIcon(icons_->stop);
  // Enabled whatever the trace choice allows, since it is now the one way in this dialog to stop
  // the write; Close is disabled next.
  SbExport->setEnabled(true);
  SbClose->setEnabled(false);
  if (messages_) messages_->LockControls(true);
  SaveAs saver(*f, params);
  const OutputResult r = saver.Save(progress_->progress());
  // Undoes the lock taken before Save. Flag, caption, icon and Close button are put back before
  // any message, so the dialog is usable again when the user reads it.
  if (messages_) messages_->LockControls(false);
  writing_ = false;
  SbExport->setText(QStringLiteral("&Save"));
  SbExport->setAccessibleName(QStringLiteral("Save"));
  SbExport->setIcon(icons_->save);
  SbClose->setEnabled(true);
  progress_->Clear();
  // Without a message service the outcome is dropped, but the controls have already been restored.
  if (!messages_) return;
  switch (r.status) {
    case OutputResult::Status::Finished: messages_->ShowStatus(r.message); break;
    case OutputResult::Status::Refused: messages_->ShowAlert(r.message); break;
    // Any outcome other than finished or refused ends here as a warning.
    default: messages_->ShowWarning(r.message); break;
  }
}

}  // namespace lumbra
