// The trace-headers list in the main window: its tab page, what it asks of the view, and the checked
// headers that the settings keep.

#include <QVBoxLayout>
#include <vector>

#include "app/t_hdr_update_runner.h"
#include "app/t_main.h"
#include "app/t_main_header_panels.h"
#include "dialogs/t_save_trc_hdrs_dlg.h"
#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_hdr_list.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

void TMain::CreateHdrList() {
  auto* layout = new QVBoxLayout(hdrListPage_);
  layout->setContentsMargins(0, 0, 0, 0);
  // The list's searches lock this window's controls through its message services.
  hdrList_ = new THdrList(this, hdrListPage_);
  layout->addWidget(hdrList_);

  THdrList::Hooks hooks;
  hooks.file = [this]() -> SeisFile* { return fileName_.isEmpty() ? nullptr : File(); };
  hooks.catalogue = [this] { return SharedCatalogue(); };
  hooks.reversed = [this] { return seisWin_->Display().reversed; };
  hooks.selectTrace = [this](int n) { seisWin_->SelectTrace(n); };
  hooks.headersChanged = [this] {
    TSeisWinTmp& v = *seisWin_;
    // Labels on custom headers may now read other values.
    bool customLabel = false;
    for (const HeaderLabel& label : v.Display().labels)
      customLabel = customLabel || ShownCatalogue().isCustom(label.header);
    if (customLabel && v.HasFile()) v.ScanTraceHeaders();
    v.LayoutAxes();
    v.Relayout();
    HardcopyRefresh();
    // The trace header page lists the catalogue's headers, custom ones included.
    headerPanels_->CatalogueChanged();
  };
  hooks.headerDeleted = [this](int index) { DropDeletedHeaderLabels(index); };
  hooks.readyToWrite = [this] { return ReadyToWrite(); };
  hooks.valuesWritten = [this] {
    // The current trace's header and the section are read again.
    if (seisWin_->CurrentTrace() > 0)
      seisWin_->ReselectTrace();
    else
      seisWin_->Redraw();
    HardcopyRefresh();
  };
  // Export from the list goes through the export dialog with the list's checked headers, and the
  // File menu's export through the list.
  hooks.exportDialog = [this](const std::vector<int>& headers) {
    saveTrcHdrsDlg_->ClearColumns();
    for (const int h : headers) saveTrcHdrsDlg_->AddColumn(h);
    saveTrcHdrsDlg_->exec();
  };
  outputHooks_.showExportDialog = [this] { hdrList_->ShowExportDialog(); };
  hdrList_->SetHooks(std::move(hooks));
  // The change page updates and undoes through the update dialog (made with the output dialogs).
  hdrList_->SetUpdateRunner(new THdrUpdateRunner(updateTrcHdrsDlg_, this, hdrList_));

  // The view's current trace is the list's current row.
  auto previous = seisWin_->OnCurrentTrace;
  seisWin_->OnCurrentTrace = [this, previous](int n) {
    if (previous) previous(n);
    if (n > 0) hdrList_->SetCurrentRow(n);
  };
}

void TMain::RefreshHdrList() {
  if (hdrList_) hdrList_->Refresh();
}

void TMain::DropDeletedHeaderLabels(int index) {
  DisplayState d = seisWin_->Display();
  std::vector<HeaderLabel> kept;
  for (HeaderLabel label : d.labels) {
    if (label.header == index) continue;
    if (label.header > index) --label.header;  // the headers after the deleted one moved down
    kept.push_back(label);
  }
  if (kept == d.labels) return;
  d.labels = std::move(kept);
  seisWin_->SetDisplay(d);
  seisWin_->Relayout();
}

std::set<int> TMain::CheckedHeaders() const { return hdrList_->CheckedSet(); }

void TMain::SetCheckedHeaders(const std::set<int>& indices) {
  // The lists show the window's catalogue first, so that the indices name its headers.
  hdrList_->FillHeaderLists();
  hdrList_->SetCheckedHeaders(indices);
}

bool TMain::HeaderChecked(int index) const { return hdrList_->HeaderChecked(index); }

void TMain::SetHeaderChecked(int index, bool on) { hdrList_->SetHeaderChecked(index, on); }

}  // namespace lumbra
