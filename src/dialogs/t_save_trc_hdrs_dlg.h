#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <vector>
#include "dialogs/dialog_progress.h"

class QCheckBox;
class QLabel;
class QCloseEvent;
class QProgressBar;
class QPushButton;
class QShowEvent;

namespace lumbra {

struct ActionIcons;
class MessageServices;
class SeisFile;

// The export dialog: writes the values of chosen headers for every trace of the selection into a
// trace-header text file (the core's TraceHeaderExport, as lumbra-cli export-headers). The trace
// headers list fills the columns from its checked headers before showing it.
class TSaveTrcHdrsDlg : public TWorkDialog {
  Q_OBJECT

 public:
  TSaveTrcHdrsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent = nullptr);
  ~TSaveTrcHdrsDlg() override;

  void ClearColumns() { columns_.clear(); }
  void AddColumn(int index);
  const std::vector<int>& Columns() const { return columns_; }
  // Whether the seismic view shows the traces in reverse order (the lines follow it).
  void SetReverseSource(std::function<bool()> reversed) { reversed_ = std::move(reversed); }
  // Asks for the output file; the default is the save dialog, tests answer directly.
  using FileChooser = std::function<bool(QString& path)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  const QString& StartDir() const { return startDir_; }
  void SetStartDir(const QString& dir) { startDir_ = dir; }
  bool Writing() const { return writing_; }

  void SbExportClick();

  QCheckBox* CkInfo = nullptr;
  // Which columns the file gets, so that the user sees it before saving (filled when shown).
  QLabel* ColLab = nullptr;
  QPushButton* SbExport = nullptr;
  QPushButton* SbClose = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 protected:
  bool Working() const override { return writing_; }
  void showEvent(QShowEvent* event) override;

 private:
  void Export(const QString& path);

  std::function<SeisFile*()> file_;
  MessageServices* messages_;
  std::function<bool()> reversed_;
  FileChooser chooser_;
  QString startDir_;
  std::unique_ptr<ActionIcons> icons_;
  std::vector<int> columns_;
  bool writing_ = false;
};

}  // namespace lumbra
