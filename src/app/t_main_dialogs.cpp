// The main window's dialogs: axes, processing, palette editor and About box; the Help menu's home
// page; files dropped on the window.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "app/t_display_controls.h"
#include "app/t_main.h"
#include "dialogs/t_about.h"
#include "dialogs/t_options.h"
#include "dialogs/t_palette.h"
#include "dialogs/t_proc.h"
#include "graphics/palette.h"
#include "graphics/palette_store.h"
#include "util/guide_location.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

QString TMain::GuideFile(const QString& name) {
  const std::string dir = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  const std::string path =
      FindGuideFile(dir, QFile::encodeName(name).toStdString(),
                    [](const std::string& p) { return QFileInfo::exists(QFile::decodeName(p.c_str())); });
  // An installed program finds the guide through "bin/../share": the About box shows the real path.
  const QFileInfo guide(QFile::decodeName(path.c_str()));
  const QString real = guide.canonicalFilePath();
  return real.isEmpty() ? guide.absoluteFilePath() : real;
}

void TMain::CreateDialogs() {
  // The dialogs report through the main window: alerts in the message box, status in panel 0.
  options_ = new TOptions(*seisWin_, *this, this);
  // The view took the time step and lines (and the controls show them): the preview follows.
  options_->OnTimeLines = [this](bool) { HardcopyRefresh(); };
  options_->OnLabelsApplied = [this] { HardcopyRefresh(); };

  proc_ = new TProc(*seisWin_, *this, this);
  proc_->OnApplied = [this] { HardcopyRefresh(); };

  palette_ = new TPalette(*seisWin_, *this, this);
  palette_->OnApplied = [this] { HardcopyRefresh(); };

  about_ = new TAbout(this);
  // Until the project has a public address, the home page is the bundled guide's start page.
  about_->SetHomeUrl(QUrl::fromLocalFile(GuideFile(QString::fromLatin1(kGuideEnglish))));

  auto showOptions = [this] { options_->exec(); };
  auto showProc = [this] { proc_->exec(); };
  auto showPalette = [this] { palette_->exec(); };
  connect(mnViewOpts_, &QAction::triggered, this, showOptions);
  connect(sbOpts_, &QToolButton::clicked, this, showOptions);
  connect(procMn_, &QAction::triggered, this, showProc);
  connect(sbProc_, &QToolButton::clicked, this, showProc);
  connect(mnPalette_, &QAction::triggered, this, showPalette);
  connect(sbPalette_, &QToolButton::clicked, this, showPalette);
  connect(mnAbout_, &QAction::triggered, this, [this] { about_->exec(); });
  connect(mnHomePg_, &QAction::triggered, this, [this] { about_->OpenHomePage(); });
  for (QObject* c : std::initializer_list<QObject*>{mnViewOpts_, sbOpts_, procMn_, sbProc_, mnPalette_,
                                                    sbPalette_, mnAbout_, mnHomePg_})
    SetCommandAvailable(c, true);

  setAcceptDrops(true);
}

void TMain::DialogsAfterSettings() {
  // The axes dialog starts from the labels the settings gave the view.
  options_->CopyLabelsFromView();
  // A damaged stored palette loads as the seismic default; say so rather than show it silently.
  const std::string& paletteName = seisWin_->Display().paletteName;
  if (!paletteName.empty() && paletteName != kVelocityPaletteName) {
    std::string why;
    if (!PaletteStore().CheckPalette(paletteName, &why))
      ShowStatus("Palette \"" + paletteName + "\" is damaged, the default palette is shown: " + why);
  }
}

namespace {

// The first local file among dropped URLs, or empty.
QString droppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile();
  }
  return {};
}

}  // namespace

void TMain::dragEnterEvent(QDragEnterEvent* event) {
  // Nothing is taken while a long operation has locked the controls.
  if (toolPanel_->isEnabled() && !droppedFile(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMain::dropEvent(QDropEvent* event) {
  const QString path = droppedFile(event->mimeData());
  if (path.isEmpty() || !toolPanel_->isEnabled()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Opened after the drop has finished, so that the source application is not kept waiting.
  QMetaObject::invokeMethod(
      this, [this, path] { OpenSeismicFile(path, true); }, Qt::QueuedConnection);
}

}  // namespace lumbra
