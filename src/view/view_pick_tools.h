#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "graphics/gfx.h"
#include "plot/gfx_lines_obj.h"
#include "plot/t_pick_set.h"

class QColor;
class QComboBox;
class QLineEdit;
class QMenu;
class QPainter;
class QPoint;
class QToolBar;
class QToolButton;
class QWidget;

namespace lumbra {

class MessageServices;
class TSeisWinTmp;

// The pick tools of the seismic view: the pick toolbar and its pop-up menu, the pick-line sets with
// their overlay, the selection modes and the moving of marked picks. The view owns it, shows its
// widgets and hands it the pointer events that belong to picking.
class TViewPickTools {
 public:
  // messages receives the alerts of failed picks and of the pick files (not owned, may be null).
  TViewPickTools(TSeisWinTmp& view, MessageServices* messages);
  TViewPickTools(const TViewPickTools&) = delete;
  TViewPickTools& operator=(const TViewPickTools&) = delete;

  // Makes the hidden pick toolbar (LinePanel) and the pick menu (SelMenu), children of the view.
  void Build();

  void SetColorTable(const std::array<uint32_t, 16>& colours);
  const std::array<uint32_t, 16>& ColorTable() const { return colorTable_; }

  TPickSet& Picks() { return picks_; }
  GfxLinesObj& PickLines() { return linesObj_; }
  DataPoint PickPosition(int x, int y) const;
  QPoint PickToBox(double time, double trace) const;

  bool Picking() const { return picking_; }
  bool MovingSelection() const { return moving_; }
  int SelectionMode() const { return selMode_; }

  // The toolbar's and the menu's actions.
  void PickButtonClick();
  void SelectionButtonClick(int mode);
  void DelSelBtnClick();
  void PkUpdBtnClick();
  void SaveBtnClick();
  void LoadBtnClick();
  void LnameChange(const QString& text);
  void BreakLine();
  void RemoveLastPoint();
  void CancelLastLine();
  void EndPicking();
  void RefreshPickNames();

  // Pointer events on the section (paint-box pixels).
  void AddPickPoint(int x, int y);
  void SelectPicksAt(int x, int y, bool add);
  void StartMove(int x, int y);
  void StopMove() { moving_ = false; }
  void MoveSelection(int x, int y);
  void TrackRubberLine(int x, int y);
  // The pick menu at a global position (or the view's replacement for it).
  void PopupMenu(const QPoint& globalPos);

  // Draws the pick lines, the marks and the rubber line over the section.
  void PaintOverlay(QPainter& painter);

  QWidget* LinePanel() const { return linePanel_; }
  QToolBar* ToolBar2() const { return toolBar2_; }
  QMenu* SelMenu() const { return selMenu_; }

 private:
  void UpdateSelectionButtons();
  void UpdateColourBox();
  double PickWidthFromEdit() const;
  QColor TableColour(int index) const;

  TSeisWinTmp& view_;
  MessageServices* messages_ = nullptr;

  bool picking_ = false;
  int selMode_ = 0;  // 0 none, 1 pick-line sets, 2 lines, 3 points, 4 move
  bool moving_ = false;
  DataPoint dragPoint_;
  bool rubberLine_ = false;  // dragPoint_ is the end of the rubber line while picking
  std::array<uint32_t, 16> colorTable_{};
  TPickSet picks_;
  GfxLinesObj linesObj_;
  bool updatingNames_ = false;

  QMenu* selMenu_ = nullptr;
  QWidget* linePanel_ = nullptr;
  QToolBar* toolBar2_ = nullptr;
  QToolButton* pickButton_ = nullptr;
  QToolButton* pkSelBtn_ = nullptr;
  QToolButton* lnSelBtn_ = nullptr;
  QToolButton* ptSelBtn_ = nullptr;
  QToolButton* movSelBtn_ = nullptr;
  QToolButton* delSelBtn_ = nullptr;
  QComboBox* lnameCb_ = nullptr;
  QLineEdit* lwidthEd_ = nullptr;
  QComboBox* lcolorCb_ = nullptr;
  QToolButton* pkUpdBtn_ = nullptr;
  QToolButton* saveBtn_ = nullptr;
  QToolButton* loadBtn_ = nullptr;
};

}  // namespace lumbra
