#pragma once

#include <QObject>
#include <vector>

#include "panels/header_update_runner.h"

namespace lumbra {

class MessageServices;
class TUpdateTrcHdrsDlg;

// The change page of the trace headers list runs its update and undo through the update dialog:
// the dialog gets the page's headers and expression objects, is set to update or undo and shown
// modally, and brings its own progress, abort and messages. Owned by its Qt parent.
class THdrUpdateRunner : public QObject, public HeaderUpdateRunner {
 public:
  THdrUpdateRunner(TUpdateTrcHdrsDlg* dialog, MessageServices* messages, QObject* parent);

  void RunUpdate(SeisFile& file, const std::vector<int>& headers,
                 const std::vector<ExprEval*>& expressions) override;
  void RunUndo(SeisFile& file) override;
  bool CanUndo(const SeisFile* file) const override;

 private:
  // The dialog works on the main window's open file; the page must be showing the same one.
  bool SameFile(const SeisFile& file) const;

  TUpdateTrcHdrsDlg* dialog_;
  MessageServices* messages_;
};

}  // namespace lumbra
