/*
 * Runs a header update or its undo on the calling thread while the window stays responsive.
 * RunUpdate and RunUndo wrap their core call in a function and hand it to Run, whose progress
 * callback lets window events through and returns false once abort_ is set. The button, the close
 * box and Escape act on the running work through that flag, so it is asked to stop at a progress
 * step. updatedPath_ ties the journal to one file and decides whether an undo may start.
 */
#include "panels/t_hdr_update_box.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "util/message_services.h"

namespace lumbra {

namespace {

// Pending window events run at most this often during the loop (and at its first step), so that a
// long update spends its time on the file, not on the event loop.
constexpr qint64 kEventsEveryMs = 30;

}  // namespace

THdrUpdateBox::THdrUpdateBox(MessageServices* services, QWidget* parent)
    : QDialog(parent), services_(services) {
  setObjectName(QStringLiteral("HdrUpdateBox"));
  setWindowTitle(QStringLiteral("Update Trace Headers"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("UpdText"));
  text_->setMinimumWidth(320);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("UpdProgress"));
  progress_->setRange(0, 100);
  progress_->setAccessibleName(QStringLiteral("Progress"));
  abortBtn_ = new QPushButton(QStringLiteral("&Abort Update"), this);
  abortBtn_->setObjectName(QStringLiteral("UpdAbortBtn"));
  abortBtn_->setAccessibleName(QStringLiteral("Abort Update"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(abortBtn_);
  column->addWidget(text_);
  column->addWidget(progress_);
  column->addLayout(row);
  connect(abortBtn_, &QPushButton::clicked, this, [this] { abort_ = true; });
  // Update and undo both go through update_, so this one connection serves both runs.
  update_.setStatusText([this](const std::string& text) { text_->setText(QString::fromStdString(text)); });
}

THdrUpdateBox::~THdrUpdateBox() = default;

void THdrUpdateBox::closeEvent(QCloseEvent* event) {
  // Closing the box while the loop runs asks it to stop instead.
  if (running_) {
    abort_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape in a dialog arrives here and not in closeEvent, so the running case needs its own check;
// without it the box would hide while the work goes on.
void THdrUpdateBox::reject() {
  if (running_) {
    abort_ = true;
    return;
  }
  QDialog::reject();
}

bool THdrUpdateBox::CanUndo(const SeisFile* file) const {
  return file && update_.JournalRecordCount() > 0 && file->fullPath() == updatedPath_;
}

void THdrUpdateBox::RunUpdate(SeisFile& file, const std::vector<int>& headers,
                              const std::vector<ExprEval*>& expressions) {
  Run(QStringLiteral("Update Trace Headers"), true, [&](const Progress& progress) {
    OutputResult r = update_.Update(file, headers, expressions, progress);
    updatedPath_ = file.fullPath();
    return r;
  });
}

void THdrUpdateBox::RunUndo(SeisFile& file) {
  // With an empty journal this test is passed over, and Undo itself supplies the outcome to
  // report.
  if (update_.JournalRecordCount() > 0 && file.fullPath() != updatedPath_) {
    last_ = OutputResult::make(OutputResult::Status::Refused,
                               "The last update was made to another file: " + updatedPath_);
    Report(last_);
    return;
  }
  Run(QStringLiteral("Undo Trace Header Update"), false,
      [&](const Progress& progress) { return update_.Undo(file, progress); });
}

void THdrUpdateBox::Run(const QString& caption, bool abortable,
                        const std::function<OutputResult(const Progress&)>& work) {
  // The progress callback processes events, so a second request can arrive while the first is
  // still on the stack. It is dropped, and last_ keeps its value.
  if (running_) return;
  setWindowTitle(caption);
  abortBtn_->setEnabled(abortable);
  abortBtn_->setText(abortable ? QStringLiteral("&Abort Update") : QStringLiteral("&Abort"));
  progress_->setValue(0);
  text_->clear();
  abort_ = false;
  running_ = true;
  show();
  if (services_) services_->LockControls(true);
  QElapsedTimer sinceEvents;
  bool first = true;
  const Progress progress{[&](int percent) {
    if (percent != progress_->value()) progress_->setValue(percent);
    // With steps 10 ms apart, events run at the first step and then at about every third one. The
    // timer restarts after the events, so the time they took does not count towards the 30 ms.
    if (first || sinceEvents.elapsed() >= kEventsEveryMs) {
      first = false;
      QCoreApplication::processEvents();
      sinceEvents.restart();
    }
    if (OnStep) OnStep(percent);
    // Read after the events and OnStep, so an abort pressed during this step already takes effect
    // in this return value.
    return !abort_;
  }};
  sinceEvents.start();
  last_ = work(progress);
  // Cleared before Report, so that the box is closable and the controls are released by the time a
  // message appears.
  running_ = false;
  hide();
  if (services_) services_->LockControls(false);
  Report(last_);
}

void THdrUpdateBox::Report(const OutputResult& result) {
  if (!services_) return;
  switch (result.status) {
    case OutputResult::Status::Finished: services_->ShowStatus(result.message); break;
    case OutputResult::Status::Aborted:
    case OutputResult::Status::Failed: services_->ShowWarning(result.message); break;
    case OutputResult::Status::Refused: services_->ShowAlert(result.message); break;
  }
}

}  // namespace lumbra
