/*
 * Makes a list of plot objects act as one by storing each setting on the group and passing it on
 * to the members. SetFlags takes another path: it goes through Recalc, which copies flags,
 * resolutions and scales into the members before they recalculate. Add only appends, so a new
 * member keeps its own settings until the next setter or Recalc reaches it.
 */
#include "plot/gfx_seis_obj_group.h"

#include <algorithm>

namespace lumbra {

GfxSeisObjGroup::GfxSeisObjGroup() = default;
GfxSeisObjGroup::~GfxSeisObjGroup() = default;

double GfxSeisObjGroup::TimeExtent() const {
  int32_t largest = 0;
  for (size_t i = 0; i < members_.size(); ++i) {
    const int32_t e = TruncToInt32(members_[i]->TimeExtent());
    // The first extent is taken even when negative, so 0 is not mistaken for a real maximum.
    if (i == 0 || e > largest) largest = e;
  }
  return largest;
}

double GfxSeisObjGroup::TraceExtent() const {
  int32_t largest = 0;
  for (size_t i = 0; i < members_.size(); ++i) {
    const int32_t e = TruncToInt32(members_[i]->TraceExtent());
    if (i == 0 || e > largest) largest = e;
  }
  return largest;
}

PixelRect GfxSeisObjGroup::WindowRect(double t0, double t1, double k0, double k1) const {
  if (members_.empty()) return PixelRect{};
  // The member added first decides the rectangle, so the order of Add calls matters.
  return members_.front()->WindowRect(t0, t1, k0, k1);
}

void GfxSeisObjGroup::SetFile(SeisFile* file) {
  file_ = file;
  for (GfxSeisObj* m : members_) m->SetFile(file);
}

void GfxSeisObjGroup::SetFlags(int32_t flags) {
  flags_ = flags;
  Recalc();
}

void GfxSeisObjGroup::SetMode(int32_t bits) {
  mode_ = bits;
  for (GfxSeisObj* m : members_) m->SetMode(bits);
}

void GfxSeisObjGroup::SetFill(int32_t side) {
  fill_ = side;
  for (GfxSeisObj* m : members_) m->SetFill(side);
}

void GfxSeisObjGroup::SetWiggleAmp(double amplitude) {
  // The drawing gains divide by the amplitude.
  wiggleAmp_ = amplitude == 0 ? 1.0 : amplitude;
  for (GfxSeisObj* m : members_) m->SetWiggleAmp(wiggleAmp_);
}

void GfxSeisObjGroup::SetDensityAmp(double amplitude) {
  densityAmp_ = amplitude == 0 ? 1.0 : amplitude;
  for (GfxSeisObj* m : members_) m->SetDensityAmp(densityAmp_);
}

void GfxSeisObjGroup::SetColors(int32_t lineIndex, int32_t fillIndex) {
  lineIndex_ = lineIndex;
  fillIndex_ = fillIndex;
  for (GfxSeisObj* m : members_) m->SetColors(lineIndex, fillIndex);
}

void GfxSeisObjGroup::Draw(Gfx& canvas) {
  for (GfxSeisObj* m : members_) m->Draw(canvas);
}

void GfxSeisObjGroup::Recalc() {
  GfxSeisObj::Recalc();
  for (GfxSeisObj* m : members_) {
    m->flags_ = flags_;
    m->ppmX_ = ppmX_;
    m->ppmY_ = ppmY_;
    m->timeOffset_ = timeOffset_;
    m->mmPerTime_ = mmPerTime_;
    m->traceOffset_ = traceOffset_;
    m->mmPerTrace_ = mmPerTrace_;
    // A member that is itself a group copies the same values to its own members here.
    m->Recalc();
  }
}

void GfxSeisObjGroup::Rebuild() {}

void GfxSeisObjGroup::RebuildMember(GfxSeisObj* member) {
  // The pointer is looked up before it is used, so null or an object outside the group is ignored.
  if (std::find(members_.begin(), members_.end(), member) != members_.end()) member->Rebuild();
}

void GfxSeisObjGroup::Add(GfxSeisObj* member) {
  if (!member) return;
  // The list grows by 10 entries at a time.
  if (members_.size() == members_.capacity()) members_.reserve(members_.size() + 10);
  // Duplicates are not filtered: an object added twice is drawn twice.
  members_.push_back(member);
}

void GfxSeisObjGroup::Clear() { members_.clear(); }

}  // namespace lumbra
