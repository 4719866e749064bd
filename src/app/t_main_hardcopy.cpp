// The main window's side of the hardcopy page: placing it on the "Har&dcopy" tab, the
// notifications of the view and the display controls, the open workflow's steps and the settings
// the main window keeps for it.

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/t_main.h"
#include "hardcopy/t_print_win.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

void TMain::CreateHardcopy() {
  // The page's long loops lock the main window through this window's own services.
  printWin_ = new TPrintWin(seisWin_, this, hardcopyPage_);
  auto* layout = new QVBoxLayout(hardcopyPage_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(printWin_);
  printWin_->OnOrientationChanged = [this](int orientation) { prnOrient_ = orientation; };
  printWin_->OnLabelChanged = [this](bool on) { prnLabel_ = on; };

  // The view's notifications: a rendered section and a re-attached file.
  seisWin_->OnRedraw = [this] {
    if (printWin_->isVisible()) printWin_->DrawPreview(true);
  };
  seisWin_->OnReattach = [this] { printWin_->ReadFileLimits(); };

  // "Export Current View To Bmp": hidden, but its window exists now.
  connect(exportView_, &QToolButton::clicked, this, [this] { printWin_->ExportCurrentView(); });
  SetCommandAvailable(exportView_, true);
  SetCommandEnabled(exportView_, false);
}

void TMain::HardcopySync() {
  printWin_->SetOrientation(prnOrient_);
  printWin_->SetLabelOn(prnLabel_);
}

void TMain::HardcopyFileOpened(bool opened, const QString& path) {
  printWin_->SetCommandsEnabled(opened);
  SetCommandEnabled(exportView_, opened);
  if (opened) printWin_->SetTitleFile(path);
  printWin_->ReadFileLimits();
  if (printWin_->isVisible()) printWin_->DrawPreview(true);
}

void TMain::HardcopyRefresh() {
  if (printWin_ && printWin_->isVisible()) printWin_->DrawPreview(true);
}

void TMain::HardcopyOutline() {
  if (printWin_ && printWin_->isVisible()) printWin_->DrawPreview(false);
}

}  // namespace lumbra
