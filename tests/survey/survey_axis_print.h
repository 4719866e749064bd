#pragma once

#include <ostream>

#include "survey/survey_grid.h"

namespace lumbra {

// How a failing check shows an axis: "1 to 70 step 1 (70)".
inline void PrintTo(const SurveyAxis& a, std::ostream* os) {
  *os << a.first << " to " << a.last << " step " << a.step << " (" << a.count << ")";
}

}  // namespace lumbra
