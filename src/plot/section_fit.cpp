#include "plot/section_fit.h"

#include <cstdint>

namespace lumbra {

bool SectionWantsFit(int sectionWidth, int sectionHeight, int pageWidth, int pageHeight) {
  if (pageWidth <= 0 || pageHeight <= 0 || sectionWidth <= 0 || sectionHeight <= 0) return false;
  // 4 * section < page, in 64 bits so that no canvas size overflows.
  const auto lessThanQuarter = [](int section, int page) {
    return 4 * static_cast<int64_t>(section) < static_cast<int64_t>(page);
  };
  return lessThanQuarter(sectionWidth, pageWidth) || lessThanQuarter(sectionHeight, pageHeight);
}

}  // namespace lumbra
