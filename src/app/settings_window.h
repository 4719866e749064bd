#pragma once

#include <QString>
#include <QStringList>
#include <set>
#include <string>

#include "data/segy_file.h"
#include "data/seis_file_opener.h"

namespace lumbra {

class SeisDisplay;
class SeisHdrDescr;

// The key all settings live under.
inline constexpr const char* kSettingsKey = "\\software\\VEK\\lumbra\\1\\";

// The main window's own part of the settings, beside the view's display state and the per-kind
// header settings: its place, its panels, the start folders of its file dialogs and the hardcopy
// choices it keeps.
struct WindowSettings {
  // The window's place and size; a width of 0 keeps both as they are.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int state = 0;            // given for writing only: 0 normal, 1 minimised, 2 maximised
  bool optVisible = true;   // the display controls panel
  bool hdrVisible = false;  // the header panel
  bool dirVisible = false;  // the directory browser
  // The header and directory panels' widths (a hidden one: the width it last had); 0 keeps them.
  int hdrWidth = 0;
  int dirWidth = 0;
  QString openDialogDir;  // also the directory dialog's start folder
  QString txtOpenDir;
  QString txtSaveDir;
  QString saveAsDir;
  int dirSortOrder = 1;
  int prnOrient = 0;
  bool prnLabel = false;
  // How files are opened: the IBM word order and the interval of SU files without one.
  IbmWordOrder ibmWordOrder = IbmWordOrder::Detect;
  double suIntervalMs = 1.0;
  // How files on web servers are read: the cache sizes and the time-out.
  RemoteCacheChoice remote;
};

// What the settings class sees of the main window (TMain implements it): the view's display state
// through its copy / set interface, the window's own part as one value, the first-run placing, the
// recent files, the header catalogue shown, the checked headers and status panel 0.
class SettingsWindow {
 public:
  virtual ~SettingsWindow() = default;

  virtual SeisDisplay& View() const = 0;
  // The header catalogue of the file the window shows (of the file it is opening, from the moment
  // that file has its catalogue until it is shown); the window's own before any file opens.
  virtual SeisHdrDescr& ShownCatalogue() const = 0;
  virtual WindowSettings KeptSettings() const = 0;
  // Applies every part of s: folders, sort order, panels (menus and buttons follow), the panel
  // widths unless 0, the hardcopy and open choices, the place and size unless the width is 0.
  virtual void ApplyKeptSettings(const WindowSettings& s) = 0;
  // The first run: the display controls shown, the header panel hidden, the window at the wanted
  // box grown so that no control is clipped and kept on the screen; the first file opened is fitted.
  virtual void ApplyFirstRun(int left, int top, int width, int height) = 0;
  virtual const QStringList& RecentFiles() const = 0;
  virtual void SetRecentFiles(const QStringList& files) = 0;
  virtual std::set<int> CheckedHeaders() const = 0;
  virtual void SetCheckedHeaders(const std::set<int>& indices) = 0;
  virtual void ShowStatus(const std::string& text) = 0;
};

}  // namespace lumbra
