#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graphics/gfx_kernel_level.h"

namespace lumbra::test {

// A test run once at every kernel level of the canvas (the portable code, AVX2, AVX-512), each
// limited to for the test and skipped when the processor does not have it: every level must draw
// the same pixels.
class AtEveryKernelLevel : public ::testing::TestWithParam<GfxKernelLevel> {
 protected:
  void SetUp() override {
    previous_ = LimitGfxKernelLevel(GfxKernelLevel::Avx512);
    if (GfxKernelLevelInUse() < GetParam()) GTEST_SKIP() << "the processor lacks this level";
    LimitGfxKernelLevel(GetParam());
  }
  void TearDown() override { LimitGfxKernelLevel(previous_); }

 private:
  GfxKernelLevel previous_ = GfxKernelLevel::Avx512;
};

inline std::string KernelLevelName(const ::testing::TestParamInfo<GfxKernelLevel>& info) {
  switch (info.param) {
    case GfxKernelLevel::Portable: return "Portable";
    case GfxKernelLevel::Avx2: return "Avx2";
    case GfxKernelLevel::Avx512: return "Avx512";
  }
  return "Unknown";
}

}  // namespace lumbra::test

// Instantiates the tests of suite `fixture` (a class derived from AtEveryKernelLevel) at every level.
#define LUMBRA_AT_EVERY_KERNEL_LEVEL(fixture)                                               \
  INSTANTIATE_TEST_SUITE_P(                                                                 \
      Levels, fixture,                                                                      \
      ::testing::Values(::lumbra::GfxKernelLevel::Portable, ::lumbra::GfxKernelLevel::Avx2, \
                        ::lumbra::GfxKernelLevel::Avx512),                                  \
      ::lumbra::test::KernelLevelName)
