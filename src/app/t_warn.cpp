/*
 * Shows one reusable box as an alert, a warning or a wait notice. The Show methods set the texts
 * first and only then open the box, because showEvent reads the header to decide whether the
 * button and the countdown are used. Alerts and warnings block in exec, whose event loop also runs
 * the timer; a wait notice returns to its caller at once. A call made while the box is visible
 * only changes its texts.
 */
#include "app/t_warn.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace lumbra {

const QString TWarn::kAlertHeader = QStringLiteral("ALERT!");
const QString TWarn::kWarningHeader = QStringLiteral("WARNING!");
// Besides being displayed, this text is how showEvent recognises a wait box.
const QString TWarn::kWaitHeader = QStringLiteral("WAIT ...");

namespace {

QFont messageFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(19);
  return font;
}

}  // namespace

TWarn::TWarn(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Lumbra"));

  header_ = new QLabel(QStringLiteral("ATTENTION!"), this);
  header_->setObjectName(QStringLiteral("HeaderPanel"));
  header_->setFixedHeight(41);
  header_->setAlignment(Qt::AlignCenter);
  header_->setFont(messageFont(font()));
  SetHeader(QStringLiteral("ATTENTION!"), AlertColor());

  warning_ = new QLabel(QStringLiteral("There Is Some Warning For You!"), this);
  warning_->setObjectName(QStringLiteral("Warning"));
  warning_->setAlignment(Qt::AlignCenter);
  warning_->setWordWrap(true);
  warning_->setFont(messageFont(font()));
  warning_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  btnPanel_ = new QWidget(this);
  btnPanel_->setObjectName(QStringLiteral("BtnPanel"));
  auto* buttons = new QHBoxLayout(btnPanel_);
  actBtn_ = new QPushButton(QStringLiteral("&OK"), btnPanel_);
  actBtn_->setObjectName(QStringLiteral("ActBtn"));
  actBtn_->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(actBtn_);
  buttons->addStretch();
  // The button and the countdown both end in close(), which also makes a running exec return.
  connect(actBtn_, &QPushButton::clicked, this, &TWarn::close);

  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("ProgressBar1"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setVisible(false);  // shown by ShowProgress while a long operation reports

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(warning_, 1);
  column->addWidget(btnPanel_);
  column->addWidget(progressBar_);

  // Only the interval is set here; showEvent starts the timer.
  timer1_.setInterval(kTickInterval);
  connect(&timer1_, &QTimer::timeout, this, &TWarn::Timer1Timer);
}

void TWarn::SetHeader(const QString& text, const QColor& color) {
  header_->setText(text);
  QPalette pal = header_->palette();
  // HeaderColor reads this same palette role back, so the two must stay in step.
  pal.setColor(QPalette::WindowText, color);
  header_->setPalette(pal);
}

void TWarn::SetMessage(const QString& text) { warning_->setText(text); }

QString TWarn::HeaderText() const { return header_->text(); }

QColor TWarn::HeaderColor() const { return header_->palette().color(QPalette::WindowText); }

QString TWarn::MessageText() const { return warning_->text(); }

void TWarn::ShowAlert(const QString& text) {
  SetMessage(text);
  SetHeader(kAlertHeader, AlertColor());
  if (!isVisible()) exec();
}

void TWarn::ShowWarning(const QString& text) {
  SetMessage(text);
  SetHeader(kWarningHeader, NoteColor());
  if (!isVisible()) exec();
}

void TWarn::ShowWait(const QString& text) {
  if (text.isEmpty()) {
    if (isVisible()) close();
    return;
  }
  SetMessage(text);
  SetHeader(kWaitHeader, NoteColor());
  if (!isVisible()) show();
  // Painted at once, as the caller may start long work without returning to the event loop.
  repaint();
}

void TWarn::ShowProgress(int percent) {
  if (percent <= 0) {
    progressBar_->setVisible(false);
    return;
  }
  // QProgressBar ignores values beyond its range, so 130 is cut to 100 rather than leaving the bar
  // where it stood.
  progressBar_->setValue(std::min(percent, 100));
  progressBar_->setVisible(true);
  repaint();
}

void TWarn::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;  // brought back by the window system, not shown by us
  if (HeaderText() != kWaitHeader) {
    timer1_.start();
    btnPanel_->setVisible(true);
  } else {
    timer1_.stop();
    btnPanel_->setVisible(false);
  }
  setFixedSize(kWidth, kHeight);
  if (const QScreen* s = screen()) {
    const QRect area = s->geometry();
    // The size is fixed first because the centring uses it: on a 1920 x 1080 screen at 0, 0 the
    // box goes to 735, 423. The area's origin matters on a second screen.
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
  }
  // Every new showing gets the full time: 10 ticks of 500 ms, or 5 seconds.
  countdown_ = kCountdownTicks;
}

void TWarn::hideEvent(QHideEvent* event) {
  if (!event->spontaneous()) timer1_.stop();  // closing stops the countdown; minimising does not
  QDialog::hideEvent(event);
}

void TWarn::Timer1Timer() {
  --countdown_;
  // The tenth tick brings the count to 0 and closes the box; hideEvent then stops the timer.
  if (countdown_ <= 0) close();
}

}  // namespace lumbra
