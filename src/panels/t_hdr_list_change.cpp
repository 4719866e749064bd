// The "Change" page of the trace-headers list: headers checked for a change, an expression for
// each, the preview of present and new values, and the update and its undo.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/header_list_rules.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_hdr_list.h"
#include "panels/header_update_runner.h"
#include "util/text_util.h"

namespace lumbra {

// Builds the change page and keeps its list of ticked headers, its expression line, its preview
// table and its buttons in step. Ticks, title clicks and typing change one piece of state each,
// then go through UpdateChangePage, which derives the rest: changeList_ from the ticks, the
// preview columns, the text and colour of the expression line, and which buttons are enabled. The
// expressions live in expressions_ by catalogue index, while currentColumn_ is a position in
// changeList_, so it has meaning only against the list as last rebuilt. An update or undo goes to
// the runner and ends in ReportUpdate.
QToolButton* HdrListTool(QWidget* parent, const char* name, const QString& text, const QString& hint);
void HdrListTable(QTableView* grid);

void THdrList::CreateChangePage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  auto* splitter = new QSplitter(Qt::Horizontal, page);
  splitter->setObjectName(QStringLiteral("Splitter2"));
  splitter->setChildrenCollapsible(false);
  column->addWidget(splitter);

  auto* left = new QWidget(splitter);
  left->setObjectName(QStringLiteral("ChangeLeftPanel"));
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(2);
  auto* leftTools = new QHBoxLayout;
  selNonEBtn_ = HdrListTool(left, "SelNonEBtn", QStringLiteral("None"), QStringLiteral("Unselect All Items"));
  leftTools->addWidget(selNonEBtn_);
  leftTools->addStretch(1);
  leftColumn->addLayout(leftTools);
  ecList_ = new QListWidget(left);
  ecList_->setObjectName(QStringLiteral("EcList"));
  ecList_->setAccessibleName(QStringLiteral("Headers to change"));
  leftColumn->addWidget(ecList_, 1);
  splitter->addWidget(left);

  auto* right = new QWidget(splitter);
  right->setObjectName(QStringLiteral("ChangeRightPanel"));
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  rightColumn->setSpacing(2);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(1);
  insHBtn_ = HdrListTool(right, "InsHBtn", QStringLiteral("HV"),
                         QStringLiteral("Insert Header Item into Expression"));
  insNBtn_ = HdrListTool(right, "InsNBtn", QStringLiteral("N"),
                         QStringLiteral("Insert Trace Number  into Expression"));
  insLBtn_ = HdrListTool(right, "InsLBtn", QStringLiteral("L"),
                         QStringLiteral("Insert Number of Traces  into Expression"));
  exprClrBtn_ = HdrListTool(right, "ExprClrBtn", QStringLiteral("Clear"), QStringLiteral("Clear Expression"));
  goChngBtn_ =
      HdrListTool(right, "GoChngBtn", QStringLiteral("Update"), QStringLiteral("Update Trace Headers"));
  undoBtn_ = HdrListTool(right, "UndoBtn", QStringLiteral("Undo"), QStringLiteral("Undo"));
  topBtn1_ = HdrListTool(right, "TopBtn1", QStringLiteral("First"), QStringLiteral("Go to the first line"));
  botBtn1_ = HdrListTool(right, "BotBtn1", QStringLiteral("Last"), QStringLiteral("Go to the last line"));
  // Both stay off until UpdateChangePage has asked the runner and checked the expressions.
  goChngBtn_->setEnabled(false);
  undoBtn_->setEnabled(false);
  for (QToolButton* b : {insHBtn_, insNBtn_, insLBtn_, exprClrBtn_}) tools->addWidget(b);
  tools->addSpacing(12);
  for (QToolButton* b : {goChngBtn_, undoBtn_}) tools->addWidget(b);
  tools->addSpacing(12);
  for (QToolButton* b : {topBtn1_, botBtn1_}) tools->addWidget(b);
  tools->addStretch(1);
  rightColumn->addLayout(tools);
  auto* exprGroup = new QGroupBox(QStringLiteral("&Expression"), right);
  exprGroup->setObjectName(QStringLiteral("ExprGroup"));
  auto* exprRow = new QHBoxLayout(exprGroup);
  exprRow->setContentsMargins(4, 2, 4, 2);
  edExpr_ = new QLineEdit(exprGroup);
  edExpr_->setObjectName(QStringLiteral("EdExpr"));
  edExpr_->setAccessibleName(QStringLiteral("Expression"));
  exprRow->addWidget(edExpr_);
  rightColumn->addWidget(exprGroup);
  grid2_ = new QTableView(right);
  grid2_->setObjectName(QStringLiteral("StringGrid2"));
  changeModel_ = new THdrChangeModel(Source(), this);
  grid2_->setModel(changeModel_);
  HdrListTable(grid2_);
  rightColumn->addWidget(grid2_, 1);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({300, 700});

  connect(selNonEBtn_, &QToolButton::clicked, this, [this] { SelNonEBtnClick(); });
  connect(ecList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // itemChanged also fires when code sets a check state; filling_ keeps those changes from
    // rebuilding the page once per item.
    if (!filling_) EcListClickCheck(ecList_->row(item));
  });
  // A double click edits that header, as in the headers page's list.
  connect(ecList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // The edit command takes no header argument, so the same row is first made current in the
    // other list.
    ckList_->setCurrentRow(ecList_->row(item));
    EdtHdBtnClick();
  });
  connect(insHBtn_, &QToolButton::clicked, this, [this] { InsHBtnClick(); });
  connect(insNBtn_, &QToolButton::clicked, this, [this] { InsNBtnClick(); });
  connect(insLBtn_, &QToolButton::clicked, this, [this] { InsLBtnClick(); });
  connect(exprClrBtn_, &QToolButton::clicked, this, [this] { ExprClrBtnClick(); });
  connect(goChngBtn_, &QToolButton::clicked, this, [this] { GoChngBtnClick(); });
  connect(undoBtn_, &QToolButton::clicked, this, [this] { UndoBtnClick(); });
  connect(topBtn1_, &QToolButton::clicked, this, [this] {
    if (changeModel_->rowCount() > 0) grid2_->selectRow(0);
  });
  connect(botBtn1_, &QToolButton::clicked, this, [this] {
    // On an empty table the last row would come out as -1, hence the test.
    if (changeModel_->rowCount() > 0) grid2_->selectRow(changeModel_->rowCount() - 1);
  });
  // textEdited, unlike textChanged, is not emitted by setText, so the text UpdateChangePage puts
  // in does not come back here as an edit.
  connect(edExpr_, &QLineEdit::textEdited, this, [this] { EdExprChange(); });
  connect(grid2_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { PreviewTitleClick(section); });
}

// Gives null for an index outside expressions_, and callers check for it. The expression stays
// owned by expressions_.
ExprEval* THdrList::ChangeExpression(int catalogueIndex) {
  if (catalogueIndex < 0 || static_cast<size_t>(catalogueIndex) >= expressions_.size()) return nullptr;
  return expressions_[static_cast<size_t>(catalogueIndex)].get();
}

// Rebuilds everything on the page from the ticks, expressions_ and currentColumn_. It can be
// called at any time and repeatedly; before the page is built it does nothing.
void THdrList::UpdateChangePage() {
  if (!changeModel_) return;
  const SeisHdrDescr& d = ShownCatalogue();
  changeList_.clear();
  for (int r = 0; r < ecList_->count(); ++r) {
    QListWidgetItem* item = ecList_->item(r);
    // List rows count from 0 and catalogue headers from 1, so ticks on rows 0, 4 and 6 give
    // headers 1, 5 and 7.
    const int i = r + 1;
    // A header computed by an expression is never changed.
    if (item->checkState() == Qt::Checked && i < d.fieldCount() && d.expressionText(i).empty())
      changeList_.push_back(i);
  }
  const int m = static_cast<int>(changeList_.size());
  std::vector<ExprEval*> expressions;
  bool blocked = false;
  for (int i : changeList_) {
    ExprEval* e = ChangeExpression(i);
    expressions.push_back(e);
    // One missing, empty or faulty expression holds back the update of all the ticked headers.
    if (!e || e->getExp().empty() || !e->getErr().empty()) blocked = true;
  }
  // Keeps the edited column inside the shortened list: with 2 headers left, position 3 becomes 1.
  // With none left there is nothing to edit.
  if (m == 0)
    currentColumn_ = -1;
  else if (currentColumn_ >= m)
    currentColumn_ = m - 1;
  // The columns must be replaced first, because SetCurrentColumn announces title changes for the
  // column count the model has then.
  changeModel_->Reset(changeList_, expressions);
  changeModel_->SetCurrentColumn(currentColumn_);

  const bool editing = currentColumn_ >= 0;
  edExpr_->setEnabled(editing);
  if (editing) {
    ExprEval* e = ChangeExpression(changeList_[static_cast<size_t>(currentColumn_)]);
    const QString text = e ? QString::fromStdString(e->getExp()) : QString();
    // The stored text is trimmed, so the comparison trims too. While "N + " is being typed the
    // stored "N +" counts as equal, and the line keeps its trailing space and cursor; setText
    // would move the cursor to the end.
    if (edExpr_->text().trimmed() != text) edExpr_->setText(text);
    QPalette p = edExpr_->palette();
    // The normal colour is taken from the list's own palette, since the line's palette may still
    // hold the red of an earlier error.
    p.setColor(QPalette::Text, e && !e->getErr().empty() ? QColor(Qt::red) : palette().color(QPalette::Text));
    edExpr_->setPalette(p);
  } else {
    edExpr_->clear();
  }
  for (QToolButton* b : {insHBtn_, insNBtn_, insLBtn_, exprClrBtn_}) b->setEnabled(editing);
  SeisFile* file = File();
  undoBtn_->setEnabled(runner_ && runner_->CanUndo(file));
  // Needs a runner, at least one header, no blocking expression and an open file that can be
  // written.
  goChngBtn_->setEnabled(runner_ && m > 0 && !blocked && file && !file->isReadOnly());
}

// Runs the update twice: the first brings changeList_ up to date with the new tick so the header
// can be found in it, the second shows the column chosen. Item 4 is header 5; in a list of 2, 5, 9
// it becomes column 1. An unticked or computed header is not found and leaves the choice as the
// first update left it.
void THdrList::EcListClickCheck(int item) {
  UpdateChangePage();
  // The clicked header's expression is the one edited, when it is checked.
  const auto at = std::find(changeList_.begin(), changeList_.end(), item + 1);
  if (at != changeList_.end()) currentColumn_ = static_cast<int>(at - changeList_.begin());
  UpdateChangePage();
}

// Only the ticks go; the expressions are kept and show again when their headers are ticked. With
// filling_ set the page is rebuilt once at the end.
void THdrList::SelNonEBtnClick() {
  filling_ = true;
  for (int r = 0; r < ecList_->count(); ++r) ecList_->item(r)->setCheckState(Qt::Unchecked);
  filling_ = false;
  UpdateChangePage();
}

// Each header has two preview columns, so titles 1 and 2 choose position 0, titles 3 and 4
// position 1. Column 0 is the trace number and has no expression.
void THdrList::PreviewTitleClick(int column) {
  if (column < 1) return;
  currentColumn_ = (column - 1) / 2;
  UpdateChangePage();
}

// Stores the line's text in the current header's own ExprEval, which the preview model also points
// to, then rebuilds the page so that preview, colour and update button follow each keystroke.
void THdrList::EdExprChange() {
  if (currentColumn_ < 0 || currentColumn_ >= static_cast<int>(changeList_.size())) return;
  ExprEval* e = ChangeExpression(changeList_[static_cast<size_t>(currentColumn_)]);
  if (!e) return;
  e->setExp(trimText(edExpr_->text().toStdString()));
  UpdateChangePage();
}

// Storing the empty text also disables the update button, because an empty expression blocks it.
void THdrList::ExprClrBtnClick() {
  edExpr_->clear();
  EdExprChange();
}

// Inserts a reference to the highlighted header, which need not be ticked. QLineEdit::insert puts
// it at the cursor and replaces any selected text. The focus returns to the line so typing can go
// on.
void THdrList::InsHBtnClick() {
  const int row = ecList_->currentRow();
  if (row < 0 || !edExpr_->isEnabled()) return;
  edExpr_->insert(QString::fromStdString(headerReference(ShownCatalogue(), row + 1)));
  edExpr_->setFocus();
  EdExprChange();
}

void THdrList::InsNBtnClick() {
  // The method is public, so it tests the line itself and does not count on its button being
  // disabled.
  if (!edExpr_->isEnabled()) return;
  edExpr_->insert(QStringLiteral("N"));
  edExpr_->setFocus();
  EdExprChange();
}

void THdrList::InsLBtnClick() {
  if (!edExpr_->isEnabled()) return;
  edExpr_->insert(QStringLiteral("L"));
  edExpr_->setFocus();
  EdExprChange();
}

// Refreshes the page first, so that the button's state answers for the present ticks, expressions
// and file. Once it is enabled, none of the expressions is null or empty.
void THdrList::GoChngBtnClick() {
  UpdateChangePage();
  SeisFile* file = File();
  if (!goChngBtn_->isEnabled() || !file || !runner_) return;
  std::vector<ExprEval*> expressions;
  // The runner gets two parallel lists: expression j belongs to header changeList_[j].
  for (int i : changeList_) expressions.push_back(ChangeExpression(i));
  runner_->RunUpdate(*file, changeList_, expressions);
  ReportUpdate();
}

void THdrList::UndoBtnClick() {
  SeisFile* file = File();
  // Asks the runner again, as the file may have changed since the button was last set.
  if (!file || !runner_ || !runner_->CanUndo(file)) return;
  runner_->RunUndo(*file);
  ReportUpdate();
}

// Shared end of an update and an undo. The rest of the program is told first, then this list
// rereads its rows and values, and last the page asks the runner anew whether an undo is possible.
void THdrList::ReportUpdate() {
  if (hooks_.valuesWritten) hooks_.valuesWritten();
  Refresh();
  Repaint();
  UpdateChangePage();
}

}  // namespace lumbra
