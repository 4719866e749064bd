// The main window's settings in the settings store: read once at the first showing, written at
// close; the per-kind header settings (checked headers, header labels) also around every open.

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QAction>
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

#include "app/t_display_controls.h"
#include "app/t_main.h"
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

std::string key(const char* sub = "") { return std::string(TMain::kSettingsKey) + sub; }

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

std::string TMainSettings::KindKey(const char* base) {
  const bool cst = hasCurrentHdrDescr() && currentHdrDescr().catalogueName() == "CST";
  return key(cst ? "Cst" : "") + base;
}

void TMainSettings::ApplyPanelWidth(QSplitter* splitter, int width) {
  QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return;
  int total = 0;
  for (int s : sizes) total += s;
  total = std::max(total, splitter->width());
  sizes[0] = width;
  sizes[1] = std::max(1, total - width);
  splitter->setSizes(sizes);
  (splitter == m_.splitHdr_ ? m_.hdrWidth_ : m_.dirWidth_) = width;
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

  // The display state as far as it reads; the view takes it even when a later value ends the
  // reading.
  DisplayState display = v.Display();
  try {
    ReadDisplayState(store, key(), display);

    m_.openDialogDir_ = QString::fromStdString(reg.ReadStr("InitialDir"));
    m_.dirDialogDir_ = m_.openDialogDir_;
    m_.SetDirSortOrder(reg.ReadInt("DirSortOrder"));
    m_.txtOpenDir_ = QString::fromStdString(reg.ReadStr("TxtOpenDir"));
    m_.txtSaveDir_ = QString::fromStdString(reg.ReadStr("TxtSaveDir"));
    m_.saveAsDir_ = QString::fromStdString(reg.ReadStr("SaveAsDir"));

    const QRect desk = desktopRect();
    const bool optVisible = reg.ReadBool("OptVisible");
    const bool hdrVisible = reg.ReadBool("HdrVisible");
    const bool dirVisible = reg.ReadBool("DirVisible");
    const int hdrWidth = reg.ReadInt("HdrWidth");
    const int dirWidth = reg.ReadInt("DirWidth");
    m_.mnOpts_->setChecked(optVisible);
    m_.mnHdrs_->setChecked(hdrVisible);
    m_.mnDir_->setChecked(dirVisible);
    m_.ShowOptionsPanel(optVisible);
    m_.ShowHeaderPanel(hdrVisible);
    m_.ShowDirectoryPanel(dirVisible);
    // A width wider than the desktop (a missing value among them) keeps the layout's width.
    if (hdrWidth > 20 && hdrWidth <= desk.width()) ApplyPanelWidth(m_.splitHdr_, hdrWidth);
    if (dirWidth > 20 && dirWidth <= desk.width()) ApplyPanelWidth(m_.splitDir_, dirWidth);

    m_.prnOrient_ = reg.ReadBool("PrnOrient") ? 1 : 0;
    m_.prnLabel_ = reg.ReadBool("PrnLabel");
    // Missing or refused values (an interval out of range) keep the first-run choices.
    const std::optional<IbmWordOrder> ibmOrder = ibmWordOrderFromName(reg.ReadStr("IbmWordOrder"));
    const double suMs = reg.ReadFloat("SuIntervalMs");
    m_.SetOpenOptions(ibmOrder.value_or(IbmWordOrder::Detect), suIntervalMsAllowed(suMs) ? suMs : 1.0);

    if (left < 0 || left > desk.width()) left = 0;
    if (top < 0 || top > desk.height()) top = 0;
    if (width < 1) width = 700;
    if (height < 1) height = 500;
    // A window larger than the desktop (a missing value among them) opens at the first-run size.
    if (width > desk.width()) width = kFirstWidth;
    if (height > desk.height()) height = kFirstHeight;
    m_.move(left, top);
    m_.resize(width, height);

    currentHdrDescr().loadCustomHeaders(store);
    LoadCheckedHeaders(store);
    display.labels = ReadAxisLabels(store);
  } catch (const Error&) {
    v.SetDisplay(display);
    throw;
  }
  v.SetDisplay(display);

  reg.CloseKey();
  LoadRecentFiles(store);
  m_.RebuildReopenMenu();
}

void TMainSettings::ApplyFirstRunSettings() {
  m_.prnOrient_ = 0;
  m_.ShowOptionsPanel(true);
  m_.mnOpts_->setChecked(true);
  m_.ShowHeaderPanel(false);
  // Grown so that no control is clipped, kept on the screen; the first file is fitted.
  m_.PlaceFirstRunWindow(kFirstLeft, kFirstTop, kFirstWidth, kFirstHeight);
  m_.fitFirstFile_ = true;
  m_.View().SetDisplay(DisplayState{});
}

void TMainSettings::LoadRecentFiles() { LoadRecentFiles(userStore()); }

void TMainSettings::LoadRecentFiles(const std::shared_ptr<SettingsStore>& store) {
  try {
    TMyRegistry reg(store);
    if (!reg.OpenKey(key("RecentFiles"), false)) return;
    for (const std::string& name : reg.GetValueNames())
      m_.recentFiles_.append(QString::fromStdString(reg.ReadString(name)));
  } catch (const Error&) {
    // Ignored: the list keeps what was read.
  }
}

std::vector<HeaderLabel> TMainSettings::ReadAxisLabels() { return ReadAxisLabels(userStore()); }

std::vector<HeaderLabel> TMainSettings::ReadAxisLabels(const std::shared_ptr<SettingsStore>& store) {
  return ReadHeaderLabels(store, KindKey("HdrAxisLabs"), currentHdrDescr());
}

void TMainSettings::LoadCheckedHeaders() { LoadCheckedHeaders(userStore()); }

void TMainSettings::LoadCheckedHeaders(const std::shared_ptr<SettingsStore>& store) {
  // The list is filled anew for the catalogue: only what is stored for it is checked.
  std::set<int> checked;
  try {
    TMyRegistry reg(store);
    if (reg.OpenKey(KindKey("CheckedHdrs"), false)) {
      for (const std::string& name : reg.GetValueNames()) {
        const int index = currentHdrDescr().findByName(name);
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
    reg.WriteInteger("MNleft", m_.x());
    reg.WriteInteger("MNtop", m_.y());
    reg.WriteInteger("MNwidth", m_.width());
    reg.WriteInteger("MNheight", m_.height());
    const Qt::WindowStates state = m_.windowState();
    reg.WriteInteger("MNstate", state.testFlag(Qt::WindowMinimized)   ? 1
                                : state.testFlag(Qt::WindowMaximized) ? 2
                                                                      : 0);
    WriteDisplayState(reg, m_.View().Display());
    reg.WriteBool("HdrVisible", !m_.hdrPanel_->isHidden());
    reg.WriteInteger("HdrWidth", m_.PanelWidth(m_.hdrPanel_, m_.hdrWidth_));
    reg.WriteBool("DirVisible", !m_.dirPanel_->isHidden());
    reg.WriteInteger("DirWidth", m_.PanelWidth(m_.dirPanel_, m_.dirWidth_));
    reg.WriteBool("OptVisible", !m_.optPanel_->isHidden());
    reg.WriteBool("PrnOrient", m_.prnOrient_ != 0);
    reg.WriteBool("PrnLabel", m_.prnLabel_);
    reg.WriteString("IbmWordOrder", ibmWordOrderName(m_.OpenOptions().ibmWordOrder));
    reg.WriteFloat("SuIntervalMs", m_.SuIntervalMs());
    if (!m_.openDialogDir_.isEmpty()) reg.WriteString("InitialDir", m_.openDialogDir_.toStdString());
    reg.WriteInteger("DirSortOrder", m_.dirSortOrder_);
    reg.WriteString("TxtOpenDir", m_.txtOpenDir_.toStdString());
    reg.WriteString("TxtSaveDir", m_.txtSaveDir_.toStdString());
    reg.WriteString("SaveAsDir", m_.saveAsDir_.toStdString());
    currentHdrDescr().saveCustomHeaders(store);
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
    const int n = std::min<int>(static_cast<int>(m_.recentFiles_.size()), kMaxRecentStored);
    for (int i = 1; i <= n; ++i) {
      reg.OpenKey(recentKey, true);
      reg.WriteString("File" + std::to_string(i), m_.recentFiles_[i - 1].toStdString());
    }
  });
}

void TMainSettings::SaveAxisLabels() { SaveAxisLabels(userStore()); }

void TMainSettings::SaveAxisLabels(const std::shared_ptr<SettingsStore>& store) {
  const std::string labelsKey = KindKey("HdrAxisLabs");
  replaceKey(store, labelsKey, [&](TRegistry& reg) {
    WriteHeaderLabels(reg, labelsKey, currentHdrDescr(), m_.View().Display().labels);
  });
}

void TMainSettings::SaveCheckedHeaders() { SaveCheckedHeaders(userStore()); }

void TMainSettings::SaveCheckedHeaders(const std::shared_ptr<SettingsStore>& store) {
  const std::string checkedKey = KindKey("CheckedHdrs");
  replaceKey(store, checkedKey, [&](TRegistry& reg) {
    reg.OpenKey(checkedKey, true);
    const SeisHdrDescr& catalogue = currentHdrDescr();
    for (int index : m_.CheckedHeaders())
      if (index >= 1 && index < catalogue.fieldCount()) reg.WriteBool(catalogue.fieldName(index), true);
  });
}

void TMainSettings::SaveHeaderSettings() {
  auto store = userStore();
  try {
    SettingsStore::Batch batch(*store);
    currentHdrDescr().saveCustomHeaders(store);
    SaveCheckedHeaders(store);
    SaveAxisLabels(store);
    batch.commit();
  } catch (const Error&) {
    // Each of these reports only through its result.
  }
}

}  // namespace lumbra
