#pragma once

namespace lumbra {

// The gain of the view's auto-gain buttons: 2 over the largest absolute sample of the trace, so
// that its largest deflection spans two trace spacings; 1 when the trace is all zeros or holds no
// finite maximum. NaN samples are skipped.
double AutoGainFor(const float* samples, int count);

}  // namespace lumbra
