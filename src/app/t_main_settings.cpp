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
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "app/t_main_settings.h"

#include "app/t_display_controls.h"
#include "app/t_main.h"
#include "plot/display_defaults.h"
#include "data/processing.h"
#include "data/seis_file.h"
#include "graphics/palette.h"
#include "graphics/palette_store.h"
#include "headers/seis_hdr_descr.h"
#include "platform/settings_store.h"
#include "platform/t_my_registry.h"
#include "util/error.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

namespace {

// First-run values, also taken for stored values out of their range.
constexpr int kFirstSelectedColor = display_defaults::kSelectedColor;
constexpr int kFirstFillColor = display_defaults::kFillColor;
constexpr int kFirstWiggleColor = display_defaults::kWiggleColor;
constexpr int kFirstDensityMode = display_defaults::kDensityMode;
constexpr int kFirstWiggleMode = display_defaults::kWiggleMode;
constexpr int kFirstFillMode = display_defaults::kFillMode;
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

int inRangeOr(int value, int low, int high, int fallback) {
  return value >= low && value <= high ? value : fallback;
}

// Floats kept by the view are single precision; a larger stored value becomes the largest float.
float toFloat(double value) {
  if (std::isnan(value)) return static_cast<float>(value);
  return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Truncated toward zero into the int range (NaN gives 0).
int truncToInt(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(
      std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The number n of a key named "Header<n>" (any letter case), or -1.
long long headerNumber(const std::string& name) {
  static const std::string prefix = "header";
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 12) return -1;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return -1;
  long long n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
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
  TSeisWinTmp& v = *m_.seisWin_;

  int left = reg.ReadInt("MNleft");
  int top = reg.ReadInt("MNtop");
  int width = reg.ReadInt("MNwidth");
  int height = reg.ReadInt("MNheight");
  // Missing or damaged modes and colours never reach the view: the first-run values stand in.
  const int ctype = inRangeOr(reg.ReadInt("CType"), 0, 2, kFirstDensityMode);
  int wtype = inRangeOr(reg.ReadInt("WType"), 0, 1, kFirstWiggleMode);
  const int wfill = inRangeOr(reg.ReadInt("WFill"), 0, 2, kFirstFillMode);
  double gain = reg.ReadFloat("Gain");

  bool linked = reg.ReadInt("Ckg") != 0;
  double cgain = linked ? gain : reg.ReadFloat("CGain");
  if (!(cgain > 0)) {
    cgain = gain;
    linked = true;
  }
  m_.controls_->GainLinkBox()->setChecked(linked);

  double trcCm = reg.ReadFloat("TrcCm");
  double cmSec = reg.ReadFloat("CmSec");
  const QString palette = QString::fromStdString(reg.ReadStr("Palette"));
  if (wtype == 0 && ctype == 0) wtype = 1;

  v.SetSelectedColor(inRangeOr(reg.ReadInt("Scolor"), 0, 15, kFirstSelectedColor));
  v.SetFillColor(inRangeOr(reg.ReadInt("Vcolor"), 0, 15, kFirstFillColor));
  v.SetWiggleColor(inRangeOr(reg.ReadInt("Wcolor"), 0, 15, kFirstWiggleColor));

  double step = reg.ReadFloat("TmAxStep");
  if (!(step >= 0.01)) step = 100;
  v.SetTimeAxisStep(step);

  const float f1 = toFloat(reg.ReadFloat("FilterF1"));
  const float f2 = toFloat(reg.ReadFloat("FilterF2"));
  const float f3 = toFloat(reg.ReadFloat("FilterF3"));
  const float f4 = toFloat(reg.ReadFloat("FilterF4"));
  v.SetFilterCorners(f1, f2, f3, f4);
  v.SetFilter(reg.ReadBool("UseFilter"));
  // Corners that do not rise from a non-negative first one (or that are not numbers) switch it off.
  if (!(f1 >= 0 && f1 < f2 && f2 < f3 && f3 < f4)) v.SetFilter(false);

  const float agcWin = toFloat(reg.ReadFloat("AgcWin"));
  v.SetAgcWindow(agcWin);
  v.SetAgc(reg.ReadBool("UseAgc"));
  v.SetNormalize(reg.ReadBool("UseNrm"));
  v.SetInversion(reg.ReadBool("UseInv"));
  v.SetWeighting(reg.ReadBool("UseWgt"));
  m_.controls_->DelayBox()->setChecked(reg.ReadBool("UseDelay"));
  v.SetUseDelay(m_.controls_->DelayBox()->isChecked());
  if (!(agcWin > 0)) {
    v.SetAgcWindow(1000.0f);
    v.SetAgc(false);
  }

  v.SetReversed(reg.ReadBool("Revers"));

  m_.openDialogDir_ = QString::fromStdString(reg.ReadStr("InitialDir"));
  m_.dirDialogDir_ = m_.openDialogDir_;
  m_.SetDirSortOrder(reg.ReadInt("DirSortOrder"));
  m_.txtOpenDir_ = QString::fromStdString(reg.ReadStr("TxtOpenDir"));
  m_.txtSaveDir_ = QString::fromStdString(reg.ReadStr("TxtSaveDir"));
  m_.saveAsDir_ = QString::fromStdString(reg.ReadStr("SaveAsDir"));

  m_.controls_->TimeLinesBox()->setChecked(!reg.ReadBool("NoTimeLines"));
  v.SetTimeLines(m_.controls_->TimeLinesBox()->isChecked());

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

  v.LayoutAxes();

  if (left < 0 || left > desk.width()) left = 0;
  if (top < 0 || top > desk.height()) top = 0;
  if (width < 1) width = 700;
  if (height < 1) height = 500;
  // A window larger than the desktop (a missing value among them) opens at the first-run size.
  if (width > desk.width()) width = kFirstWidth;
  if (height > desk.height()) height = kFirstHeight;
  // A gain or scale that is not a positive number would turn the section over or make it vanish.
  if (!(gain > 0) || !std::isfinite(gain)) gain = 1;
  if (!(cgain > 0) || !std::isfinite(cgain)) cgain = 1;
  if (!(trcCm > 0) || !std::isfinite(trcCm)) trcCm = 4;
  if (!(cmSec > 0) || !std::isfinite(cmSec)) cmSec = 5;
  m_.move(left, top);
  m_.resize(width, height);

  v.SetWiggleGain(gain);
  v.SetColorGain(cgain);
  v.SetCmPerSec(cmSec);
  v.SetTracesPerCm(trcCm);

  const PalettePoints points = PaletteStore(store).LoadPalette(palette.toStdString());
  v.SetViewPalette(points.colours.data(), points.positions.data(), points.Count());
  v.SetDensityMode(ctype);
  v.SetWiggleMode(wtype != 0);
  v.SetFillMode(wfill);
  m_.paletteName_ = palette;

  currentHdrDescr().loadCustomHeaders(store);
  LoadCheckedHeaders(store);
  LoadAxisLabels(store);
  v.LayoutAxes();

  reg.CloseKey();
  LoadRecentFiles(store);
  m_.RebuildReopenMenu();
}

void TMainSettings::ApplyFirstRunSettings() {
  TSeisWinTmp& v = *m_.seisWin_;
  v.SetSelectedColor(kFirstSelectedColor);
  v.SetFillColor(kFirstFillColor);
  v.SetWiggleColor(kFirstWiggleColor);
  v.SetTimeAxisStep(display_defaults::kTimeAxisStepMs);
  const float* corners = display_defaults::kFilterCorners;
  v.SetFilterCorners(corners[0], corners[1], corners[2], corners[3]);
  v.SetFilter(false);
  v.SetReversed(false);
  m_.prnOrient_ = 0;
  // The time-lines box starts checked: the lines are on with it.
  v.SetTimeLines(m_.controls_->TimeLinesBox()->isChecked());
  m_.ShowOptionsPanel(true);
  m_.mnOpts_->setChecked(true);
  m_.ShowHeaderPanel(false);
  v.SetHeaderLabels(0, nullptr, nullptr, nullptr);
  v.LayoutAxes();
  v.SetWiggleGain(display_defaults::kWiggleGain);
  v.SetCmPerSec(display_defaults::kCmPerSec);
  v.SetTracesPerCm(display_defaults::kTracesPerCm);
  // Grown so that no control is clipped, kept on the screen; the first file is fitted.
  m_.PlaceFirstRunWindow(kFirstLeft, kFirstTop, kFirstWidth, kFirstHeight);
  m_.fitFirstFile_ = true;
  v.SetDensityMode(kFirstDensityMode);
  v.SetWiggleMode(kFirstWiggleMode != 0);
  v.SetFillMode(kFirstFillMode);
  const PalettePoints points = SeismicDefaultPalette();
  v.SetViewPalette(points.colours.data(), points.positions.data(), points.Count());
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

void TMainSettings::LoadAxisLabels() { LoadAxisLabels(userStore()); }

void TMainSettings::LoadAxisLabels(const std::shared_ptr<SettingsStore>& store) {
  TSeisWinTmp& v = *m_.seisWin_;
  v.SetHeaderLabels(0, nullptr, nullptr, nullptr);
  std::vector<int> headers, from, steps;
  try {
    TMyRegistry reg(store);
    const std::string labelsKey = KindKey("HdrAxisLabs");
    if (reg.OpenKey(labelsKey, false)) {
      std::vector<std::pair<long long, std::string>> numbered;
      for (const std::string& name : reg.GetKeyNames()) {
        const long long n = headerNumber(name);
        if (n >= 0) numbered.emplace_back(n, name);
      }
      std::stable_sort(numbered.begin(), numbered.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& entry : numbered) {
        if (static_cast<int>(headers.size()) >= TSeisWinTmp::kMaxLabels) break;
        reg.OpenKey(labelsKey + "\\" + entry.second, false);
        const double f = reg.ReadFloat("From");
        const double s = reg.ReadFloat("Step");
        const int index = currentHdrDescr().findByName(reg.ReadStr("Name"));
        if (index < 0) continue;  // no longer in the catalogue
        headers.push_back(index);
        from.push_back(truncToInt(f));
        steps.push_back(truncToInt(s));
      }
    }
  } catch (const Error&) {
    // Ends the reading; the labels read so far stay.
  }
  v.SetHeaderLabels(static_cast<int>(headers.size()), headers.data(), from.data(), steps.data());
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
    const TSeisWinTmp& v = *m_.seisWin_;
    reg.WriteInteger("MNleft", m_.x());
    reg.WriteInteger("MNtop", m_.y());
    reg.WriteInteger("MNwidth", m_.width());
    reg.WriteInteger("MNheight", m_.height());
    const Qt::WindowStates state = m_.windowState();
    reg.WriteInteger("MNstate", state.testFlag(Qt::WindowMinimized)   ? 1
                                : state.testFlag(Qt::WindowMaximized) ? 2
                                                                      : 0);
    reg.WriteInteger("CType", v.DensityMode());
    reg.WriteInteger("WType", v.WiggleMode());
    reg.WriteInteger("WFill", v.FillMode());
    reg.WriteFloat("Gain", v.WiggleGain());
    reg.WriteFloat("CGain", v.ColorGain());
    reg.WriteInteger("Ckg", m_.controls_->GainLinkBox()->isChecked() ? 1 : 0);
    reg.WriteFloat("TrcCm", v.TracesPerCm());
    reg.WriteFloat("CmSec", v.CmPerSec());
    reg.WriteBool("HdrVisible", !m_.hdrPanel_->isHidden());
    reg.WriteInteger("HdrWidth", m_.PanelWidth(m_.hdrPanel_, m_.hdrWidth_));
    reg.WriteBool("DirVisible", !m_.dirPanel_->isHidden());
    reg.WriteInteger("DirWidth", m_.PanelWidth(m_.dirPanel_, m_.dirWidth_));
    reg.WriteBool("OptVisible", !m_.optPanel_->isHidden());
    reg.WriteBool("PrnOrient", m_.prnOrient_ != 0);
    reg.WriteBool("PrnLabel", m_.prnLabel_);
    reg.WriteBool("NoTimeLines", !m_.controls_->TimeLinesBox()->isChecked());
    reg.WriteBool("Revers", v.Reversed());
    reg.WriteString("Palette", m_.paletteName_.toStdString());
    if (!m_.openDialogDir_.isEmpty()) reg.WriteString("InitialDir", m_.openDialogDir_.toStdString());
    reg.WriteInteger("DirSortOrder", m_.dirSortOrder_);
    reg.WriteString("TxtOpenDir", m_.txtOpenDir_.toStdString());
    reg.WriteString("TxtSaveDir", m_.txtSaveDir_.toStdString());
    reg.WriteString("SaveAsDir", m_.saveAsDir_.toStdString());
    reg.WriteInteger("Vcolor", v.FillColor());
    reg.WriteInteger("Wcolor", v.WiggleColor());
    reg.WriteInteger("Scolor", v.SelectedColor());
    reg.WriteFloat("TmAxStep", v.TimeAxisStep());
    reg.WriteFloat("FilterF1", v.FilterCorner(0));
    reg.WriteFloat("FilterF2", v.FilterCorner(1));
    reg.WriteFloat("FilterF3", v.FilterCorner(2));
    reg.WriteFloat("FilterF4", v.FilterCorner(3));
    reg.WriteBool("UseFilter", v.UseFilter());
    reg.WriteFloat("AgcWin", v.AgcWindow());
    reg.WriteBool("UseAgc", v.UseAgc());
    reg.WriteBool("UseNrm", v.UseNormalize());
    reg.WriteBool("UseInv", v.UseInversion());
    reg.WriteBool("UseWgt", v.UseWeighting());
    reg.WriteBool("UseDelay", m_.controls_->DelayBox()->isChecked());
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
    const TSeisWinTmp& v = *m_.seisWin_;
    for (int i = 0; i < v.LabelCount(); ++i) {
      reg.OpenKey(labelsKey + "\\Header" + std::to_string(i + 1), true);
      reg.WriteString("Name", currentHdrDescr().fieldName(v.LabelHeader(i)));
      reg.WriteFloat("From", v.LabelFrom(i));
      reg.WriteFloat("Step", v.LabelStep(i));
    }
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
