#include "app/warn_message_services.h"

#include "app/t_warn.h"

namespace lumbra {

WarnMessageServices::WarnMessageServices(TWarn* box, StatusCallback status)
    : box_(box), status_(std::move(status)) {}

// The status bar is set first so that it already reads the text while a modal box is up.
void WarnMessageServices::ShowAlert(const std::string& text) {
  const QString t = QString::fromStdString(text);
  status(t);
  if (box_) box_->ShowAlert(t);
}

void WarnMessageServices::ShowWarning(const std::string& text) {
  const QString t = QString::fromStdString(text);
  status(t);
  if (box_) box_->ShowWarning(t);
}

void WarnMessageServices::ShowWait(const std::string& text) {
  const QString t = QString::fromStdString(text);
  status(t);
  if (box_) box_->ShowWait(t);
}

void WarnMessageServices::ShowStatus(const std::string& text) { status(QString::fromStdString(text)); }

void WarnMessageServices::ShowProgress(int percent) {
  if (box_) box_->ShowProgress(percent);
}

void WarnMessageServices::LockControls(bool busy) {
  if (lock_) lock_(busy);
}

void WarnMessageServices::EnableMenus(bool enabled) {
  if (menus_) menus_(enabled);
}

}  // namespace lumbra
