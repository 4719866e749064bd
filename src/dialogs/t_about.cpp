/*
 * Builds a modal box of fixed size with the program's icon, texts and a link. The constructor
 * leaves the link label empty; SetHomeUrl stores the address and writes it into the label. A click
 * then reaches OpenHomePage, which opens the stored address rather than the text of the link.
 */
#include "dialogs/t_about.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "util/version.h"

namespace lumbra {

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("About"));
  setModal(true);
  auto* column = new QVBoxLayout(this);
  // This layout and the text column are created without a parent; addLayout later hands them to
  // the layout that holds them.
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  QIcon programIcon = QApplication::windowIcon();
  // Each further icon is tried only while the one before is null.
  if (programIcon.isNull()) programIcon = QIcon(QStringLiteral(":/icons/lumbra.png"));
  if (programIcon.isNull()) programIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
  icon->setPixmap(programIcon.pixmap(64, 64));
  icon->setAccessibleName(QStringLiteral("Lumbra icon"));
  top->addWidget(icon, 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  auto* product = new QLabel(QStringLiteral("Lumbra"), this);
  product->setObjectName(QStringLiteral("ProductName"));
  // The label's font, like its palette below, is copied, changed and set again, since the getters
  // give read-only references. Doubling the current size keeps the name in proportion to the
  // desktop's font.
  QFont big = product->font();
  big.setPointSizeF(big.pointSizeF() * 2.0);
  big.setBold(true);
  product->setFont(big);
  QPalette navy = product->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  product->setPalette(navy);
  text->addWidget(product);
  versLab_ = new QLabel(QString::fromLatin1(VersionText()), this);
  versLab_->setObjectName(QStringLiteral("VersLab"));
  dateLab_ = new QLabel(QString::fromLatin1(BuildDate()), this);
  dateLab_->setObjectName(QStringLiteral("DateLab"));
  text->addWidget(versLab_);
  text->addWidget(dateLab_);
  auto* info = new QLabel(QStringLiteral("A viewer and editor of seismic data files:\n"
                                         "SEG-Y, SU and CGG CST sections, their text, binary and\n"
                                         "trace headers, header expressions, Save As and hardcopy."),
                          this);
  info->setObjectName(QStringLiteral("InfoLab"));
  text->addSpacing(6);
  text->addWidget(info);
  auto* contact = new QLabel(
      QStringLiteral("Made by the Lumbra developers. Questions and reports: see the user guide."), this);
  contact->setObjectName(QStringLiteral("ContactLab"));
  contact->setWordWrap(true);
  text->addWidget(contact);
  auto* licence = new QLabel(QStringLiteral("Licensed under the Apache License, Version 2.0."), this);
  licence->setObjectName(QStringLiteral("LicenceLab"));
  text->addWidget(licence);
  labHomeUrl_ = new QLabel(this);
  labHomeUrl_->setObjectName(QStringLiteral("LabHomeUrl"));
  // The label must read its text as rich text for the anchor to become a link; the two interaction
  // flags make it work by mouse and by keyboard.
  labHomeUrl_->setTextFormat(Qt::RichText);
  labHomeUrl_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  labHomeUrl_->setCursor(Qt::PointingHandCursor);
  labHomeUrl_->setWordWrap(true);
  text->addWidget(labHomeUrl_);
  top->addLayout(text, 1);
  column->addLayout(top);

  btnOk_ = new QPushButton(QStringLiteral("OK"), this);
  btnOk_->setObjectName(QStringLiteral("BtnOK"));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(btnOk_);
  column->addLayout(row);
  // The dialog keeps to its layout's size hint, so it cannot be resized by hand and follows the
  // label when SetHomeUrl changes its text.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
  // QLabel emits linkActivated because opening external links by itself is off by default.
  connect(labHomeUrl_, &QLabel::linkActivated, this, [this] { OpenHomePage(); });
}

void TAbout::SetHomeUrl(const QUrl& url) {
  homeUrl_ = url;
  // A local file is shown as a plain path, while the link keeps the full encoded address.
  const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
  // Both texts go into a single arg call, which replaces the markers in one pass: in chained
  // calls, a "%2F" within the encoded address would be taken for the marker %2. Escaping keeps
  // quotes and ampersands from breaking the anchor.
  labHomeUrl_->setText(
      QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%2</a>")
          .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown.toHtmlEscaped()));
  labHomeUrl_->setAccessibleName(shown);
  labHomeUrl_->setToolTip(QStringLiteral("Open the home page"));
}

void TAbout::OpenHomePage() {
  // Before SetHomeUrl has given an address there is nothing to open.
  if (homeUrl_.isEmpty()) return;
  if (OpenUrl)
    OpenUrl(homeUrl_);
  else
    QDesktopServices::openUrl(homeUrl_);
}

}  // namespace lumbra
