#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/header_search.h"
#include "panels/t_hdr_list_model.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace lumbra {

class ExprEval;
class HeaderUpdateRunner;
class MessageServices;
class SeisFile;
class SeisHdrDescr;
class TEditTrcHdr;

// The trace-headers list, the "Trace &Headers" tab of the main window. Its "&View" page lists one
// row per trace of the selection with one column per checked header (read from the file only for
// the rows painted), searches a column, goes to a trace, and writes one header value of one trace
// into the file; its header list adds, edits and deletes custom headers. Its "&Change" page
// previews new header values computed by expressions and runs the header update and its undo.
//
// Rows are numbered as the user sees them: row 1 is the first trace of the view's order.
class THdrList : public QWidget {
  Q_OBJECT

 public:
  // What the list asks of the rest of the program. Hooks left empty do nothing.
  struct Hooks {
    std::function<SeisFile*()> file;  // the open file, null when none is open
    // The header catalogue the lists show and custom headers are added to: the shown file
    // object's (there is one before any file opens). Left empty, the open file's, else none.
    std::function<std::shared_ptr<SeisHdrDescr>()> catalogue;
    std::function<bool()> reversed;          // the view shows the traces in reverse order
    std::function<void(int n)> selectTrace;  // the view's current trace becomes row n
    // A custom header was added, changed or deleted: the view, the hardcopy window and the trace
    // header panel are rebuilt and redrawn.
    std::function<void()> headersChanged;
    // Custom header `index` was deleted (before headersChanged): references to it go, those to
    // later headers move down by one.
    std::function<void(int index)> headerDeleted;
    // Asked before a value is written: false when the open file was changed on the disk by another
    // program since it was read (the main window has offered to open it again); nothing is
    // written then. Left empty, the value is written.
    std::function<bool()> readyToWrite;
    // Header values were written into the file (one value, an update or its undo).
    std::function<void()> valuesWritten;
    // The export dialog, given the checked headers in list order.
    std::function<void(const std::vector<int>& headers)> exportDialog;
    // Shows the custom-header dialog modally and gives its result (tests answer it themselves).
    std::function<int(TEditTrcHdr& dialog)> execEditDialog;
  };

  explicit THdrList(MessageServices* services, QWidget* parent = nullptr);
  ~THdrList() override;

  void SetHooks(Hooks hooks);
  // The runner of the change page's update and undo (not owned); without one they stay disabled.
  void SetUpdateRunner(HeaderUpdateRunner* runner);
  HeaderUpdateRunner* UpdateRunner() const;

  // ----- the operations the main window calls -----

  // After a file is opened: both header lists are refilled when the catalogue is of another kind
  // (or has other fields) than the one shown.
  void FillHeaderLists();
  // Rebuilds columns and change page now when visible, else the next time the list is shown.
  void Refresh();
  // Records the checked headers and rebuilds the columns, the search column list and the rows.
  void UpdateColumns();
  // Selects row k (clamped to the rows) without calling back into the view.
  void SetCurrentRow(int64_t k);
  // Hands the checked headers to the export dialog; nothing when the file has no traces.
  void ShowExportDialog();
  // Rows and values are read again (after the file changed behind the list).
  void Repaint();

  // The checked headers of the shown catalogue (catalogue indices from 1, in list order).
  std::vector<int> CheckedHeaders() const;
  std::set<int> CheckedSet() const { return checked_; }
  void SetCheckedHeaders(const std::set<int>& indices);
  bool HeaderChecked(int index) const { return checked_.count(index) != 0; }
  void SetHeaderChecked(int index, bool on);

  int64_t CurrentRow() const { return currentRow_; }
  int64_t RowCount() const;  // the traces listed
  bool Searching() const { return searching_; }
  bool NeedsRefresh() const { return needsRefresh_; }
  int SearchHeader() const { return searchHeader_; }
  const std::string& StatusMessage() const { return statusMessage_; }

  // ----- commands (the buttons call these) -----

  void SelAllBtnClick();
  void SelNonBtnClick();
  void NewHdBtnClick();
  void EdtHdBtnClick();
  void DelHdBtnClick();
  void CkListClick();
  void SFwdBtnClick();
  void SBakBtnClick();
  void SBinBtnClick();
  void SStopBtnClick();
  void SGoBtnClick();
  void TopBtnClick();
  void BotBtnClick();
  // Chooses the search column by its table column (0 is "Trace#").
  void ChooseSearchColumn(int column);
  // A click on a data cell (model row and column): chooses the value to edit.
  void CellClick(int row, int column);
  void EdVChange();
  void UpdBtnClick();

  // The change page.
  void UpdateChangePage();
  void EcListClickCheck(int item);
  void SelNonEBtnClick();
  void PreviewTitleClick(int column);
  void EdExprChange();
  void ExprClrBtnClick();
  void InsHBtnClick();
  void InsNBtnClick();
  void InsLBtnClick();
  void GoChngBtnClick();
  void UndoBtnClick();
  // The expression kept for list item k (catalogue index k + 1).
  ExprEval* ChangeExpression(int catalogueIndex);
  const std::vector<int>& ChangeList() const { return changeList_; }
  int CurrentColumn() const { return currentColumn_; }

  // ----- controls -----

  QTabWidget* Pages() const { return pages_; }
  QListWidget* CkList() const { return ckList_; }
  QToolButton* SelAllBtn() const { return selAllBtn_; }
  QToolButton* SelNonBtn() const { return selNonBtn_; }
  QToolButton* NewHdBtn() const { return newHdBtn_; }
  QToolButton* EdtHdBtn() const { return edtHdBtn_; }
  QToolButton* DelHdBtn() const { return delHdBtn_; }
  QComboBox* CbSval() const { return cbSval_; }
  QComboBox* CbSMode() const { return cbSMode_; }
  QComboBox* EdSval() const { return edSval_; }
  QToolButton* SGoBtn() const { return sGoBtn_; }
  QWidget* SPanel() const { return sPanel_; }
  QToolButton* SFwdBtn() const { return sFwdBtn_; }
  QToolButton* SBakBtn() const { return sBakBtn_; }
  QToolButton* SBinBtn() const { return sBinBtn_; }
  QToolButton* SStopBtn() const { return sStopBtn_; }
  QToolButton* TopBtn() const { return topBtn_; }
  QToolButton* BotBtn() const { return botBtn_; }
  QLabel* LabEdVal() const { return labEdVal_; }
  QLineEdit* EdVo() const { return edVo_; }
  QComboBox* EdV() const { return edV_; }
  QToolButton* UpdBtn() const { return updBtn_; }
  QTableView* StringGrid1() const { return grid1_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  THdrListModel* ListModel() const { return listModel_; }
  TEditTrcHdr* EditDialog() const { return editDialog_; }

  QListWidget* EcList() const { return ecList_; }
  QToolButton* SelNonEBtn() const { return selNonEBtn_; }
  QToolButton* InsHBtn() const { return insHBtn_; }
  QToolButton* InsNBtn() const { return insNBtn_; }
  QToolButton* InsLBtn() const { return insLBtn_; }
  QToolButton* ExprClrBtn() const { return exprClrBtn_; }
  QToolButton* GoChngBtn() const { return goChngBtn_; }
  QToolButton* UndoBtn() const { return undoBtn_; }
  QToolButton* TopBtn1() const { return topBtn1_; }
  QToolButton* BotBtn1() const { return botBtn1_; }
  QLineEdit* ChangeExpr() const { return edExpr_; }
  QTableView* StringGrid2() const { return grid2_; }
  THdrChangeModel* ChangeModel() const { return changeModel_; }

  // Called at every step of a search loop after the pending events ran (tests stop a search here).
  std::function<void(int percent)> OnSearchStep;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateViewPage(QWidget* page);
  void CreateChangePage(QWidget* page);
  void FormShow();
  void RunRefresh();
  HdrListSource Source() const;
  SeisFile* File() const;
  // The catalogue shown (Hooks::catalogue), or null; ShownCatalogue gives an empty one for null.
  std::shared_ptr<SeisHdrDescr> Catalogue() const;
  const SeisHdrDescr& ShownCatalogue() const;
  // A change-page expression naming the fields of the catalogue the lists were filled from.
  std::unique_ptr<ExprEval> NewChangeExpression() const;
  // The item of catalogue index i in the header lists.
  QListWidgetItem* ItemOf(QListWidget* list, int catalogueIndex) const;
  void FillList(QListWidget* list, bool changeList);
  void RenewItemTexts();
  // The catalogue index of the selected CkList item; -1 when none.
  int SelectedHeader() const;
  void OpenEditDialog(TEditTrcHdr& dialog);

  // Searching.
  bool ReadSearchValue(double& value, SearchMode& mode);
  void SetSearching(bool on);
  Progress SearchProgress();
  enum class SearchKind { Forward, Backward, Binary };
  void RunSearch(SearchKind kind);
  // Makes row k current (selecting it in the table, which tells the view).
  void SelectRow(int64_t k, bool tellView = true);
  void RowSelected(int modelRow);
  void ShowSearchPanel();

  // Editing one value.
  void ClearEdit();
  void ShowEditValue();

  void ReportUpdate();

  MessageServices* services_;
  Hooks hooks_;

  // State.
  std::set<int> checked_;
  std::string kindShown_;  // catalogue kind the header lists were filled for; empty before the first
  int searchHeader_ = 0;
  bool searching_ = false;
  std::string statusMessage_ = "0";
  int64_t editTrace_ = -1;  // display index of the value chosen for editing
  int editHeader_ = -1;     // its catalogue index; -1 for none
  double valueInFile_ = 0;
  double newValue_ = 0;
  int64_t currentRow_ = 1;
  bool needsRefresh_ = true;
  bool settingRow_ = false;
  bool filling_ = false;
  int lastPercent_ = -1;

  // Change page state: one expression per catalogue index (index 0 unused), the checked headers and
  // the column whose expression is edited.
  std::vector<std::unique_ptr<ExprEval>> expressions_;
  // The catalogue the change expressions name, held while they do.
  std::shared_ptr<SeisHdrDescr> exprCatalogue_;
  std::vector<int> changeList_;
  int currentColumn_ = -1;

  std::unique_ptr<TEditTrcHdr> ownedEditDialog_;
  TEditTrcHdr* editDialog_ = nullptr;
  HeaderUpdateRunner* runner_ = nullptr;

  // Controls of the View page.
  QTabWidget* pages_ = nullptr;
  QSplitter* splitter1_ = nullptr;
  QListWidget* ckList_ = nullptr;
  QToolButton* selAllBtn_ = nullptr;
  QToolButton* selNonBtn_ = nullptr;
  QToolButton* newHdBtn_ = nullptr;
  QToolButton* edtHdBtn_ = nullptr;
  QToolButton* delHdBtn_ = nullptr;
  QWidget* leftPanel_ = nullptr;
  QGroupBox* searchGroup_ = nullptr;
  QComboBox* cbSval_ = nullptr;
  QComboBox* cbSMode_ = nullptr;
  QComboBox* edSval_ = nullptr;
  QToolButton* sGoBtn_ = nullptr;
  QWidget* sPanel_ = nullptr;
  QToolButton* sFwdBtn_ = nullptr;
  QToolButton* sBakBtn_ = nullptr;
  QToolButton* sBinBtn_ = nullptr;
  QToolButton* sStopBtn_ = nullptr;
  QToolButton* topBtn_ = nullptr;
  QToolButton* botBtn_ = nullptr;
  QGroupBox* editGroup_ = nullptr;
  QLabel* labEdVal_ = nullptr;
  QLineEdit* edVo_ = nullptr;
  QComboBox* edV_ = nullptr;
  QToolButton* updBtn_ = nullptr;
  QTableView* grid1_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  THdrListModel* listModel_ = nullptr;

  // Controls of the Change page.
  QListWidget* ecList_ = nullptr;
  QToolButton* selNonEBtn_ = nullptr;
  QToolButton* insHBtn_ = nullptr;
  QToolButton* insNBtn_ = nullptr;
  QToolButton* insLBtn_ = nullptr;
  QToolButton* exprClrBtn_ = nullptr;
  QToolButton* goChngBtn_ = nullptr;
  QToolButton* undoBtn_ = nullptr;
  QToolButton* topBtn1_ = nullptr;
  QToolButton* botBtn1_ = nullptr;
  QLineEdit* edExpr_ = nullptr;
  QTableView* grid2_ = nullptr;
  THdrChangeModel* changeModel_ = nullptr;
};

}  // namespace lumbra
