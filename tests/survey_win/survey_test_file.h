#pragma once

// A seismic fixture written and opened with its survey geometry found, for the survey windows'
// tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "survey/survey_geometry.h"

namespace lumbra::test {

struct SurveyTestFile {
  std::unique_ptr<SeisFile> file;
  SurveyGeometry geometry;
  std::shared_ptr<const SurveyGrid> grid;  // null when no geometry was found

  // Writes f to path, opens it and looks for its geometry (without the index beside the file).
  void open(const SeismicFixture& f, const std::string& path) {
    f.write(path);
    OpenedSeisFile o = openSeisFile(path, CatalogueUse::OfKind);
    ASSERT_TRUE(o.file && o.file->isOpen()) << o.message;
    file = std::move(o.file);
    SurveyGeometryOptions options;
    options.useIndex = false;
    const std::optional<SurveyGeometry> g = findSurveyGeometry(*file, options);
    ASSERT_TRUE(g);
    geometry = *g;
    grid = g->found ? std::make_shared<SurveyGrid>(g->grid) : nullptr;
  }
};

}  // namespace lumbra::test
