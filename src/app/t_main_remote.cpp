// The main window's part of files on web servers: File > "Open &URL..." (the wait box and the
// report of failed reads are RemoteReadWait's).

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/t_main.h"
#include "data/seis_file_opener.h"
#include "remote/remote_address.h"

namespace lumbra {

void TMain::MnOpenUrlClick() {
  if (!ConfirmPendingChanges()) return;
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenUrlDialog"));
  dialog.setWindowTitle(QStringLiteral("Open URL"));
  dialog.setAccessibleName(QStringLiteral("Open URL"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(QStringLiteral("Address of a file on a web server (http:// or https://):"));
  dialog.setOkButtonText(QStringLiteral("&Open"));
  dialog.resize(640, dialog.sizeHint().height());
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setObjectName(QStringLiteral("UrlEdit"));
    edit->setAccessibleName(QStringLiteral("Address"));
  }
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->accessibleName().isEmpty()) b->setAccessibleName(b->text().remove(QLatin1Char('&')));
  if (dialog.exec() != QDialog::Accepted) return;
  const std::string address = dialog.textValue().trimmed().toStdString();
  if (address.empty()) return;
  if (!isRemoteAddress(address)) {
    ShowAlert("Only http:// and https:// addresses can be opened: " + addressWithoutCredentials(address));
    return;
  }
  OpenSeismicFile(QString::fromStdString(address), false, false);
}

}  // namespace lumbra
