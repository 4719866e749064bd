/*
 * Lists one folder in a grid and lets the user enter folders, go back, open files and flip the
 * sort order. A move sets current_ first and then calls ListDirectory, whose RunListing scans the
 * folder while letting events through and hands the result to FillGrid. Those events can ask for
 * another folder, stop the scan or delete the panel, so listing_, abort_ and pending_ carry such
 * requests between the calls. Row 0 holds the titles; below it the grid itself stores the entries,
 * with the raw name as the cell's object and the kind as its image index.
 */
#include "panels/t_dir_browser.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "panels/s_string_grid.h"
#include "util/message_services.h"
#include "view/accessible_names.h"

namespace lumbra {

const char* const TDirBrowser::kWaitText = "Scanning Directory ...";

namespace {

using Clock = std::chrono::steady_clock;

// Names and paths are kept as the file system's bytes and become QString for display and for the
// hooks. Paths are built from the bytes, because a name that does not decode cleanly would not
// survive the way back.
QString decoded(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string encoded(const QString& text) { return QFile::encodeName(text).toStdString(); }

QPixmap kindImage(int kind) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  if (kind == kDirEntryDirectory) {
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 1, 1);
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    return pixmap;
  }
  // A page with a wiggle, tinted by kind.
  const QColor tint = kind == kDirEntrySegy ? QColor(40, 90, 200)
                      : kind == kDirEntrySu ? QColor(30, 140, 60)
                                            : QColor(170, 60, 40);
  p.setPen(tint.darker(130));
  p.setBrush(QColor(250, 250, 250));
  p.drawRect(QRectF(2.5, 0.5, 11, 15));
  p.setPen(QPen(tint, 1.4));
  QPainterPath wiggle;
  wiggle.moveTo(8, 2);
  wiggle.cubicTo(12, 5, 4, 8, 8, 10);
  wiggle.cubicTo(11, 12, 6, 13, 8, 14);
  p.setBrush(Qt::NoBrush);
  p.drawPath(wiggle);
  return pixmap;
}

QIcon sortIcon(bool descending) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font;
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(32, 48, 96));
  p.drawText(QRectF(0, 0, 13, 12), Qt::AlignCenter, descending ? QStringLiteral("Z") : QStringLiteral("A"));
  p.drawText(QRectF(0, 12, 13, 12), Qt::AlignCenter, descending ? QStringLiteral("A") : QStringLiteral("Z"));
  p.setPen(QPen(QColor(32, 48, 96), 1.5));
  p.drawLine(QPointF(18, 3), QPointF(18, 20));
  p.drawLine(QPointF(14.5, 16.5), QPointF(18, 20.5));
  p.drawLine(QPointF(21.5, 16.5), QPointF(18, 20.5));
  return QIcon(pixmap);
}

}  // namespace

TDirBrowser::TDirBrowser(MessageServices& services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName(QStringLiteral("DirBrowser"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  toolBar_->setIconSize(QSize(20, 20));
  auto button = [this](const char* name, const QString& hint, const QIcon& icon) {
    auto* b = new QToolButton(toolBar_);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAccessibleName(hint);
    b->setAutoRaise(true);
    b->setIcon(icon);
    toolBar_->addWidget(b);
    return b;
  };
  QStyle* st = style();
  sbDirBack_ =
      button("SbDirBack", QStringLiteral("Go to Previos Directory"), st->standardIcon(QStyle::SP_ArrowBack));
  sbDirRefresh_ =
      button("SbDirRefresh", QStringLiteral("Refresh List"), st->standardIcon(QStyle::SP_BrowserReload));
  sbDirOpen_ =
      button("SbDirOpen", QStringLiteral("Open Other Directory"), st->standardIcon(QStyle::SP_DirOpenIcon));
  sbSort_ = button("SbSort", QStringLiteral("Change Sort Order"), sortIcon(false));
  sbSort_->setProperty("glyph", QStringLiteral("SORTAZ"));
  sbDirStop_ = button("SbDirStop", QStringLiteral("Stop Listing"), st->standardIcon(QStyle::SP_BrowserStop));
  // The toolbar shows and hides an added widget through the action that wraps it, so the action is
  // switched and not the button. It is the last one because the stop button was added last.
  toolBar_->actions().last()->setVisible(false);  // the stop button is there while a folder is listed
  column->addWidget(toolBar_);

  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName(QStringLiteral("DirPath"));
  pathLabel_->setAccessibleName(QStringLiteral("Current Directory"));
  pathLabel_->setContentsMargins(3, 1, 3, 2);
  pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // With the horizontal size hint ignored, a long path cannot force the panel wider; ShowPath
  // shortens the text to the width there is.
  pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(pathLabel_);

  grid_ = new TsStringGrid(this);
  grid_->setObjectName(QStringLiteral("DirGrid"));
  grid_->setAccessibleName(QStringLiteral("Directory"));
  grid_->SetFixedCols(0);
  grid_->SetColCount(1);
  grid_->SetRowCount(1);
  grid_->SetFixedRows(1);
  grid_->SetRowSelect(true);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->SetGridLines(false, false);
  // A font height of 16 gives rows of 20 pixels, and one of 12 gives the minimum of 18, which
  // leaves room for the 16-pixel kind images.
  grid_->SetDefaultRowHeight(std::max(18, grid_->fontMetrics().height() + 4));
  grid_->SetImages(KindImages());
  const QStringList titles{QStringLiteral("File"), QStringLiteral("Type")};
  const QStringList widths{QStringLiteral("0"), QStringLiteral("45")};
  grid_->setColTitles(&titles);
  grid_->setColWidreq(&widths);
  grid_->horizontalScrollBar()->setEnabled(false);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Entries are rebuilt from the two rows for each comparison, and sortOrder_ is read at that
  // moment, so a changed order takes effect with the next SortRows.
  grid_->OnSortRows = [this](TsStringGrid*, int a, int b, int& rc) {
    rc = compareDirEntries(DirEntry{RowName(a), RowKind(a)}, DirEntry{RowName(b), RowKind(b)}, sortOrder_);
  };
  grid_->installEventFilter(this);
  column->addWidget(grid_, 1);

  connect(grid_, &QAbstractItemView::clicked, this, [this] { GridClick(); });
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { GridDblClick(); });
  connect(sbDirBack_, &QToolButton::clicked, this, [this] { Back(); });
  connect(sbDirRefresh_, &QToolButton::clicked, this, [this] { Refresh(); });
  connect(sbDirOpen_, &QToolButton::clicked, this, [this] { OpenDirectory(); });
  connect(sbSort_, &QToolButton::clicked, this, [this] { ToggleSort(); });
  connect(sbDirStop_, &QToolButton::clicked, this, [this] { AbortListing(); });
  ShowPath();
  nameCompositeParts(this);
}

TDirBrowser::~TDirBrowser() = default;

// FillGrid stores an entry's kind as its image index, so the order of this list has to follow the
// numeric values of the kinds.
QList<QPixmap> TDirBrowser::KindImages() {
  return {kindImage(kDirEntryDirectory), kindImage(kDirEntrySegy), kindImage(kDirEntrySu),
          kindImage(kDirEntryCst)};
}

// ----- state -----

void TDirBrowser::SetCurrentDirectory(const std::string& dir) {
  // Changes the folder and its label without listing it or adding to the history; the rows stay
  // until ListDirectory runs.
  current_ = dir;
  ShowPath();
}

QString TDirBrowser::CurrentDirectoryText() const { return decoded(current_); }

void TDirBrowser::SetSortOrder(int order) {
  // Any negative order becomes -1 and anything else 1, so 0 counts as ascending. The rows are not
  // sorted here; ToggleSort does that itself.
  sortOrder_ = order < 0 ? -1 : 1;
  sbSort_->setIcon(sortIcon(sortOrder_ < 0));
  sbSort_->setProperty("glyph", SortGlyph());
}

QString TDirBrowser::SortGlyph() const {
  return sortOrder_ < 0 ? QStringLiteral("SORTZA") : QStringLiteral("SORTAZ");
}

// The label shows the path cut in the middle to the panel's width less 10, but at least 40 pixels:
// a panel 300 wide gives 290. The tool tip and the accessible description keep the full path.
void TDirBrowser::ShowPath() {
  const QString path = decoded(current_);
  pathLabel_->setText(
      pathLabel_->fontMetrics().elidedText(path, Qt::ElideMiddle, std::max(40, width() - 10)));
  pathLabel_->setToolTip(path);
  grid_->setAccessibleDescription(path);
}

// ----- rows -----

std::string TDirBrowser::RowName(int r) const { return grid_->Objects(0, r).toByteArray().toStdString(); }

int TDirBrowser::RowKind(int r) const {
  // CellStyles needs an existing cell, so a row outside the grid is answered here.
  if (r < 0 || r >= grid_->GetRowCount()) return kDirEntryNone;
  return grid_->CellStyles(0, r).ImageIndex;
}

std::vector<DirEntry> TDirBrowser::Rows() const {
  std::vector<DirEntry> rows;
  for (int r = 1; r < grid_->GetRowCount(); ++r) rows.push_back(DirEntry{RowName(r), RowKind(r)});
  return rows;
}

// ----- listing -----

void TDirBrowser::SetListingState(bool on) {
  listing_ = on;
  for (QAction* a : toolBar_->actions()) {
    if (toolBar_->widgetForAction(a) == sbDirStop_) a->setVisible(on);
  }
  // Qt stacks override cursors, so each one set must be matched by one restore. busyCursor_ keeps
  // a repeated call with the same state from unbalancing the stack.
  if (on != busyCursor_) {
    if (on)
      QApplication::setOverrideCursor(Qt::BusyCursor);
    else
      QApplication::restoreOverrideCursor();
    busyCursor_ = on;
  }
}

void TDirBrowser::ListDirectory(const std::string& selectName) {
  if (listing_) {
    // The running listing is for a folder no longer wanted: it stops, and this one runs after it.
    abort_ = true;
    // Requests do not queue up: if folders B and then C are asked for while A is being scanned,
    // the second call overwrites pendingSelect_ and the loop below runs once more, for current_,
    // which is C by then.
    pending_ = true;
    pendingSelect_ = selectName;
    return;
  }
  std::string select = selectName;
  for (;;) {
    QPointer<TDirBrowser> self(this);
    RunListing(select);
    // The panel may have been deleted during the scan, so self is tested before the member
    // pending_ is touched. pending_ is then cleared before the next run, so that a request
    // arriving during that run is noticed.
    if (!self || !pending_) return;
    pending_ = false;
    select = pendingSelect_;
  }
}

void TDirBrowser::RunListing(const std::string& selectName) {
  // A stop meant for an earlier listing must not end this one.
  abort_ = false;
  SetListingState(true);
  grid_->SetRowCount(1);  // cut to the title row
  ShowPath();

  // Events are let through every few tens of milliseconds: often enough for a window that answers
  // at once, seldom enough to cost nothing next to the file tests. The wait box (and with it the
  // status text) comes only for a listing that takes a while, so that entering a small folder
  // neither flashes a box nor wipes the status bar.
  const auto pumpInterval = std::chrono::milliseconds(pumpMs_);
  const auto waitDelay = std::chrono::milliseconds(waitMs_);
  QPointer<TDirBrowser> self(this);
  const Clock::time_point start = Clock::now();
  Clock::time_point lastPump = start;
  bool waitShown = false;
  int shownPercent = 0;
  const Progress progress{[&](int percent) {
    const Clock::time_point now = Clock::now();
    // Between pumps the scan goes on at once. With an interval of 50 ms, a call 20 ms after the
    // last pump returns here, while one after 60 ms goes on to handle events.
    if (now - lastPump < pumpInterval) return true;
    lastPump = now;
    if (!waitShown && now - start >= waitDelay) {
      waitShown = true;
      services_.ShowWait(kWaitText);
    }
    // A percentage is passed on when it differs from the last one shown; 0 is left to the reset
    // after the scan.
    if (waitShown && percent != shownPercent && percent > 0) {
      shownPercent = percent;
      services_.ShowProgress(percent);
    }
    // User input is handled here too, so a click can start another ListDirectory, set abort_ or
    // destroy the panel. That is why self is checked before abort_ in the result, where false asks
    // the scan to stop.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return self && !abort_;
  }};
  const DirListing listing = listDirectory(current_, progress);
  // Once the panel is gone no member may be used; up to here the code after the scan has touched
  // only locals.
  if (!self) return;
  if (waitShown) {
    services_.ShowProgress(0);
    services_.ShowWait("");
  }
  SetListingState(false);
  if (pending_) return;  // another folder is wanted: this one is not shown

  // A stopped listing is shown as well, with the entries found so far, and the status text gives
  // their number. For an unreadable folder the error message takes precedence.
  FillGrid(listing, selectName);
  if (!listing.readable) {
    services_.ShowStatus("Cannot read directory: " + current_ + " (" + listing.error + ")");
  } else if (listing.aborted) {
    services_.ShowStatus("Listing stopped: " + std::to_string(listing.entries.size()) + " entries shown");
  }
}

void TDirBrowser::FillGrid(const DirListing& listing, const std::string& selectName) {
  const int n = static_cast<int>(listing.entries.size());
  // Painting stays off until the rows are filled, sorted and scrolled, so the unsorted state never
  // shows.
  grid_->setUpdatesEnabled(false);
  // One row more than there are entries, for the titles: 3 entries make 4 rows, and entry 0 goes
  // into row 1.
  grid_->SetRowCount(n + 1);
  grid_->BeginUpdate();
  for (int i = 0; i < n; ++i) {
    const DirEntry& e = listing.entries[static_cast<size_t>(i)];
    grid_->SetCells(0, i + 1, decoded(e.name));
    grid_->SetCells(1, i + 1, QString());
    // The cell text is the decoded name for the eye; RowName reads these untouched bytes, which
    // sorting and path building rely on.
    grid_->SetObjects(0, i + 1, QByteArray::fromStdString(e.name));
    grid_->SetImgIdxs(0, i + 1, e.kind);
  }
  grid_->EndUpdate();
  grid_->SortRows();
  // The first entry is the fallback when selectName is empty or not found; -1 leaves an empty
  // folder without a selection. The search has to come after SortRows, which moves the rows.
  int row = n > 0 ? 1 : -1;
  if (!selectName.empty()) {
    for (int r = 1; r <= n; ++r) {
      if (RowName(r) == selectName) {
        row = r;
        break;
      }
    }
  }
  if (row > 0) {
    grid_->SelectCell(0, row);
    grid_->scrollTo(grid_->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
  }
  grid_->setUpdatesEnabled(true);
}

void TDirBrowser::SetListingTimes(int pumpMs, int waitMs) {
  // Negative times become 0. A pump time of 0 handles events on every progress call, and a wait
  // time of 0 brings up the wait box at the first pump.
  pumpMs_ = std::max(0, pumpMs);
  waitMs_ = std::max(0, waitMs);
}

void TDirBrowser::AbortListing() {
  // This just raises a flag; the scan learns of it from the progress callback's result after
  // events have been handled.
  if (listing_) abort_ = true;
}

void TDirBrowser::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShowPath();  // the folder's name is shortened to the width
}

void TDirBrowser::hideEvent(QHideEvent* event) {
  AbortListing();
  QWidget::hideEvent(event);
}

// ----- moving -----

std::string TDirBrowser::MoveTo(const std::string& path) {
  // The old folder is kept because the result depends on it: going from /data/lines to \"..\"
  // returns \"lines\", so that the parent's list selects the folder just left. Other moves return
  // an empty name.
  const std::string left = current_;
  const std::string target = resolveDirectory(current_, path);
  // Before the first folder is set there is nothing to go back to, so an empty path is not
  // recorded.
  if (!current_.empty()) history_.push_back(current_);
  current_ = target;
  ShowPath();
  if (hooks_.directoryChanged) hooks_.directoryChanged(decoded(current_));
  return lastPathComponent(path) == ".." ? lastPathComponent(left) : std::string();
}

// MoveTo runs first and sets current_, which the listing then reads. If a scan is already running,
// ListDirectory stops it and the new folder follows.
void TDirBrowser::ChangeDirectory(const std::string& path) { ListDirectory(MoveTo(path)); }

void TDirBrowser::Back() {
  if (history_.empty()) return;
  const std::string dir = history_.back();
  // The entry is removed before the folder is tested, so one that no longer exists costs a single
  // press and the next press tries the one before it. The folder being left is not added to the
  // history.
  history_.pop_back();
  if (!isDirectoryPath(dir)) return;  // gone meanwhile: dropped
  current_ = dir;
  ShowPath();
  if (hooks_.directoryChanged) hooks_.directoryChanged(decoded(current_));
  ListDirectory(std::string());
}

void TDirBrowser::Refresh() { ListDirectory(std::string()); }

void TDirBrowser::ToggleSort() {
  SetSortOrder(sortOrder_ == 1 ? -1 : 1);
  if (hooks_.sortOrderChanged) hooks_.sortOrderChanged(sortOrder_);
  // The entry that was current stays current.
  const int row = grid_->Row();
  // The name is taken before sorting, since the row number means another entry afterwards. With
  // the title row current, or no row, the search below is skipped.
  const std::string name = row > 0 ? RowName(row) : std::string();
  grid_->SortRows();
  for (int r = 1; row > 0 && r < grid_->GetRowCount(); ++r) {
    if (RowName(r) == name) {
      grid_->SelectCell(0, r);
      grid_->scrollTo(grid_->model()->index(r, 0));
      break;
    }
  }
}

void TDirBrowser::OpenDirectory() {
  // Does nothing without a chooser or when the choice comes back empty.
  if (!hooks_.chooseDirectory) return;
  const QString chosen = hooks_.chooseDirectory(decoded(current_));
  if (chosen.isEmpty()) return;
  // current_ is already the chosen folder when showPanel is called, so a listing started from
  // there scans the right one.
  const std::string select = MoveTo(encoded(chosen));
  // A hidden panel is listed as it is shown; a shown one now.
  if (hooks_.panelShown && !hooks_.panelShown() && hooks_.showPanel)
    hooks_.showPanel();
  else
    ListDirectory(select);
}

// ----- grid events -----

void TDirBrowser::GridClick() {
  // During a scan the grid has been cut to its title row and events still arrive, so clicks are
  // ignored.
  if (listing_) return;
  if (hooks_.confirmPendingChanges && !hooks_.confirmPendingChanges()) return;
  const int row = grid_->Row();
  if (row <= 0) return;
  const std::string path = joinPath(current_, RowName(row));
  // A click on a folder ends here. A double click sends a click first, so opening is limited to
  // non-folders and entering is left to GridDblClick.
  if (!isDirectoryPath(path) && hooks_.openFile) hooks_.openFile(decoded(path));
}

void TDirBrowser::GridDblClick() {
  if (listing_) return;
  const int row = grid_->Row();
  if (row <= 0) return;
  // The name is copied out first, because the listing that follows empties the grid.
  const std::string name = RowName(row);
  if (isDirectoryPath(joinPath(current_, name))) ChangeDirectory(name);
}

void TDirBrowser::GridEnter() {
  const int row = grid_->Row();
  if (row <= 0 || listing_) return;
  // A folder is entered; a file is opened, so that the keyboard alone can pick files too.
  if (isDirectoryPath(joinPath(current_, RowName(row))))
    GridDblClick();
  else
    GridClick();
}

// Sees the grid's keys before the grid does. Returning true consumes Enter, so the grid does not
// act on it as well; Escape is taken during a scan and otherwise passed on.
bool TDirBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      GridEnter();
      return true;
    }
    if (key->key() == Qt::Key_Escape && listing_) {
      AbortListing();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace lumbra
