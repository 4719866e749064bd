#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "data/directory_listing.h"

class QLabel;
class QToolBar;
class QToolButton;

namespace lumbra {

class MessageServices;
class TsStringGrid;

// The directory browser, placed in the main window's DirPanel: a tool bar (back, refresh, another folder,
// sort order) over DirGrid, which lists ".." and the sub-folders of the current folder and its seismic files,
// each with the image of its kind. A click on a file opens it, a double click or Enter on a folder enters it.
//
// Paths are kept as the file system spells them (bytes), so that folders whose names are not
// valid UTF-8 can still be entered; they are shown decoded.
class TDirBrowser : public QWidget {
  Q_OBJECT

 public:
  // What the browser asks of its owner. Hooks left empty do nothing (confirmPendingChanges: true).
  struct Hooks {
    std::function<bool()> confirmPendingChanges;               // the unsaved-header prompt; false = Cancel
    std::function<void(const QString& path)> openFile;         // opens a seismic file (the prompt has run)
    std::function<void(const QString& dir)> directoryChanged;  // the start folder of the file dialogs
    std::function<void(int order)> sortOrderChanged;
    std::function<QString(const QString& start)> chooseDirectory;  // a folder chooser; "" = cancelled
    std::function<bool()> panelShown;                              // whether the panel is on screen
    std::function<void()> showPanel;                               // shows the panel (which lists the folder)
  };

  static const char* const kWaitText;  // "Scanning Directory ..."

  TDirBrowser(MessageServices& services, QWidget* parent = nullptr);
  ~TDirBrowser() override;

  void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // ----- state -----
  // Aims the browser at dir without listing it and without touching the history.
  void SetCurrentDirectory(const std::string& dir);
  const std::string& CurrentDirectory() const { return current_; }
  QString CurrentDirectoryText() const;
  void SetSortOrder(int order);  // +1 names ascending, -1 descending
  int SortOrder() const { return sortOrder_; }
  const std::vector<std::string>& History() const { return history_; }

  // ----- operations -----
  // Fills the grid from the current folder; then the first row named selectName becomes current.
  // A listing asked for while one runs stops that one and runs after it.
  void ListDirectory(const std::string& selectName);
  // Moves to a folder (relative to the current one unless absolute), pushing the current one on the
  // history; after going up with "..", the folder just left is selected.
  void ChangeDirectory(const std::string& path);
  void Back();           // SbDirBack
  void Refresh();        // SbDirRefresh
  void ToggleSort();     // SbSort
  void OpenDirectory();  // SbDirOpen and "Open &Directory"
  // Stops a running listing; what was found so far stays listed.
  void AbortListing();
  bool Listing() const { return listing_; }
  // While a folder is listed, events are let through at most every pumpMs, and the wait box comes
  // after waitMs (40 and 300 unless told otherwise).
  void SetListingTimes(int pumpMs, int waitMs);

  // ----- grid -----
  TsStringGrid* DirGrid() const { return grid_; }
  // The entry of data row r (from 1): its name as the file system spells it, and its kind.
  std::string RowName(int r) const;
  int RowKind(int r) const;
  // The rows below the title, in order.
  std::vector<DirEntry> Rows() const;
  // What the grid events do with the current row.
  void GridClick();
  void GridDblClick();
  void GridEnter();

  // The images of the four kinds, in kind order; and the sort glyphs.
  static QList<QPixmap> KindImages();
  QString SortGlyph() const;  // "SORTAZ" or "SORTZA"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Moves to path and gives the name to select after listing.
  std::string MoveTo(const std::string& path);
  void RunListing(const std::string& selectName);
  void FillGrid(const DirListing& listing, const std::string& selectName);
  void SetListingState(bool on);
  void ShowPath();

  MessageServices& services_;
  Hooks hooks_;
  TsStringGrid* grid_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QToolButton* sbDirBack_ = nullptr;
  QToolButton* sbDirRefresh_ = nullptr;
  QToolButton* sbDirOpen_ = nullptr;
  QToolButton* sbSort_ = nullptr;
  QToolButton* sbDirStop_ = nullptr;
  QLabel* pathLabel_ = nullptr;
  std::string current_;
  std::vector<std::string> history_;
  int sortOrder_ = 1;
  int pumpMs_ = 40;
  int waitMs_ = 300;
  bool listing_ = false;
  bool busyCursor_ = false;
  bool abort_ = false;
  bool pending_ = false;
  std::string pendingSelect_;
};

}  // namespace lumbra
