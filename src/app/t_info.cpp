#include "app/t_info.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/summary_report.h"

namespace lumbra {

TInfo::TInfo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Info"));

  recBox_ = new QGroupBox(QStringLiteral("Recovery Mode"), this);
  recBox_->setObjectName(QStringLiteral("RecBox"));
  QFont boxFont = recBox_->font();
  boxFont.setBold(true);
  boxFont.setPixelSize(13);
  recBox_->setFont(boxFont);
  QPalette boxPalette = recBox_->palette();
  boxPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
  recBox_->setPalette(boxPalette);

  // A note, not a text box: as high as its lines need at the panel's width.
  memo1_ = new QLabel(QStringLiteral("Edit Binary and/or Text Headers to fix the Problem"), recBox_);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setWordWrap(true);
  QFont memoFont = memo1_->font();  // the box's bold caption font is not meant for the note
  memoFont.setBold(false);
  memo1_->setFont(memoFont);
  QPalette memoPalette = memo1_->palette();
  memoPalette.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
  memo1_->setPalette(memoPalette);
  auto* boxLayout = new QVBoxLayout(recBox_);
  boxLayout->setContentsMargins(6, 4, 6, 6);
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
  // Long lines (the warnings of a damaged file above all) wrap at the panel's width rather than
  // running out of sight.
  txt_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  txt_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  txt_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // The order of the items is that of IbmWordOrder.
  auto* choices = new QWidget(this);
  choices->setObjectName(QStringLiteral("OpenChoices"));
  ibmOrder_ = new QComboBox(choices);
  ibmOrder_->setObjectName(QStringLiteral("CbIbmOrder"));
  ibmOrder_->addItems({QStringLiteral("Decided from the samples"),
                       QStringLiteral("Most significant byte first"),
                       QStringLiteral("The file's byte order")});
  ibmOrder_->setAccessibleName(QStringLiteral("IBM byte order"));
  // Narrow when closed, the whole texts in the list.
  ibmOrder_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ibmOrder_->setMinimumContentsLength(14);
  auto* ibmLabel = new QLabel(QStringLiteral("&IBM byte order:"), choices);
  ibmLabel->setBuddy(ibmOrder_);
  suInterval_ = new QLineEdit(choices);
  suInterval_->setObjectName(QStringLiteral("EdSuInterval"));
  suInterval_->setAccessibleName(QStringLiteral("SU interval (ms)"));
  suInterval_->setMaximumWidth(80);
  auto* suLabel = new QLabel(QStringLiteral("SU i&nterval (ms):"), choices);
  suLabel->setBuddy(suInterval_);
  reopen_ = new QPushButton(QStringLiteral("Re&open"), choices);
  reopen_->setObjectName(QStringLiteral("BtReopen"));
  reopen_->setAccessibleName(QStringLiteral("Reopen"));
  reopen_->setToolTip(QStringLiteral("Open the file again with these choices"));
  connect(reopen_, &QPushButton::clicked, this, [this] {
    if (OnReopen) OnReopen();
  });
  // Two short rows, as the page is as narrow as the header panel; a narrower panel cuts them off
  // rather than growing.
  choices->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* grid = new QGridLayout(choices);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(2);
  grid->addWidget(ibmLabel, 0, 0);
  grid->addWidget(ibmOrder_, 0, 1, 1, 2, Qt::AlignLeft);
  grid->addWidget(suLabel, 1, 0);
  grid->addWidget(suInterval_, 1, 1, Qt::AlignLeft);
  grid->addWidget(reopen_, 1, 2, Qt::AlignLeft);
  grid->setColumnStretch(3, 1);
  ShowOpenChoices(IbmWordOrder::Detect, 1.0);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(recBox_);
  layout->addWidget(txt_, 1);
  layout->addWidget(choices);

  ShowNotOpened();
}

void TInfo::ShowOpenChoices(IbmWordOrder order, double suIntervalMs) {
  ibmOrder_->setCurrentIndex(static_cast<int>(order));
  suInterval_->setText(QString::number(suIntervalMs, 'g', 10));
}

IbmWordOrder TInfo::IbmOrderChoice() const { return static_cast<IbmWordOrder>(ibmOrder_->currentIndex()); }

QString TInfo::SuIntervalText() const { return suInterval_->text(); }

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
