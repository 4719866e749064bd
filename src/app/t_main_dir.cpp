// The main window's part of the directory browser: the panel in DirPanel(), "Open &Directory",
// "&Directory Browser" and SbDir, the browser following files opened elsewhere, and its grid
// disabled while the text header holds unsaved edits.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/t_main.h"
#include "panels/t_dir_browser.h"
#include "panels/s_string_grid.h"

namespace lumbra {

void TMain::CreateDirBrowser() {
  auto* layout = new QVBoxLayout(dirPanel_);
  layout->setContentsMargins(0, 0, 0, 0);
  dirBrowser_ = new TDirBrowser(*this, dirPanel_);
  layout->addWidget(dirBrowser_);

  TDirBrowser::Hooks hooks;
  hooks.confirmPendingChanges = [this] { return ConfirmPendingChanges(); };
  // The browser has asked already; its files do not move the browser.
  hooks.openFile = [this](const QString& path) { OpenSeismicFile(path, false, false); };
  hooks.directoryChanged = [this](const QString& dir) {
    openDialogDir_ = dir;
    dirDialogDir_ = dir;
  };
  hooks.sortOrderChanged = [this](int order) { SetDirSortOrder(order); };
  hooks.chooseDirectory = [this](const QString& start) { return ChooseDirectory(start); };
  hooks.panelShown = [this] { return !dirPanel_->isHidden(); };
  hooks.showPanel = [this] { ShowDirectoryPanel(true); };
  dirBrowser_->SetHooks(std::move(hooks));

  connect(mnOpenDirectory_, &QAction::triggered, this, [this] { dirBrowser_->OpenDirectory(); });
  SetCommandAvailable(mnOpenDirectory_, true);
  SetCommandAvailable(mnDir_, true);
  SetCommandAvailable(sbDir_, true);
}

QString TMain::ChooseDirectory(const QString& start) {
  if (dirChooser_) return dirChooser_(start);
  return QFileDialog::getExistingDirectory(this, QStringLiteral("Directory Selection"), start);
}

void TMain::ListDirectoryPanel() {
  if (!dirBrowser_) return;
  // The browser shows the directory dialog's start folder; before any is known, the home folder.
  const QString dir = dirDialogDir_.isEmpty() ? QDir::homePath() : dirDialogDir_;
  const std::string bytes = QFile::encodeName(dir).toStdString();
  if (dirBrowser_->CurrentDirectoryText() != dir) dirBrowser_->SetCurrentDirectory(bytes);
  dirBrowser_->SetSortOrder(dirSortOrder_);
  dirBrowser_->ListDirectory(std::string());
}

void TMain::DirectoryFollowsFile(const QString& path) {
  if (!dirBrowser_) return;
  const QFileInfo file(path);
  dirBrowser_->SetCurrentDirectory(QFile::encodeName(file.absolutePath()).toStdString());
  if (dirPanel_->isHidden()) return;
  dirBrowser_->SetSortOrder(dirSortOrder_);
  dirBrowser_->ListDirectory(QFile::encodeName(file.fileName()).toStdString());
}

void TMain::UpdateDirGridEnabled() {
  if (!dirBrowser_) return;
  const bool pending = hooks_.textModified && hooks_.textModified();
  dirBrowser_->DirGrid()->setEnabled(!pending);
}

}  // namespace lumbra
