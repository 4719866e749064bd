#include "plot/section_export.h"

#include <algorithm>

#include "graphics/gfx.h"
#include "plot/gfx_seis_section.h"

namespace lumbra {

std::array<PalEntry, 256> SectionColourTable(const PalEntry* density239) {
  std::array<PalEntry, 256> table{};
  const auto& fixed = Gfx::FixedColours();
  std::copy(fixed.begin(), fixed.end(), table.begin());
  if (density239) std::copy(density239, density239 + Gfx::kRampSize, table.begin() + Gfx::kRampFirst);
  return table;
}

SectionExportResult ExportSection(GfxSeisSection& section, const std::string& path,
                                  const SectionExportOptions& options, const Progress& progress) {
  SectionExportResult result;
  const int64_t widthPx = section.PageWidthPx(), heightPx = section.PageHeightPx();
  const std::string problem = ImageFileWriter::SizeProblem(options.format, widthPx, heightPx);
  if (!problem.empty()) {
    result.message = problem;
    return result;
  }
  const auto width = static_cast<int32_t>(widthPx), height = static_cast<int32_t>(heightPx);
  const int32_t tile = std::max<int32_t>(1, options.tile);

  ImageFileWriter writer;
  if (!writer.Open(path, options.format, width, height, options.dpi, options.colours.data())) {
    result.message = writer.LastError();
    return result;
  }
  struct DeviceReset {
    GfxSeisSection& s;
    ~DeviceReset() { s.SetDevice(nullptr); }
  } reset{section};
  section.SetDevice(&writer);

  const int32_t bandRows =
      static_cast<int32_t>(std::clamp<int64_t>(options.bandBytes / std::max<int64_t>(widthPx, 1), 1, tile));
  const double total = double(width) * double(height);
  double done = 0;
  for (int32_t top = 0; top < height; top += bandRows) {
    const int32_t rows = std::min(bandRows, height - top);
    if (!writer.BeginBand(rows)) break;
    for (int32_t left = 0; left < width; left += tile) {
      if (!progress(static_cast<int>(done * 100 / total))) {
        writer.Abort();
        result.status = SectionExportResult::Status::Aborted;
        return result;
      }
      const int32_t columns = std::min(tile, width - left);
      // The clip rectangle includes its far corner: w - 1 and h - 1 cover exactly the tile.
      section.Render(left, top, columns - 1, rows - 1, 0, 0);
      done += double(columns) * rows;
    }
    if (!writer.EndBand()) break;
  }
  if (!writer.Close()) {
    result.message = writer.LastError();
    return result;
  }
  progress(100);
  result.status = SectionExportResult::Status::Done;
  result.width = width;
  result.height = height;
  return result;
}

}  // namespace lumbra
