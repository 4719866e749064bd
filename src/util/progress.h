#pragma once

#include <functional>

namespace lumbra {

// Progress of a long loop in the core. The loop calls step before each trace (or band) with the
// percentage done; step returns false when the user asked to abort. An empty step never aborts.
struct Progress {
  std::function<bool(int percent)> step;

  bool operator()(int percent) const { return step ? step(percent) : true; }
};

}  // namespace lumbra
