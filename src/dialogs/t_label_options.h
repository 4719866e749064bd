#pragma once

#include <QWidget>

#include "plot/axes_options.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class QTableWidget;
class QToolButton;

namespace lumbra {

class SeisDisplay;
class SeisHdrDescr;

// The axes dialog's header-label page: the labels chosen (header, step, start) and the headers of
// the view's file catalogue to choose from. It edits its own list; the axes dialog hands it to the
// view.
class TLabelOptions : public QWidget {
  Q_OBJECT

 public:
  // view: the view whose file's catalogue names the headers (it outlives the page).
  explicit TLabelOptions(const SeisDisplay& view, QWidget* parent = nullptr);

  // The view's labels become the page's entries; entry 0 is selected.
  void CopyLabelsFromView(const SeisDisplay& view);
  // LabList gets every header of the view's file catalogue (its row is the header index).
  void FillHeaderList();
  const LabelEntries& Entries() const { return entries_; }

  // The buttons' actions (also for tests).
  void AddSelectedHeader();
  void DeleteCurrent();
  void DeleteAll();
  void MoveUp();
  void MoveDown();
  // Makes entry i current (grid row i + 1 in the original's numbering); EdBeg and EdStp show it.
  void SelectEntry(int i);
  int CurrentEntry() const;

  QComboBox* EdStp() const { return edStp_; }
  QComboBox* EdBeg() const { return edBeg_; }
  QTableWidget* Grid() const { return grid_; }
  QListWidget* LabList() const { return labList_; }
  QWidget* Panel1() const { return panel1_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  const SeisHdrDescr& Catalogue() const;

  const SeisDisplay& view_;
  void RefillGrid();
  void ValuesEdited();
  void FitFirstColumn();

  LabelEntries entries_;
  bool filling_ = false;
  QWidget* panel1_ = nullptr;
  QComboBox* edStp_ = nullptr;
  QComboBox* edBeg_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QListWidget* labList_ = nullptr;
  QToolButton* btnAdd_ = nullptr;
  QToolButton* btnDel_ = nullptr;
  QToolButton* btnClr_ = nullptr;
  QToolButton* btnUp_ = nullptr;
  QToolButton* btnDn_ = nullptr;
};

}  // namespace lumbra
