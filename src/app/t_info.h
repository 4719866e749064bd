#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "data/segy_file.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace lumbra {

class SeisFile;

// The "&Summary" page: a plain-text report on the open file, with a red "Recovery Mode" box above
// it while the file's headers could not be interpreted, and below it the choices that detection
// cannot make (the byte order of IBM samples, the interval of SU files whose traces give none)
// with a button that opens the file again with them.
class TInfo : public QWidget {
  Q_OBJECT

 public:
  explicit TInfo(QWidget* parent = nullptr);

  // Empties the report and shows "File is not opened".
  void ShowNotOpened();
  // Builds the report for file and shows it; the recovery box is shown when recovery is true.
  // A null file counts as no file open.
  void ShowSummary(SeisFile* file, bool recovery);

  // The report as built, each line ended by "\r\n"; empty when no file is shown.
  const QString& ReportText() const { return report_; }
  bool Recovery() const { return recovery_; }

  // The choices as shown: the IBM byte order, and the SU interval text as typed.
  void ShowOpenChoices(IbmWordOrder order, double suIntervalMs);
  IbmWordOrder IbmOrderChoice() const;
  QString SuIntervalText() const;
  // Called when "Re&open" is pressed.
  std::function<void()> OnReopen;

  QGroupBox* RecBox() const { return recBox_; }
  QLabel* Memo1() const { return memo1_; }
  QPlainTextEdit* Txt() const { return txt_; }

 private:
  QGroupBox* recBox_ = nullptr;
  QLabel* memo1_ = nullptr;
  QPlainTextEdit* txt_ = nullptr;
  QComboBox* ibmOrder_ = nullptr;
  QLineEdit* suInterval_ = nullptr;
  QPushButton* reopen_ = nullptr;
  QString report_;
  bool recovery_ = false;
};

}  // namespace lumbra
