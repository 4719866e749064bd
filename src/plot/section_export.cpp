#include "plot/section_export.h"

#include <algorithm>

#include "graphics/gfx.h"
#include "plot/gfx_seis_section.h"

namespace lumbra {

namespace {

// Traces one rendering block may span: well inside the trace cache, so that none is read twice.
constexpr int64_t kTracesPerBlock = 1024;

}  // namespace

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

  // Rendering reads traces through the file's trace cache. Blocks are chosen so that each one's
  // traces fit the cache with room to spare, so that the tiles of a block share them and every
  // trace is decoded once per export: with traces across the page, strips of full-height columns,
  // each written at its place in the file; with traces down the page, bands of full-width rows.
  const double pixPerTrace = section.TracePanel().PixPerTrace();
  // Traces closer than a pixel share their pixel: at most one per column is read.
  const int64_t blockPx = static_cast<int64_t>(kTracesPerBlock * std::max(1.0, pixPerTrace));
  const bool acrossPage = (section.Orientation() & GfxSeisSection::kVertical) == 0;
  // A block of one tile across the traces reads each of its traces once anyway.
  const int64_t stripColumns = std::min<int64_t>(options.bandBytes / std::max<int64_t>(heightPx, 1),
                                                 height > tile ? blockPx : INT32_MAX) /
                               32 * 32;
  const bool strips = acrossPage && stripColumns >= 32;
  const int32_t bandRows = static_cast<int32_t>(
      std::clamp<int64_t>(std::min<int64_t>(options.bandBytes / std::max<int64_t>(widthPx, 1),
                                            !acrossPage && width > tile ? blockPx : INT32_MAX),
                          1, tile));
  const double total = double(width) * double(height);
  double done = 0;
  // One block: rows top ... top + rows - 1 and columns left ... left + columns - 1, in tiles (rows
  // outer, columns inner).
  const auto renderBlock = [&](int32_t left0, int32_t columns0, int32_t top0, int32_t rows0) {
    for (int32_t top = top0; top < top0 + rows0; top += tile) {
      const int32_t rows = std::min(tile, top0 + rows0 - top);
      for (int32_t left = left0; left < left0 + columns0; left += tile) {
        if (!progress(static_cast<int>(done * 100 / total))) return false;
        const int32_t columns = std::min(tile, left0 + columns0 - left);
        // The clip rectangle includes its far corner: w - 1 and h - 1 cover exactly the tile.
        section.Render(left, top, columns - 1, rows - 1, 0, 0);
        done += double(columns) * rows;
      }
    }
    return true;
  };
  bool written = true;
  if (strips) {
    for (int32_t left = 0; written && left < width;) {
      const int32_t columns = static_cast<int32_t>(std::min<int64_t>(stripColumns, width - left));
      if (!writer.BeginStrip(columns)) break;
      if (!renderBlock(left, columns, 0, height)) written = false;
      if (written && !writer.EndBand()) break;
      left += columns;
    }
  } else {
    for (int32_t top = 0; written && top < height;) {
      const int32_t rows = std::min(bandRows, height - top);
      if (!writer.BeginBand(rows)) break;
      if (!renderBlock(0, width, top, rows)) written = false;
      if (written && !writer.EndBand()) break;
      top += rows;
    }
  }
  if (!written) {
    writer.Abort();
    result.status = SectionExportResult::Status::Aborted;
    return result;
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
