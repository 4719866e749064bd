#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphics/image_file_writer.h"
#include "graphics/pal_entry.h"
#include "util/progress.h"

namespace lumbra {

class GfxSeisSection;

// How a section page becomes an image file.
struct SectionExportOptions {
  ImageFileFormat format = ImageFileFormat::Bmp8;
  double dpi = 300;  // recorded in the file; the section must already be at this resolution
  // The colour table of 8-bit files (the fixed drawing colours and the section's density colours).
  std::array<PalEntry, 256> colours{};
  // Rendering tiles of at most tile x tile pixels; the file is written in bands of full-width rows
  // of at most bandBytes pixels (and at most tile rows).
  int32_t tile = 2048;
  int64_t bandBytes = int64_t{64} << 20;
};

struct SectionExportResult {
  enum class Status { Done, Aborted, Failed };
  Status status = Status::Failed;
  std::string message;  // why it failed
  int32_t width = 0;    // pixels written
  int32_t height = 0;
};

// The colour table of an exported section: the 17 fixed drawing colours, then the 239 density
// colours.
std::array<PalEntry, 256> SectionColourTable(const PalEntry* density239);

// Renders the whole page of section into the image file path, band by band, so that memory stays
// bounded whatever the page size. A page that does not fit the format is refused before anything
// is written (see ImageFileWriter::SizeProblem). The file is written under a temporary name and
// renamed when complete: a failed or aborted export leaves any earlier file of that name as it was.
// progress is asked before every tile (false aborts). The section's device is the writer during the
// export and null afterwards.
SectionExportResult ExportSection(GfxSeisSection& section, const std::string& path,
                                  const SectionExportOptions& options, const Progress& progress = {});

}  // namespace lumbra
