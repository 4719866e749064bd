/*
 * Holds the controls for choosing traces by a number range or by an expression, together with the
 * list that picks the header for the range. It selects nothing itself: the owning dialog reads the
 * controls and starts the work. SetHeader is the one place where the list, the caption and the
 * first and last trace buttons are brought in line with header_. Edits of the expression go
 * through EdExprChange, which parses the text, and actionAllowedChanged tells the owner whether
 * its action button may be enabled. The owner must call FillHeaders once a file is open, because
 * the constructor leaves the list empty.
 */
#include "dialogs/t_trace_choice_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "output/trace_selection.h"
#include "view/accessible_names.h"

namespace lumbra {

namespace {

QToolButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  // The hint serves as both tooltip and accessible name; without one the caption is used with its
  // mnemonic mark removed.
  b->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
  b->setAccessibleName(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
  b->setAutoRaise(false);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

QLineEdit* edit(QWidget* parent, const char* name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setAccessibleName(accessible);
  return e;
}

// Strips characters with codes up to 32 at both ends, so tabs and line breaks go as well as
// spaces: " \tN\n" becomes "N", and a text of blanks becomes empty. The cast matters where char is
// signed, since UTF-8 bytes above 127 would otherwise be negative and be cut off too.
std::string trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

}  // namespace

TTraceChoicePages::TTraceChoicePages(const char* stepButtonName, std::function<SeisFile*()> file,
                                     QWidget* parent)
    : QWidget(parent), file_(std::move(file)) {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setAccessibleName(QStringLiteral("Trace choice"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(PageControl1);

  // ----- By Number -----
  NumberPage = new QWidget(PageControl1);
  NumberPage->setObjectName(QStringLiteral("NumberPage"));
  auto* grid = new QGridLayout(NumberPage);
  CkAllTr = new QCheckBox(QStringLiteral("&All Traces"), NumberPage);
  CkAllTr->setObjectName(QStringLiteral("CkAllTr"));
  CkAllTr->setAccessibleName(QStringLiteral("All Traces"));
  CkAllTr->setChecked(true);
  grid->addWidget(CkAllTr, 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("By:"), NumberPage), 1, 0);
  PanHdr = new QLabel(NumberPage);
  PanHdr->setObjectName(QStringLiteral("PanHdr"));
  PanHdr->setAccessibleName(QStringLiteral("Selection header"));
  PanHdr->setFrameShape(QFrame::StyledPanel);
  PanHdr->setFrameShadow(QFrame::Sunken);
  PanHdr->setMinimumWidth(160);
  grid->addWidget(PanHdr, 1, 1, 1, 2);
  auto* minLab = new QLabel(QStringLiteral("Min:"), NumberPage);
  EdTrMin = edit(NumberPage, "EdTrMin", QStringLiteral("Min"));
  minLab->setBuddy(EdTrMin);
  SbTrMin = button(NumberPage, "SbTrMin", QStringLiteral("m&in"), QStringLiteral("First trace"));
  grid->addWidget(minLab, 2, 0);
  grid->addWidget(EdTrMin, 2, 1);
  grid->addWidget(SbTrMin, 2, 2);
  auto* maxLab = new QLabel(QStringLiteral("Max:"), NumberPage);
  EdTrMax = edit(NumberPage, "EdTrMax", QStringLiteral("Max"));
  maxLab->setBuddy(EdTrMax);
  SbTrMax = button(NumberPage, "SbTrMax", QStringLiteral("m&ax"), QStringLiteral("Last trace"));
  grid->addWidget(maxLab, 3, 0);
  grid->addWidget(EdTrMax, 3, 1);
  grid->addWidget(SbTrMax, 3, 2);
  auto* stepLab = new QLabel(QStringLiteral("Step:"), NumberPage);
  EdTrStp = new QComboBox(NumberPage);
  EdTrStp->setObjectName(QStringLiteral("EdTrStp"));
  EdTrStp->setAccessibleName(QStringLiteral("Step"));
  EdTrStp->setEditable(true);
  EdTrStp->setInsertPolicy(QComboBox::NoInsert);
  EdTrStp->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5"),
                     QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50"),
                     QStringLiteral("100")});
  stepLab->setBuddy(EdTrStp);
  // The object name comes from the owner, so this button can be named differently in each dialog
  // that uses the pages.
  SbStep = button(NumberPage, stepButtonName, QStringLiteral("&every trace"), QStringLiteral("Every trace"));
  grid->addWidget(stepLab, 4, 0);
  grid->addWidget(EdTrStp, 4, 1);
  grid->addWidget(SbStep, 4, 2);
  grid->setRowStretch(5, 1);
  grid->setColumnStretch(1, 1);
  PageControl1->addTab(NumberPage, QStringLiteral("By &Number"));

  // ----- By Expression -----
  ExprPage = new QWidget(PageControl1);
  ExprPage->setObjectName(QStringLiteral("ExprPage"));
  auto* exprLayout = new QVBoxLayout(ExprPage);
  auto* bar = new QToolBar(ExprPage);
  bar->setObjectName(QStringLiteral("ExprToolBar"));
  InsHBtn =
      button(bar, "InsHBtn", QStringLiteral("HV"), QStringLiteral("Insert Header Item into Expression"));
  InsNBtn =
      button(bar, "InsNBtn", QStringLiteral("N"), QStringLiteral("Insert Trace Number  into Expression"));
  InsLBtn =
      button(bar, "InsLBtn", QStringLiteral("L"), QStringLiteral("Insert Number of Traces  into Expression"));
  ExprClrBtn = button(bar, "ExprClrBtn", QStringLiteral("Clr"), QStringLiteral("Clear Expression"));
  for (QToolButton* b : {InsHBtn, InsNBtn, InsLBtn, ExprClrBtn}) bar->addWidget(b);
  exprLayout->addWidget(bar);
  EdExpr = new QPlainTextEdit(ExprPage);
  EdExpr->setObjectName(QStringLiteral("EdExpr"));
  EdExpr->setAccessibleName(QStringLiteral("Expression"));
  exprLayout->addWidget(EdExpr, 1);
  PageControl1->addTab(ExprPage, QStringLiteral("By &Expression"));

  // ----- Selection Header -----
  HeaderGroup = new QGroupBox(QStringLiteral("Selection Header"));
  HeaderGroup->setObjectName(QStringLiteral("HeaderGroup"));
  auto* hdrLayout = new QVBoxLayout(HeaderGroup);
  CkList = new QListWidget(HeaderGroup);
  CkList->setObjectName(QStringLiteral("CkList"));
  CkList->setAccessibleName(QStringLiteral("Selection Header"));
  hdrLayout->addWidget(CkList);

  // The state is followed, not the click: the keyboard and assistive technologies switch it too.
  connect(CkAllTr, &QCheckBox::toggled, this, [this] {
    ShowEnables();
    // Sent after ShowEnables, so a listener finds the number boxes already in their new state.
    emit allTracesClicked();
  });
  connect(SbTrMin, &QToolButton::clicked, this, [this] { EdTrMin->setText(QStringLiteral("1")); });
  connect(SbTrMax, &QToolButton::clicked, this, [this] {
    SeisFile* file = file_ ? file_() : nullptr;
    EdTrMax->setText(QString::number(static_cast<qlonglong>(file ? file->traceCount() : 0)));
  });
  // Every trace is entered as step 0, not as 1, the first of the suggested steps.
  connect(SbStep, &QToolButton::clicked, this, [this] { EdTrStp->setEditText(QStringLiteral("0")); });
  // SetHeader and FillHeaders change the items themselves, and each such change sends itemChanged.
  // Without the filling_ test SetHeader would be called again from inside its own loop.
  connect(CkList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!filling_) CkListClick(item);
  });
  // A click on the text of a row does not change its check mark, so itemChanged alone would miss
  // it. A click on the mark can arrive through both signals, and the second call sets the same
  // header again.
  connect(CkList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { CkListClick(item); });
  connect(EdExpr, &QPlainTextEdit::textChanged, this, [this] { EdExprChange(); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(); });
  connect(InsHBtn, &QToolButton::clicked, this, [this] {
    // With no current row the list gives -1, which is raised to 0; the test below then keeps an
    // empty catalogue from being indexed.
    const int row = std::max(0, CkList->currentRow());
    const SeisHdrDescr& descr = Catalogue();
    if (row < descr.fieldCount())
      InsertText(QString::fromStdString(TraceSelection::HeaderReference(descr, row)));
  });
  connect(InsNBtn, &QToolButton::clicked, this, [this] { InsertText(QStringLiteral("N")); });
  connect(InsLBtn, &QToolButton::clicked, this, [this] { InsertText(QStringLiteral("L")); });
  connect(ExprClrBtn, &QToolButton::clicked, this, [this] { EdExpr->clear(); });
  // CkAllTr was checked before its signal was connected, so the number boxes have to be disabled
  // by this direct call.
  ShowEnables();
  nameCompositeParts(this);
}

// Asked for at each use and not stored, so the pages follow the opening of another file and fall
// back to the none() catalogue when there is no file.
const SeisHdrDescr& TTraceChoicePages::Catalogue() const {
  SeisFile* file = file_ ? file_() : nullptr;
  return file ? file->hdrDescr() : SeisHdrDescr::none();
}

void TTraceChoicePages::FillHeaders() {
  filling_ = true;
  CkList->clear();
  const SeisHdrDescr& descr = Catalogue();
  // Rows are added in field order, so a row number in CkList is the header index; SetHeader,
  // CkListClick and the insert button depend on this.
  for (int i = 0; i < descr.fieldCount(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(descr.description(i)), CkList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  filling_ = false;
  // A header index kept from an earlier file may lie outside the new catalogue. With 90 fields,
  // index 95 goes back to 0 and index 89 stays.
  if (header_ >= descr.fieldCount()) header_ = 0;
  SetHeader(header_);
}

// Makes the list behave like a group of radio buttons, with one row checked. A negative index
// becomes 0; one past the end is kept as it is, which leaves no row checked and the caption empty.
void TTraceChoicePages::SetHeader(int h) {
  header_ = h < 0 ? 0 : h;
  filling_ = true;
  for (int i = 0; i < CkList->count(); ++i)
    CkList->item(i)->setCheckState(i == header_ ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  if (header_ < CkList->count()) CkList->setCurrentRow(header_);
  const SeisHdrDescr& descr = Catalogue();
  PanHdr->setText(header_ < descr.fieldCount() ? QString::fromStdString(descr.description(header_))
                                               : QString());
  // These buttons enter trace numbers, 1 and the trace count, which have a meaning as limits for
  // header 0 but not for the values of another header.
  SbTrMin->setVisible(header_ == 0);
  SbTrMax->setVisible(header_ == 0);
}

void TTraceChoicePages::CkListClick(QListWidgetItem* item) {
  if (!item) return;
  // Unchecking the current header also ends up here, and SetHeader checks it again, so the user
  // cannot leave the list without a choice.
  SetHeader(CkList->row(item));
}

void TTraceChoicePages::ShowEnables() {
  const bool on = !CkAllTr->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{EdTrMin, EdTrMax, EdTrStp, SbTrMin, SbTrMax, SbStep})
    w->setEnabled(on);
}

bool TTraceChoicePages::ExpressionPage() const { return PageControl1->currentWidget() == ExprPage; }

void TTraceChoicePages::SetExpressionPage(bool on) {
  PageControl1->setCurrentWidget(on ? ExprPage : NumberPage);
}

// The number page always allows the action, as its texts are checked when the action starts; the
// expression page needs a text that has parsed.
bool TTraceChoicePages::ActionAllowed() const { return !ExpressionPage() || exprOk_; }

std::string TTraceChoicePages::ExpressionText() const { return trimmed(EdExpr->toPlainText().toStdString()); }

void TTraceChoicePages::SetExpressionText(const QString& text) {
  EdExpr->setPlainText(text);
  // Called directly as well as through the text signal, so that exprOk_ matches the new text when
  // this method returns.
  EdExprChange();
}

// Parses the text anew with the header names of the current file. The result decides both the text
// colour and exprOk_, and the signal goes out after each parse, even if the answer is the same as
// before.
void TTraceChoicePages::EdExprChange() {
  const std::string text = ExpressionText();
  SeisFile* file = file_ ? file_() : nullptr;
  ExprEval expression;
  expression.setHeaderNames(file ? &file->hdrDescr() : nullptr);
  expression.setExp(text);
  const bool parses = expression.getErr().empty();
  // An empty box is not a usable expression even when the parser reports no error: it is not shown
  // in red, but the action stays off.
  exprOk_ = parses && !text.empty();
  QPalette pal = EdExpr->palette();
  pal.setColor(QPalette::Text, parses ? palette().color(QPalette::WindowText) : QColor(Qt::red));
  EdExpr->setPalette(pal);
  emit actionAllowedChanged(ActionAllowed());
}

void TTraceChoicePages::PageControl1Change() {
  // The file, and with it the header names, may have changed since the last parse, so the text is
  // parsed again when its page comes up.
  if (ExpressionPage()) EdExprChange();
  // Needed for the number page, where nothing is parsed. On the expression page the signal is sent
  // a second time, so receivers must accept repeats.
  emit actionAllowedChanged(ActionAllowed());
}

// Inserts at the cursor and replaces any selected text. The cursor is a copy, so it is set back to
// put the caret after the insertion, and the focus returns to the box so that typing can go on.
void TTraceChoicePages::InsertText(const QString& text) {
  QTextCursor c = EdExpr->textCursor();
  c.insertText(text);
  EdExpr->setTextCursor(c);
  EdExpr->setFocus();
}

}  // namespace lumbra
