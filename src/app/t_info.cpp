#include "app/t_info.h"

#include <QFont>
#include <QGroupBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "data/summary_report.h"

namespace lumbra {

TInfo::TInfo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Info"));

  recBox_ = new QGroupBox(QStringLiteral("Recovery Mode"), this);
  recBox_->setObjectName(QStringLiteral("RecBox"));
  recBox_->setFixedHeight(65);
  QFont boxFont = recBox_->font();
  boxFont.setBold(true);
  boxFont.setPixelSize(13);
  recBox_->setFont(boxFont);
  QPalette boxPalette = recBox_->palette();
  boxPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
  recBox_->setPalette(boxPalette);

  memo1_ = new QPlainTextEdit(recBox_);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setReadOnly(true);
  memo1_->setPlainText(QStringLiteral("Edit Binary and/or Text Headers\nto fix the Problem"));
  QFont memoFont = memo1_->font();  // the box's bold caption font is not meant for the note
  memoFont.setBold(false);
  memo1_->setFont(memoFont);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* boxLayout = new QVBoxLayout(recBox_);
  boxLayout->setContentsMargins(4, 2, 4, 4);
  boxLayout->addWidget(memo1_);
  recBox_->setVisible(false);

  txt_ = new QPlainTextEdit(this);
  txt_->setObjectName(QStringLiteral("Txt"));
  txt_->setAccessibleName(QStringLiteral("Summary"));
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);  // a metric-compatible fixed-pitch face where it is missing
  fixed.setFixedPitch(true);
  fixed.setPixelSize(12);
  txt_->setFont(fixed);
  txt_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txt_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(recBox_);
  layout->addWidget(txt_, 1);

  ShowNotOpened();
}

void TInfo::ShowNotOpened() {
  report_.clear();
  txt_->setPlainText(QStringLiteral("File is not opened"));
}

void TInfo::ShowSummary(SeisFile* file, bool recovery) {
  report_.clear();
  recBox_->setVisible(recovery);
  recovery_ = recovery;
  if (!file) {
    ShowNotOpened();
    return;
  }
  report_ = QString::fromStdString(joinReportLines(summaryReport(*file), "\r\n"));
  // The page shows plain line feeds; ReportText keeps the report's own line ends.
  QString shown = report_;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  txt_->setPlainText(shown);
}

}  // namespace lumbra
