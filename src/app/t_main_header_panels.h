#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace lumbra {

class TBinHeader;
class TMain;
class TSpecWin;
class TTextHeader;
class TTrcData;
class TTrcHeader;

// The main window's header and trace pages: the text header, binary header, trace header, trace
// data and spectrum panels placed into their pages, the update bar, the text-header buttons and
// menu commands, and what the open workflow and the current trace do to them.
class HeaderPanels : public QObject {
 public:
  explicit HeaderPanels(TMain* main);

  TTextHeader* TextHeader() const { return text_; }
  TBinHeader* BinHeader() const { return bin_; }
  TTrcHeader* TrcHeader() const { return trcHeader_; }
  TTrcData* TrcData() const { return trcData_; }
  TSpecWin* SpecWin() const { return spec_; }

  // The open workflow: before the file is loaded, and with its open result.
  void BeforeOpen();
  void AfterOpen(int result);
  // The main window closes: the spectrum stops.
  void Closing();
  // A new trace selection: the section spectrum starts again (a running computation stops).
  void SelectionChanged();
  // Custom headers were added, edited or deleted: the trace header page lists the catalogue again,
  // with the current trace's values.
  void CatalogueChanged();

  // Writes the modified panels into the open file; the panels that were written are refilled from
  // the file, a panel whose header could not be written keeps its edits. False when something
  // could not be written.
  bool WriteBack();
  void UpdateBtnClick();
  void ResetBtnClick();
  // "Load Text Header &from File" and "From &File" (which refreshes the update bar also when the
  // dialog is cancelled), the repeat button, "Save Text Header &to File".
  void LoadTextHeaderClick(bool refreshOnCancel);
  void RptTxtBtnClick();
  void SaveTextHeaderClick();

  // The file dialogs of the text-header commands; tests replace it (an empty name cancels).
  std::function<QString(bool save, const QString& startDir)> ChooseTextFile;
  const QString& LastTextFile() const { return lastTextFile_; }

 private:
  void FollowTrace(int n);
  void EnableEditors(bool on);

  TMain* main_;
  TTextHeader* text_ = nullptr;
  TBinHeader* bin_ = nullptr;
  TTrcHeader* trcHeader_ = nullptr;
  TTrcData* trcData_ = nullptr;
  TSpecWin* spec_ = nullptr;
  QString lastTextFile_;
};

}  // namespace lumbra
