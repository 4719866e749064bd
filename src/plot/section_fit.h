#pragma once

namespace lumbra {

// Whether a newly opened file, shown at the scales kept from the previous one, is fitted into the
// window instead: when its section (sectionWidth by sectionHeight canvas pixels) would fill less
// than a quarter of the window's page (pageWidth by pageHeight) in either direction. Larger
// sections keep the scales. An empty page (the window not laid out) or an empty section never fits.
bool SectionWantsFit(int sectionWidth, int sectionHeight, int pageWidth, int pageHeight);

}  // namespace lumbra
