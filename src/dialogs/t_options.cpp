/*
 * Puts the label page and the time-axis page into one modal dialog and carries their entries to
 * the view. Showing the dialog fills both pages from the view. Apply validates the time axis and
 * then sends the labels, and OK does the same and closes on success.
 */
#include "dialogs/t_options.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <vector>

#include "dialogs/t_label_options.h"
#include "dialogs/t_time_axis.h"
#include "util/message_services.h"
#include "view/seis_display.h"

namespace lumbra {

TOptions::TOptions(SeisDisplay& view, MessageServices& messages, QWidget* parent)
    : QDialog(parent), view_(view), messages_(messages) {
  setObjectName(QStringLiteral("Options"));
  setWindowTitle(QStringLiteral("Axes"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("TabControl"));
  labels_ = new TLabelOptions(view_, tabs_);
  time_ = new TTimeAxis(tabs_);
  tabs_->addTab(labels_, QStringLiteral("Trace Axis(&Headers)"));
  tabs_->addTab(time_, QStringLiteral("&Time Axis"));
  column->addWidget(tabs_, 1);

  auto* buttons = new QHBoxLayout;
  btnOk_ = new QPushButton(QStringLiteral("&OK"), this);
  btnOk_->setObjectName(QStringLiteral("BtnOK"));
  btnApply_ = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply_->setObjectName(QStringLiteral("BtnApply"));
  btnClose_ = new QPushButton(QStringLiteral("&Close"), this);
  btnClose_->setObjectName(QStringLiteral("BtnClose"));
  // With no default button, Enter pressed in a field of a page does not apply or close the dialog.
  btnOk_->setDefault(false);
  btnOk_->setAutoDefault(false);
  btnApply_->setAutoDefault(false);
  btnClose_->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnApply_);
  buttons->addWidget(btnClose_);
  column->addLayout(buttons);
  resize(640, 440);

  connect(btnOk_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnApply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring a minimised window also sends a show event; reloading the pages then would lose
  // edits in progress.
  if (event->spontaneous()) return;
  // Unapplied edits of an earlier showing are dropped: both pages start from the view.
  CopyLabelsFromView();
  time_->ShowFromView(view_);
}

void TOptions::CopyLabelsFromView() { labels_->CopyLabelsFromView(view_); }

void TOptions::ApplyLabels() {
  std::vector<int> headers, from, step;
  labels_->Entries().CopyTo(headers, from, step);
  // Start from a copy of the whole display state, so that settings other than the labels go back
  // unchanged.
  DisplayState d = view_.Display();
  d.labels.clear();
  // The three lists run in parallel: index i is one label in all of them. Entries past kMaxLabels
  // are dropped.
  for (size_t i = 0; i < headers.size() && i < static_cast<size_t>(DisplayState::kMaxLabels); ++i)
    d.labels.push_back(HeaderLabel{headers[i], from[i], step[i]});
  view_.SetDisplay(d);
  if (OnLabelsApplied) OnLabelsApplied();
}

bool TOptions::ApplyClick() {
  // On failure the time page comes to the front with the focus in its step box, and false keeps
  // OkClick from closing.
  if (!time_->ValidateTimeAxis(view_, messages_, OnTimeLines)) {
    tabs_->setCurrentWidget(time_);
    time_->CbStep()->setFocus();
    return false;
  }
  ApplyLabels();
  return true;
}

bool TOptions::OkClick() {
  if (!ApplyClick()) return false;
  accept();
  return true;
}

}  // namespace lumbra
