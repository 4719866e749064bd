#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "expr/expr_eval.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace lumbra {

class SeisFile;
class SeisHdrDescr;

// The trace-choice controls the selection dialog and the Save As dialog share: the pages
// "By &Number" (all traces, or a range and step of trace numbers or of one header's values) and
// "By &Expression" (an expression evaluated for every trace, with its tool bar), and the group
// "Selection Header" with the check list of the catalogue's fields, of which exactly one is
// checked. The dialogs place the pages and the header group into their own layouts.
class TTraceChoicePages : public QWidget {
  Q_OBJECT

 public:
  // stepButtonName: the object name of the "&every trace" button (the two dialogs name it
  // differently). file gives the file the dialog works on (or null): its trace count for the
  // "m&ax" button, its header catalogue for the check list and the expression's names.
  TTraceChoicePages(const char* stepButtonName, std::function<SeisFile*()> file, QWidget* parent = nullptr);

  // Fills the check list with the descriptions of the file's catalogue fields; a chosen header
  // beyond the list becomes 0.
  void FillHeaders();
  // Checks only header h (and shows it in PanHdr; "m&in" and "m&ax" only for header 0).
  void SetHeader(int h);
  int Header() const { return header_; }
  // Enables the number controls only while "&All Traces" is unchecked.
  void ShowEnables();

  bool ExpressionPage() const;
  void SetExpressionPage(bool on);
  // Whether the action button ("&Select", "&Save") may be pressed: always on the number page, on
  // the expression page when the expression parses and is not empty.
  bool ActionAllowed() const;
  std::string ExpressionText() const;
  void SetExpressionText(const QString& text);

  QTabWidget* PageControl1 = nullptr;
  QWidget* NumberPage = nullptr;
  QWidget* ExprPage = nullptr;
  QCheckBox* CkAllTr = nullptr;
  QLabel* PanHdr = nullptr;
  QLineEdit* EdTrMin = nullptr;
  QLineEdit* EdTrMax = nullptr;
  QComboBox* EdTrStp = nullptr;
  QToolButton* SbTrMin = nullptr;
  QToolButton* SbTrMax = nullptr;
  QToolButton* SbStep = nullptr;
  QToolButton* InsHBtn = nullptr;
  QToolButton* InsNBtn = nullptr;
  QToolButton* InsLBtn = nullptr;
  QToolButton* ExprClrBtn = nullptr;
  QPlainTextEdit* EdExpr = nullptr;
  QGroupBox* HeaderGroup = nullptr;
  QListWidget* CkList = nullptr;

 signals:
  // The action button's enabled state may have changed (page change, expression edited).
  void actionAllowedChanged(bool allowed);
  // "&All Traces" was clicked.
  void allTracesClicked();

 private:
  void CkListClick(QListWidgetItem* item);
  void EdExprChange();
  void PageControl1Change();
  void InsertText(const QString& text);

  // The file's catalogue (an empty one without a file).
  const SeisHdrDescr& Catalogue() const;

  std::function<SeisFile*()> file_;
  int header_ = 0;
  bool exprOk_ = false;
  bool filling_ = false;
};

}  // namespace lumbra
