// The pick tools of the seismic view: the pick toolbar, the pick menu, the selection modes and the
// pick overlay drawn over the section.
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "data/seis_file.h"
#include "util/error.h"
#include "util/message_services.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_box.h"
#include "view/tool_glyphs.h"
#include "view/view_cursors.h"

namespace lumbra {

namespace {

constexpr const char* kPickHint = "Click Right Mouse Button to Show Menu";
constexpr const char* kPickFilter = "Text files (*.txt);;All files (*)";

// Without a precision argument, to_chars writes the fewest digits that read back as the same
// double, so 0.6 shows as "0.6". It adds no terminating zero, hence the string is cut at r.ptr.
std::string ShortestNumber(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A null hint leaves the button without a tooltip text of its own. The bar is the parent and owns
// the button, so the returned pointer is only for wiring and state changes.
QToolButton* MakeButton(QToolBar* bar, const char* name, ToolGlyphs::Glyph glyph,
                        const char* hint, bool checkable) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QLatin1String(name));
  b->setIcon(ToolGlyphs::Icon(glyph));
  b->setAutoRaise(true);
  b->setCheckable(checkable);
  if (hint) b->setToolTip(QLatin1String(hint));
  bar->addWidget(b);
  return b;
}

}  // namespace

// --- toolbar ---------------------------------------------------------------------------------------

void TSeisWinTmp::BuildPickTools() {
  linePanel_ = new QWidget(this);
  linePanel_->setObjectName(QStringLiteral("LinePanel"));
  auto* layout = new QHBoxLayout(linePanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  toolBar2_ = new QToolBar(linePanel_);
  toolBar2_->setObjectName(QStringLiteral("ToolBar2"));
  toolBar2_->setIconSize(QSize(16, 16));
  layout->addWidget(toolBar2_);

  pickButton_ = MakeButton(toolBar2_, "PickButton", ToolGlyphs::kPick, "Pick", true);
  pkSelBtn_ = MakeButton(toolBar2_, "PkSelBtn", ToolGlyphs::kSelectSets, nullptr, true);
  lnSelBtn_ = MakeButton(toolBar2_, "LnSelBtn", ToolGlyphs::kSelectLines, "Add Picks", true);
  ptSelBtn_ = MakeButton(toolBar2_, "PtSelBtn", ToolGlyphs::kSelectPoints, "Remove Picks", true);
  movSelBtn_ = MakeButton(toolBar2_, "MovSelBtn", ToolGlyphs::kMove, nullptr, true);
  delSelBtn_ = MakeButton(toolBar2_, "DelSelBtn", ToolGlyphs::kDelete, nullptr, false);

  lnameCb_ = new QComboBox(toolBar2_);
  lnameCb_->setObjectName(QStringLiteral("LnameCb"));
  lnameCb_->setEditable(true);
  // Typed text must not become an item by itself: RefreshPickNames relies on item i standing for
  // pick set i when it selects CurrentIndex().
  lnameCb_->setInsertPolicy(QComboBox::NoInsert);
  lnameCb_->setToolTip(QStringLiteral("Pick Name"));
  lnameCb_->setMinimumContentsLength(12);
  toolBar2_->addWidget(lnameCb_);

  lwidthEd_ = new QLineEdit(QStringLiteral("0.6"), toolBar2_);
  lwidthEd_->setObjectName(QStringLiteral("LwidthEd"));
  lwidthEd_->setToolTip(QStringLiteral("Pick Line Width"));
  lwidthEd_->setMaximumWidth(48);
  toolBar2_->addWidget(lwidthEd_);

  lcolorCb_ = new QComboBox(toolBar2_);
  lcolorCb_->setObjectName(QStringLiteral("LcolorCb"));
  lcolorCb_->setToolTip(QStringLiteral("Pick Color"));
  lcolorCb_->setIconSize(QSize(32, 12));
  // The sixteen entries must exist before UpdateColourBox runs, because it only puts icons on
  // items already there. The item index is the colour index stored in a pick set.
  for (int i = 0; i < 16; ++i) lcolorCb_->addItem(QString());
  UpdateColourBox();
  lcolorCb_->setCurrentIndex(1);
  toolBar2_->addWidget(lcolorCb_);

  pkUpdBtn_ = MakeButton(toolBar2_, "PkUpdBtn", ToolGlyphs::kUpdate,
                         "Update/Rename Current Picks", false);
  saveBtn_ = MakeButton(toolBar2_, "SaveBtn", ToolGlyphs::kSave, nullptr, false);
  loadBtn_ = MakeButton(toolBar2_, "LoadBtn", ToolGlyphs::kLoad, nullptr, false);

  // The buttons are wired to clicked, which setChecked() does not emit, so handlers can correct
  // button states without calling themselves again. Qt has already flipped a checkable button when
  // clicked arrives, so PickButtonClick reads the new state.
  connect(pickButton_, &QToolButton::clicked, this, [this] { PickButtonClick(); });
  connect(pkSelBtn_, &QToolButton::clicked, this, [this] { SelectionButtonClick(1); });
  connect(lnSelBtn_, &QToolButton::clicked, this, [this] { SelectionButtonClick(2); });
  connect(ptSelBtn_, &QToolButton::clicked, this, [this] { SelectionButtonClick(3); });
  connect(movSelBtn_, &QToolButton::clicked, this, [this] { SelectionButtonClick(4); });
  connect(delSelBtn_, &QToolButton::clicked, this, [this] { DelSelBtnClick(); });
  connect(pkUpdBtn_, &QToolButton::clicked, this, [this] { PkUpdBtnClick(); });
  connect(saveBtn_, &QToolButton::clicked, this, [this] { SaveBtnClick(); });
  connect(loadBtn_, &QToolButton::clicked, this, [this] { LoadBtnClick(); });
  // Choosing the entry already shown leaves the text unchanged and emits only textActivated, while
  // typing emits only editTextChanged, so both are needed. When both fire for one choice, the
  // second call just selects the same set again.
  connect(lnameCb_, &QComboBox::textActivated, this, [this](const QString& t) { LnameChange(t); });
  connect(lnameCb_, &QComboBox::editTextChanged, this, [this](const QString& t) { LnameChange(t); });

  // Hidden: no command of the program shows it.
  linePanel_->hide();
  linePanel_->installEventFilter(this);

  selMenu_ = new QMenu(this);
  selMenu_->setObjectName(QStringLiteral("SelMenu"));
  selMenu_->addAction(QStringLiteral("&Break Line"), this, [this] { BreakLine(); });
  selMenu_->addAction(QStringLiteral("Remove Last &Point"), this, [this] { RemoveLastPoint(); });
  selMenu_->addAction(QStringLiteral("Cancel Last &Line"), this, [this] { CancelLastLine(); });
  selMenu_->addAction(QStringLiteral("&End Picking"), this, [this] { EndPicking(); });
  // This entry has no handler: choosing it closes the menu and leaves picking on.
  selMenu_->addAction(QStringLiteral("&Close Menu"));
}

bool TSeisWinTmp::eventFilter(QObject* watched, QEvent* event) {
  // The panel takes room in the layout only while shown, so the other panels are placed again on
  // both events. The event is still passed on, so the panel handles it as usual.
  if (watched == linePanel_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
    LayoutPanels();
  return QWidget::eventFilter(watched, event);
}

QColor TSeisWinTmp::TableColour(int index) const {
  if (index < 0 || index > 15) return QColor(Qt::black);
  const uint32_t v = colorTable_[static_cast<size_t>(index)];
  // Red is in the lowest byte, then green, then blue: 0x000000FF gives (255, 0, 0) and 0x00FF0000
  // gives (0, 0, 255). The top byte is ignored.
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

// Each colour is a filled rectangle inset by one pixel.
void TSeisWinTmp::UpdateColourBox() {
  const QSize size = lcolorCb_->iconSize();
  for (int i = 0; i < 16 && i < lcolorCb_->count(); ++i) {
    QPixmap swatch(size);
    swatch.fill(Qt::white);
    {
      // The inner block ends the painter before the pixmap is handed to QIcon; a pixmap should not
      // be copied while a painter is still active on it.
      QPainter g(&swatch);
      g.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), TableColour(i));
    }
    lcolorCb_->setItemIcon(i, QIcon(swatch));
  }
}

void TSeisWinTmp::SetColorTable(const std::array<uint32_t, 16>& colours) {
  // Pick sets hold a colour index, not a colour, so a new table recolours existing picks at the
  // next paint. The colour box must already be built, as its icons are redrawn here.
  colorTable_ = colours;
  UpdateColourBox();
  RefreshOverlay();
}

// The width box reads like "%lf": a leading number, 0 when there is none.
double TSeisWinTmp::PickWidthFromEdit() const {
  const std::string text = lwidthEd_->text().toStdString();
  double w = 0;
  // Text after the number is ignored, so "0.8 mm" gives 0.8. A result of 0 still draws, because
  // PaintOverlay uses at least one pixel.
  if (std::sscanf(text.c_str(), "%lf", &w) != 1) w = 0;
  return w;
}

void TSeisWinTmp::UpdateSelectionButtons() {
  // A click has already toggled the pressed button by itself; setting all four from selMode_
  // brings them back in step, with at most one down.
  pkSelBtn_->setChecked(selMode_ == 1);
  lnSelBtn_->setChecked(selMode_ == 2);
  ptSelBtn_->setChecked(selMode_ == 3);
  movSelBtn_->setChecked(selMode_ == 4);
}

void TSeisWinTmp::RefreshPickNames() {
  // Clearing and filling the box changes its edit text, which would call LnameChange and so drop
  // the marks and switch the current set. The flag makes that handler return at once.
  updatingNames_ = true;
  lnameCb_->clear();
  for (int i = 0; i < picks_.Count(); ++i)
    lnameCb_->addItem(QString::fromStdString(picks_.GetSet(i).Name()));
  if (TPicks* set = picks_.CurrentSet()) {
    lnameCb_->setCurrentIndex(picks_.CurrentIndex());
    // An index outside the box leaves the shown colour alone; PaintOverlay draws such a set in
    // black if the table lacks it too.
    if (set->Colour() >= 0 && set->Colour() < lcolorCb_->count())
      lcolorCb_->setCurrentIndex(set->Colour());
    lwidthEd_->setText(QString::fromStdString(ShortestNumber(set->Width())));
  }
  updatingNames_ = false;
}

void TSeisWinTmp::PickButtonClick() {
  if (pickButton_->isChecked()) {
    const std::string name = lnameCb_->currentText().trimmed().toStdString();
    if (name.empty()) {
      // The click has already pressed the button, so it has to be released when there is no name
      // to pick under. The same holds after an error below.
      pickButton_->setChecked(false);
      return;
    }
    const double width = PickWidthFromEdit();
    try {
      // A known name continues that set, any other starts a new one. Both branches must leave the
      // wanted set current, since name, colour and width are then written to CurrentSet().
      const int found = picks_.FindByName(name);
      if (found >= 0) {
        picks_.SetCurrent(found);
      } else {
        picks_.AddSet(std::make_unique<TPicks>());
      }
    } catch (const Error& e) {
      if (messages_) messages_->ShowAlert(e.what());
      pickButton_->setChecked(false);
      return;
    }
    TPicks* set = picks_.CurrentSet();
    set->SetName(name);
    set->SetColour(lcolorCb_->currentIndex());
    set->SetWidth(width);
    RefreshPickNames();
    RefreshOverlay();
    scrollBox_->PaintBox()->setCursor(ViewCursors::Cursor(ViewCursors::kPen));
    scrollBox_->setToolTip(QLatin1String(kPickHint));
    pickButton_->setChecked(true);
    picking_ = true;
  } else {
    rubberLine_ = false;
    scrollBox_->PaintBox()->unsetCursor();
    scrollBox_->setToolTip(QString());
    pickButton_->setChecked(false);
    picking_ = false;
    RefreshOverlay();
  }
}

void TSeisWinTmp::SelectionButtonClick(int mode) {
  // Any of the four buttons first leaves an active mode: with mode 1 on, clicking the button of
  // mode 3 gives mode 0, and a second click gives 3.
  if (selMode_ != 0) {
    selMode_ = 0;
    scrollBox_->PaintBox()->unsetCursor();
    UpdateSelectionButtons();
    // Entering a mode cleared the trace but left curTrace_ alone, so the earlier selection can be
    // restored from it.
    SelectTrace(curTrace_);
  } else {
    selMode_ = std::clamp(mode, 1, 4);
    scrollBox_->PaintBox()->setCursor(ViewCursors::SelectionCursor(selMode_));
    UpdateSelectionButtons();
    trace_.ClearTrace();
    inner_.RebuildMember(&trace_);
    Redraw();
  }
}

void TSeisWinTmp::DelSelBtnClick() {
  if (!picks_.CurrentSet()) return;
  // The current set is only tested for presence; the deletion is asked of picks_ as a whole, so
  // the names are rebuilt as well as the overlay.
  picks_.DeleteMarked();
  RefreshPickNames();
  RefreshOverlay();
}

void TSeisWinTmp::PkUpdBtnClick() {
  const std::string name = lnameCb_->currentText().trimmed().toStdString();
  // Typing the name of another existing set has already made that one current through LnameChange,
  // so the update then goes to it. A name not found leaves the current set in place, which is how
  // a rename works.
  TPicks* set = picks_.CurrentSet();
  if (name.empty() || !set) return;
  set->SetName(name);
  set->SetColour(lcolorCb_->currentIndex());
  set->SetWidth(PickWidthFromEdit());
  RefreshPickNames();
  RefreshOverlay();
}

namespace {

// The pick-set file chosen in a file dialog (for saving or for loading an existing file); empty
// when none was.
std::string askPickFile(QWidget* parent, bool save) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QLatin1String(save ? "PickSaveDialog" : "PickLoadDialog"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QLatin1String(kPickFilter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void TSeisWinTmp::SaveBtnClick() {
  // PickSaveFileName, when set, replaces the dialog. An empty path from either means nothing is
  // saved.
  const std::string path = PickSaveFileName ? PickSaveFileName() : askPickFile(this, true);
  if (path.empty()) return;
  picks_.SavePicks(path, messages_);
}

void TSeisWinTmp::LoadBtnClick() {
  const std::string path = PickLoadFileName ? PickLoadFileName() : askPickFile(this, false);
  if (path.empty()) return;
  picks_.LoadPicks(path, messages_);
  RefreshPickNames();
  RefreshOverlay();
}

void TSeisWinTmp::LnameChange(const QString& text) {
  if (updatingNames_) return;
  const std::string name = text.trimmed().toStdString();
  if (name.empty()) return;
  const int found = picks_.FindByName(name);
  // This runs on every edit, so unfinished names are normal and change nothing. With sets "a" and
  // "ab", typing "ab" selects "a" first and then "ab".
  if (found < 0) return;
  // Marks are dropped on a switch, so a later delete or drag does not act on picks marked earlier.
  picks_.SetAllMarks(0);
  picks_.SetCurrent(found);
  const TPicks& set = picks_.GetSet(found);
  updatingNames_ = true;
  if (set.Colour() >= 0 && set.Colour() < lcolorCb_->count()) lcolorCb_->setCurrentIndex(set.Colour());
  // The boxes are filled directly here: RefreshPickNames would clear the name box while the user
  // is typing in it.
  lwidthEd_->setText(QString::fromStdString(ShortestNumber(set.Width())));
  updatingNames_ = false;
  RefreshOverlay();
}

// --- pick menu -------------------------------------------------------------------------------------

void TSeisWinTmp::BreakLine() {
  TPicks* set = picks_.CurrentSet();
  // An empty last line already serves as the break, so repeated use does not pile up empty lines.
  if (!set || set->Count() == 0 || set->GetLine(set->Count() - 1).Count() == 0) return;
  try {
    set->NewLine();
  } catch (const Error& e) {
    if (messages_) messages_->ShowAlert(e.what());
  }
}

void TSeisWinTmp::RemoveLastPoint() {
  TPicks* set = picks_.CurrentSet();
  if (!set) return;
  set->RemoveLastPoint();
  RefreshOverlay();
}

void TSeisWinTmp::CancelLastLine() { RefreshOverlay(); }

void TSeisWinTmp::EndPicking() {
  picking_ = false;
  rubberLine_ = false;
  scrollBox_->PaintBox()->unsetCursor();
  scrollBox_->setToolTip(QString());
  // setChecked() does not emit clicked, so PickButtonClick is not entered; the state it would
  // reset is reset here.
  pickButton_->setChecked(false);
  Redraw();
}

// --- picking and selecting -------------------------------------------------------------------------

void TSeisWinTmp::AddPickPoint(int x, int y) {
  TPicks* set = picks_.CurrentSet();
  if (!set) return;
  // The pick is stored as time and data trace, not pixels, so it stays on its trace when the view
  // is scrolled, zoomed or reversed.
  const DataPoint p = PickPosition(x, y);
  try {
    set->AddPoint(p.time, p.trace);
  } catch (const Error& e) {
    if (messages_) messages_->ShowAlert(e.what());
  }
  RefreshOverlay();
}

// Selects the pick object nearest to the pointer, measured on paper (millimetres).
void TSeisWinTmp::SelectPicksAt(int x, int y, bool add) {
  // Marks go before the search, so a plain click that finds nothing deselects everything.
  if (!add) picks_.SetAllMarks(0);
  const DataPoint p = PickPosition(x, y);
  const int s = picks_.FindNearest(p.time, p.trace, timeScale_, traceScale_);
  if (s >= 0) {
    picks_.SetCurrent(s);
    TPicks& set = picks_.GetSet(s);
    // Line and point come from the FindNearest call above, so no other search may run in between.
    // Both are range-checked before use.
    const int l = picks_.FoundLine();
    const int i = picks_.FoundPoint();
    // Mode 1 marks the whole set and mode 2 the line; modes 3 and 4 both mark just the point.
    if (selMode_ == 1) {
      set.SetAllMarks(1);
    } else if (l >= 0 && l < set.Count()) {
      TPickLine& line = set.GetLine(l);
      if (selMode_ == 2) {
        line.SetAllMarks(1);
      } else if (i >= 0 && i < line.Count()) {
        line.SetMark(i, 1);
      }
    }
  }
  RefreshPickNames();
  RefreshOverlay();
}

// --- overlay ---------------------------------------------------------------------------------------

void TSeisWinTmp::RefreshOverlay() {
  // The canvas still holds the visible part: show it again instead of rendering it.
  if (sectionCanvas_.HasPixels() && sectionCanvas_.Width() == PageWidth() &&
      sectionCanvas_.Height() == PageHeight() && sectionCanvas_.OriginX() == HorzPosition() &&
      sectionCanvas_.OriginY() == VertPosition())
    sectionRendered_ = true;
  // update() only queues a repaint, so several refreshes in one handler cost one paint. If the
  // canvas does not match the view, sectionRendered_ keeps its value.
  scrollBox_->PaintBox()->update();
}

void TSeisWinTmp::PaintOverlay(QPainter& painter) {
  painter.save();
  const double ppmX = linesObj_.PixelsPerMmX();
  for (int s = 0; s < picks_.Count(); ++s) {
    const TPicks& set = picks_.GetSet(s);
    const QColor colour = TableColour(set.Colour());
    // Width is in millimetres: 0.5 at 4 pixels per mm gives 2 pixels, and 0 is raised to 1 so the
    // line stays visible.
    const int width = std::max(1, TruncToInt32(set.Width() * ppmX));
    const QPen solid(colour, width, Qt::SolidLine);
    QPen dashed(colour, 0, Qt::DashLine);
    for (int l = 0; l < set.Count(); ++l) {
      const TPickLine& line = set.GetLine(l);
      if (line.Count() == 0) continue;
      QPolygon points;
      points.reserve(line.Count());
      for (int i = 0; i < line.Count(); ++i) points << PickToBox(line.Time(i), line.Trace(i));

      // A marked line before this one leaves XOR mode and the dashed pen behind, so mode and pen
      // are set afresh for each line.
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.setPen(solid);
      painter.setBrush(Qt::NoBrush);
      for (const QPoint& p : points) {
        painter.drawLine(p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3);
        painter.drawLine(p.x() - 3, p.y() + 3, p.x() + 3, p.y() - 3);
      }
      painter.drawPolyline(points);

      if (line.MarkedCount() > 0) {
        // XOR keeps the dashes visible on the line's own colour: a red dash over the red line
        // turns black, and over white it turns cyan.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(dashed);
        for (int i = 0; i < points.size(); ++i) {
          const QPoint& p = points[i];
          painter.drawLine(p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3);
          painter.drawLine(p.x() - 3, p.y() + 3, p.x() + 3, p.y() - 3);
          painter.drawRect(QRect(QPoint(p.x() - 3, p.y() - 3), QPoint(p.x() + 3, p.y() + 3)));
          // Every point of a line with marks gets the small box; the larger outer box singles out
          // the marked points themselves.
          if (line.Mark(i) != 0)
            painter.drawRect(QRect(QPoint(p.x() - 5, p.y() - 5), QPoint(p.x() + 5, p.y() + 5)));
        }
        painter.drawPolyline(points);
      }
    }
  }

  // The rubber line from the last pick to the pointer.
  if (picking_ && rubberLine_) {
    if (TPicks* set = picks_.CurrentSet(); set && set->Count() > 0) {
      const TPickLine& last = set->GetLine(set->Count() - 1);
      // After a line break the last line is empty, so no rubber line is drawn until its first
      // point is set.
      if (last.Count() > 0) {
        const int n = last.Count() - 1;
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(TableColour(set->Colour()),
                            std::max(1, TruncToInt32(set->Width() * ppmX))));
        painter.drawLine(PickToBox(last.Time(n), last.Trace(n)),
                         PickToBox(dragPoint_.time, dragPoint_.trace));
      }
    }
  }

  // The window-zoom rubber band, inverting what lies under it.
  if (zoomState_ == 2) {
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    // RubberBand() sorts the corners, so the frame is right whichever way the pointer was dragged.
    painter.drawRect(RubberBand());
  }
  // Gives the caller back its own pen, brush and composition mode, which may have been left at XOR
  // above.
  painter.restore();
}

}  // namespace lumbra
