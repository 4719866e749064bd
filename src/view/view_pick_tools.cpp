// The pick tools of the seismic view: the pick toolbar, the pick menu, the selection modes and the
// pick overlay drawn over the section.
#include "view/view_pick_tools.h"

#include <QComboBox>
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
#include "view/accessible_names.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_box.h"
#include "view/tool_glyphs.h"
#include "view/view_cursors.h"

namespace lumbra {

namespace {

constexpr const char* kPickHint = "Click Right Mouse Button to Show Menu";
constexpr const char* kPickFilter = "Text files (*.txt);;All files (*)";

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so 0.6 shows as "0.6", and it uses a point whatever the locale. Such text takes at most 24
// characters, so the buffer cannot run out.
std::string ShortestNumber(double v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// hint is the tool tip where the button has one; name is what a screen reader says.
QToolButton* MakeButton(QToolBar* bar, const char* name, ToolGlyphs::Glyph glyph, const char* hint,
                        const char* spokenName, bool checkable) {
  auto* b = new QToolButton(bar);
  b->setObjectName(QLatin1String(name));
  b->setIcon(ToolGlyphs::Icon(glyph));
  b->setAutoRaise(true);
  b->setCheckable(checkable);
  if (hint) b->setToolTip(QLatin1String(hint));
  // Callers give either a hint or a spoken name and pass null for the other; the one given must
  // not be null here.
  b->setAccessibleName(QLatin1String(hint ? hint : spokenName));
  bar->addWidget(b);
  return b;
}

// The pick-set file chosen in a file dialog (for saving or for loading an existing file); empty
// when none was.
std::string askPickFile(QWidget* parent, bool save) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QLatin1String(save ? "PickSaveDialog" : "PickLoadDialog"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Loading needs a file that exists, while saving may name a new one.
  if (!save) dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QLatin1String(kPickFilter));
  // Cancelling gives an empty path, which the save and load handlers take as nothing to do.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

TViewPickTools::TViewPickTools(TSeisWinTmp& view, MessageServices* messages)
    : view_(view), messages_(messages) {
  for (int i = 0; i < 16; ++i) {
    const PalEntry c = Gfx::FixedColours()[static_cast<size_t>(i)];
    // Red goes in the low byte, then green, then blue: (255, 128, 0) becomes 255 + 256 * 128 =
    // 33023. TableColour unpacks the same layout.
    colorTable_[static_cast<size_t>(i)] = c.red + 256u * c.green + 65536u * c.blue;
  }
  linesObj_.SetPicks(&picks_);
}

// --- toolbar ---------------------------------------------------------------------------------------

void TViewPickTools::Build() {
  // Build has to run before the methods that use the controls, such as SetColorTable and
  // RefreshPickNames, since they do not check that these exist.
  QWidget* owner = &view_;
  linePanel_ = new QWidget(owner);
  linePanel_->setObjectName(QStringLiteral("LinePanel"));
  auto* layout = new QHBoxLayout(linePanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  toolBar2_ = new QToolBar(linePanel_);
  toolBar2_->setObjectName(QStringLiteral("ToolBar2"));
  toolBar2_->setIconSize(QSize(16, 16));
  layout->addWidget(toolBar2_);

  pickButton_ = MakeButton(toolBar2_, "PickButton", ToolGlyphs::kPick, "Pick", nullptr, true);
  pkSelBtn_ = MakeButton(toolBar2_, "PkSelBtn", ToolGlyphs::kSelectSets, nullptr, "Select Pick Lines", true);
  lnSelBtn_ = MakeButton(toolBar2_, "LnSelBtn", ToolGlyphs::kSelectLines, "Add Picks", nullptr, true);
  ptSelBtn_ = MakeButton(toolBar2_, "PtSelBtn", ToolGlyphs::kSelectPoints, "Remove Picks", nullptr, true);
  movSelBtn_ = MakeButton(toolBar2_, "MovSelBtn", ToolGlyphs::kMove, nullptr, "Move Picks", true);
  delSelBtn_ =
      MakeButton(toolBar2_, "DelSelBtn", ToolGlyphs::kDelete, nullptr, "Delete Selected Picks", false);

  lnameCb_ = new QComboBox(toolBar2_);
  lnameCb_->setObjectName(QStringLiteral("LnameCb"));
  lnameCb_->setEditable(true);
  // Pressing Enter must not add the typed text as an entry: the list mirrors picks_ by index, and
  // RefreshPickNames is what fills it.
  lnameCb_->setInsertPolicy(QComboBox::NoInsert);
  lnameCb_->setToolTip(QStringLiteral("Pick Name"));
  lnameCb_->setAccessibleName(QStringLiteral("Pick Name"));
  lnameCb_->setMinimumContentsLength(12);
  toolBar2_->addWidget(lnameCb_);

  // The width is in millimetres; PaintOverlay multiplies it by the pixels per millimetre.
  lwidthEd_ = new QLineEdit(QStringLiteral("0.6"), toolBar2_);
  lwidthEd_->setObjectName(QStringLiteral("LwidthEd"));
  lwidthEd_->setToolTip(QStringLiteral("Pick Line Width"));
  lwidthEd_->setAccessibleName(QStringLiteral("Pick Line Width"));
  lwidthEd_->setMaximumWidth(48);
  toolBar2_->addWidget(lwidthEd_);

  lcolorCb_ = new QComboBox(toolBar2_);
  lcolorCb_->setObjectName(QStringLiteral("LcolorCb"));
  lcolorCb_->setToolTip(QStringLiteral("Pick Color"));
  lcolorCb_->setAccessibleName(QStringLiteral("Pick Color"));
  lcolorCb_->setIconSize(QSize(32, 12));
  // The entries start empty because UpdateColourBox decorates existing ones. An entry's index is
  // the colour number stored in a pick set.
  for (int i = 0; i < 16; ++i) lcolorCb_->addItem(QString());
  UpdateColourBox();
  lcolorCb_->setCurrentIndex(1);
  toolBar2_->addWidget(lcolorCb_);

  pkUpdBtn_ =
      MakeButton(toolBar2_, "PkUpdBtn", ToolGlyphs::kUpdate, "Update/Rename Current Picks", nullptr, false);
  saveBtn_ = MakeButton(toolBar2_, "SaveBtn", ToolGlyphs::kSave, nullptr, "Save Picks", false);
  loadBtn_ = MakeButton(toolBar2_, "LoadBtn", ToolGlyphs::kLoad, nullptr, "Load Picks", false);

  // The view is the context of every connection, as it owns the widgets.
  QObject::connect(pickButton_, &QToolButton::clicked, owner, [this] { PickButtonClick(); });
  QObject::connect(pkSelBtn_, &QToolButton::clicked, owner, [this] { SelectionButtonClick(1); });
  QObject::connect(lnSelBtn_, &QToolButton::clicked, owner, [this] { SelectionButtonClick(2); });
  QObject::connect(ptSelBtn_, &QToolButton::clicked, owner, [this] { SelectionButtonClick(3); });
  QObject::connect(movSelBtn_, &QToolButton::clicked, owner, [this] { SelectionButtonClick(4); });
  QObject::connect(delSelBtn_, &QToolButton::clicked, owner, [this] { DelSelBtnClick(); });
  QObject::connect(pkUpdBtn_, &QToolButton::clicked, owner, [this] { PkUpdBtnClick(); });
  QObject::connect(saveBtn_, &QToolButton::clicked, owner, [this] { SaveBtnClick(); });
  QObject::connect(loadBtn_, &QToolButton::clicked, owner, [this] { LoadBtnClick(); });
  // Choosing an entry and typing a name both lead to LnameChange. One choice may raise both
  // signals, which does no harm as the second call selects the same set again.
  QObject::connect(lnameCb_, &QComboBox::textActivated, owner, [this](const QString& t) { LnameChange(t); });
  QObject::connect(lnameCb_, &QComboBox::editTextChanged, owner,
                   [this](const QString& t) { LnameChange(t); });

  // Hidden: no command of the program shows it. The view lays itself out again when it shows.
  linePanel_->hide();
  linePanel_->installEventFilter(owner);

  selMenu_ = new QMenu(owner);
  selMenu_->setObjectName(QStringLiteral("SelMenu"));
  selMenu_->addAction(QStringLiteral("&Break Line"), owner, [this] { BreakLine(); });
  selMenu_->addAction(QStringLiteral("Remove Last &Point"), owner, [this] { RemoveLastPoint(); });
  selMenu_->addAction(QStringLiteral("Cancel Last &Line"), owner, [this] { CancelLastLine(); });
  selMenu_->addAction(QStringLiteral("&End Picking"), owner, [this] { EndPicking(); });
  // No handler is needed, since a menu closes when one of its actions is chosen.
  selMenu_->addAction(QStringLiteral("&Close Menu"));
  nameCompositeParts(linePanel_);
}

QColor TViewPickTools::TableColour(int index) const {
  // A colour number outside the table is drawn black instead of indexing past the array.
  if (index < 0 || index > 15) return QColor(Qt::black);
  const uint32_t v = colorTable_[static_cast<size_t>(index)];
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

// Each colour is a filled rectangle inset by one pixel.
void TViewPickTools::UpdateColourBox() {
  const QSize size = lcolorCb_->iconSize();
  for (int i = 0; i < 16 && i < lcolorCb_->count(); ++i) {
    QPixmap swatch(size);
    swatch.fill(Qt::white);
    {
      // The painter has to finish before the pixmap is copied into an icon, hence the inner scope.
      QPainter g(&swatch);
      g.fillRect(QRect(1, 1, size.width() - 2, size.height() - 2), TableColour(i));
    }
    lcolorCb_->setItemIcon(i, QIcon(swatch));
    lcolorCb_->setItemData(i, colourItemName(i, colorTable_[static_cast<size_t>(i)]), Qt::AccessibleTextRole);
  }
}

void TViewPickTools::SetColorTable(const std::array<uint32_t, 16>& colours) {
  colorTable_ = colours;
  // Pick sets store colour numbers rather than colours, so refreshing the swatches and the overlay
  // is enough to recolour them all.
  UpdateColourBox();
  view_.RefreshOverlay();
}

// The width box reads like "%lf": a leading number, 0 when there is none.
double TViewPickTools::PickWidthFromEdit() const {
  const std::string text = lwidthEd_->text().toStdString();
  double w = 0;
  // Text after the number is ignored: "0.8 mm" gives 0.8 and "abc" gives 0. A width of 0 is still
  // drawn, as PaintOverlay uses at least one pixel.
  if (std::sscanf(text.c_str(), "%lf", &w) != 1) w = 0;
  return w;
}

// A clicked checkable button has already toggled itself, so all four are set again from selMode_,
// which decides what is active.
void TViewPickTools::UpdateSelectionButtons() {
  pkSelBtn_->setChecked(selMode_ == 1);
  lnSelBtn_->setChecked(selMode_ == 2);
  ptSelBtn_->setChecked(selMode_ == 3);
  movSelBtn_->setChecked(selMode_ == 4);
}

void TViewPickTools::RefreshPickNames() {
  // Clearing and filling the box changes its text and so raises editTextChanged. Without this flag
  // LnameChange would react, clear the marks and switch the current set halfway through.
  updatingNames_ = true;
  lnameCb_->clear();
  for (int i = 0; i < picks_.Count(); ++i) lnameCb_->addItem(QString::fromStdString(picks_.GetSet(i).Name()));
  // With no current set, the colour and width boxes keep what they show.
  if (TPicks* set = picks_.CurrentSet()) {
    lnameCb_->setCurrentIndex(picks_.CurrentIndex());
    if (set->Colour() >= 0 && set->Colour() < lcolorCb_->count()) lcolorCb_->setCurrentIndex(set->Colour());
    lwidthEd_->setText(QString::fromStdString(ShortestNumber(set->Width())));
  }
  updatingNames_ = false;
}

void TViewPickTools::PickButtonClick() {
  TVekScrollBox* scrollBox = view_.ScrollBox();
  // Qt toggles the button before it emits clicked, so isChecked() is the state the user asks for.
  if (pickButton_->isChecked()) {
    const std::string name = lnameCb_->currentText().trimmed().toStdString();
    if (name.empty()) {
      // Picking needs a named set, so the button pops up again. setChecked does not emit clicked,
      // so this handler is not entered a second time.
      pickButton_->setChecked(false);
      return;
    }
    const double width = PickWidthFromEdit();
    try {
      // A known name continues that set, which takes over the colour and width shown; an unknown
      // name starts a new set.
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
    // This relies on AddSet having made the new set the current one, as the pointer is used
    // unchecked.
    TPicks* set = picks_.CurrentSet();
    set->SetName(name);
    set->SetColour(lcolorCb_->currentIndex());
    set->SetWidth(width);
    // The name, colour and width must be in the set by now, because RefreshPickNames overwrites
    // the controls with the set's values.
    RefreshPickNames();
    view_.RefreshOverlay();
    scrollBox->PaintBox()->setCursor(ViewCursors::Cursor(ViewCursors::kPen));
    scrollBox->setToolTip(QLatin1String(kPickHint));
    pickButton_->setChecked(true);
    picking_ = true;
  } else {
    // The rubber line is dropped with the mode, so that the next picking session does not begin
    // with a line to an old pointer position.
    rubberLine_ = false;
    scrollBox->PaintBox()->unsetCursor();
    scrollBox->setToolTip(QString());
    pickButton_->setChecked(false);
    picking_ = false;
    view_.RefreshOverlay();
  }
}

void TViewPickTools::SelectionButtonClick(int mode) {
  // While a mode is active, a click on any of the four buttons just ends it. Going from mode 1 to
  // mode 3 therefore takes two clicks: the first gives 0, the second 3.
  if (selMode_ != 0) {
    selMode_ = 0;
    view_.ScrollBox()->PaintBox()->unsetCursor();
    UpdateSelectionButtons();
    view_.ReselectTrace();
  } else {
    selMode_ = std::clamp(mode, 1, 4);
    view_.ScrollBox()->PaintBox()->setCursor(ViewCursors::SelectionCursor(selMode_));
    UpdateSelectionButtons();
    // The trace selection gives way to the pick selection: it is cleared on entering a mode, and
    // ReselectTrace is called on leaving it.
    view_.CurrentTraceObject().ClearTrace();
    view_.Section().RebuildMember(&view_.CurrentTraceObject());
    view_.Redraw();
  }
}

void TViewPickTools::DelSelBtnClick() {
  if (!picks_.CurrentSet()) return;
  picks_.DeleteMarked();
  RefreshPickNames();
  view_.RefreshOverlay();
}

void TViewPickTools::PkUpdBtnClick() {
  const std::string name = lnameCb_->currentText().trimmed().toStdString();
  TPicks* set = picks_.CurrentSet();
  // Typing a name that no set has leaves the current set in place, which is what makes renaming
  // possible. Typing an existing name has already made that set current through LnameChange, so
  // the update then goes to that set.
  if (name.empty() || !set) return;
  set->SetName(name);
  set->SetColour(lcolorCb_->currentIndex());
  set->SetWidth(PickWidthFromEdit());
  RefreshPickNames();
  view_.RefreshOverlay();
}

void TViewPickTools::SaveBtnClick() {
  // A callback set on the view replaces the file dialog; an empty result from either cancels the
  // save.
  const std::string path = view_.PickSaveFileName ? view_.PickSaveFileName() : askPickFile(&view_, true);
  if (path.empty()) return;
  picks_.SavePicks(path, messages_);
}

void TViewPickTools::LoadBtnClick() {
  const std::string path = view_.PickLoadFileName ? view_.PickLoadFileName() : askPickFile(&view_, false);
  if (path.empty()) return;
  picks_.LoadPicks(path, messages_);
  // Loading may change the sets, so the controls are filled again from picks_ before the overlay
  // is redrawn.
  RefreshPickNames();
  view_.RefreshOverlay();
}

void TViewPickTools::LnameChange(const QString& text) {
  // Set while the code itself fills the controls; such changes are not the user's.
  if (updatingNames_) return;
  const std::string name = text.trimmed().toStdString();
  if (name.empty()) return;
  const int found = picks_.FindByName(name);
  // While a name is being typed it usually matches no set yet; the current set and the marks then
  // stay as they are.
  if (found < 0) return;
  picks_.SetAllMarks(0);
  picks_.SetCurrent(found);
  // The set's own colour and width are shown so that a following Pick or Update does not write
  // another set's values into it.
  const TPicks& set = picks_.GetSet(found);
  updatingNames_ = true;
  if (set.Colour() >= 0 && set.Colour() < lcolorCb_->count()) lcolorCb_->setCurrentIndex(set.Colour());
  lwidthEd_->setText(QString::fromStdString(ShortestNumber(set.Width())));
  updatingNames_ = false;
  view_.RefreshOverlay();
}

// --- pick menu -------------------------------------------------------------------------------------

void TViewPickTools::PopupMenu(const QPoint& globalPos) {
  // A callback on the view takes the place of the built-in menu.
  if (view_.PopupSelMenu) {
    view_.PopupSelMenu(globalPos);
  } else {
    selMenu_->popup(globalPos);
  }
}

void TViewPickTools::BreakLine() {
  TPicks* set = picks_.CurrentSet();
  // A last line without points already serves as the break, so repeated calls do not pile up empty
  // lines.
  if (!set || set->Count() == 0 || set->GetLine(set->Count() - 1).Count() == 0) return;
  try {
    set->NewLine();
  } catch (const Error& e) {
    if (messages_) messages_->ShowAlert(e.what());
  }
}

void TViewPickTools::RemoveLastPoint() {
  TPicks* set = picks_.CurrentSet();
  if (!set) return;
  set->RemoveLastPoint();
  view_.RefreshOverlay();
}

void TViewPickTools::CancelLastLine() { view_.RefreshOverlay(); }

void TViewPickTools::EndPicking() {
  picking_ = false;
  rubberLine_ = false;
  view_.ScrollBox()->PaintBox()->unsetCursor();
  view_.ScrollBox()->setToolTip(QString());
  // setChecked does not emit clicked, so PickButtonClick will not run; that is why the mode,
  // cursor and hint are reset here as well.
  pickButton_->setChecked(false);
  view_.Redraw();
}

// --- picking and selecting -------------------------------------------------------------------------

// Picks are kept in data positions: with the direction reversed the trace shown at display
// position p is data trace count + 1 - p.
DataPoint TViewPickTools::PickPosition(int x, int y) const {
  // Mouse coordinates are relative to the visible box; adding the scroll positions makes them
  // canvas pixels.
  DataPoint w = view_.PixelToWorld(static_cast<double>(x) + view_.HorzPosition(),
                                   static_cast<double>(y) + view_.VertPosition());
  // The mirroring comes after the conversion, as PixelToWorld yields display positions. With 100
  // traces, display position 30 becomes data trace 71.
  if (view_.Display().reversed && view_.HasFile())
    w.trace = static_cast<double>(view_.File()->displayCount()) + 1 - w.trace;
  return w;
}

QPoint TViewPickTools::PickToBox(double time, double trace) const {
  // Mirroring twice gives the original, so the formula of PickPosition also undoes it: data trace
  // 71 is shown at 30. It has to come before WorldToPixel, which expects display positions.
  if (view_.Display().reversed && view_.HasFile())
    trace = static_cast<double>(view_.File()->displayCount()) + 1 - trace;
  const PixelPoint p = view_.WorldToPixel(time, trace);
  return QPoint(p.x - view_.HorzPosition(), p.y - view_.VertPosition());
}

void TViewPickTools::AddPickPoint(int x, int y) {
  TPicks* set = picks_.CurrentSet();
  if (!set) return;
  const DataPoint p = PickPosition(x, y);
  // A point that the set refuses is reported instead of ending the program's event handling; the
  // overlay is redrawn either way.
  try {
    set->AddPoint(p.time, p.trace);
  } catch (const Error& e) {
    if (messages_) messages_->ShowAlert(e.what());
  }
  view_.RefreshOverlay();
}

// Selects the pick object nearest to the pointer, measured on paper (millimetres).
void TViewPickTools::SelectPicksAt(int x, int y, bool add) {
  // The marks go before the search, so a click that finds nothing clears the selection unless add
  // is set.
  if (!add) picks_.SetAllMarks(0);
  const DataPoint p = PickPosition(x, y);
  // Time and trace number have different units; the two scales make their distances comparable.
  const int s = picks_.FindNearest(p.time, p.trace, view_.TimeScale(), view_.TraceScale());
  if (s >= 0) {
    picks_.SetCurrent(s);
    TPicks& set = picks_.GetSet(s);
    // These give the line and point of the FindNearest call above, so they must be read before
    // another search.
    const int l = picks_.FoundLine();
    const int i = picks_.FoundPoint();
    // Mode 1 marks the whole set, mode 2 the line found, and the remaining case the single point.
    // The indices are checked before use.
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
  view_.RefreshOverlay();
}

void TViewPickTools::StartMove(int x, int y) {
  // The start is kept as a data position, so later differences have the right sign on a reversed
  // display too.
  dragPoint_ = PickPosition(x, y);
  moving_ = true;
}

void TViewPickTools::MoveSelection(int x, int y) {
  const DataPoint w = PickPosition(x, y);
  const double dt = w.time - dragPoint_.time;
  const double dx = w.trace - dragPoint_.trace;
  if (dt != 0 || dx != 0) picks_.MoveMarked(dt, dx);
  // The reference point moves along because the marked picks have already been shifted. From trace
  // 10 to 12 to 15 the steps are 2 and 3; measured from 10 each time, they would add up to 7
  // instead of 5.
  dragPoint_ = w;
  view_.RefreshOverlay();
}

void TViewPickTools::TrackRubberLine(int x, int y) {
  // dragPoint_ is shared with the moving of picks; here it holds the free end of the rubber line.
  dragPoint_ = PickPosition(x, y);
  rubberLine_ = true;
  view_.RefreshOverlay();
}

// --- overlay ---------------------------------------------------------------------------------------

void TViewPickTools::PaintOverlay(QPainter& painter) {
  const double ppmX = linesObj_.PixelsPerMmX();
  for (int s = 0; s < picks_.Count(); ++s) {
    const TPicks& set = picks_.GetSet(s);
    const QColor colour = TableColour(set.Colour());
    // The width is truncated to whole pixels but never below 1: 0.6 mm at 4 pixels per mm is 2.4,
    // so 2, and at 1 pixel per mm it is 0.6, raised from 0 to 1.
    const int width = std::max(1, TruncToInt32(set.Width() * ppmX));
    const QPen solid(colour, width, Qt::SolidLine);
    // Width 0 is a cosmetic pen, one pixel wide whatever the painter's transformation.
    QPen dashed(colour, 0, Qt::DashLine);
    for (int l = 0; l < set.Count(); ++l) {
      const TPickLine& line = set.GetLine(l);
      if (line.Count() == 0) continue;
      QPolygon points;
      points.reserve(line.Count());
      // One box point is added per pick, so the index in points is also the pick's index in the
      // line, which Mark(i) below depends on.
      for (int i = 0; i < line.Count(); ++i) points << PickToBox(line.Time(i), line.Trace(i));

      // A marked line drawn before this one leaves the painter in XOR mode, so normal drawing is
      // restored for every line.
      painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
      painter.setPen(solid);
      painter.setBrush(Qt::NoBrush);
      for (const QPoint& p : points) {
        painter.drawLine(p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3);
        painter.drawLine(p.x() - 3, p.y() + 3, p.x() + 3, p.y() - 3);
      }
      painter.drawPolyline(points);

      if (line.MarkedCount() > 0) {
        // The dashes are combined with what is already there by XOR, so they stand out from the
        // solid line beneath. They must therefore come after it.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(dashed);
        for (int i = 0; i < points.size(); ++i) {
          const QPoint& p = points[i];
          painter.drawLine(p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3);
          painter.drawLine(p.x() - 3, p.y() + 3, p.x() + 3, p.y() - 3);
          painter.drawRect(QRect(QPoint(p.x() - 3, p.y() - 3), QPoint(p.x() + 3, p.y() + 3)));
          // Once a line has a marked pick, all its picks get the small square; the larger one
          // singles out the marked picks.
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
      // Right after BreakLine the last line is empty, so no rubber line appears until the next
      // pick gives it a starting point.
      if (last.Count() > 0) {
        const int n = last.Count() - 1;
        // The loop above may have ended in XOR mode.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(TableColour(set->Colour()), std::max(1, TruncToInt32(set->Width() * ppmX))));
        // Both ends are kept as data positions and converted on each paint, so the line stays
        // attached to the section when the view is scrolled.
        painter.drawLine(PickToBox(last.Time(n), last.Trace(n)),
                         PickToBox(dragPoint_.time, dragPoint_.trace));
      }
    }
  }
}

}  // namespace lumbra
