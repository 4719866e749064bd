/*
 * Builds the dialog that describes one custom trace header and turns its inputs into a catalogue
 * entry. Setup has to come before a showing, because it supplies the catalogue and the index that
 * the later steps work on; showing the window then rebuilds the list of available headers from
 * that catalogue. While an expression is typed it is parsed and tried out, and the outcome appears
 * below the editor without blocking anything. Accepting goes through done, which closes the window
 * once Validate has checked the input and stored the header. The visible tab decides whether
 * position and format or the expression is meant.
 */
#include "panels/t_edit_trc_hdr.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdint>

#include "expr/expr_eval.h"
#include "headers/header_list_rules.h"
#include "headers/seis_hdr_descr.h"
#include "codec/header_field.h"
#include "util/message_services.h"
#include "util/text_util.h"

namespace lumbra {

TEditTrcHdr::TEditTrcHdr(MessageServices* services, QWidget* parent) : QDialog(parent), services_(services) {
  setObjectName(QStringLiteral("EditTrcHdr"));
  setWindowTitle(QStringLiteral("Edit Trace Header"));
  setModal(true);

  auto* column = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  edName_ = new QLineEdit(this);
  edName_->setObjectName(QStringLiteral("EdName"));
  edName_->setAccessibleName(QStringLiteral("Name"));
  edDesc_ = new QLineEdit(this);
  edDesc_->setObjectName(QStringLiteral("EdDesc"));
  edDesc_->setAccessibleName(QStringLiteral("Description"));
  auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
  nameLabel->setBuddy(edName_);
  auto* descLabel = new QLabel(QStringLiteral("&Description:"), this);
  descLabel->setBuddy(edDesc_);
  top->addRow(nameLabel, edName_);
  top->addRow(descLabel, edDesc_);
  column->addLayout(top);

  auto* middle = new QHBoxLayout;
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  hdrPage_ = new QWidget(pages_);
  hdrPage_->setObjectName(QStringLiteral("HdrPage"));
  auto* hdrForm = new QFormLayout(hdrPage_);
  edPos_ = new QLineEdit(hdrPage_);
  edPos_->setObjectName(QStringLiteral("EdPos"));
  edPos_->setAccessibleName(QStringLiteral("Position"));
  // Only digits can be typed.
  edPos_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edPos_));
  cbFmt_ = new QComboBox(hdrPage_);
  cbFmt_->setObjectName(QStringLiteral("CbFmt"));
  cbFmt_->setAccessibleName(QStringLiteral("Format"));
  // Setup and CopyBtnClick find a format again by this text, and Validate passes the text on as
  // the format name, so the items have to stay equal to the type names.
  for (const char* name : kHeaderTypeNames) cbFmt_->addItem(QString::fromLatin1(name));
  auto* posLabel = new QLabel(QStringLiteral("&Position:"), hdrPage_);
  posLabel->setBuddy(edPos_);
  auto* fmtLabel = new QLabel(QStringLiteral("&Format:"), hdrPage_);
  fmtLabel->setBuddy(cbFmt_);
  hdrForm->addRow(posLabel, edPos_);
  hdrForm->addRow(fmtLabel, cbFmt_);
  exprPage_ = new QWidget(pages_);
  exprPage_->setObjectName(QStringLiteral("ExprPage"));
  auto* exprColumn = new QVBoxLayout(exprPage_);
  exprColumn->setContentsMargins(2, 2, 2, 2);
  edExpr_ = new QPlainTextEdit(exprPage_);
  edExpr_->setObjectName(QStringLiteral("EdExpr"));
  edExpr_->setAccessibleName(QStringLiteral("Expression"));
  edExpr_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  statusBar1_ = new QStatusBar(exprPage_);
  statusBar1_->setObjectName(QStringLiteral("StatusBar1"));
  statusBar1_->setSizeGripEnabled(false);
  exprStatus_ = new QLabel(statusBar1_);
  exprStatus_->setObjectName(QStringLiteral("ExprStatus"));
  statusBar1_->addWidget(exprStatus_, 1);
  exprColumn->addWidget(edExpr_, 1);
  exprColumn->addWidget(statusBar1_);
  pages_->addTab(hdrPage_, QStringLiteral("&Header"));
  pages_->addTab(exprPage_, QStringLiteral("&Expression"));
  middle->addWidget(pages_, 1);

  copyBtn_ = new QToolButton(this);
  copyBtn_->setObjectName(QStringLiteral("CopyBtn"));
  copyBtn_->setText(QStringLiteral("<<"));
  copyBtn_->setToolTip(QStringLiteral("Copy to expression"));
  copyBtn_->setAccessibleName(QStringLiteral("Copy to expression"));
  middle->addWidget(copyBtn_, 0, Qt::AlignVCenter);

  auto* available = new QGroupBox(QStringLiteral("&Available Headers"), this);
  available->setObjectName(QStringLiteral("AvailGroup"));
  auto* availableColumn = new QVBoxLayout(available);
  labList_ = new QListWidget(available);
  labList_->setObjectName(QStringLiteral("LabList"));
  labList_->setAccessibleName(QStringLiteral("Available Headers"));
  labList_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  labList_->setMinimumWidth(340);
  availableColumn->addWidget(labList_);
  middle->addWidget(available, 2);
  column->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  okBtn_ = new QPushButton(QStringLiteral("&Add"), this);
  okBtn_->setObjectName(QStringLiteral("OKBtn"));
  okBtn_->setDefault(true);
  closeBtn_ = new QPushButton(QStringLiteral("&Cancel"), this);
  closeBtn_->setObjectName(QStringLiteral("CloseBtn"));
  buttons->addStretch(1);
  buttons->addWidget(okBtn_);
  buttons->addWidget(closeBtn_);
  column->addLayout(buttons);
  resize(720, 380);

  // The signals are connected once the controls exist. Adding the first tab already emits
  // currentChanged, and UpdateCopyButton reads labList_, which is created after the tabs.
  connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);
  connect(copyBtn_, &QToolButton::clicked, this, [this] { CopyBtnClick(); });
  connect(labList_, &QListWidget::currentRowChanged, this, [this] { UpdateCopyButton(); });
  connect(pages_, &QTabWidget::currentChanged, this, [this] { UpdateCopyButton(); });
  connect(edExpr_, &QPlainTextEdit::textChanged, this, [this] { EdExprChange(); });
}

void TEditTrcHdr::Setup(SeisHdrDescr* catalogue, const QString& caption, int edited,
                        const QString& description, const QString& name, const QString& position,
                        const QString& format, const QString& expression, bool expressionPage) {
  // The catalogue is set before the expression text, because setPlainText can fire textChanged and
  // EdExprChange then resolves header names in catalogue_.
  catalogue_ = catalogue;
  setWindowTitle(caption);
  edited_ = edited;
  edDesc_->setText(description);
  edName_->setText(name);
  edPos_->setText(position);
  const int i = cbFmt_->findText(format);
  // The dialog object can be shown repeatedly, so with a format name that is not in the list the
  // choice of the previous showing stays.
  if (i >= 0) cbFmt_->setCurrentIndex(i);
  edExpr_->setPlainText(expression);
  pages_->setCurrentWidget(expressionPage ? exprPage_ : hdrPage_);
}

bool TEditTrcHdr::ExpressionPage() const { return pages_->currentWidget() == exprPage_; }

void TEditTrcHdr::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

const SeisHdrDescr& TEditTrcHdr::Shown() const { return catalogue_ ? *catalogue_ : SeisHdrDescr::none(); }

// Runs at each showing, after Setup, so the button caption and the list follow the values just
// given. A negative index means a new header and gives "Add"; an index from 0 gives "Update".
void TEditTrcHdr::FormShow() {
  okBtn_->setText(edited_ < 0 ? QStringLiteral("&Add") : QStringLiteral("&Update"));
  okBtn_->setAccessibleName(edited_ < 0 ? QStringLiteral("Add") : QStringLiteral("Update"));
  const int keep = labList_->currentRow();
  labList_->clear();
  const SeisHdrDescr& d = Shown();
  for (int i = 0; i < d.fieldCount(); ++i)
    labList_->addItem(QString::fromStdString(availableHeaderLine(d, i)));
  // The list was cleared, so the earlier row is chosen again if it still exists, otherwise the
  // first. With row 12 kept and 10 entries now, row 0 becomes current.
  labList_->setCurrentRow(keep >= 0 && keep < labList_->count() ? keep : 0);
  UpdateCopyButton();
  edName_->setFocus();
}

// On the expression page every list entry can be copied, the first one as "N". On the header page
// the button is hidden for row 0, which is the trace number and has no position to copy. Coming to
// the expression page also renews the status text.
void TEditTrcHdr::UpdateCopyButton() {
  if (ExpressionPage()) {
    copyBtn_->setVisible(true);
    EdExprChange();
  } else {
    copyBtn_->setVisible(labList_->currentRow() > 0);
  }
}

void TEditTrcHdr::CopyBtnClick() {
  const int i = labList_->currentRow();
  const SeisHdrDescr& d = Shown();
  if (i < 0 || i >= d.fieldCount()) return;
  if (!ExpressionPage()) {
    edPos_->setText(QString::number(d.position(i)));
    // A format the list does not hold (an expression field has none) leaves the choice as it was.
    const int f = cbFmt_->findText(QString::fromLatin1(headerTypeName(d.typeCode(i))));
    if (f >= 0) cbFmt_->setCurrentIndex(f);
    return;
  }
  // Entry 0 is written as the variable N; the others are written as a reference to their header.
  const QString text = i == 0 ? QStringLiteral("N") : QString::fromStdString(headerReference(d, i));
  // Inserts at the cursor and replaces a selection, so a reference can be put into the middle of
  // an expression.
  edExpr_->textCursor().insertText(text);
  edExpr_->setFocus();
}

// Gives feedback while typing and does not touch the catalogue. The text is parsed first; if that
// succeeds it is also evaluated once, since some errors can appear only then.
void TEditTrcHdr::EdExprChange() {
  const std::string text = trimText(edExpr_->toPlainText().toStdString());
  if (text.empty()) {
    exprStatus_->setText(QStringLiteral("Empty Expression"));
    return;
  }
  ExprEval eval;
  eval.setHeaderNames(catalogue_);
  eval.setExp(text);
  if (eval.getErr().empty()) {
    // The trial runs on a header record of zeros, as trace 1 of 1, so it needs no open file. Its
    // numeric result is dropped and just the error text is used.
    const uint8_t zeros[ExprEval::kDefaultRecordLength] = {};
    eval.setHdr(zeros, ExprEval::kDefaultRecordLength, true);
    eval.setTraceNumber(1);
    eval.setTraceCount(1);
    eval.Eval();
  }
  // An empty error text clears the line, which is how a good expression shows.
  exprStatus_->setText(QString::fromStdString(eval.getErr()));
}

// Collects both pages' inputs, whichever is visible; expressionPage tells the check which of them
// counts. Without a catalogue it returns false, so the dialog stays open.
bool TEditTrcHdr::Validate() {
  CustomHeaderInput in;
  in.edited = edited_;
  in.name = edName_->text().toStdString();
  in.description = edDesc_->text().toStdString();
  in.expressionPage = ExpressionPage();
  in.expression = edExpr_->toPlainText().toStdString();
  in.formatName = cbFmt_->currentText().toStdString();
  in.positionText = edPos_->text().toStdString();
  if (!catalogue_) return false;
  SeisHdrDescr& d = *catalogue_;
  const CustomHeaderCheck c = checkCustomHeader(d, in);
  if (!c.ok) {
    using F = CustomHeaderCheck::Focus;
    if (services_) services_->ShowAlert("Parameter error : " + c.message);
    // The focus goes to the input the check complained about, so that it can be corrected at once.
    switch (c.focus) {
      case F::Name: edName_->setFocus(); break;
      case F::Expression: edExpr_->setFocus(); break;
      case F::Position:
        edPos_->setFocus();
        edPos_->selectAll();
        break;
      case F::Format: cbFmt_->setFocus(); break;
      case F::None: break;
    }
    return false;
  }
  // Reached after a passed check, so a refused input leaves the catalogue as it was. The values
  // stored are those the check returned in c, not the raw texts.
  applyCustomHeader(d, edited_, c);
  return true;
}

// Both accept and reject end here, so this one place guards every way of closing with OK. Cancel
// skips the check.
void TEditTrcHdr::done(int result) {
  // A wrong input keeps the dialog open.
  if (result == QDialog::Accepted && !Validate()) return;
  QDialog::done(result);
}

}  // namespace lumbra
