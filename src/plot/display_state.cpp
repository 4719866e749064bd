/*
 * Moves a section's display settings between the settings store, a DisplayState value and the
 * section page that draws them. Reading opens the key, takes the named values one after another,
 * replaces unusable ones and converts the scales to millimetres; writing stores the same names in
 * the key the caller has opened. Header labels travel separately, since they live in numbered
 * subkeys and have to be matched by name against a catalogue. Applying a state hands its values to
 * the section's setters and reads nothing from the store.
 */
#include "plot/display_state.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <utility>

#include "graphics/palette_store.h"
#include "headers/seis_hdr_descr.h"
#include "platform/t_my_registry.h"
#include "plot/gfx_seis_obj.h"
#include "plot/gfx_seis_section.h"
#include "util/bit_array.h"

namespace lumbra {

namespace {

int inRangeOr(int value, int low, int high, int fallback) {
  return value >= low && value <= high ? value : fallback;
}

// Floats the processing keeps are single precision; a larger stored value becomes the largest float.
float toFloat(double value) {
  // NaN is passed on deliberately: it fails the comparisons in ReadDisplayState, which then switch
  // off the filter or the AGC.
  if (std::isnan(value)) return static_cast<float>(value);
  return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Truncated toward zero into the int range (NaN gives 0).
int truncToInt(double value) {
  // Converting NaN to int is undefined, and clamping would not remove it.
  if (std::isnan(value)) return 0;
  return static_cast<int>(
      std::clamp(std::trunc(value), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

bool positiveNumber(double x) { return x > 0 && std::isfinite(x); }

// The number n of a key named "Header<n>" (any letter case), or -1.
long long headerNumber(const std::string& name) {
  static const std::string prefix = "header";
  // At most 12 digits may follow the prefix, so n cannot overflow; a longer name gives -1.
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

}  // namespace

std::array<PalEntry, 256> DensityColours(const DisplayState& state) {
  std::array<PalEntry, 256> out{};
  // Mode 0 gets the state's own palette too, although TraceModeBits then leaves the density bit
  // clear.
  CreatePalette(state.densityMode == 1 ? GreyPalette() : state.palette, out.data());
  return out;
}

int32_t TraceModeBits(const DisplayState& state) {
  // Grey and colour density set the same bit; they differ in the palette that DensityColours
  // returns.
  return (state.wiggles ? GfxSeisObj::kModeWiggle : 0) |
         (state.densityMode != 0 ? GfxSeisObj::kModeInterpolated : 0);
}

int32_t SectionFlags(const DisplayState& state, bool vertical) {
  return (vertical ? GfxSeisSection::kVertical : 0) | (state.reversed ? GfxSeisSection::kReversedTraces : 0);
}

void ApplyDisplayState(const DisplayState& state, GfxSeisSection& section, const bitArray* marks) {
  section.SetGeometry(0, state.timeScale, 0, state.traceScale);
  section.SetMode(TraceModeBits(state));
  section.SetFill(state.fillMode);
  section.SetTimeStep(state.timeAxisStepMs * 0.001);
  const auto colours = DensityColours(state);
  section.SetPalette(colours.data());
  // The section takes the reciprocal, so a gain of 2 is passed as 0.5. The test keeps a gain of 0
  // from dividing by zero.
  if (state.wiggleGain != 0) section.SetWiggleAmp(1 / state.wiggleGain);
  if (state.colorGain != 0) section.SetDensityAmp(1 / state.colorGain);
  section.SetTimeLines(state.timeLines);
  section.SetColors(state.wiggleColor, state.fillColor);
  // marks is indexed in step with ids, so it needs as many elements as there are labels. Without
  // marks or labels SetHeaders is not called, and the section keeps the headers it had.
  if (marks && !state.labels.empty()) {
    std::vector<int> ids;
    for (const HeaderLabel& label : state.labels) ids.push_back(label.header);
    section.SetHeaders(static_cast<int>(ids.size()), ids.data(), marks);
  }
}

// The values are read in the order they always were, and each lands in state at the point where
// the program took it over, so that a value of another kind leaves what was taken before it.
void ReadDisplayState(const std::shared_ptr<SettingsStore>& store, const std::string& key,
                      DisplayState& state) {
  const DisplayState first;
  TMyRegistry reg(store);
  if (!reg.OpenKey(key, false)) return;
  // A missing integer reads as 2147483647, which lies outside these ranges and so selects the
  // first-run value.
  const int ctype = inRangeOr(reg.ReadInt("CType"), 0, 2, first.densityMode);
  int wtype = inRangeOr(reg.ReadInt("WType"), 0, 1, first.wiggles ? 1 : 0);
  const int wfill = inRangeOr(reg.ReadInt("WFill"), 0, 2, first.fillMode);
  double gain = reg.ReadFloat("Gain");
  // A missing Ckg also reads as 2147483647 and therefore counts as linked. CGain is not read at
  // all when the gains are linked.
  bool linked = reg.ReadInt("Ckg") != 0;
  double cgain = linked ? gain : reg.ReadFloat("CGain");
  // A missing CGain reads as 0 and ends up here, as does NaN. If Gain is missing as well, both are
  // 0 at this point and become 1 further down.
  if (!(cgain > 0)) {
    cgain = gain;
    linked = true;
  }
  state.gainLinked = linked;

  double trcCm = reg.ReadFloat("TrcCm");
  double cmSec = reg.ReadFloat("CmSec");
  const std::string palette = reg.ReadStr("Palette");
  // With neither wiggles nor density the section would have no trace mode, so wiggles are turned
  // on.
  if (wtype == 0 && ctype == 0) wtype = 1;

  state.selectedColor = inRangeOr(reg.ReadInt("Scolor"), 0, 15, first.selectedColor);
  state.fillColor = inRangeOr(reg.ReadInt("Vcolor"), 0, 15, first.fillColor);
  state.wiggleColor = inRangeOr(reg.ReadInt("Wcolor"), 0, 15, first.wiggleColor);

  double step = reg.ReadFloat("TmAxStep");
  // The negated comparison catches NaN as well; a missing step reads as 0 and becomes 100.
  if (!(step >= 0.01)) step = 100;
  state.timeAxisStepMs = step;

  ProcessingParams& p = state.processing;
  // Missing corners read as 0 and do not rise, so without them the filter stays off even if
  // UseFilter is set.
  p.f1 = toFloat(reg.ReadFloat("FilterF1"));
  p.f2 = toFloat(reg.ReadFloat("FilterF2"));
  p.f3 = toFloat(reg.ReadFloat("FilterF3"));
  p.f4 = toFloat(reg.ReadFloat("FilterF4"));
  // Corners that do not rise from a non-negative first one (or that are not numbers) switch it off.
  p.bandPassOn = reg.ReadBool("UseFilter") && p.f1 >= 0 && p.f1 < p.f2 && p.f2 < p.f3 && p.f3 < p.f4;

  const float agcWin = toFloat(reg.ReadFloat("AgcWin"));
  p.agcWindowMs = agcWin;
  p.agcOn = reg.ReadBool("UseAgc");
  p.normOn = reg.ReadBool("UseNrm");
  p.inversionOn = reg.ReadBool("UseInv");
  p.weightingOn = reg.ReadBool("UseWgt");
  state.useDelay = reg.ReadBool("UseDelay");
  // This has to follow the reading of UseAgc, because it overrides that value.
  if (!(agcWin > 0)) {
    p.agcWindowMs = 1000.0f;
    p.agcOn = false;
  }

  state.reversed = reg.ReadBool("Revers");
  // The value is stored inverted, so a key that lacks it shows the time lines.
  state.timeLines = !reg.ReadBool("NoTimeLines");

  // A gain or scale that is not a positive number would turn the section over or make it vanish.
  if (!positiveNumber(gain)) gain = 1;
  if (!positiveNumber(cgain)) cgain = 1;
  // The fallback of 4 traces per cm is turned into 2.5 mm per trace by SetTracesPerCm below.
  if (!positiveNumber(trcCm)) trcCm = 4;
  if (!positiveNumber(cmSec)) cmSec = 5;
  state.wiggleGain = gain;
  state.colorGain = cgain;
  state.SetCmPerSec(cmSec);
  state.SetTracesPerCm(trcCm);

  state.palette = PaletteStore(store).LoadPalette(palette);
  state.paletteName = palette;
  // The modes were read at the top but reach state after the last read, so a value of another kind
  // met on the way leaves the old modes in place.
  state.densityMode = ctype;
  state.wiggles = wtype != 0;
  state.fillMode = wfill;
}

void WriteDisplayState(TRegistry& reg, const DisplayState& state) {
  const ProcessingParams& p = state.processing;
  reg.WriteInteger("CType", state.densityMode);
  reg.WriteInteger("WType", state.wiggles ? 1 : 0);
  reg.WriteInteger("WFill", state.fillMode);
  reg.WriteFloat("Gain", state.wiggleGain);
  reg.WriteFloat("CGain", state.colorGain);
  // When this is stored as 1, ReadDisplayState ignores CGain and uses Gain for both.
  reg.WriteInteger("Ckg", state.gainLinked ? 1 : 0);
  // The scales are stored in the units the setters take: 2 mm per trace is written as 5 traces per
  // cm.
  reg.WriteFloat("TrcCm", state.TracesPerCm());
  reg.WriteFloat("CmSec", state.CmPerSec());
  reg.WriteBool("NoTimeLines", !state.timeLines);
  reg.WriteBool("Revers", state.reversed);
  reg.WriteString("Palette", state.paletteName);
  reg.WriteInteger("Vcolor", state.fillColor);
  reg.WriteInteger("Wcolor", state.wiggleColor);
  reg.WriteInteger("Scolor", state.selectedColor);
  reg.WriteFloat("TmAxStep", state.timeAxisStepMs);
  reg.WriteFloat("FilterF1", p.f1);
  reg.WriteFloat("FilterF2", p.f2);
  reg.WriteFloat("FilterF3", p.f3);
  reg.WriteFloat("FilterF4", p.f4);
  reg.WriteBool("UseFilter", p.bandPassOn);
  reg.WriteFloat("AgcWin", static_cast<float>(p.agcWindowMs));
  reg.WriteBool("UseAgc", p.agcOn);
  reg.WriteBool("UseNrm", p.normOn);
  reg.WriteBool("UseInv", p.inversionOn);
  reg.WriteBool("UseWgt", p.weightingOn);
  reg.WriteBool("UseDelay", state.useDelay);
}

std::vector<HeaderLabel> ReadHeaderLabels(const std::shared_ptr<SettingsStore>& store, const std::string& key,
                                          const SeisHdrDescr& catalogue) {
  std::vector<HeaderLabel> labels;
  try {
    TMyRegistry reg(store);
    if (!reg.OpenKey(key, false)) return labels;
    std::vector<std::pair<long long, std::string>> numbered;
    for (const std::string& name : reg.GetKeyNames()) {
      const long long n = headerNumber(name);
      if (n >= 0) numbered.emplace_back(n, name);
    }
    // Sorting by number puts Header10 after Header2. Names with the same number, such as Header1
    // and Header01, keep the order in which they were listed.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : numbered) {
      // The limit counts labels accepted so far, so names skipped below do not use it up.
      if (static_cast<int>(labels.size()) >= DisplayState::kMaxLabels) break;
      // key has to begin with a backslash, since a relative path would be looked up beneath the
      // key that is already open.
      reg.OpenKey(key + "\\" + entry.second, false);
      const double from = reg.ReadFloat("From");
      const double step = reg.ReadFloat("Step");
      // From and Step are read before the name is looked up, so a value of another kind in them
      // ends the reading even for a field the catalogue no longer holds.
      const int index = catalogue.findByName(reg.ReadStr("Name"));
      if (index < 0) continue;  // no longer in the catalogue
      labels.push_back(HeaderLabel{index, truncToInt(from), truncToInt(step)});
    }
  } catch (const Error&) {
    // Ends the reading; the labels read so far stay.
  }
  return labels;
}

void WriteHeaderLabels(TRegistry& reg, const std::string& key, const SeisHdrDescr& catalogue,
                       const std::vector<HeaderLabel>& labels) {
  for (size_t i = 0; i < labels.size(); ++i) {
    // An absolute key is needed here too, or Header2 would be created inside Header1. Existing
    // subkeys are not removed, so leftovers with higher numbers would be read back as extra
    // labels.
    reg.OpenKey(key + "\\Header" + std::to_string(i + 1), true);
    reg.WriteString("Name", catalogue.fieldName(labels[i].header));
    reg.WriteFloat("From", labels[i].from);
    reg.WriteFloat("Step", labels[i].step);
  }
}

}  // namespace lumbra
