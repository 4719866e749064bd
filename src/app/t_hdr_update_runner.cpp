/*
 * Runs a page's header update or undo through the modal update dialog. Either request does nothing
 * when the dialog works on another file or is already running. The mode is set before exec(),
 * which returns only once the dialog is closed.
 */
#include "app/t_hdr_update_runner.h"

#include <string>

#include "dialogs/t_update_trc_hdrs_dlg.h"
#include "util/message_services.h"

namespace lumbra {

THdrUpdateRunner::THdrUpdateRunner(TUpdateTrcHdrsDlg* dialog, MessageServices* messages, QObject* parent)
    : QObject(parent), dialog_(dialog), messages_(messages) {}

// Compares addresses, so a second object for the same path does not match.
bool THdrUpdateRunner::SameFile(const SeisFile& file) const { return dialog_->CurrentFile() == &file; }

void THdrUpdateRunner::RunUpdate(SeisFile& file, const std::vector<int>& headers,
                                 const std::vector<ExprEval*>& expressions) {
  if (!SameFile(file) || dialog_->Running()) return;
  dialog_->SetHeaderObjects(headers, expressions);
  dialog_->SetUndoMode(false);
  dialog_->exec();
  // The page's expression objects are not kept beyond the run.
  dialog_->SetHeaderObjects({}, {});
}

void THdrUpdateRunner::RunUndo(SeisFile& file) {
  if (!SameFile(file) || dialog_->Running()) return;
  if (const std::string why = dialog_->UndoRefusal(&file); !why.empty()) {
    // Without message services the refusal passes silently.
    if (messages_) messages_->ShowAlert(why);
    return;
  }
  dialog_->SetUndoMode(true);
  dialog_->exec();
}

bool THdrUpdateRunner::CanUndo(const SeisFile* file) const { return file && dialog_->CanUndo(file); }

}  // namespace lumbra
