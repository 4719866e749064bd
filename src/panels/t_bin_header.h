#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "data/binary_header_table.h"
#include "panels/header_panel_context.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QTableWidget;

namespace lumbra {

// The binary header panel: the 31 fields of the 400-byte binary header in a grid, edited in a
// working copy until the main window's "&Update" writes it into the file.
class TBinHeader : public QWidget {
  Q_OBJECT

 public:
  explicit TBinHeader(QWidget* parent = nullptr);
  void SetContext(HeaderPanelContext context) { ctx_ = std::move(context); }

  // Fills the panel from the open file; a CST file hides the grid.
  void Show(bool recovery);
  // Empties the "Value" column.
  void Clear();
  bool Modified() const { return edit_.modified(); }
  bool HasErrors() const { return edit_.hasErrors(); }
  bool Recovery() const { return recovery_; }
  const BinHeaderEdit& Edit() const { return edit_; }
  // The binary header as it will be written: the working copy, in the file's byte order.
  std::array<uint8_t, 400> EditedBinaryHeader() const;

  QTableWidget* Grid() const { return grid_; }
  QCheckBox* CkAll() const { return ckAll_; }
  QWidget* AllowEditPanel() const { return allowEditPanel_; }
  QGroupBox* RecBox() const { return recBox_; }
  QRadioButton* BigRb() const { return bigRb_; }
  QRadioButton* LitRb() const { return litRb_; }

 signals:
  // A value was edited (the main window refreshes the update bar).
  void Changed();

 private:
  void CellEdited(int row, int column);
  void ByteOrderClick();
  // Editable flags and colours of every row from the edit state.
  void Repaint();

  HeaderPanelContext ctx_;
  BinHeaderEdit edit_;
  QGroupBox* recBox_ = nullptr;
  QRadioButton* bigRb_ = nullptr;
  QRadioButton* litRb_ = nullptr;
  QWidget* allowEditPanel_ = nullptr;
  QCheckBox* ckAll_ = nullptr;
  QTableWidget* grid_ = nullptr;
  bool recovery_ = false;
  bool filling_ = false;
};

}  // namespace lumbra
