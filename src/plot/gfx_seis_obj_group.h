#pragma once

#include <vector>

#include "plot/gfx_seis_obj.h"

namespace lumbra {

// A set of plot objects that share one geometry: a change of scale, resolution or flags made on
// the group is copied into every member and recalculated there, and display settings given to the
// group reach every member. Members are drawn in the order they were added. The group does not
// own its members.
class GfxSeisObjGroup : public GfxSeisObj {
 public:
  GfxSeisObjGroup();
  GfxSeisObjGroup(const GfxSeisObjGroup&) = default;
  GfxSeisObjGroup& operator=(const GfxSeisObjGroup&) = default;
  ~GfxSeisObjGroup() override;

  // The largest member extent, each truncated to an integer; 0 for an empty group.
  double TimeExtent() const override;
  double TraceExtent() const override;
  // The first member's rectangle; (0, 0, 0, 0) for an empty group.
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  void SetFile(SeisFile* file) override;
  void SetFlags(int32_t flags) override;
  void SetMode(int32_t bits) override;
  void SetFill(int32_t side) override;
  // An amplitude of 0 is stored as 1.0; the stored value goes to every member.
  void SetWiggleAmp(double amplitude) override;
  void SetDensityAmp(double amplitude) override;
  void SetColors(int32_t lineIndex, int32_t fillIndex) override;
  void Draw(Gfx& canvas) override;
  // Its own derived values, then flags, resolutions and scales copied into every member, whose
  // Recalc follows.
  void Recalc() override;
  void Rebuild() override;
  // Rebuilds one member (after changing it alone), when it belongs to the group.
  virtual void RebuildMember(GfxSeisObj* member);

  void Add(GfxSeisObj* member);
  void Clear();
  int Count() const { return static_cast<int>(members_.size()); }
  int Capacity() const { return static_cast<int>(members_.capacity()); }
  GfxSeisObj* Member(int i) const { return members_.at(static_cast<size_t>(i)); }

 private:
  std::vector<GfxSeisObj*> members_;
};

}  // namespace lumbra
