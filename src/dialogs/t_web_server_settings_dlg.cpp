/*
 * Lets the user edit three limits for reading remote files in a modal form built on the spot. The
 * boxes start from the options in effect for the given choice, converted to megabytes and seconds,
 * and are written back only after OK. One index links the environment flags, the field table and
 * the boxes, so their order must stay the same: memory cache, disk cache, time-out.
 */
#include "dialogs/t_web_server_settings_dlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "remote/http_source.h"

namespace lumbra {

bool EditWebServerSettings(QWidget* parent, RemoteCacheChoice& choice) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("RemoteSettingsDialog"));
  dialog.setWindowTitle(QStringLiteral("Web Server Settings"));
  dialog.setAccessibleName(QStringLiteral("Web Server Settings"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  const std::array<bool, 3> fromEnvironment = remoteChoicesFromEnvironment();
  const HttpOptions now = remoteOptionsFor(choice);
  struct Field {
    const char* object;
    const char* label;
    const char* name;
    double least, most, value;
    int decimals;
    const char* variable;
  };
  // The options hold bytes and milliseconds: 268435456 bytes show as 256 MB, and 2500 ms as 2.5 s.
  const Field fields[3] = {
      {"HttpCacheMB", "&Memory cache (MB):", "Memory cache (MB)", 4, 65536, now.cacheBytes / 1048576.0, 0,
       "LUMBRA_HTTP_CACHE_MB"},
      {"HttpDiskCacheMB", "&Disk cache (MB, 0: none):", "Disk cache (MB, 0: none)", 0, 1e7,
       now.diskCacheBytes / 1048576.0, 0, "LUMBRA_HTTP_DISK_CACHE_MB"},
      {"HttpTimeoutS", "&Time-out (s):", "Time-out (s)", 1, 3600, now.stallTimeoutMs / 1000.0, 1,
       "LUMBRA_HTTP_TIMEOUT_S"},
  };
  QDoubleSpinBox* boxes[3] = {};
  for (int i = 0; i < 3; ++i) {
    const Field& f = fields[i];
    auto* box = new QDoubleSpinBox(&dialog);
    box->setObjectName(QString::fromLatin1(f.object));
    box->setAccessibleName(QString::fromLatin1(f.name));
    // Decimals and range come before the value, because the spin box rounds and limits what it is
    // given: with its default upper limit of 99.99, a value of 256 would be cut.
    box->setDecimals(f.decimals);
    box->setRange(f.least, f.most);
    box->setValue(f.value);
    if (fromEnvironment[static_cast<size_t>(i)]) {
      // The variable wins over the setting: shown, not editable.
      box->setEnabled(false);
      box->setToolTip(QStringLiteral("Set by $") + QString::fromLatin1(f.variable));
    }
    auto* label = new QLabel(QString::fromLatin1(f.label), &dialog);
    // The buddy makes the letter marked with & in the label move the focus to the box.
    label->setBuddy(box);
    form->addRow(label, box);
    boxes[i] = box;
  }
  const std::string folder = defaultHttpCacheFolder();
  auto* note = new QLabel(
      QStringLiteral("The disk cache lives in %1. New values apply to the files opened from now on.%2")
          .arg(QString::fromStdString(folder.empty() ? std::string("(no cache folder)") : folder),
               fromEnvironment[0] || fromEnvironment[1] || fromEnvironment[2]
                   ? QStringLiteral(" Values set by environment variables cannot be changed here.")
                   : QString()),
      &dialog);
  note->setObjectName(QStringLiteral("RemoteSettingsNote"));
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // The button texts come from Qt and may carry a & as shortcut mark, which a screen reader should
  // not get.
  for (QPushButton* b : buttons->findChildren<QPushButton*>())
    b->setAccessibleName(b->text().remove(QLatin1Char('&')));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel, Escape or closing the window leaves choice untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  // A value the environment sets keeps what the settings said.
  if (!fromEnvironment[0]) choice.memoryMb = boxes[0]->value();
  if (!fromEnvironment[1]) choice.diskMb = boxes[1]->value();
  if (!fromEnvironment[2]) choice.timeoutS = boxes[2]->value();
  return true;
}

}  // namespace lumbra
