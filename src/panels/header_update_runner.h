#pragma once

#include <vector>

namespace lumbra {

class ExprEval;
class SeisFile;

// What runs the change page's "Update Trace Headers" and "Undo": the main window hands the list an
// adapter over its update dialog (THdrList::SetUpdateRunner). The list cannot include the dialogs
// itself, and without a runner its update and undo buttons stay disabled.
class HeaderUpdateRunner {
 public:
  virtual ~HeaderUpdateRunner() = default;
  // Writes into every trace of the file's selection the values of expressions[i] into the stored
  // header headers[i] (catalogue indices), with progress and abort, and reports the outcome.
  virtual void RunUpdate(SeisFile& file, const std::vector<int>& headers,
                         const std::vector<ExprEval*>& expressions) = 0;
  // Restores the values the last update replaced, and reports the outcome.
  virtual void RunUndo(SeisFile& file) = 0;
  // Whether there is an update of this file to undo (never one of another file: its journal
  // would write that file's old values into this one).
  virtual bool CanUndo(const SeisFile* file) const = 0;
};

}  // namespace lumbra
