/*
 * Edits the view's processing parameters: the four band-pass corners, the gain window and four
 * switches. ShowFromView fills the controls from the view. On OK or Apply, ValidateProcessing
 * parses the texts into members, then ApplyProcessing copies those members into the view and calls
 * OnApplied. The order matters, because ApplyProcessing does no parsing of its own. A failed check
 * ends the click before the view is touched and leaves the dialog open.
 */
#include "dialogs/t_proc.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/processing_check.h"
#include "data/seis_file.h"
#include "util/message_services.h"
#include "util/text_util.h"
#include "view/seis_display.h"

namespace lumbra {

namespace {

// The band-pass shape: a trapezoid over F1 ... F4 as the edits read now (not to scale: the
// corners are spread evenly so that the picture always explains which edit is which).
class FilterShape : public QWidget {
 public:
  // The minimum of 220 by 70 pixels leaves room for the four corner labels: at that width
  // neighbouring corners are at least 40 pixels apart and each label box is 30 wide.
  explicit FilterShape(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FilterPicture"));
    setAccessibleName(QStringLiteral("Band-pass filter shape"));
    setMinimumSize(220, 70);
  }

 protected:
  // Background, baseline and labels take their colours from the widget's palette and so follow the
  // desktop theme; the trapezoid itself has fixed blues.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().base());
    // The 18 pixels kept under the baseline hold the labels, which start 2 pixels below it and are
    // 14 high.
    const int left = 10, right = width() - 10, top = 10, bottom = height() - 18;
    const double w = right - left;
    // Corners sit at fixed fractions of the drawing width, so no frequency enters the geometry. At
    // a width of 220, w is 200 and the corners fall at x = 34, 74, 146 and 186.
    const double x[4] = {left + w * 0.12, left + w * 0.32, left + w * 0.68, left + w * 0.88};
    p.setPen(QPen(palette().text().color(), 1));
    p.drawLine(left, bottom, right, bottom);
    // The path starts and ends on the baseline. Filling closes it implicitly along that line,
    // while drawPath strokes just the segments added here.
    QPainterPath path;
    path.moveTo(left, bottom);
    path.lineTo(x[0], bottom);
    path.lineTo(x[1], top);
    path.lineTo(x[2], top);
    path.lineTo(x[3], bottom);
    path.lineTo(right, bottom);
    p.fillPath(path, QColor(70, 120, 200, 60));
    p.setPen(QPen(QColor(30, 70, 160), 2));
    p.drawPath(path);
    p.setPen(palette().text().color());
    for (int i = 0; i < 4; ++i)
      p.drawText(QRectF(x[i] - 15, bottom + 2, 30, 14), Qt::AlignCenter, QStringLiteral("F%1").arg(i + 1));
  }
};

QLineEdit* numberEdit(QWidget* parent, const QString& name, const QString& accessible) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(accessible);
  e->setMaximumWidth(80);
  return e;
}

// Six significant digits at most, without trailing zeros: 62.5 gives "62.5" and 60.0 gives "60".
// ValidateProcessing later reads this text back, so digits dropped here are lost on the next
// apply.
QString g(double v) { return QString::fromStdString(formatText("%g", v)); }

}  // namespace

TProc::TProc(SeisDisplay& view, MessageServices& messages, QWidget* parent)
    : QDialog(parent), view_(view), messages_(messages) {
  setObjectName(QStringLiteral("Proc"));
  setWindowTitle(QStringLiteral("Processing"));
  setModal(true);
  auto* column = new QVBoxLayout(this);

  auto* filter = new QGroupBox(QStringLiteral("Band Pass Filter"), this);
  filter->setObjectName(QStringLiteral("FilterBox"));
  auto* filterLayout = new QVBoxLayout(filter);
  picture_ = new FilterShape(filter);
  filterLayout->addWidget(picture_);
  auto* corners = new QGridLayout;
  // Each corner takes three grid columns for label, edit and unit; F3 (i = 2) gets columns 6, 7
  // and 8.
  for (int i = 0; i < 4; ++i) {
    const QString name = QStringLiteral("F%1").arg(i + 1);
    edF_[static_cast<size_t>(i)] = numberEdit(filter, QStringLiteral("EdF%1").arg(i + 1), name);
    auto* label = new QLabel(name, filter);
    label->setBuddy(edF_[static_cast<size_t>(i)]);
    corners->addWidget(label, 0, i * 3);
    corners->addWidget(edF_[static_cast<size_t>(i)], 0, i * 3 + 1);
    corners->addWidget(new QLabel(QStringLiteral("Hz"), filter), 0, i * 3 + 2);
  }
  filterLayout->addLayout(corners);
  ckUseFilter_ = new QCheckBox(QStringLiteral("Use Filter"), filter);
  ckUseFilter_->setObjectName(QStringLiteral("CkUseFilter"));
  filterLayout->addWidget(ckUseFilter_);
  column->addWidget(filter);

  auto* agc = new QGroupBox(QStringLiteral("Automatic Gain Control"), this);
  agc->setObjectName(QStringLiteral("AgcBox"));
  auto* agcLayout = new QHBoxLayout(agc);
  auto* awLabel = new QLabel(QStringLiteral("Window Length"), agc);
  edAw_ = numberEdit(agc, QStringLiteral("EdAw"), QStringLiteral("Window Length"));
  awLabel->setBuddy(edAw_);
  agcLayout->addWidget(awLabel);
  agcLayout->addWidget(edAw_);
  agcLayout->addWidget(new QLabel(QStringLiteral("ms"), agc));
  agcLayout->addStretch(1);
  ckUseAgc_ = new QCheckBox(QStringLiteral("Use AGC"), agc);
  ckUseAgc_->setObjectName(QStringLiteral("CkUseAgc"));
  agcLayout->addWidget(ckUseAgc_);
  column->addWidget(agc);

  auto* row = new QHBoxLayout;
  auto* inv = new QGroupBox(QStringLiteral("Sample Inversion (Negate)"), this);
  inv->setObjectName(QStringLiteral("InvBox"));
  auto* invLayout = new QVBoxLayout(inv);
  ckUseInv_ = new QCheckBox(QStringLiteral("Use Inversion"), inv);
  ckUseInv_->setObjectName(QStringLiteral("CkUseInv"));
  invLayout->addWidget(ckUseInv_);
  row->addWidget(inv);
  auto* wgt = new QGroupBox(QStringLiteral("Apply weighting factor"), this);
  wgt->setObjectName(QStringLiteral("WgtBox"));
  auto* wgtLayout = new QHBoxLayout(wgt);
  auto* bytes = new QLabel(QStringLiteral("(169-170)"), wgt);
  bytes->setToolTip(QStringLiteral("Trace header bytes of the weighting factor"));
  ckUseWgt_ = new QCheckBox(QStringLiteral("Use Weighting"), wgt);
  ckUseWgt_->setObjectName(QStringLiteral("CkUseWgt"));
  wgtLayout->addWidget(ckUseWgt_);
  wgtLayout->addWidget(bytes);
  row->addWidget(wgt);
  column->addLayout(row);

  auto* buttons = new QHBoxLayout;
  btnOk_ = new QPushButton(QStringLiteral("&OK"), this);
  btnOk_->setObjectName(QStringLiteral("BtnOK"));
  btnApply_ = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply_->setObjectName(QStringLiteral("BtnApply"));
  btnCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in one of the
  // edits would then click one of them. Switched off, Enter applies nothing.
  for (QPushButton* b : {btnOk_, btnApply_, btnCancel_}) b->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnApply_);
  buttons->addWidget(btnCancel_);
  column->addLayout(buttons);
  // a fixed dialog border
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOk_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnApply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  // Cancel closes without writing to the view, but it does not take back values that an earlier
  // Apply has already set.
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Reloading on those would overwrite what the user has typed but not applied.
void TProc::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) ShowFromView();
}

void TProc::ShowFromView() {
  const ProcessingParams& p = view_.Display().processing;
  const float corners[4] = {p.f1, p.f2, p.f3, p.f4};
  for (int i = 0; i < 4; ++i) edF_[static_cast<size_t>(i)]->setText(g(corners[i]));
  // The window passes through float, the type ApplyProcessing stores it with, before it is turned
  // into text.
  edAw_->setText(g(static_cast<float>(p.agcWindowMs)));
  ckUseFilter_->setChecked(p.bandPassOn);
  ckUseAgc_->setChecked(p.agcOn);
  ckUseInv_->setChecked(p.inversionOn);
  ckUseWgt_->setChecked(p.weightingOn);
}

// On success the parsed numbers and both switches are in the members for ApplyProcessing. On
// failure corners_ and agcWindow_ keep their former values.
bool TProc::ValidateProcessing() {
  // Cleared before the check, so after an error FilterOn() and AgcOn() report false whatever the
  // boxes show.
  filterOn_ = false;
  agcOn_ = false;
  ProcessingInput in;
  for (int i = 0; i < 4; ++i) in.corners[i] = edF_[static_cast<size_t>(i)]->text().toStdString();
  in.agcWindow = edAw_->text().toStdString();
  in.useFilter = ckUseFilter_->isChecked();
  in.useAgc = ckUseAgc_->isChecked();
  const SeisFile* file = view_.File();
  // Without an open file traceLengthMs keeps the default of ProcessingInput. With one, a duration
  // of 2.0 is passed as 2000.
  if (view_.HasFile() && file) in.traceLengthMs = file->traceDuration() * 1000.0;
  const ProcessingCheck r = CheckProcessing(in);
  if (!r.ok) {
    // Fields 0 to 3 are the corner edits F1 to F4; any other index lands on the window length
    // edit.
    QLineEdit* edit = r.field >= 0 && r.field < 4 ? edF_[static_cast<size_t>(r.field)] : edAw_;
    edit->setFocus();
    edit->selectAll();
    messages_.ShowAlert("Error : " + r.error);
    return false;
  }
  for (int i = 0; i < 4; ++i) corners_[static_cast<size_t>(i)] = r.corners[i];
  agcWindow_ = r.agcWindow;
  filterOn_ = r.filterOn;
  agcOn_ = r.agcOn;
  return true;
}

// Needs a successful ValidateProcessing just before it, since the numbers come from the members
// and not from the edits.
void TProc::ApplyProcessing() {
  // Works on a copy of the whole display state and replaces just the processing part, so the
  // view's other display settings go back unchanged.
  DisplayState d = view_.Display();
  ProcessingParams& p = d.processing;
  p.f1 = static_cast<float>(corners_[0]);
  p.f2 = static_cast<float>(corners_[1]);
  p.f3 = static_cast<float>(corners_[2]);
  p.f4 = static_cast<float>(corners_[3]);
  p.bandPassOn = filterOn_;
  p.agcWindowMs = static_cast<float>(agcWindow_);
  p.agcOn = agcOn_;
  // Inversion and weighting have no number to check, so they skip ValidateProcessing and are read
  // straight from their boxes.
  p.inversionOn = ckUseInv_->isChecked();
  p.weightingOn = ckUseWgt_->isChecked();
  view_.SetDisplay(d);
  // Called after SetDisplay so that the listener finds the new values in the view. The test is
  // needed because calling an empty std::function throws.
  if (OnApplied) OnApplied();
}

bool TProc::ApplyClick() {
  if (!ValidateProcessing()) return false;
  ApplyProcessing();
  return true;
}

// The dialog closes after the view has the values; a failed check returns false and keeps it open
// with the offending edit focused.
bool TProc::OkClick() {
  if (!ValidateProcessing()) return false;
  ApplyProcessing();
  accept();
  return true;
}

}  // namespace lumbra
