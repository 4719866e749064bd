// The main window's settings in the settings store: read once at the first showing, written at
// close; the per-kind header settings (checked headers, header labels) also around every open.

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <optional>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "app/t_main_settings.h"

#include "plot/display_state.h"
#include "data/processing.h"
#include "data/open_option_text.h"
#include "data/seis_file.h"
#include "graphics/palette.h"
#include "graphics/palette_store.h"
#include "headers/seis_hdr_descr.h"
#include "platform/settings_store.h"
#include "platform/t_my_registry.h"
#include "util/error.h"
#include "view/seis_display.h"

namespace lumbra {

namespace {

// First-run values of the window.
constexpr int kFirstLeft = 80;
constexpr int kFirstTop = 80;
constexpr int kFirstWidth = 720;
constexpr int kFirstHeight = 520;
constexpr int kMaxRecentStored = 9;

std::string key(const char* sub = "") { return std::string(kSettingsKey) + sub; }

// Replaces the settings under key k (and its subkeys) by what write puts there, in one batch.
// Failures are ignored: the stored settings then stay as they were.
void replaceKey(const std::shared_ptr<SettingsStore>& store, const std::string& k,
                const std::function<void(TRegistry&)>& write) {
  try {
    SettingsStore::Batch batch(*store);
    TRegistry reg(store);
    if (reg.KeyExists(k)) reg.DeleteKey(k);
    write(reg);
    batch.commit();
  } catch (const Error&) {
    // Ignored.
  }
}

QRect desktopRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
}

std::shared_ptr<SettingsStore> userStore() { return std::make_shared<SettingsStore>(); }

}  // namespace

SeisHdrDescr& TMainSettings::Catalogue() const { return m_.ShownCatalogue(); }

std::string TMainSettings::KindKey(const char* base) const {
  const bool cst = Catalogue().catalogueName() == "CST";
  return key(cst ? "Cst" : "") + base;
}

// ----- loading -----

void TMainSettings::LoadSettings() {
  try {
    auto store = userStore();
    TMyRegistry reg(store);
    if (reg.OpenKey(key(), false))
      LoadStoredSettings(store);
    else
      ApplyFirstRunSettings();
  } catch (const Error&) {
    // A value of another kind ends the reading here; it is not reported.
  }
}

void TMainSettings::LoadStoredSettings(const std::shared_ptr<SettingsStore>& store) {
  TMyRegistry reg(store);
  reg.OpenKey(key(), false);
  SeisDisplay& v = m_.View();

  int left = reg.ReadInt("MNleft");
  int top = reg.ReadInt("MNtop");
  int width = reg.ReadInt("MNwidth");
  int height = reg.ReadInt("MNheight");

  // The display state and the window's part as far as they read; the view and the window take them
  // even when a later value ends the reading.
  DisplayState display = v.Display();
  WindowSettings window = m_.KeptSettings();
  window.width = 0;  // place, size and panel widths only when read
  window.hdrWidth = 0;
  window.dirWidth = 0;
  bool windowApplied = false;
  try {
    ReadDisplayState(store, key(), display);

    window.openDialogDir = QString::fromStdString(reg.ReadStr("InitialDir"));
    window.dirSortOrder = reg.ReadInt("DirSortOrder");
    window.txtOpenDir = QString::fromStdString(reg.ReadStr("TxtOpenDir"));
    window.txtSaveDir = QString::fromStdString(reg.ReadStr("TxtSaveDir"));
    window.saveAsDir = QString::fromStdString(reg.ReadStr("SaveAsDir"));

    const QRect desk = desktopRect();
    // The panels change only once all their values have been read.
    const bool optVisible = reg.ReadBool("OptVisible");
    const bool hdrVisible = reg.ReadBool("HdrVisible");
    const bool dirVisible = reg.ReadBool("DirVisible");
    const int hdrWidth = reg.ReadInt("HdrWidth");
    const int dirWidth = reg.ReadInt("DirWidth");
    window.optVisible = optVisible;
    window.hdrVisible = hdrVisible;
    window.dirVisible = dirVisible;
    // A width wider than the desktop (a missing value among them) keeps the layout's width.
    if (hdrWidth > 20 && hdrWidth <= desk.width()) window.hdrWidth = hdrWidth;
    if (dirWidth > 20 && dirWidth <= desk.width()) window.dirWidth = dirWidth;

    window.prnOrient = reg.ReadBool("PrnOrient") ? 1 : 0;
    window.prnLabel = reg.ReadBool("PrnLabel");
    // Missing or refused values (an interval out of range) keep the first-run choices.
    const std::optional<IbmWordOrder> ibmOrder = ibmWordOrderFromName(reg.ReadStr("IbmWordOrder"));
    const double suMs = reg.ReadFloat("SuIntervalMs");
    window.ibmWordOrder = ibmOrder.value_or(IbmWordOrder::Detect);
    window.suIntervalMs = suIntervalMsAllowed(suMs) ? suMs : 1.0;
    // Values out of range (missing ones read as 0) keep the defaults when applied.
    window.remote.memoryMb = reg.ReadFloat("HttpCacheMB");
    window.remote.diskMb = reg.ReadFloat("HttpDiskCacheMB");
    window.remote.timeoutS = reg.ReadFloat("HttpTimeoutS");

    if (left < 0 || left > desk.width()) left = 0;
    if (top < 0 || top > desk.height()) top = 0;
    if (width < 1) width = 700;
    if (height < 1) height = 500;
    // A window larger than the desktop (a missing value among them) opens at the first-run size.
    if (width > desk.width()) width = kFirstWidth;
    if (height > desk.height()) height = kFirstHeight;
    window.left = left;
    window.top = top;
    window.width = width;
    window.height = height;
    windowApplied = true;
    m_.ApplyKeptSettings(window);

    Catalogue().loadCustomHeaders(store);
    LoadCheckedHeaders(store);
    display.labels = ReadAxisLabels(store);
  } catch (const Error&) {
    if (!windowApplied) m_.ApplyKeptSettings(window);
    v.SetDisplay(display);
    throw;
  }
  v.SetDisplay(display);

  reg.CloseKey();
  LoadRecentFiles(store);
}

void TMainSettings::ApplyFirstRunSettings() {
  // Grown so that no control is clipped, kept on the screen; the first file is fitted.
  m_.ApplyFirstRun(kFirstLeft, kFirstTop, kFirstWidth, kFirstHeight);
  m_.View().SetDisplay(DisplayState{});
}

void TMainSettings::LoadRecentFiles() { LoadRecentFiles(userStore()); }

void TMainSettings::LoadRecentFiles(const std::shared_ptr<SettingsStore>& store) {
  QStringList files = m_.RecentFiles();
  try {
    TMyRegistry reg(store);
    if (!reg.OpenKey(key("RecentFiles"), false)) return;
    for (const std::string& name : reg.GetValueNames())
      files.append(QString::fromStdString(reg.ReadString(name)));
  } catch (const Error&) {
    // Ignored: the list keeps what was read.
  }
  m_.SetRecentFiles(files);
}

std::vector<HeaderLabel> TMainSettings::ReadAxisLabels() { return ReadAxisLabels(userStore()); }

std::vector<HeaderLabel> TMainSettings::ReadAxisLabels(const std::shared_ptr<SettingsStore>& store) {
  return ReadHeaderLabels(store, KindKey("HdrAxisLabs"), Catalogue());
}

void TMainSettings::LoadCheckedHeaders() { LoadCheckedHeaders(userStore()); }

void TMainSettings::LoadCheckedHeaders(const std::shared_ptr<SettingsStore>& store) {
  // The list is filled anew for the catalogue: only what is stored for it is checked.
  std::set<int> checked;
  try {
    TMyRegistry reg(store);
    if (reg.OpenKey(KindKey("CheckedHdrs"), false)) {
      for (const std::string& name : reg.GetValueNames()) {
        const int index = Catalogue().findByName(name);
        if (index >= 1) checked.insert(index);
      }
    }
  } catch (const Error&) {
  }
  m_.SetCheckedHeaders(checked);
}

// ----- saving -----

void TMainSettings::SaveSettings() {
  try {
    auto store = userStore();
    SettingsStore::Batch batch(*store);
    TMyRegistry reg(store);
    reg.OpenKey(key(), true);
    const WindowSettings window = m_.KeptSettings();
    reg.WriteInteger("MNleft", window.left);
    reg.WriteInteger("MNtop", window.top);
    reg.WriteInteger("MNwidth", window.width);
    reg.WriteInteger("MNheight", window.height);
    reg.WriteInteger("MNstate", window.state);
    WriteDisplayState(reg, m_.View().Display());
    reg.WriteBool("HdrVisible", window.hdrVisible);
    reg.WriteInteger("HdrWidth", window.hdrWidth);
    reg.WriteBool("DirVisible", window.dirVisible);
    reg.WriteInteger("DirWidth", window.dirWidth);
    reg.WriteBool("OptVisible", window.optVisible);
    reg.WriteBool("PrnOrient", window.prnOrient != 0);
    reg.WriteBool("PrnLabel", window.prnLabel);
    reg.WriteString("IbmWordOrder", ibmWordOrderName(window.ibmWordOrder));
    reg.WriteFloat("SuIntervalMs", window.suIntervalMs);
    reg.WriteFloat("HttpCacheMB", window.remote.memoryMb);
    reg.WriteFloat("HttpDiskCacheMB", window.remote.diskMb);
    reg.WriteFloat("HttpTimeoutS", window.remote.timeoutS);
    if (!window.openDialogDir.isEmpty()) reg.WriteString("InitialDir", window.openDialogDir.toStdString());
    reg.WriteInteger("DirSortOrder", window.dirSortOrder);
    reg.WriteString("TxtOpenDir", window.txtOpenDir.toStdString());
    reg.WriteString("TxtSaveDir", window.txtSaveDir.toStdString());
    reg.WriteString("SaveAsDir", window.saveAsDir.toStdString());
    Catalogue().saveCustomHeaders(store);
    reg.CloseKey();
    SaveRecentFiles(store);
    SaveAxisLabels(store);
    SaveCheckedHeaders(store);
    batch.commit();
  } catch (const Error& e) {
    m_.ShowStatus(e.what());
  }
}

void TMainSettings::SaveRecentFiles() { SaveRecentFiles(userStore()); }

void TMainSettings::SaveRecentFiles(const std::shared_ptr<SettingsStore>& store) {
  const std::string recentKey = key("RecentFiles");
  replaceKey(store, recentKey, [&](TRegistry& reg) {
    const QStringList& files = m_.RecentFiles();
    const int n = std::min<int>(static_cast<int>(files.size()), kMaxRecentStored);
    for (int i = 1; i <= n; ++i) {
      reg.OpenKey(recentKey, true);
      reg.WriteString("File" + std::to_string(i), files[i - 1].toStdString());
    }
  });
}

void TMainSettings::SaveAxisLabels() { SaveAxisLabels(userStore()); }

void TMainSettings::SaveAxisLabels(const std::shared_ptr<SettingsStore>& store) {
  const std::string labelsKey = KindKey("HdrAxisLabs");
  replaceKey(store, labelsKey, [&](TRegistry& reg) {
    WriteHeaderLabels(reg, labelsKey, Catalogue(), m_.View().Display().labels);
  });
}

void TMainSettings::SaveCheckedHeaders() { SaveCheckedHeaders(userStore()); }

void TMainSettings::SaveCheckedHeaders(const std::shared_ptr<SettingsStore>& store) {
  const std::string checkedKey = KindKey("CheckedHdrs");
  replaceKey(store, checkedKey, [&](TRegistry& reg) {
    reg.OpenKey(checkedKey, true);
    const SeisHdrDescr& catalogue = Catalogue();
    for (int index : m_.CheckedHeaders())
      if (index >= 1 && index < catalogue.fieldCount()) reg.WriteBool(catalogue.fieldName(index), true);
  });
}

void TMainSettings::SaveHeaderSettings() {
  auto store = userStore();
  try {
    SettingsStore::Batch batch(*store);
    Catalogue().saveCustomHeaders(store);
    SaveCheckedHeaders(store);
    SaveAxisLabels(store);
    batch.commit();
  } catch (const Error&) {
    // Each of these reports only through its result.
  }
}

}  // namespace lumbra
