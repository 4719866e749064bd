// The trace-headers list: its header lists, the View page's table, search and one-value edit. The
// Change page is in t_hdr_list_change.cpp.

#include "panels/t_hdr_list.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/header_list_rules.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_edit_trc_hdr.h"
#include "panels/header_update_runner.h"
#include "util/error.h"
#include "codec/header_field.h"
#include "util/message_services.h"
#include "util/text_util.h"
#include "view/accessible_table.h"
#include "view/fixed_font.h"
#include "view/accessible_names.h"

namespace lumbra {

namespace {

// Pending window events run at the first step of a search and then at most this often.
constexpr qint64 kEventsEveryMs = 30;
// Entries kept in the value histories.
constexpr int kHistoryLength = 20;

}  // namespace

// Helpers shared with the Change page (declared in t_hdr_list_change.cpp as well).
QToolButton* HdrListTool(QWidget* parent, const char* name, const QString& text, const QString& hint) {
  // The hint serves as tool tip, status tip and accessible name alike. A button that needs another
  // spoken name, such as Stop, sets it after this call.
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  b->setAccessibleName(hint);
  b->setAutoRaise(true);
  b->setMinimumWidth(28);
  return b;
}

QFont HdrListFixedFont() { return FixedPitchFont(); }

void HdrListTable(QTableView* grid) {
  // A reader walking the rows of the file before, or a million of them, gets answers that hold.
  exposeAsAccessibleTable(grid);
  grid->setFont(HdrListFixedFont());
  grid->setToolTip(QStringLiteral("Header Value"));
  grid->setAccessibleName(QStringLiteral("Header Value"));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setWordWrap(false);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One fixed height for the rows spares the view from measuring them, which matters with very
  // many traces. A font 17 pixels high gives rows of 19; a font 12 high gives the minimum of 16.
  grid->verticalHeader()->setDefaultSectionSize(std::max(16, QFontMetrics(grid->font()).height() + 2));
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grid->horizontalHeader()->setSectionsClickable(true);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->horizontalHeader()->setDefaultSectionSize(96);
  grid->horizontalHeader()->setStretchLastSection(false);
}

// Moves text to the top of a combo box's history.
void HdrListHistory(QComboBox* box, const QString& text) {
  // Empty text is not recorded. A text already present is removed first and so moves up instead of
  // appearing twice: 5, 7, 9 with 9 used again becomes 9, 5, 7.
  if (text.isEmpty()) return;
  // The box's own signals are held back, so changing the entries does not run handlers such as
  // EdVChange; a caller that needs them calls them itself.
  const QSignalBlocker block(box);
  const int at = box->findText(text);
  if (at >= 0) box->removeItem(at);
  box->insertItem(0, text);
  while (box->count() > kHistoryLength) box->removeItem(box->count() - 1);
  box->setCurrentIndex(0);
}

THdrList::THdrList(MessageServices* services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName(QStringLiteral("HdrList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->setTabPosition(QTabWidget::South);
  auto* viewPage = new QWidget(pages_);
  viewPage->setObjectName(QStringLiteral("ViewPage"));
  auto* changePage = new QWidget(pages_);
  changePage->setObjectName(QStringLiteral("ChangePage"));
  pages_->addTab(viewPage, QStringLiteral("&View"));
  pages_->addTab(changePage, QStringLiteral("&Change"));
  column->addWidget(pages_);
  CreateViewPage(viewPage);
  CreateChangePage(changePage);
  // A narrow main window clips the list rather than growing to fit all its controls.
  setMinimumSize(120, 120);

  editDialog_ = new TEditTrcHdr(services_, this);
  // Both pages have to exist by now, because filling the lists writes to ckList_ and ecList_
  // together. The columns follow the lists, since they are taken from the check boxes.
  FillHeaderLists();
  UpdateColumns();
  UpdateChangePage();
  nameCompositeParts(this);
}

THdrList::~THdrList() {
  // The children go after the members: nothing they paint may still point at the expressions or
  // ask for the file.
  hooks_ = Hooks();
  changeModel_->Reset({}, {});
  listModel_->Reset({});
}

void THdrList::SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

void THdrList::SetUpdateRunner(HeaderUpdateRunner* runner) {
  runner_ = runner;
  UpdateChangePage();
}

HeaderUpdateRunner* THdrList::UpdateRunner() const { return runner_; }

// The functions ask the hooks at each call, so a model built on this source follows a change of
// file or trace order without being told. They capture this and must not be called after the list
// is gone.
HdrListSource THdrList::Source() const {
  HdrListSource s;
  s.file = [this] { return File(); };
  s.catalogue = [this] { return Catalogue().get(); };
  s.reversed = [this] { return hooks_.reversed && hooks_.reversed(); };
  return s;
}

// Gives null for a file that is set but not open, so callers need a single test.
SeisFile* THdrList::File() const {
  SeisFile* f = hooks_.file ? hooks_.file() : nullptr;
  return f && f->isOpen() ? f : nullptr;
}

// A catalogue hook takes precedence, even if it returns null. Without the hook the file's own
// catalogue is used, and here the file need not be open.
std::shared_ptr<SeisHdrDescr> THdrList::Catalogue() const {
  if (hooks_.catalogue) return hooks_.catalogue();
  SeisFile* f = hooks_.file ? hooks_.file() : nullptr;
  return f ? f->sharedHdrDescr() : nullptr;
}

const SeisHdrDescr& THdrList::ShownCatalogue() const {
  const std::shared_ptr<SeisHdrDescr> c = Catalogue();
  // The catalogue stays alive after c goes: its file or the window holds it.
  return c ? *c : SeisHdrDescr::none();
}

// Binds the new expression to exprCatalogue_, so that member has to be brought up to date first,
// as FillHeaderLists does.
std::unique_ptr<ExprEval> THdrList::NewChangeExpression() const {
  auto e = std::make_unique<ExprEval>();
  e->setHeaderNames(exprCatalogue_.get());
  return e;
}

int64_t THdrList::RowCount() const { return listModel_->rowCount(); }

// ----- construction -----

void THdrList::CreateViewPage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  splitter1_ = new QSplitter(Qt::Horizontal, page);
  splitter1_->setObjectName(QStringLiteral("Splitter1"));
  splitter1_->setChildrenCollapsible(false);
  column->addWidget(splitter1_);

  // Left: the header list and its tool bar.
  leftPanel_ = new QWidget(splitter1_);
  leftPanel_->setObjectName(QStringLiteral("LeftPanel"));
  auto* left = new QVBoxLayout(leftPanel_);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(2);
  auto* tools = new QHBoxLayout;
  tools->setSpacing(1);
  selAllBtn_ =
      HdrListTool(leftPanel_, "SelAllBtn", QStringLiteral("All"), QStringLiteral("Select All Items"));
  selNonBtn_ =
      HdrListTool(leftPanel_, "SelNonBtn", QStringLiteral("None"), QStringLiteral("Unselect All Items"));
  newHdBtn_ = HdrListTool(leftPanel_, "NewHdBtn", QStringLiteral("New"), QStringLiteral("Add New Item"));
  edtHdBtn_ = HdrListTool(leftPanel_, "EdtHdBtn", QStringLiteral("Edit"), QStringLiteral("Edit Item"));
  delHdBtn_ = HdrListTool(leftPanel_, "DelHdBtn", QStringLiteral("Delete"), QStringLiteral("Delete Item"));
  edtHdBtn_->setEnabled(false);
  delHdBtn_->setEnabled(false);
  for (QToolButton* b : {selAllBtn_, selNonBtn_, newHdBtn_, edtHdBtn_, delHdBtn_}) tools->addWidget(b);
  tools->addStretch(1);
  left->addLayout(tools);
  ckList_ = new QListWidget(leftPanel_);
  ckList_->setObjectName(QStringLiteral("CkList"));
  ckList_->setAccessibleName(QStringLiteral("Headers"));
  ckList_->setFont(HdrListFixedFont());
  left->addWidget(ckList_, 1);
  splitter1_->addWidget(leftPanel_);

  // Right: search, edit, the table and the progress bar.
  auto* right = new QWidget(splitter1_);
  right->setObjectName(QStringLiteral("RightPanel"));
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  rightColumn->setSpacing(2);

  searchGroup_ = new QGroupBox(QStringLiteral("&Search"), right);
  searchGroup_->setObjectName(QStringLiteral("SearchGroup"));
  auto* searchRow = new QHBoxLayout(searchGroup_);
  searchRow->setContentsMargins(4, 2, 4, 2);
  cbSval_ = new QComboBox(searchGroup_);
  cbSval_->setObjectName(QStringLiteral("CbSval"));
  cbSval_->setAccessibleName(QStringLiteral("Search column"));
  cbSval_->setToolTip(QStringLiteral("Column to search"));
  cbSval_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbSval_->setMinimumContentsLength(8);
  cbSMode_ = new QComboBox(searchGroup_);
  cbSMode_->setObjectName(QStringLiteral("CbSMode"));
  cbSMode_->setAccessibleName(QStringLiteral("Comparison"));
  cbSMode_->setToolTip(QStringLiteral("Comparison: equal, not equal, current value plus or minus the value"));
  // ReadSearchValue hands the chosen text itself to searchModeOf, so these four texts are part of
  // the logic and not just labels.
  cbSMode_->addItems({QStringLiteral("="), QString(QChar(0x2260)), QStringLiteral("+"), QStringLiteral("-")});
  edSval_ = new QComboBox(searchGroup_);
  edSval_->setObjectName(QStringLiteral("EdSval"));
  edSval_->setAccessibleName(QStringLiteral("Search value"));
  edSval_->setToolTip(QStringLiteral("Search value"));
  edSval_->setEditable(true);
  edSval_->setInsertPolicy(QComboBox::NoInsert);
  edSval_->setMinimumContentsLength(10);
  edSval_->addItem(QStringLiteral("1"));
  sGoBtn_ = HdrListTool(searchGroup_, "SGoBtn", QStringLiteral("Go"), QStringLiteral("Go to trace #"));
  sPanel_ = new QWidget(searchGroup_);
  sPanel_->setObjectName(QStringLiteral("SPanel"));
  auto* sRow = new QHBoxLayout(sPanel_);
  sRow->setContentsMargins(0, 0, 0, 0);
  sRow->setSpacing(1);
  sFwdBtn_ = HdrListTool(sPanel_, "SFwdBtn", QStringLiteral("Next"), QStringLiteral("Search value forward"));
  sBakBtn_ = HdrListTool(sPanel_, "SBakBtn", QStringLiteral("Prev"), QStringLiteral("Search value backward"));
  sBinBtn_ = HdrListTool(sPanel_, "SBinBtn", QStringLiteral("Binary"), QStringLiteral("Binary search"));
  sStopBtn_ = HdrListTool(sPanel_, "SStopBtn", QStringLiteral("Stop"), QStringLiteral("Search value"));
  // HdrListTool made the hint the accessible name; this replaces it so that Stop is announced as
  // what it does.
  sStopBtn_->setAccessibleName(QStringLiteral("Stop"));
  sStopBtn_->setEnabled(false);
  for (QToolButton* b : {sFwdBtn_, sBakBtn_, sBinBtn_, sStopBtn_}) sRow->addWidget(b);
  topBtn_ =
      HdrListTool(searchGroup_, "TopBtn", QStringLiteral("First"), QStringLiteral("Go to the first trace"));
  botBtn_ =
      HdrListTool(searchGroup_, "BotBtn", QStringLiteral("Last"), QStringLiteral("Go to the last trace"));
  searchRow->addWidget(cbSval_);
  searchRow->addWidget(cbSMode_);
  searchRow->addWidget(edSval_, 1);
  searchRow->addWidget(sGoBtn_);
  searchRow->addWidget(sPanel_);
  searchRow->addWidget(topBtn_);
  searchRow->addWidget(botBtn_);
  rightColumn->addWidget(searchGroup_);

  editGroup_ = new QGroupBox(QStringLiteral("&Edit"), right);
  editGroup_->setObjectName(QStringLiteral("EditGroup"));
  editGroup_->setToolTip(QStringLiteral("Click grid cell to select edit value"));
  auto* editRow = new QHBoxLayout(editGroup_);
  editRow->setContentsMargins(4, 2, 4, 2);
  labEdVal_ = new QLabel(QStringLiteral("Trace#"), editGroup_);
  labEdVal_->setObjectName(QStringLiteral("LabEdVal"));
  labEdVal_->setMinimumWidth(60);
  edVo_ = new QLineEdit(editGroup_);
  edVo_->setObjectName(QStringLiteral("EdVo"));
  edVo_->setAccessibleName(QStringLiteral("Value in file"));
  edVo_->setToolTip(QStringLiteral("Value in file"));
  edVo_->setReadOnly(true);
  auto* equals = new QLabel(QStringLiteral("="), editGroup_);
  edV_ = new QComboBox(editGroup_);
  edV_->setObjectName(QStringLiteral("EdV"));
  edV_->setAccessibleName(QStringLiteral("New value"));
  edV_->setToolTip(QStringLiteral("New value"));
  edV_->setEditable(true);
  edV_->setInsertPolicy(QComboBox::NoInsert);
  edV_->setMinimumContentsLength(10);
  edV_->setEnabled(false);
  updBtn_ = HdrListTool(editGroup_, "UpdBtn", QStringLiteral("Write"), QStringLiteral("Update Value"));
  updBtn_->setEnabled(false);
  editRow->addWidget(labEdVal_);
  editRow->addWidget(edVo_, 1);
  editRow->addWidget(equals);
  editRow->addWidget(edV_, 1);
  editRow->addWidget(updBtn_);
  rightColumn->addWidget(editGroup_);

  grid1_ = new THdrGrid(right);
  grid1_->setObjectName(QStringLiteral("StringGrid1"));
  listModel_ = new THdrListModel(Source(), this);
  grid1_->setModel(listModel_);
  HdrListTable(grid1_);
  rightColumn->addWidget(grid1_, 1);
  progressBar1_ = new QProgressBar(right);
  progressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar1_->setAccessibleName(QStringLiteral("Search progress"));
  progressBar1_->setRange(0, 100);
  progressBar1_->setVisible(false);
  rightColumn->addWidget(progressBar1_);
  splitter1_->addWidget(right);
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);
  splitter1_->setSizes({300, 700});

  connect(selAllBtn_, &QToolButton::clicked, this, [this] { SelAllBtnClick(); });
  connect(selNonBtn_, &QToolButton::clicked, this, [this] { SelNonBtnClick(); });
  connect(newHdBtn_, &QToolButton::clicked, this, [this] { NewHdBtnClick(); });
  connect(edtHdBtn_, &QToolButton::clicked, this, [this] { EdtHdBtnClick(); });
  connect(delHdBtn_, &QToolButton::clicked, this, [this] { DelHdBtnClick(); });
  connect(ckList_, &QListWidget::currentRowChanged, this, [this] { CkListClick(); });
  // setCheckState in code emits itemChanged too. While filling_ is set these signals are ignored,
  // and the code that set it rebuilds the columns itself where needed.
  connect(ckList_, &QListWidget::itemChanged, this, [this] {
    if (!filling_) UpdateColumns();
  });
  connect(ckList_, &QListWidget::itemDoubleClicked, this, [this] { EdtHdBtnClick(); });
  connect(cbSval_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!filling_ && i >= 0) ChooseSearchColumn(i);
  });
  connect(sFwdBtn_, &QToolButton::clicked, this, [this] { SFwdBtnClick(); });
  connect(sBakBtn_, &QToolButton::clicked, this, [this] { SBakBtnClick(); });
  connect(sBinBtn_, &QToolButton::clicked, this, [this] { SBinBtnClick(); });
  connect(sStopBtn_, &QToolButton::clicked, this, [this] { SStopBtnClick(); });
  connect(sGoBtn_, &QToolButton::clicked, this, [this] { SGoBtnClick(); });
  connect(topBtn_, &QToolButton::clicked, this, [this] { TopBtnClick(); });
  connect(botBtn_, &QToolButton::clicked, this, [this] { BotBtnClick(); });
  // Enter does what the visible buttons offer: go to a trace for the trace number column, search
  // forward for a header column.
  connect(edSval_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (searchHeader_ == 0)
      SGoBtnClick();
    else
      SFwdBtnClick();
  });
  connect(edV_, &QComboBox::editTextChanged, this, [this] { EdVChange(); });
  connect(updBtn_, &QToolButton::clicked, this, [this] { UpdBtnClick(); });
  connect(edV_->lineEdit(), &QLineEdit::returnPressed, this, [this] { UpdBtnClick(); });
  connect(grid1_, &QTableView::clicked, this,
          [this](const QModelIndex& i) { CellClick(i.row(), i.column()); });
  connect(grid1_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { ChooseSearchColumn(section); });
  // Has to follow setModel, which gives the view a new selection model; a connection made earlier
  // would stay with the old one.
  connect(grid1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) RowSelected(current.row());
          });
  ShowSearchPanel();
}

// ----- showing and refreshing -----

void THdrList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

// Catches up on a refresh that was put off while the list was hidden, then selects the row,
// because the number of rows may have changed with it. The view is not told, since nobody picked a
// trace.
void THdrList::FormShow() {
  if (ckList_->currentRow() < 0 && ckList_->count() > 0) ckList_->setCurrentRow(0);
  if (needsRefresh_) RunRefresh();
  SelectRow(currentRow_, false);
}

// While the list is hidden only the flag is set, so several calls in a row cost one rebuild at the
// next showing.
void THdrList::Refresh() {
  needsRefresh_ = true;
  if (isVisible()) RunRefresh();
}

// The lists come before the columns: UpdateColumns trusts the check boxes only when they match the
// shown catalogue.
void THdrList::RunRefresh() {
  needsRefresh_ = false;
  FillHeaderLists();
  UpdateColumns();
  // editTrace_ counts from 0, so with 100 rows 99 is the last valid one. A value of -1, nothing
  // chosen, goes to ShowEditValue, which clears the fields as well.
  if (editTrace_ >= RowCount())
    ClearEdit();
  else
    ShowEditValue();
  UpdateChangePage();
}

void THdrList::Repaint() {
  listModel_->Repaint();
  changeModel_->Repaint();
}

// ----- the header lists -----

QListWidgetItem* THdrList::ItemOf(QListWidget* list, int catalogueIndex) const {
  // The lists leave out catalogue entry 0, the trace number, so field 1 is in row 0. The same
  // shift by one appears wherever rows and catalogue indices meet.
  return list->item(catalogueIndex - 1);
}

// Writes one list anew from the catalogue, with the marks taken from changeList_ or checked_. The
// caller sets filling_, as each item set up here would otherwise report a change.
void THdrList::FillList(QListWidget* list, bool changeList) {
  const SeisHdrDescr& d = ShownCatalogue();
  list->clear();
  for (int i = 1; i < d.fieldCount(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(headerItemText(d, i)), list);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    // Headers computed by an expression cannot be changed.
    if (changeList && !d.expressionText(i).empty()) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    const bool on = changeList ? std::find(changeList_.begin(), changeList_.end(), i) != changeList_.end()
                               : checked_.count(i) != 0;
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
}

// Brings both lists and the change expressions in line with the shown catalogue. If kind, count
// and texts are unchanged it returns early, which keeps the current row and the marks as the user
// left them.
void THdrList::FillHeaderLists() {
  std::shared_ptr<SeisHdrDescr> catalogue = Catalogue();
  const SeisHdrDescr& d = ShownCatalogue();
  if (catalogue != exprCatalogue_) {
    // The change expressions name the fields of the catalogue shown now.
    for (auto& e : expressions_)
      if (e) e->setHeaderNames(catalogue.get());
    // Holding the shared pointer keeps the catalogue alive as long as the expressions refer to it.
    // The old one is let go here, after the expressions have been pointed at the new one.
    exprCatalogue_ = std::move(catalogue);
  }
  const std::string kind = d.catalogueName();
  // One less than the field count, because the list has no row for entry 0.
  bool same = kind == kindShown_ && ckList_->count() == d.fieldCount() - 1;
  for (int i = 1; same && i < d.fieldCount(); ++i)
    same = ckList_->item(i - 1)->text().toStdString() == headerItemText(d, i);
  if (same) return;
  if (kind != kindShown_) {
    // The expressions belong to the other kind's headers.
    expressions_.clear();
    changeList_.clear();
    currentColumn_ = -1;
  }
  // The expressions are indexed by catalogue index, so slot 0 exists too. Within one kind the
  // existing expressions survive, and only slots without one get a new object.
  expressions_.resize(static_cast<size_t>(std::max(d.fieldCount(), 1)));
  for (auto& e : expressions_)
    if (!e) e = NewChangeExpression();
  kindShown_ = kind;
  filling_ = true;
  FillList(ckList_, false);
  FillList(ecList_, true);
  filling_ = false;
  // A refilled list has no current row, so Edit and Delete have no header to act on until one is
  // selected.
  edtHdBtn_->setEnabled(false);
  delHdBtn_->setEnabled(false);
}

// Updates the texts in place after a header was edited. Because they then match the catalogue, the
// following Refresh finds nothing to refill, and current row and marks survive.
void THdrList::RenewItemTexts() {
  const SeisHdrDescr& d = ShownCatalogue();
  filling_ = true;
  for (int i = 1; i < d.fieldCount() && i <= ckList_->count(); ++i) {
    const QString text = QString::fromStdString(headerItemText(d, i));
    ckList_->item(i - 1)->setText(text);
    QListWidgetItem* e = ecList_->item(i - 1);
    if (!e) continue;
    e->setText(text);
    const bool computed = !d.expressionText(i).empty();
    Qt::ItemFlags flags = e->flags();
    if (computed) {
      flags &= ~Qt::ItemIsEnabled;
      // A header that has become an expression can no longer be written, so its mark in the change
      // list goes along with its enabled state.
      e->setCheckState(Qt::Unchecked);
    } else {
      flags |= Qt::ItemIsEnabled;
    }
    e->setFlags(flags);
  }
  filling_ = false;
}

// Returns the indices in ascending order, as the set holds them. Indices that the shown catalogue
// does not have are left out: with 90 fields, 89 passes and 90 does not.
std::vector<int> THdrList::CheckedHeaders() const {
  const int count = ShownCatalogue().fieldCount();
  std::vector<int> out;
  for (int i : checked_)
    if (i >= 1 && i < count) out.push_back(i);
  return out;
}

// Sets the boxes as well as checked_, because UpdateColumns reads the boxes back and would undo a
// change made to the set alone. If the list is hidden, the table follows at the next showing.
void THdrList::SetCheckedHeaders(const std::set<int>& indices) {
  checked_ = indices;
  filling_ = true;
  for (int r = 0; r < ckList_->count(); ++r)
    ckList_->item(r)->setCheckState(checked_.count(r + 1) ? Qt::Checked : Qt::Unchecked);
  filling_ = false;
  Refresh();
}

void THdrList::SetHeaderChecked(int index, bool on) {
  // Works on a copy and goes through SetCheckedHeaders, so that the boxes and the table change in
  // the same way as for a whole set.
  std::set<int> next = checked_;
  if (on)
    next.insert(index);
  else
    next.erase(index);
  SetCheckedHeaders(next);
}

// Gives a catalogue index, not a row: row 0 is 1, and -1 means that no row is current. It cannot
// give 0.
int THdrList::SelectedHeader() const {
  const int row = ckList_->currentRow();
  return row < 0 ? -1 : row + 1;
}

void THdrList::CkListClick() {
  const int i = SelectedHeader();
  // Only custom headers can be edited or deleted; for built-in ones both buttons are off.
  const bool custom = i >= 0 && ShownCatalogue().isCustom(i);
  edtHdBtn_->setEnabled(custom);
  delHdBtn_->setEnabled(custom);
}

void THdrList::SelAllBtnClick() {
  // With filling_ set, the columns are rebuilt once at the end and not once for each box that
  // changes.
  filling_ = true;
  for (int r = 0; r < ckList_->count(); ++r) ckList_->item(r)->setCheckState(Qt::Checked);
  filling_ = false;
  UpdateColumns();
}

void THdrList::SelNonBtnClick() {
  filling_ = true;
  for (int r = 0; r < ckList_->count(); ++r) ckList_->item(r)->setCheckState(Qt::Unchecked);
  filling_ = false;
  UpdateColumns();
}

// Takes the marks from the check boxes, gives the table its columns and rebuilds the choice of
// search column to match. It is the common end of every change to the marks.
void THdrList::UpdateColumns() {
  const SeisHdrDescr& d = ShownCatalogue();
  // The check boxes are the checked list while they show this catalogue.
  if (kindShown_ == d.catalogueName() && ckList_->count() == d.fieldCount() - 1) {
    checked_.clear();
    for (int r = 0; r < ckList_->count(); ++r)
      if (ckList_->item(r)->checkState() == Qt::Checked) checked_.insert(r + 1);
  }
  listModel_->Reset(CheckedHeaders());

  filling_ = true;
  cbSval_->clear();
  int searchColumn = 0;
  for (int c = 0; c < listModel_->columnCount(); ++c) {
    cbSval_->addItem(listModel_->ColumnTitle(c));
    // The search column is found again by its header, since its position shifts when columns
    // before it come or go.
    if (c > 0 && listModel_->ColumnHeader(c) == searchHeader_) searchColumn = c;
  }
  // If the searched header is no longer shown, the search falls back to the trace number in column
  // 0.
  if (searchColumn == 0) searchHeader_ = 0;
  cbSval_->setCurrentIndex(searchColumn);
  filling_ = false;
  ShowSearchPanel();
  // Puts the current row back after the model was reset, limited to the rows there are: 500
  // becomes 200 in a file of 200 traces. The test for rows comes first because clamp needs a lower
  // bound that is not above the upper one.
  if (RowCount() > 0) SelectRow(std::clamp<int64_t>(currentRow_, 1, RowCount()), false);
}

// ----- custom headers -----

void THdrList::OpenEditDialog(TEditTrcHdr& dialog) {
  // The hook can take the place of the modal run. Callers read the outcome from the dialog's
  // result afterwards, so both ways look the same to them.
  if (hooks_.execEditDialog)
    hooks_.execEditDialog(dialog);
  else
    dialog.exec();
}

void THdrList::NewHdBtnClick() {
  // The shared pointer is held until the end, so the catalogue stays valid while the dialog lets
  // events through. EdtHdBtnClick and DelHdBtnClick hold it likewise.
  const std::shared_ptr<SeisHdrDescr> catalogue = Catalogue();
  if (!catalogue) return;
  SeisHdrDescr& d = *catalogue;
  const QString n = QString::number(newHeaderNumber(d));
  editDialog_->Setup(&d, QStringLiteral("New Item"), -1, QStringLiteral("New Item ") + n,
                     QStringLiteral("New") + n, QStringLiteral("1"), QStringLiteral("Integer 2"), QString(),
                     false);
  const int before = d.fieldCount();
  OpenEditDialog(*editDialog_);
  // Accepting alone is not taken as proof: the code below relies on exactly one header having been
  // appended.
  if (editDialog_->result() != QDialog::Accepted || d.fieldCount() != before + 1) return;
  // The new header is the last of the catalogue.
  const int i = d.fieldCount() - 1;
  // Keeps expressions_ as long as the catalogue, with the new slot at the new header's index.
  expressions_.push_back(NewChangeExpression());
  filling_ = true;
  const QString text = QString::fromStdString(headerItemText(d, i));
  // Both lists get their row together, so a row number means the same header in each. The new
  // header starts unmarked, so the table's columns need no rebuild.
  for (QListWidget* list : {ckList_, ecList_}) {
    auto* item = new QListWidgetItem(text, list);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    if (list == ecList_ && !d.expressionText(i).empty()) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(Qt::Unchecked);
  }
  filling_ = false;
  ckList_->setCurrentRow(i - 1);
  CkListClick();
  // The headers are saved before the owner is told about the change.
  d.saveCustomHeaders();
  if (hooks_.headersChanged) hooks_.headersChanged();
}

void THdrList::EdtHdBtnClick() {
  const std::shared_ptr<SeisHdrDescr> catalogue = Catalogue();
  if (!catalogue) return;
  SeisHdrDescr& d = *catalogue;
  const int i = SelectedHeader();
  // A double click on a row arrives here too, whatever the state of the Edit button, so the test
  // for a custom header is repeated.
  if (i < 0 || !d.isCustom(i)) return;
  const QString expression = QString::fromStdString(d.expressionText(i));
  const int type = d.typeCode(i);
  editDialog_->Setup(&d, QStringLiteral("Edit Item"), i, QString::fromStdString(d.description(i)),
                     QString::fromStdString(d.fieldName(i)), QString::number(d.position(i)),
                     QString::fromLatin1(headerTypeName(type)), expression, !expression.isEmpty());
  OpenEditDialog(*editDialog_);
  if (editDialog_->result() != QDialog::Accepted) return;
  // Comes before Refresh, which would otherwise see changed texts and refill the lists, losing the
  // current row.
  RenewItemTexts();
  d.saveCustomHeaders();
  Refresh();
  if (hooks_.headersChanged) hooks_.headersChanged();
}

// Removes the header from the catalogue, both lists and the expressions, and then adjusts the
// indices held in checked_, searchHeader_ and editHeader_.
void THdrList::DelHdBtnClick() {
  const std::shared_ptr<SeisHdrDescr> catalogue = Catalogue();
  if (!catalogue) return;
  SeisHdrDescr& d = *catalogue;
  const int i = SelectedHeader();
  if (i < 0 || !d.isCustom(i)) return;
  const int row = ckList_->currentRow();
  d.deleteField(i);
  filling_ = true;
  // takeItem hands the item over to the caller, so it has to be deleted here. The row was read
  // before the deletion and is the same in both lists.
  delete ckList_->takeItem(row);
  delete ecList_->takeItem(row);
  filling_ = false;
  if (static_cast<size_t>(i) < expressions_.size()) expressions_.erase(expressions_.begin() + i);
  // Later headers move down by one: so do the references to them.
  auto shift = [i](int index) { return index > i ? index - 1 : index; };
  std::set<int> checked;
  for (int c : checked_)
    if (c != i) checked.insert(shift(c));
  checked_ = std::move(checked);
  // The deleted header itself cannot be shifted, so a search on it returns to the trace number
  // first. The shift then leaves 0 as it is, because i is at least 1.
  if (searchHeader_ == i) searchHeader_ = 0;
  searchHeader_ = shift(searchHeader_);
  if (editHeader_ == i)
    ClearEdit();
  else
    editHeader_ = shift(editHeader_);
  // The header that moved up becomes current, or the new last one if the last was deleted. An
  // empty list gives -1, no row.
  ckList_->setCurrentRow(std::min(row, ckList_->count() - 1));
  CkListClick();
  d.saveCustomHeaders();
  // The owner gets the index the header had before the deletion.
  if (hooks_.headerDeleted) hooks_.headerDeleted(i);
  Refresh();
  if (hooks_.headersChanged) hooks_.headersChanged();
}

// ----- rows -----

void THdrList::SetCurrentRow(int64_t k) {
  const int64_t n = RowCount();
  // The row is remembered within bounds even if there are no rows, where it becomes 1; SelectRow
  // returns early in that case.
  currentRow_ = std::clamp<int64_t>(k, 1, std::max<int64_t>(1, n));
  SelectRow(currentRow_, false);
}

// Rows count from 1 here and from 0 in the model. Out-of-range rows go to the nearest end: 0
// selects the first and n + 5 the last. tellView says whether the owner's view should follow, so a
// row set by the owner is not reported back to it.
void THdrList::SelectRow(int64_t k, bool tellView) {
  const int64_t n = RowCount();
  if (n <= 0) return;
  k = std::clamp<int64_t>(k, 1, n);
  currentRow_ = k;
  // Changing the current index fires currentRowChanged at once. The flag makes RowSelected ignore
  // it, which leaves the decision about the hook to tellView.
  settingRow_ = true;
  const QModelIndex index = listModel_->index(static_cast<int>(k - 1), 0);
  grid1_->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grid1_->scrollTo(index);
  settingRow_ = false;
  if (tellView && hooks_.selectTrace) hooks_.selectTrace(static_cast<int>(k));
}

// Handles row changes that come from the grid itself, by mouse or keyboard, and passes them on as
// a row counted from 1.
void THdrList::RowSelected(int modelRow) {
  if (settingRow_) return;
  currentRow_ = modelRow + 1;
  if (hooks_.selectTrace) hooks_.selectTrace(modelRow + 1);
}

void THdrList::ShowExportDialog() {
  SeisFile* file = File();
  if (!file || file->displayCount() <= 0) return;
  if (hooks_.exportDialog) hooks_.exportDialog(CheckedHeaders());
}

// ----- search -----

void THdrList::ChooseSearchColumn(int column) {
  // Both the combo box and a click on a column title lead here, which keeps the two in step.
  if (column < 0 || column >= listModel_->columnCount()) return;
  searchHeader_ = listModel_->ColumnHeader(column);
  // The flag keeps the box's own signal from calling this method again.
  filling_ = true;
  cbSval_->setCurrentIndex(column);
  filling_ = false;
  ShowSearchPanel();
}

void THdrList::ShowSearchPanel() {
  // The trace number needs no search, as the row follows from it directly, so Go takes the place
  // of the search buttons.
  sGoBtn_->setVisible(searchHeader_ == 0);
  sPanel_->setVisible(searchHeader_ != 0);
}

bool THdrList::ReadSearchValue(double& value, SearchMode& mode) {
  // Focus and selection are set before the parsing, so a refused value can be typed over straight
  // away.
  edSval_->setFocus();
  edSval_->lineEdit()->selectAll();
  const QString text = edSval_->currentText();
  try {
    value = parseReal(text.toStdString());
  } catch (const Error& e) {
    if (services_) services_->ShowAlert(std::string("Search value error : ") + e.what());
    return false;
  }
  mode = searchModeOf(cbSMode_->currentText().toStdString());
  // Comes after the parsing, so text that is not a number does not enter the history.
  HdrListHistory(edSval_, text);
  return true;
}

// Switches the page between searching and idle. Events are let through during a search, so
// whatever could start another action is disabled and Stop alone is enabled. The caller sets
// statusMessage_ first, because it is shown here.
void THdrList::SetSearching(bool on) {
  searching_ = on;
  for (QWidget* w :
       std::initializer_list<QWidget*>{sFwdBtn_, sBakBtn_, sBinBtn_, sGoBtn_, topBtn_, botBtn_, grid1_,
                                       leftPanel_, editGroup_, cbSval_, cbSMode_, edSval_})
    w->setEnabled(!on);
  sStopBtn_->setEnabled(on);
  // No real percentage equals -1, so the first report always reaches the progress bar.
  lastPercent_ = -1;
  progressBar1_->setValue(0);
  progressBar1_->setVisible(on);
  // The page cannot be switched while a search runs.
  pages_->tabBar()->setEnabled(!on);
  if (services_) {
    services_->LockControls(on);
    services_->ShowStatus(statusMessage_);
  }
}

// Makes the callback that a search calls with its percentage; it returns false to end the search.
// The timer and the first-step flag are shared pointers, so copies of the callback use the same
// ones.
Progress THdrList::SearchProgress() {
  auto sinceEvents = std::make_shared<QElapsedTimer>();
  sinceEvents->start();
  auto first = std::make_shared<bool>(true);
  SeisFile* searched = File();
  return Progress{[this, sinceEvents, first, searched](int percent) {
    if (percent != lastPercent_) {
      lastPercent_ = percent;
      progressBar1_->setValue(percent);
    }
    // The first step lets events through without waiting, so the progress bar and the Stop button
    // appear at once. After that it happens when 30 ms have passed, which keeps the cost low over
    // many traces.
    if (*first || sinceEvents->elapsed() >= kEventsEveryMs) {
      *first = false;
      QCoreApplication::processEvents();
      sinceEvents->restart();
    }
    if (OnSearchStep) OnSearchStep(percent);
    // A file replaced meanwhile ends the search.
    return searching_ && File() == searched;
  }};
}

void THdrList::RunSearch(SearchKind kind) {
  // Events run inside a search, so a second call could come in before the first has ended.
  if (searching_) return;
  SeisFile* file = File();
  const int64_t n = RowCount();
  double v = 0;
  SearchMode mode = SearchMode::Equal;
  // The value is read before the file is looked at, so a wrong value is reported even when there
  // is nothing to search.
  if (!ReadSearchValue(v, mode)) return;
  if (!file || n <= 0) return;
  statusMessage_ = kSearching;
  SetSearching(true);
  // The column read from the header records alone, for the length of this search.
  HeaderListColumn column(file, Source().Reversed(), searchHeader_);
  const int64_t current = std::clamp<int64_t>(currentRow_, 1, n);
  const bool relative = mode == SearchMode::Plus || mode == SearchMode::Minus;
  // For plus and minus the target is relative to the current row's value: with 100 in the current
  // row and 5 typed, minus looks for 95. It is fixed before the search starts and does not change
  // from row to row.
  const double target = relative ? searchTarget(mode, v, column.value(current)) : v;
  // Failure is assumed in advance and replaced below when a row is found or the search is ended.
  // It has to be set before the search runs, because Stop stores its own message during it.
  statusMessage_ = kSearchFailed;
  const Progress progress = SearchProgress();
  SearchOutcome out;
  switch (kind) {
    case SearchKind::Forward: out = searchForward(column, current, n, mode, target, n + 1, progress); break;
    case SearchKind::Backward: out = searchBackward(column, current, mode, target, n + 1, progress); break;
    case SearchKind::Binary:
      // Gets the target but no comparison mode. As with any binary search, the result can be
      // relied on only where the column's values are in order.
      out = binarySearch([&column](int64_t r) { return column.value(r); }, n, target, n + 1, progress);
      break;
  }
  if (out.kind == SearchOutcome::Kind::Found) statusMessage_ = kSearchFound;
  if (out.kind == SearchOutcome::Kind::Terminated) statusMessage_ = kSearchTerminated;
  SetSearching(false);
  // The file may have been replaced while events ran; a row found in the old one means nothing in
  // the new one. The view follows the row found.
  if (out.kind == SearchOutcome::Kind::Found && File() == file) SelectRow(out.row, true);
}

void THdrList::SFwdBtnClick() { RunSearch(SearchKind::Forward); }
void THdrList::SBakBtnClick() { RunSearch(SearchKind::Backward); }
void THdrList::SBinBtnClick() { RunSearch(SearchKind::Binary); }

void THdrList::SStopBtnClick() {
  if (!searching_) return;
  // Only asks for the end: the search callback sees the flag and returns false, after which
  // RunSearch enables the controls again.
  searching_ = false;
  statusMessage_ = kSearchTerminated;
}

void THdrList::SGoBtnClick() {
  double v = 0;
  SearchMode mode = SearchMode::Equal;
  if (!ReadSearchValue(v, mode)) return;
  const int64_t n = RowCount();
  if (n <= 0) return;
  // SelectRow limits whatever row results, so the selection cannot leave the table.
  SelectRow(goToRow(mode, v, currentRow_, n + 1), true);
}

void THdrList::TopBtnClick() { SelectRow(1, true); }
// With no traces this passes 0, and SelectRow returns before using it.
void THdrList::BotBtnClick() { SelectRow(RowCount(), true); }

// ----- editing one value -----

void THdrList::ClearEdit() {
  // -1 in both members means that nothing is being edited, which also keeps EdVChange from
  // enabling the write button. The typed new value stays in its box.
  editTrace_ = -1;
  editHeader_ = -1;
  labEdVal_->setText(QStringLiteral("Trace#"));
  edVo_->clear();
  edV_->setEnabled(false);
  updBtn_->setEnabled(false);
}

void THdrList::CellClick(int row, int column) {
  const HeaderListRows rows = Source().Rows();
  // The clicked row is turned into a display index once. Showing and writing then work from
  // editTrace_ and not from the grid's current row, so moving through the table does not change
  // what is being edited.
  const int64_t d = rows.displayIndex(row + 1);
  if (d < 0) return;
  editTrace_ = d;
  // The trace number column has no field to write and is kept as -1.
  editHeader_ = column == 0 ? -1 : listModel_->ColumnHeader(column);
  labEdVal_->setText(listModel_->ColumnTitle(column));
  ShowEditValue();
}

// Reads the chosen value from the file and decides whether it may be changed. Also runs on a
// refresh, when the trace may no longer exist; the fields are cleared then.
void THdrList::ShowEditValue() {
  SeisFile* file = File();
  if (!file || editTrace_ < 0 || editTrace_ >= file->displayCount()) {
    ClearEdit();
    return;
  }
  const SeisHdrDescr& d = ShownCatalogue();
  if (editHeader_ >= d.fieldCount()) editHeader_ = -1;
  // The display index is translated into the trace's index in the file, which is what the reading
  // and writing calls take.
  const int64_t k = file->fileTraceIndex(editTrace_);
  valueInFile_ = file->headerValueFromFile(k, editHeader_ < 0 ? 0 : editHeader_);
  edVo_->setText(ListNumber(valueInFile_));
  // Only stored fields can be written: not the trace number, not an expression.
  const bool stored =
      editHeader_ > 0 && d.typeCode(editHeader_) != 0 && d.expressionText(editHeader_).empty();
  // Has to come before EdVChange, which takes the box's enabled state as one of its conditions.
  edV_->setEnabled(stored);
  EdVChange();
}

// Decides whether the write button is enabled. It needs a whole number that differs from the
// file's value, a writable file and a stored field: with 120 in the file, typing 120 leaves it off
// and 121 turns it on.
void THdrList::EdVChange() {
  SeisFile* file = File();
  double v = 0;
  const bool parses = parseWholeNumber(edV_->currentText().toStdString(), v);
  // Unreadable text leaves the earlier number here, but the button is then off, so that number is
  // not written.
  if (parses) newValue_ = v;
  updBtn_->setEnabled(parses && edV_->isEnabled() && v != valueInFile_ && file && !file->isReadOnly() &&
                      editTrace_ >= 0 && editHeader_ > 0);
}

void THdrList::UpdBtnClick() {
  // Enter in the value box comes here without passing the button, so the conditions are worked out
  // anew. Once past the next line, file, trace and field are known to be valid.
  EdVChange();
  if (!updBtn_->isEnabled()) return;
  SeisFile* file = File();
  const SeisHdrDescr& d = ShownCatalogue();
  const int field = editHeader_;
  // A value the field cannot hold is refused before anything is written.
  const std::string problem = fieldValueProblem(d.typeCode(field), newValue_);
  if (!problem.empty()) {
    if (services_) services_->ShowAlert("Parameter error : " + problem);
    edV_->setFocus();
    edV_->lineEdit()->selectAll();
    return;
  }
  // The owner can still refuse, for example after asking the user. Nothing has been written up to
  // here.
  if (hooks_.readyToWrite && !hooks_.readyToWrite()) return;
  const int64_t k = file->fileTraceIndex(editTrace_);
  const double value = newValue_;
  uint8_t before[SeisFile::kHeaderCopySize] = {};
  // A copy of the header as it was, taken before the write so that a failed write can be undone.
  const bool haveBefore = file->readTraceHeader(k, before);
  int result = file->updateHeaderFields(k, &field, &value, 1);
  bool restored = true;
  if (result == kUpdateWriteFailed && haveBefore) {
    // A write that failed part-way must not leave a damaged header behind.
    uint8_t now[SeisFile::kHeaderCopySize] = {};
    const int size = file->headerRecordSize();
    // The old header is written back if the record now differs from the copy or cannot be read. If
    // it is unchanged, the file is not touched again.
    if (!file->readTraceHeader(k, now) || std::memcmp(now, before, static_cast<size_t>(size)) != 0)
      restored = file->writeTraceHeader(k, before);
  }
  // Cached headers may still hold the old value, so they are dropped before anything is read or
  // painted again.
  file->resetCache();
  // What the file holds now is shown, never the value typed.
  valueInFile_ = file->headerValueFromFile(k, field);
  edVo_->setText(ListNumber(valueInFile_));
  // k counts from 0 and is the position in the file, so the message says trace 1 for k = 0,
  // whatever the display order.
  const std::string what = d.fieldName(field) + " of trace " + std::to_string(k + 1);
  if (services_) {
    switch (result) {
      case kUpdateWritten:
      case kUpdateUnchanged:
        services_->ShowStatus(what + " = " + ListNumber(valueInFile_).toStdString());
        break;
      case kUpdateReadOnly: services_->ShowWarning("File is read only: " + what + " was not written"); break;
      case kUpdateReadFailed:
        services_->ShowWarning("Trace header could not be read: " + what + " was not written");
        break;
      default:
        services_->ShowWarning("Trace header could not be written: " + what +
                               (restored ? " was not changed" : " may be damaged"));
        break;
    }
  }
  // Only a value the file now holds enters the history. The box changes without signals, so
  // EdVChange is called next; the value then equals the one in the file and the button goes off.
  if (result == kUpdateWritten || result == kUpdateUnchanged) HdrListHistory(edV_, edV_->currentText());
  EdVChange();
  Repaint();
  // A value that was already there changes nothing in the file, so the owner is told only about a
  // real write.
  if (result == kUpdateWritten && hooks_.valuesWritten) hooks_.valuesWritten();
}

}  // namespace lumbra
