#pragma once

#include <QString>
#include <functional>
#include <string>

#include "util/message_services.h"

namespace lumbra {

class TWarn;

// The message services of the desktop program: the message box for alerts, warnings, waits and
// progress, and callbacks into the main window for the status bar (panel 0), the locking of its
// controls and its menus. Callbacks left empty do nothing.
class WarnMessageServices : public MessageServices {
 public:
  using StatusCallback = std::function<void(const QString& text)>;
  using SwitchCallback = std::function<void(bool on)>;

  explicit WarnMessageServices(TWarn* box, StatusCallback status = {});

  void SetStatusCallback(StatusCallback status) { status_ = std::move(status); }
  void SetLockControlsCallback(SwitchCallback lock) { lock_ = std::move(lock); }
  void SetEnableMenusCallback(SwitchCallback menus) { menus_ = std::move(menus); }

  TWarn* Box() const { return box_; }

  void ShowAlert(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void ShowWait(const std::string& text) override;
  void ShowStatus(const std::string& text) override;
  void ShowProgress(int percent) override;
  void LockControls(bool busy) override;
  void EnableMenus(bool enabled) override;

 private:
  void status(const QString& text) const {
    if (status_) status_(text);
  }

  TWarn* box_;
  StatusCallback status_;
  SwitchCallback lock_;
  SwitchCallback menus_;
};

}  // namespace lumbra
