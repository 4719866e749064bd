/*
 * Edits the time axis step and the time lines switch of a seismic view. ShowFromView loads both
 * controls from the view's display state, and ValidateTimeAxis checks them and writes them back.
 * The page keeps no copy of the values, so the caller has to load it before the user edits.
 */
#include "dialogs/t_time_axis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "plot/axes_options.h"
#include "util/message_services.h"
#include "util/text_util.h"
#include "view/seis_display.h"
#include "view/accessible_names.h"

namespace lumbra {

TTimeAxis::TTimeAxis(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TimeAxis"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);
  auto* group = new QGroupBox(QStringLiteral("TimeAxis"), this);
  group->setObjectName(QStringLiteral("TimeAxisBox"));
  auto* inner = new QVBoxLayout(group);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Axis Step"), group);
  cbStep_ = new QComboBox(group);
  cbStep_->setObjectName(QStringLiteral("CbStep"));
  cbStep_->setAccessibleName(QStringLiteral("Axis Step"));
  cbStep_->setEditable(true);
  // A typed step is used as it stands but does not join the list of suggestions.
  cbStep_->setInsertPolicy(QComboBox::NoInsert);
  cbStep_->addItems({"10", "25", "50", "100", "200", "500", "1000", "2000", "5000"});
  cbStep_->setEditText(QStringLiteral("100"));
  cbStep_->setMinimumContentsLength(8);
  label->setBuddy(cbStep_);
  row->addWidget(label);
  row->addWidget(cbStep_);
  row->addWidget(new QLabel(QStringLiteral("ms"), group));
  row->addStretch(1);
  inner->addLayout(row);
  ckTlines_ = new QCheckBox(QStringLiteral("Time&lines"), group);
  ckTlines_->setObjectName(QStringLiteral("CkTlines"));
  ckTlines_->setChecked(true);
  inner->addWidget(ckTlines_);
  column->addWidget(group);
  column->addStretch(1);
  nameCompositeParts(this);
}

void TTimeAxis::ShowFromView(const SeisDisplay& view) {
  // The "%g" format drops trailing zeros, so 100.0 shows as "100" and 12.5 as "12.5".
  cbStep_->setEditText(QString::fromStdString(formatText("%g", view.Display().timeAxisStepMs)));
  ckTlines_->setChecked(view.Display().timeLines);
}

bool TTimeAxis::ValidateTimeAxis(SeisDisplay& view, MessageServices& messages,
                                 const std::function<void(bool)>& onTimeLines) {
  double ms = 0;
  const std::string error = CheckTimeAxisStep(cbStep_->currentText().toStdString(), ms);
  if (!error.empty()) {
    cbStep_->setFocus();
    cbStep_->lineEdit()->selectAll();
    messages.ShowAlert("Error : " + error);
    return false;
  }
  // The whole display state is copied, two fields are changed and it is handed back in one call,
  // so the other display settings survive. This comes after the check, so a rejected step leaves
  // the view untouched.
  DisplayState d = view.Display();
  d.timeAxisStepMs = ms;
  d.timeLines = ckTlines_->isChecked();
  view.SetDisplay(d);
  if (onTimeLines) onTimeLines(ckTlines_->isChecked());
  return true;
}

}  // namespace lumbra
