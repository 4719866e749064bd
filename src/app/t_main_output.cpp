// The main window's output commands: "Trace &Selection" and SbSelect, "Save &As" and SbSaveAs,
// the export and import of trace headers, the update dialog the trace headers list uses, and the
// views following a new selection or changed trace headers.

#include <QAction>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "app/t_main.h"
#include "app/t_main_header_panels.h"
#include "data/text_header_text.h"
#include "data/seis_file.h"
#include "dialogs/t_load_trc_hdrs_dlg.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_update_trc_hdrs_dlg.h"
#include "panels/t_bin_header.h"
#include "panels/t_text_header.h"
#include "survey_win/t_survey_tools.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

void TMain::CreateOutputDialogs() {
  auto file = [this] { return HasOpenFile() ? File() : nullptr; };
  // In the order the program creates its windows: Save As, selection, export, update, import. Their
  // messages go through this window, which puts them into status panel 0 and locks its controls.
  saveAsDlg_ = new TSaveAsDlg(file, this, this);
  selection_ = new TSelection(file, this, this);
  saveTrcHdrsDlg_ = new TSaveTrcHdrsDlg(file, this, this);
  updateTrcHdrsDlg_ = new TUpdateTrcHdrsDlg(file, this, this);
  loadTrcHdrsDlg_ = new TLoadTrcHdrsDlg(file, this, this);

  saveAsDlg_->SetSelectionDialog(selection_);
  // A new SEG-Y file takes the header panels' text and binary headers, edits not yet written into
  // the open file included. The rows go over unchanged (leading blanks and all).
  saveAsDlg_->SetHeaderSource([this] {
    TSaveAsDlg::HeaderBlocks blocks;
    const HeaderPanels* panels = HeaderPanelsOf();
    if (!panels || !HasOpenFile()) return blocks;
    const std::array<uint8_t, 3200> text = panels->TextHeader()->EditedTextHeader();
    blocks.textLines = textHeaderRows(text.data());
    const std::array<uint8_t, 400> bin = panels->BinHeader()->EditedBinaryHeader();
    blocks.binary.assign(bin.begin(), bin.end());
    return blocks;
  });
  saveAsDlg_->SetCheckedHeaders([this] {
    const std::set<int> checked = CheckedHeaders();
    return std::vector<int>(checked.begin(), checked.end());
  });
  // The user's own selection replaces the line shown.
  selection_->SetSelectionChanged([this] {
    surveyTools_->SelectionReplaced();
    LineShown(QString(), QString());
    SelectionChanged();
  });
  saveTrcHdrsDlg_->SetReverseSource([this] { return seisWin_ && seisWin_->Display().reversed; });
  loadTrcHdrsDlg_->SetHeadersChanged([this] { TraceHeadersChanged(); });
  // Nothing is written from headers read before another program changed the file.
  for (TWorkDialog* writer :
       std::initializer_list<TWorkDialog*>{saveAsDlg_, saveTrcHdrsDlg_, updateTrcHdrsDlg_, loadTrcHdrsDlg_})
    writer->SetWriteCheck([this] { return ReadyToWrite(); });
  updateTrcHdrsDlg_->SetHeadersChanged([this] { TraceHeadersChanged(); });

  connect(mnSaveAs_, &QAction::triggered, this, [this] { ShowSaveAs(); });
  connect(sbSaveAs_, &QToolButton::clicked, this, [this] { ShowSaveAs(); });
  connect(traceSelection1_, &QAction::triggered, this, [this] { ShowSelection(); });
  connect(sbSelect_, &QToolButton::clicked, this, [this] { ShowSelection(); });
  connect(mnSaveTrcHdrs_, &QAction::triggered, this, [this] { ShowExport(); });
  connect(mnLoadTrcHdrs_, &QAction::triggered, this, [this] { ShowImport(); });
  for (QObject* command : std::initializer_list<QObject*>{mnSaveAs_, sbSaveAs_, traceSelection1_, sbSelect_,
                                                          mnSaveTrcHdrs_, mnLoadTrcHdrs_})
    SetCommandAvailable(command, true);
}

bool TMain::HasOpenFile() const { return !fileName_.isEmpty() && File() && File()->isOpen(); }

void TMain::ResetOutputDialogs() {
  selection_->ResetSelectionParams();
  saveAsDlg_->ResetSaveParams();
}

void TMain::ShowSaveAs() {
  if (!HasOpenFile()) return;
  saveAsDlg_->SetStartDir(saveAsDir_);
  saveAsDlg_->exec();
  saveAsDir_ = saveAsDlg_->StartDir();
}

void TMain::ShowSelection() {
  if (!HasOpenFile()) return;
  selection_->exec();
}

void TMain::ShowExport() {
  if (!HasOpenFile()) return;
  if (outputHooks_.showExportDialog) {
    outputHooks_.showExportDialog();
    return;
  }
  // Until the trace headers list opens it: the checked headers, in catalogue order.
  saveTrcHdrsDlg_->ClearColumns();
  for (const int h : CheckedHeaders()) saveTrcHdrsDlg_->AddColumn(h);
  saveTrcHdrsDlg_->exec();
}

void TMain::ShowImport() {
  if (!HasOpenFile()) return;
  loadTrcHdrsDlg_->exec();
}

void TMain::SelectionChanged() {
  SeisFile* f = File();
  SetStatusText(4, f && f->selectionCount() > 0 ? QStringLiteral("SEL") : QStringLiteral("ALL"));
  if (seisWin_) seisWin_->ReattachFile();
  // The section spectrum was the mean over the old traces: it starts again (a running computation
  // stops first).
  if (headerPanels_) headerPanels_->SelectionChanged();
  HardcopyRefresh();
  RefreshHdrList();
  if (outputHooks_.selectionChanged) outputHooks_.selectionChanged();
}

void TMain::TraceHeadersChanged() {
  if (seisWin_ && seisWin_->HasFile()) seisWin_->Redraw();
  HardcopyRefresh();
  RefreshHdrList();
  if (outputHooks_.headersChanged) outputHooks_.headersChanged();
}

}  // namespace lumbra
