#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include "dialogs/dialog_progress.h"

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace lumbra {

class MessageServices;
class SeisFile;

// The import dialog: writes the values of a trace-header text file into the trace headers of the
// open file, in place (the core's TraceHeaderImport, as lumbra-cli import-headers): a checking
// pass over the whole text file first, then the writing pass.
class TLoadTrcHdrsDlg : public TWorkDialog {
  Q_OBJECT

 public:
  TLoadTrcHdrsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent = nullptr);
  ~TLoadTrcHdrsDlg() override;

  // Called after an import wrote into the file (or tried to): the trace headers list refreshes,
  // the view redraws.
  void SetHeadersChanged(std::function<void()> hook) { headersChanged_ = std::move(hook); }
  using FileChooser = std::function<bool(QString& path)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  const QString& StartDir() const { return startDir_; }
  void SetStartDir(const QString& dir) { startDir_ = dir; }
  bool Running() const { return running_; }

  void SbImportClick();
  void Import(const QString& path);

  QLabel* ProcLab = nullptr;
  QPushButton* SbImport = nullptr;
  QPushButton* SbClose = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 protected:
  bool Working() const override { return running_; }
  void StopWork() override {}  // an import runs to its end
  void showEvent(QShowEvent* event) override;

 private:
  std::function<SeisFile*()> file_;
  MessageServices* messages_;
  std::function<void()> headersChanged_;
  FileChooser chooser_;
  QString startDir_;
  bool running_ = false;
};

}  // namespace lumbra
