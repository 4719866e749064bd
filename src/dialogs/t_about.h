#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace lumbra {

// The About box: the program's name, its version and build date as the build gives them, a few
// lines about it, its licence and the home-page address, which opens in the desktop's handler when
// clicked.
class TAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TAbout(QWidget* parent = nullptr);

  // The address LabHomeUrl shows and opens.
  void SetHomeUrl(const QUrl& url);
  const QUrl& HomeUrl() const { return homeUrl_; }
  // Hands the home page to the desktop's handler (QDesktopServices unless replaced by a test);
  // failures are not reported.
  void OpenHomePage();
  std::function<void(const QUrl&)> OpenUrl;

  QLabel* VersLab() const { return versLab_; }
  QLabel* DateLab() const { return dateLab_; }
  QLabel* LabHomeUrl() const { return labHomeUrl_; }

 private:
  QUrl homeUrl_;
  QLabel* versLab_ = nullptr;
  QLabel* dateLab_ = nullptr;
  QLabel* labHomeUrl_ = nullptr;
  QPushButton* btnOk_ = nullptr;
};

}  // namespace lumbra
