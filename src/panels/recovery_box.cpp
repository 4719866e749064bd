/*
 * Builds the group box, its two radio buttons and their row layout, and hands back plain pointers
 * to them. Qt's parent links own everything, so the caller deletes nothing: the box goes with its
 * parent, and the buttons go with the box.
 */
#include "panels/recovery_box.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace lumbra {

namespace {

QRadioButton* choice(QGroupBox* box, const QString& caption, const char* name) {
  auto* radio = new QRadioButton(caption, box);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
  return radio;
}

}  // namespace

RecoveryBox makeRecoveryBox(QWidget* parent, const QString& firstCaption, const char* firstName,
                            const QString& secondCaption, const char* secondName) {
  RecoveryBox r;
  r.box = new QGroupBox(QStringLiteral("Recovery Mode"), parent);
  r.box->setObjectName(QStringLiteral("RecBox"));
  r.box->setAccessibleName(QStringLiteral("Recovery Mode"));
  r.box->setStyleSheet(QStringLiteral("QGroupBox { color: red; font-weight: bold; }"));
  auto* row = new QHBoxLayout(r.box);
  r.first = choice(r.box, firstCaption, firstName);
  // Radio buttons with the same parent exclude each other by default, so checking the second one
  // unchecks this one without further code.
  r.first->setChecked(true);
  r.second = choice(r.box, secondCaption, secondName);
  row->addWidget(r.first);
  row->addWidget(r.second);
  row->addStretch(1);
  r.box->setVisible(false);
  return r;
}

}  // namespace lumbra
