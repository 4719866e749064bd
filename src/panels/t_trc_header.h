#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "panels/header_panel_context.h"

class QComboBox;
class QTableWidget;
class QTabWidget;

namespace lumbra {

// The trace header panel: every catalogue field of the current trace's header ("&Items") and a raw
// dump of the header as 2- or 4-byte integers ("&Dump"). Read-only.
class TTrcHeader : public QWidget {
  Q_OBJECT

 public:
  explicit TTrcHeader(QWidget* parent = nullptr);
  void SetContext(HeaderPanelContext context) { ctx_ = std::move(context); }

  // Both grids from the shown file's catalogue and the dump choices, then the values.
  void Rebuild();
  // PosCb gets 1 .. header length - width + 1; the shown value is kept where it still fits.
  void FillPositions();
  // The values of the current trace (recovery: of the first trace, read from the file).
  void ShowValues(bool recovery);
  void ClearValues();

  QTabWidget* Pages() const { return pages_; }
  QTableWidget* Grid() const { return grid_; }
  QTableWidget* DumpGrid() const { return dumpGrid_; }
  QComboBox* FmtCb() const { return fmtCb_; }
  QComboBox* PosCb() const { return posCb_; }

 private:
  int Width() const;
  int FirstByte() const;
  int HeaderLength() const;
  // The catalogue of the context (an empty one when it has none).
  const SeisHdrDescr& Catalogue() const;

  HeaderPanelContext ctx_;
  QTabWidget* pages_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QTableWidget* dumpGrid_ = nullptr;
  QComboBox* fmtCb_ = nullptr;
  QComboBox* posCb_ = nullptr;
  std::array<uint8_t, 256> recoveryHeader_{};
  bool rebuilding_ = false;
};

}  // namespace lumbra
