#pragma once

#include <optional>
#include <string>
#include <vector>

#include "output/save_as.h"
#include "output/trace_selection.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

// The ways of choosing traces written as text, as lumbra-cli takes them: trace numbers
// "MIN:MAX[:STEP]", one header (by catalogue name) with a range "MIN:MAX[:STEP]" of its values, or
// an expression; none of them means all traces. The texts go through the same checks as the
// dialogs' boxes.
class TraceChoiceText {
 public:
  // Raises Error with a usage message for a combination that makes no sense, a malformed range or
  // a header name that the catalogue (that of the file the choice is for) does not know.
  static TraceChoiceText Parse(const SeisHdrDescr& catalogue, const std::optional<std::string>& traces,
                               const std::optional<std::string>& header,
                               const std::optional<std::string>& range,
                               const std::optional<std::string>& expression);

  // Indexes of the catalogue for "NAME,NAME,..."; raises Error for an unknown or missing name.
  static std::vector<int> ParseColumns(const SeisHdrDescr& catalogue, const std::string& names);

  SelectionEdits selectionEdits() const;
  SaveAsEdits saveAsEdits() const;

  // Checks the choice (the "Parameter error : " message when it is wrong, and false) and runs a
  // selection pass over file.
  bool Select(SeisFile& file, SelectionResult& result, std::string& error,
              const Progress& progress = {}) const;

  bool expressionPage = false;
  std::string expression;
  bool allTraces = true;
  int header = 0;
  std::string min, max, step;
};

}  // namespace lumbra
