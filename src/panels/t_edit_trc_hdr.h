#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace lumbra {

class MessageServices;
class SeisHdrDescr;

// The custom-header dialog ("Edit Trace Header"): defines a new custom header of the shown file's
// catalogue, or changes one, either by position and format in the trace header or by an expression.
// The caller fills it with Setup and shows it modally; "OK" checks the input (the rules of
// checkCustomHeader), shows what is wrong as an alert and stays open, or stores the header in the
// catalogue and closes. The caller reads the catalogue afterwards, not the dialog.
class TEditTrcHdr : public QDialog {
  Q_OBJECT

 public:
  explicit TEditTrcHdr(MessageServices* services, QWidget* parent = nullptr);

  // catalogue: the catalogue the header is checked against and stored in (the shown file's; it
  // must outlive the dialog's showing). edited: the catalogue index changed, or -1 for a new
  // header. format: a type name ("Integer 2").
  void Setup(SeisHdrDescr* catalogue, const QString& caption, int edited, const QString& description,
             const QString& name, const QString& position, const QString& format, const QString& expression,
             bool expressionPage);
  int Edited() const { return edited_; }

  // The checks; on success the header is stored in the catalogue given to Setup.
  bool Validate();
  void UpdateCopyButton();
  void CopyBtnClick();
  void EdExprChange();

  QLineEdit* EdName() const { return edName_; }
  QLineEdit* EdDesc() const { return edDesc_; }
  QLineEdit* EdPos() const { return edPos_; }
  QComboBox* CbFmt() const { return cbFmt_; }
  QPlainTextEdit* EdExpr() const { return edExpr_; }
  QStatusBar* StatusBar1() const { return statusBar1_; }
  QTabWidget* Pages() const { return pages_; }
  QListWidget* LabList() const { return labList_; }
  QToolButton* CopyBtn() const { return copyBtn_; }
  QPushButton* OKBtn() const { return okBtn_; }
  QPushButton* CloseBtn() const { return closeBtn_; }
  bool ExpressionPage() const;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  // The catalogue Setup gave; an empty one until then.
  const SeisHdrDescr& Shown() const;

  MessageServices* services_;
  SeisHdrDescr* catalogue_ = nullptr;
  int edited_ = -1;
  QLineEdit* edName_ = nullptr;
  QLineEdit* edDesc_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QWidget* hdrPage_ = nullptr;
  QWidget* exprPage_ = nullptr;
  QLineEdit* edPos_ = nullptr;
  QComboBox* cbFmt_ = nullptr;
  QPlainTextEdit* edExpr_ = nullptr;
  QStatusBar* statusBar1_ = nullptr;
  QLabel* exprStatus_ = nullptr;
  QToolButton* copyBtn_ = nullptr;
  QListWidget* labList_ = nullptr;
  QPushButton* okBtn_ = nullptr;
  QPushButton* closeBtn_ = nullptr;
};

}  // namespace lumbra
