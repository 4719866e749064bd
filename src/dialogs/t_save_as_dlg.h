#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>
#include "dialogs/dialog_progress.h"

class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QToolButton;

namespace lumbra {

struct ActionIcons;
class MessageServices;
class SeisFile;
class TSelection;
class TTraceChoicePages;

// The Save As dialog: writes a new SEG-Y file with IBM or IEEE samples, a CWP/SU file or a text
// file of trace samples from the open file, for a choice of traces, a time window, reversed order
// and optionally the display processing. The writing is the core's SaveAs, the same that
// lumbra-cli save-as runs.
class TSaveAsDlg : public TWorkDialog {
  Q_OBJECT

 public:
  TSaveAsDlg(std::function<SeisFile*()> file, MessageServices* messages, QWidget* parent = nullptr);
  ~TSaveAsDlg() override;

  // The text and binary headers a new SEG-Y file takes: the header panels' working copies, edits
  // included (40 lines of text; 400 bytes). Without a source, or when it gives empty blocks, the
  // open file's own headers are written.
  struct HeaderBlocks {
    std::vector<std::string> textLines;
    std::vector<uint8_t> binary;
  };
  void SetHeaderSource(std::function<HeaderBlocks()> source) { headerSource_ = std::move(source); }
  // The headers checked in the trace headers list, taken when the dialog is shown (text output
  // with "&Include Headers (txt)").
  void SetCheckedHeaders(std::function<std::vector<int>()> source) { checkedSource_ = std::move(source); }
  // The line the section shows (a survey inline, crossline or gather): its caption and its traces
  // (file indexes in display order). While there is one, "Only the &line shown" is offered and
  // checked, and the traces of the line are written in that order.
  struct ShownLine {
    QString caption;
    std::vector<int64_t> traces;
  };
  void SetLineSource(std::function<std::optional<ShownLine>()> source) { lineSource_ = std::move(source); }
  // The selection dialog that "&Copy Selection" copies from.
  void SetSelectionDialog(TSelection* dialog) { selection_ = dialog; }
  // Asks for the output file: true with a path and the save dialog's filter index (0 IBM SEG-Y,
  // 1 IEEE SEG-Y, 2 CWP/SU, 3 text). The default is the save dialog; tests answer directly.
  using FileChooser = std::function<bool(QString& path, int& filterIndex)>;
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  // The save dialog's start folder, kept between uses.
  const QString& StartDir() const { return startDir_; }
  void SetStartDir(const QString& dir) { startDir_ = dir; }

  // After a file is opened: Tmin 0, Tmax the trace length, trace min 1, max the trace count,
  // header 0 (the step is kept).
  void ResetSaveParams();
  bool Writing() const { return writing_; }

  void SbSelClick();
  void SbExportClick();

  TTraceChoicePages* Pages() const { return pages_; }
  QToolButton* SbSel = nullptr;
  QCheckBox* CkAllTm = nullptr;
  QLineEdit* EdTmMin = nullptr;
  QLineEdit* EdTmMax = nullptr;
  QToolButton* SbTmMin = nullptr;
  QToolButton* SbTmMax = nullptr;
  QCheckBox* CkReversal = nullptr;
  QCheckBox* CkProcessing = nullptr;
  QCheckBox* CkHeaders = nullptr;
  QCheckBox* CkBigEndian = nullptr;
  QCheckBox* CkLine = nullptr;
  QPushButton* SbExport = nullptr;
  QPushButton* SbClose = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  static const char* const kFilter;

 protected:
  bool Working() const override { return writing_; }
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();
  void ShowParams();
  void ShowEnables();
  bool ReadSaveParams();
  bool ChooseFile(QString& path, int& filterIndex);
  void Write(const QString& path, int filterIndex);
  SeisFile* file() const { return file_ ? file_() : nullptr; }

  std::function<SeisFile*()> file_;
  MessageServices* messages_;
  std::function<HeaderBlocks()> headerSource_;
  std::function<std::vector<int>()> checkedSource_;
  std::function<std::optional<ShownLine>()> lineSource_;
  std::optional<ShownLine> line_;
  TSelection* selection_ = nullptr;
  FileChooser chooser_;
  QString startDir_;
  TTraceChoicePages* pages_ = nullptr;
  std::unique_ptr<ActionIcons> icons_;
  std::vector<int> textHeaders_;
  int64_t trMin_ = 1, trMax_ = 0, trStep_ = 1;
  double tmin_ = 0, tmax_ = 0;  // seconds
  bool writing_ = false;
};

}  // namespace lumbra
