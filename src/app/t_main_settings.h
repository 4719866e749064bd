#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/settings_window.h"
#include "plot/display_state.h"

namespace lumbra {

class SeisHdrDescr;
class SettingsStore;

// The main window's settings in the settings store: everything the window, the view and the
// display controls keep between runs, read once at the first showing (or the first-run values when
// nothing is stored) and written at close; the per-kind header settings (custom headers, checked
// headers, header labels) also around every open. It sees the window only through SettingsWindow.
class TMainSettings {
 public:
  explicit TMainSettings(SettingsWindow& window) : m_(window) {}

  // Reads the settings (first-run values when none are stored); a value of the wrong kind ends the
  // reading where it stands, silently.
  void LoadSettings();
  // Writes the settings; a store error is shown in status panel 0.
  void SaveSettings();
  void SaveRecentFiles();
  void LoadRecentFiles();
  // The view's header labels and the checked headers, under the keys of the shown catalogue's
  // kind (SEG-Y and SU files, or CST files).
  void SaveAxisLabels();
  // The labels stored for the shown catalogue's kind, by their names in it.
  std::vector<HeaderLabel> ReadAxisLabels();
  void SaveCheckedHeaders();
  void LoadCheckedHeaders();
  // The shown catalogue's custom headers, checked headers and header labels, in one batch;
  // errors are dropped, as each of these reports only through its result.
  void SaveHeaderSettings();

 private:
  void LoadStoredSettings(const std::shared_ptr<SettingsStore>& store);
  void ApplyFirstRunSettings();
  void SaveRecentFiles(const std::shared_ptr<SettingsStore>& store);
  void LoadRecentFiles(const std::shared_ptr<SettingsStore>& store);
  void SaveAxisLabels(const std::shared_ptr<SettingsStore>& store);
  std::vector<HeaderLabel> ReadAxisLabels(const std::shared_ptr<SettingsStore>& store);
  void SaveCheckedHeaders(const std::shared_ptr<SettingsStore>& store);
  void LoadCheckedHeaders(const std::shared_ptr<SettingsStore>& store);
  // The key of the per-kind header settings: base for SEG-Y and SU, "Cst" + base for CST.
  std::string KindKey(const char* base) const;
  // The catalogue the window shows (SettingsWindow::ShownCatalogue).
  SeisHdrDescr& Catalogue() const;

  SettingsWindow& m_;
};

}  // namespace lumbra
