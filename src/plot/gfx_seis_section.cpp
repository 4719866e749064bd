/*
 * Composes a seismic section from its parts and renders any rectangle of the resulting page.
 * Setters store values or pass them to the parts, and many raise layoutNeeded_, which makes the
 * size queries and Render run Layout first. Layout fixes resolution, flags and trace window before
 * it measures the parts, then places them and refills the plot. Settings travel through two nested
 * groups: the trace group holds the panel, time lines and optional picks, and the top group adds
 * the axes and the header row.
 */
#include "plot/gfx_seis_section.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "plot/t_pick_set.h"

namespace lumbra {

GfxSeisSection::GfxSeisSection() : palette_(GfxSeisPlot::GreyPalette()) {
  // The panel must come first, because a group reports its first member's rectangle; the time
  // lines follow so that they are drawn after the traces.
  traceGroup_.Add(&panel_);
  traceGroup_.Add(&timeLines_);
  topGroup_.Add(&traceGroup_);
  topGroup_.Add(&leftAxis_);
  topGroup_.Add(&rightAxis_);
  topGroup_.Add(&hdrsAxis_);
  panel_.SetMode(GfxSeisObj::kModeWiggle);
  timeLines_.SetLinesOn(true);
  timeLines_.SetFrameOn(true);
  leftAxis_.SetSide(0);
  rightAxis_.SetSide(1);
  SetTitle("");
  leftNames_.SetLines({}, kNamesFontMm, GfxLabel::kAlignRight);
  rightNames_.SetLines({}, kNamesFontMm, GfxLabel::kAlignLeft);
}

GfxSeisSection::~GfxSeisSection() = default;

void GfxSeisSection::SetResolution(double dpiX, double dpiY) {
  // Dots per inch become pixels per millimetre: 300 dpi is about 11.81. The parts receive the new
  // value in Layout.
  resX_ = dpiX * GfxSeisObj::kInchesPerMm;
  resY_ = dpiY * GfxSeisObj::kInchesPerMm;
  layoutNeeded_ = true;
}

void GfxSeisSection::SetGeometry(double timeOffset, double mmPerTime, double traceOffset, double mmPerTrace,
                                 double resolutionX, double resolutionY) {
  if (resolutionX != 0) resX_ = resolutionX;
  if (resolutionY != 0) resY_ = resolutionY;
  topGroup_.SetGeometry(timeOffset, mmPerTime, traceOffset, mmPerTrace, resX_, resY_);
  layoutNeeded_ = true;
}

void GfxSeisSection::SetWindow(double t0, double t1, double k0, double k1) {
  window_[0] = t0;
  window_[1] = t1;
  window_[2] = k0;
  window_[3] = k1;
  layoutNeeded_ = true;
}

void GfxSeisSection::SetFile(SeisFile* file) {
  file_ = file;
  topGroup_.SetFile(file);
  lines_.SetFile(file);
  layoutNeeded_ = true;
}

void GfxSeisSection::SetWiggleAmp(double amplitude) {
  // The value is kept as given, and the group turns 0 into 1.0 when it is passed on, here and
  // again in Layout.
  wiggleAmp_ = amplitude;
  topGroup_.SetWiggleAmp(amplitude);
}

void GfxSeisSection::SetDensityAmp(double amplitude) {
  densityAmp_ = amplitude;
  topGroup_.SetDensityAmp(amplitude);
}

void GfxSeisSection::SetPalette(const PalEntry* entries) {
  if (!entries) return;
  // The section keeps its own copy because Layout clears the plot's items and new ones start grey.
  // Before the first layout there is no item to colour, and this copy is what Layout applies
  // later.
  std::copy(entries, entries + Gfx::kRampSize, palette_.begin());
  plot_.SetItemPalette(&traceGroup_, palette_.data());
}

void GfxSeisSection::SetFlags(int32_t orientation) {
  orientation_ = orientation;
  layoutNeeded_ = true;
}

void GfxSeisSection::SetTitle(const std::string& text) {
  title_.SetLines({text}, kTitleFontMm, GfxLabel::kAlignLeft);
  layoutNeeded_ = true;
}

// Sent to the panel alone, not through a group, so the other parts keep their own mode.
void GfxSeisSection::SetMode(int32_t bits) { panel_.SetMode(bits); }

void GfxSeisSection::SetColors(int32_t lineIndex, int32_t fillIndex) {
  panel_.SetColors(lineIndex, fillIndex);
}

void GfxSeisSection::SetFill(int choice) {
  switch (choice) {
    case 0: panel_.SetFill(0); break;
    case 1: panel_.SetFill(1); break;
    case 2: panel_.SetFill(-1); break;
    default: break;
  }
}

void GfxSeisSection::SetTimeStep(double seconds) {
  timeLines_.SetTickStep(seconds);
  leftAxis_.SetTickStep(seconds);
  rightAxis_.SetTickStep(seconds);
}

void GfxSeisSection::SetTimeLines(bool on) { timeLines_.SetLinesOn(on); }

void GfxSeisSection::SetHeaders(int count, const int* ids, const bitArray* marks) {
  hdrsAxis_.SetHeaders(count, ids, marks);
  // The rows are named in the file's catalogue (without a file they have no names).
  const SeisHdrDescr* catalogue = file_ ? &file_->hdrDescr() : nullptr;
  std::vector<std::string> names;
  // Names follow the rows the axis holds, not the count passed in. An id outside the catalogue
  // gives an empty name, which keeps the later names level with their rows. The names come from
  // the file set at the time of this call; a later SetFile does not refresh them.
  for (int i = 0; i < hdrsAxis_.RowCount(); ++i) {
    const int id = hdrsAxis_.Row(i).id;
    names.push_back(catalogue && id >= 0 && id < catalogue->fieldCount() ? catalogue->fieldName(id)
                                                                         : std::string());
  }
  leftNames_.SetLines(names, kNamesFontMm, GfxLabel::kAlignRight);
  rightNames_.SetLines(names, kNamesFontMm, GfxLabel::kAlignLeft);
  layoutNeeded_ = true;
}

void GfxSeisSection::ClearHeaders() {
  hdrsAxis_.Clear();
  layoutNeeded_ = true;
}

void GfxSeisSection::SetDevice(TargetDevice* device) { plot_.SetDevice(device); }

void GfxSeisSection::SetPicks(TPickSet* picks) {
  picks_ = picks;
  lines_.SetPicks(picks);
  // The overlay is drawn in the traces' own pass, after the traces and time lines, so that it
  // lies on them; it takes their geometry and file through the group.
  traceGroup_.Clear();
  // The list is refilled in the constructor's order, panel first, so repeated calls cannot add the
  // overlay twice and the group's rectangle stays that of the traces.
  traceGroup_.Add(&panel_);
  traceGroup_.Add(&timeLines_);
  if (picks) {
    traceGroup_.Add(&lines_);
    lines_.SetFile(file_);
  }
  // The next layout sets the flags through the groups, and the Recalc this triggers gives a newly
  // added overlay its geometry.
  layoutNeeded_ = true;
}

double GfxSeisSection::PageWidthMm() {
  if (layoutNeeded_) Layout();
  return pageWidth_;
}

double GfxSeisSection::PageHeightMm() {
  if (layoutNeeded_) Layout();
  return pageHeight_;
}

// Rounded up so that a partly covered last pixel counts: 100.2 pixels become 101.
int64_t GfxSeisSection::PageWidthPx() { return TruncToInt64(std::ceil(PageWidthMm() * resX_)); }

int64_t GfxSeisSection::PageHeightPx() { return TruncToInt64(std::ceil(PageHeightMm() * resY_)); }

void GfxSeisSection::Render(int32_t clipX, int32_t clipY, int32_t clipWidth, int32_t clipHeight,
                            int32_t originX, int32_t originY) {
  if (layoutNeeded_) Layout();
  plot_.Render(clipX, clipY, clipWidth, clipHeight, originX, originY);
}

GfxSeisSection::MmSize GfxSeisSection::SizeOf(const GfxSeisObj& object, double t0, double t1, double k0,
                                              double k1) const {
  const PixelRect r = object.WindowRect(t0, t1, k0, k1);
  // This assumes the object already has resX_ and resY_, which is why Layout hands out the
  // resolution before measuring.
  return MmSize{r.width / resX_, r.height / resY_};
}

void GfxSeisSection::Layout() {
  // 1. Trace count and resolution.
  const int64_t n = panel_.TraceCount();
  plot_.SetPixelsPerMm(resX_, resY_);
  topGroup_.SetPixelsPerMm(resX_, resY_);
  // The title and the names belong to neither group, so they get the resolution, and later the
  // flags, one by one.
  title_.SetPixelsPerMm(resX_, resY_);
  leftNames_.SetPixelsPerMm(resX_, resY_);
  rightNames_.SetPixelsPerMm(resX_, resY_);

  // 2. Object flags and the trace window of the parts.
  const bool vertical = (orientation_ & kVertical) != 0;
  const bool reversed = (orientation_ & kReversedTraces) != 0;
  int32_t flags;
  // With traces down the page the reversal bit works the other way round: kTraceReversed is set
  // when the caller did not ask for reversed order.
  if (!vertical)
    flags = reversed ? GfxSeisObj::kTraceReversed : 0;
  else
    flags = reversed ? GfxSeisObj::kTransposed : GfxSeisObj::kTransposed | GfxSeisObj::kTraceReversed;
  const double t0 = window_[0], t1 = window_[1];
  // Trace limits are cut to whole traces, so 3.7 becomes 3.
  double k0 = static_cast<double>(TruncToInt64(window_[2]));
  double k1 = static_cast<double>(TruncToInt64(window_[3]));
  if (flags & GfxSeisObj::kTraceReversed) {
    // Mirrors the window within traces 1 to n. With n = 100, traces 1 to 10 become 91 to 100; the
    // two ends swap roles, so k0 stays the lower one.
    const double first = static_cast<double>(n) - k1 + 1;
    const double last = static_cast<double>(n) - k0 + 1;
    k0 = first;
    k1 = last;
  }
  partTrace0_ = k0;
  partTrace1_ = k1;

  // 3. Flags of every part.
  topGroup_.SetFlags(flags);
  title_.SetFlags(flags);
  leftNames_.SetFlags(flags);
  rightNames_.SetFlags(flags);

  // 4. Labels, ticks and the frame stay inside the window.
  for (GfxSeisObj* part : {static_cast<GfxSeisObj*>(&timeLines_), static_cast<GfxSeisObj*>(&leftAxis_),
                           static_cast<GfxSeisObj*>(&rightAxis_), static_cast<GfxSeisObj*>(&hdrsAxis_)}) {
    part->SetTimeWindow(t0, t1);
    part->SetTraceWindow(k0, k1);
  }

  // 5. Sizes of the parts in millimetres.
  const MmSize traces = SizeOf(panel_, t0, t1, k0, k1);
  const MmSize header = SizeOf(hdrsAxis_, t0, t1, k0, k1);
  // The right axis is measured for both sides, and likewise the left names stand for the right
  // ones, which hold the same lines in the same font.
  const MmSize axis = SizeOf(rightAxis_, t0, t1, k0, k1);
  const MmSize title = SizeOf(title_, 0, 0, 0, 0);
  const MmSize names = SizeOf(leftNames_, 0, 0, 0, 0);
  const double TW = traces.width, TH = traces.height;
  const double HW = header.width, HH = header.height;
  const double AW = axis.width, AH = axis.height;
  const double LW = title.width, LH = title.height;
  const double NW = names.width, NH = names.height;
  const double m = kMarginMm;

  struct Place {
    double x = 0, y = 0;
  };
  Place tracesAt, headerAt, titleAt, leftAxisAt, rightAxisAt, leftNamesAt, rightNamesAt;
  if (!vertical) {
    // 6. Time down the page.
    const double B = std::max(NW, AW);
    // Starts the left axis so that the wider of axis and names begins at the margin. With NW 20,
    // AW 12 and m 2, s is 10: the names span 2 to 22, the axis 10 to 22, and the traces start at
    // 22.
    const double s = NW > AW ? NW - AW + m : m;
    pageWidth_ = 2 * B + TW + m;
    // The title starts at m + B, so this width ends exactly where a long title does.
    if (LW + B > pageWidth_) pageWidth_ = LW + B + m;
    pageHeight_ = m + LH + HH + TH;
    tracesAt = {s + AW, m + LH + HH};
    headerAt = {s + AW, m + LH};
    titleAt = {s + AW, m};
    leftAxisAt = {s, tracesAt.y};
    rightAxisAt = {s + AW + TW, tracesAt.y};
    leftNamesAt = {m, m + LH};
    rightNamesAt = {s + AW + TW, m + LH};
  } else {
    // 7. Traces down the page, time across.
    const double B = std::max(NH, AH);
    const double p = NH > AH ? NH - AH + m : m;
    pageWidth_ = m + LW + HW + TW;
    pageHeight_ = 2 * B + TH + m;
    // With this height the title's top works out at B - AH + m, so a title taller than the traces
    // still starts at least m below the page top.
    if (LH + B > pageHeight_) pageHeight_ = B + LH + p + m;
    // Positions are counted back from the page bottom. With AH 6, NH 9 and m 2, p is 5, the height
    // is 20 + TH and top is 3: the traces start at 9, the right names at 0, and the left names end
    // at 18 + TH.
    const double top = pageHeight_ - (2 * AH + p + TH);
    rightAxisAt = {m + LW + HW, top};
    tracesAt = {m + LW + HW, top + AH};
    leftAxisAt = {m + LW + HW, top + AH + TH};
    headerAt = {m + LW, top + AH};
    titleAt = {m, top + AH + TH - LH};
    leftNamesAt = {m + LW, top + AH + TH};
    rightNamesAt = {m + LW, top + AH - NH};
  }

  // 8. Items in drawing order.
  plot_.Clear();
  auto addWindowed = [&](const Place& at, GfxSeisObj* object) {
    plot_.AddItem(at.x, at.y, t0, t1, k0, k1, object);
  };
  if (!vertical) {
    addWindowed(headerAt, &hdrsAxis_);
    addWindowed(leftAxisAt, &leftAxis_);
    addWindowed(rightAxisAt, &rightAxis_);
    plot_.AddItem(titleAt.x, titleAt.y, &title_);
    // The group is placed as a single item, so traces, time lines and picks share one position,
    // window and palette.
    addWindowed(tracesAt, &traceGroup_);
  } else {
    addWindowed(rightAxisAt, &rightAxis_);
    addWindowed(leftAxisAt, &leftAxis_);
    plot_.AddItem(titleAt.x, titleAt.y, &title_);
    addWindowed(headerAt, &hdrsAxis_);
    addWindowed(tracesAt, &traceGroup_);
  }
  plot_.AddItem(leftNamesAt.x, leftNamesAt.y, &leftNames_);
  plot_.AddItem(rightNamesAt.x, rightNamesAt.y, &rightNames_);

  // 9. Steps, palette and amplitudes.
  panel_.SetSteps(topGroup_.PixelsPerTrace());
  // AddItem has just given the traces the grey ramp, so the section's palette is put back here.
  plot_.SetItemPalette(&traceGroup_, palette_.data());
  // Sent again because Add passes no settings on: a member that joined since the last call, such
  // as the pick overlay, gets the amplitudes here.
  topGroup_.SetWiggleAmp(wiggleAmp_);
  topGroup_.SetDensityAmp(densityAmp_);
  layoutNeeded_ = false;
}

}  // namespace lumbra
