/*
 * Lets the user build a list of traces and hands it to the open file. Showing the dialog refills
 * the pages from min_, max_ and step_; Select reads the edits back into them, runs
 * TraceSelection::DoSelect and keeps the result in list_. The file's selection does not change
 * until OK, which passes list_ on and then calls the selectionChanged_ hook. While running_ is
 * set, Select acts as the stop button, and OK and Cancel do nothing.
 */
#include "dialogs/t_selection.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QCheckBox>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "dialogs/dialog_progress.h"
#include "dialogs/t_trace_choice_pages.h"
#include "output/trace_selection.h"
#include "util/message_services.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

QPushButton* pushButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  // Push buttons in a QDialog are auto-default by default, so Enter in a number box would press
  // one of them; this turns that off.
  b->setAutoDefault(false);
  return b;
}

QString realText(double v) { return QString::fromStdString(formatText("%lg", v)); }

}  // namespace

TSelection::TSelection(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent)
    : TWorkDialog(parent), file_(std::move(file)), messages_(messages) {
  setObjectName(QStringLiteral("Selection"));
  setWindowTitle(QStringLiteral("Selection"));
  setModal(true);
  // Created without a parent; adding it to the layout of dataGroup below gives it one. Its
  // HeaderGroup gets its parent in the same way, through the outer layout.
  pages_ = new TTraceChoicePages("SbStp1", [this] { return file_ ? file_() : nullptr; });

  auto* dataGroup = new QGroupBox(QStringLiteral("Data selection"), this);
  dataGroup->setObjectName(QStringLiteral("DataGroup"));
  auto* dataLayout = new QVBoxLayout(dataGroup);
  dataLayout->addWidget(pages_, 1);
  auto* mesBox = new QFrame(dataGroup);
  mesBox->setObjectName(QStringLiteral("MesBox"));
  mesBox->setFrameShape(QFrame::StyledPanel);
  mesBox->setFrameShadow(QFrame::Sunken);
  auto* mesLayout = new QHBoxLayout(mesBox);
  SelLab = new QLabel(mesBox);
  SelLab->setObjectName(QStringLiteral("SelLab"));
  SelLab->setAccessibleName(QStringLiteral("Selection message"));
  SelLab->setAlignment(Qt::AlignCenter);
  SelLab->setMinimumHeight(SelLab->fontMetrics().height() * 2);
  mesLayout->addWidget(SelLab);
  dataLayout->addWidget(mesBox);
  auto* buttons = new QHBoxLayout;
  SbSelect = pushButton(dataGroup, "SbSelect", QStringLiteral("&Select"));
  SbSelect->setToolTip(QStringLiteral("Find the traces; click again to stop"));
  SbOK = pushButton(dataGroup, "SbOK", QStringLiteral("&OK"));
  SbClose = pushButton(dataGroup, "SbClose", QStringLiteral("&Cancel"));
  buttons->addWidget(SbSelect);
  buttons->addStretch(1);
  buttons->addWidget(SbOK);
  buttons->addWidget(SbClose);
  dataLayout->addLayout(buttons);

  auto* top = new QHBoxLayout;
  top->addWidget(dataGroup, 1);
  top->addWidget(pages_->HeaderGroup, 1);  // room for the long descriptions
  ProgressBar1 = dialogProgressBar(this);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(ProgressBar1);
  resize(800, 440);
  progress_ = std::make_unique<DialogProgress>(ProgressBar1);

  connect(SbSelect, &QPushButton::clicked, this, &TSelection::SbSelectClick);
  connect(SbOK, &QPushButton::clicked, this, &TSelection::SbOKClick);
  connect(SbClose, &QPushButton::clicked, this, &TSelection::SbCloseClick);
  connect(pages_, &TTraceChoicePages::actionAllowedChanged, this,
          [this](bool allowed) { SbSelect->setEnabled(allowed || running_); });
  // "&All Traces" only enables and disables the number boxes (the pages do it): what was typed
  // into them stays.
  SbOK->setEnabled(false);
}

TSelection::~TSelection() = default;

// Sets the stored values, not the number boxes; ShowParams writes them into the boxes at the next
// show.
void TSelection::ResetSelectionParams() {
  SeisFile* f = file_ ? file_() : nullptr;
  min_ = 1;
  max_ = f ? static_cast<double>(f->traceCount()) : 0;
  pages_->SetHeader(0);
}

void TSelection::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TSelection::FormShow() {
  // The header list has to be filled first: ShowParams then marks the current header in it, and
  // FillHeaders may have put that header back to 0 for a file with fewer fields.
  pages_->FillHeaders();
  SeisFile* f = file_ ? file_() : nullptr;
  SelLab->setText(QString::fromStdString(TraceSelection::SelectionLabel(f ? f->selectionCount() : 0)));
  ShowParams();
  // An earlier run may have left its result in list_, so OK stays off until a new Select has
  // finished.
  SbOK->setEnabled(false);
  SbSelect->setEnabled(pages_->ActionAllowed());
  ProgressBar1->setValue(0);
}

void TSelection::ShowParams() {
  if (step_ < 0) step_ = 0;
  pages_->EdTrMin->setText(realText(min_));
  pages_->EdTrMax->setText(realText(max_));
  pages_->EdTrStp->setEditText(realText(step_));
  pages_->SetHeader(pages_->Header());
  pages_->ShowEnables();
}

// TraceSelection checks the texts. On failure the box at fault gets the focus and min_, max_ and
// step_ keep their last accepted values.
bool TSelection::ReadParams() {
  SeisFile* f = file_ ? file_() : nullptr;
  SelectionEdits edits;
  edits.allTraces = pages_->CkAllTr->isChecked();
  edits.header = pages_->Header();
  edits.min = pages_->EdTrMin->text().toStdString();
  edits.max = pages_->EdTrMax->text().toStdString();
  edits.step = pages_->EdTrStp->currentText().toStdString();
  const SelectionParamsResult r = TraceSelection::ReadParams(edits, f ? f->traceCount() : 0);
  if (!r.ok) {
    QWidget* focus = r.focus == SelectionField::Max    ? static_cast<QWidget*>(pages_->EdTrMax)
                     : r.focus == SelectionField::Step ? static_cast<QWidget*>(pages_->EdTrStp)
                                                       : static_cast<QWidget*>(pages_->EdTrMin);
    focus->setFocus();
    // The step is a combo box, so the cast gives null for it and its text is not selected.
    if (auto* e = qobject_cast<QLineEdit*>(focus)) e->selectAll();
    if (messages_) messages_->ShowAlert(r.message);
    return false;
  }
  // With all traces chosen the numbers are not taken over, so the last accepted range is there
  // again at the next show.
  if (!edits.allTraces) {
    min_ = r.params.min;
    max_ = r.params.max;
    step_ = r.params.step;
  }
  return true;
}

void TSelection::SbSelectClick() {
  if (running_) {
    progress_->RequestAbort();
    return;
  }
  SeisFile* f = file_ ? file_() : nullptr;
  if (!f || !f->isOpen()) return;
  // The expression page does not use the number boxes, so a bad number left in them must not block
  // it.
  if (!pages_->ExpressionPage() && !ReadParams()) return;
  running_ = true;
  DoSelect();
  running_ = false;
  // During the run the button was held enabled; with running_ cleared it goes back to what the
  // current page allows.
  SbSelect->setEnabled(pages_->ActionAllowed());
}

void TSelection::DoSelect() {
  SeisFile* f = file_();
  SelectionParams params;
  params.expressionPage = pages_->ExpressionPage();
  params.expression = pages_->ExpressionText();
  params.allTraces = pages_->CkAllTr->isChecked();
  params.header = pages_->Header();
  params.min = min_;
  params.max = max_;
  params.step = step_;
  // A pass over header values or an expression is announced, a choice by trace number is not. For
  // example, header 0 with 1 to 100 leaves the label alone until the result, while header 5 shows
  // the progress text.
  const bool scan = params.expressionPage || (!params.allTraces && params.header > 0);
  if (scan) SelLab->setText(QStringLiteral("Selection in progress ..."));
  progress_->Reset();
  if (messages_) messages_->LockControls(true);
  SbOK->setEnabled(false);
  SbClose->setEnabled(false);
  const SelectionResult r = TraceSelection::DoSelect(*f, params, progress_->progress());
  SbClose->setEnabled(true);
  if (messages_) messages_->LockControls(false);
  progress_->Clear();
  // The list replaces the previous one whatever the outcome of the run, and the message tells the
  // user what it holds before OK is enabled.
  list_ = r.list;
  SelLab->setText(QString::fromStdString(r.message));
  SbOK->setEnabled(true);
}

void TSelection::SbOKClick() {
  if (running_) return;
  SeisFile* f = file_ ? file_() : nullptr;
  // The file must have the new selection before the hook runs, since the views that follow it work
  // on the file's selection.
  if (f) f->setSelection(list_);
  if (selectionChanged_) selectionChanged_();
  accept();
}

void TSelection::SbCloseClick() {
  if (running_) return;
  QDialog::reject();
}

}  // namespace lumbra
