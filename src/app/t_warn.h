#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumbra {

// The program's message box: a coloured header ("ALERT!", "WARNING!", "WAIT ..."), the message, an
// "&OK" button and a progress bar. Alerts and warnings close by themselves after a countdown; the
// wait box stays until it is closed by its owner.
class TWarn : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTickInterval = 500;   // ms per countdown tick
  static constexpr int kCountdownTicks = 10;  // ticks before an alert or warning closes itself
  static constexpr int kWidth = 450;
  static constexpr int kHeight = 235;

  static const QString kAlertHeader;                        // "ALERT!"
  static const QString kWarningHeader;                      // "WARNING!"
  static const QString kWaitHeader;                         // "WAIT ..."
  static QColor AlertColor() { return QColor(255, 0, 0); }  // red
  static QColor NoteColor() { return QColor(0, 128, 0); }   // green, for warnings and waits

  explicit TWarn(QWidget* parent = nullptr);

  // Message, "ALERT!" in red; shown modally (blocking until closed) unless already visible.
  void ShowAlert(const QString& text);
  // As ShowAlert with "WARNING!" in green.
  void ShowWarning(const QString& text);
  // Message, "WAIT ..." in green, shown without blocking unless already visible; an empty text
  // closes the box instead.
  void ShowWait(const QString& text);
  // A value <= 0 hides the progress bar; otherwise it shows percent (at most 100).
  void ShowProgress(int percent);

  void SetHeader(const QString& text, const QColor& color);
  void SetMessage(const QString& text);

  QString HeaderText() const;
  QColor HeaderColor() const;
  QString MessageText() const;

  // One tick of the self-closing countdown.
  void Timer1Timer();

  // The pieces of the box, for the owner and for checks.
  QLabel* HeaderPanel() const { return header_; }
  QLabel* Warning() const { return warning_; }
  QWidget* BtnPanel() const { return btnPanel_; }
  QPushButton* ActBtn() const { return actBtn_; }
  QProgressBar* ProgressBar1() const { return progressBar_; }
  const QTimer& Timer1() const { return timer1_; }
  int Countdown() const { return countdown_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QLabel* header_ = nullptr;
  QLabel* warning_ = nullptr;
  QWidget* btnPanel_ = nullptr;
  QPushButton* actBtn_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QTimer timer1_;
  int countdown_ = kCountdownTicks;
};

}  // namespace lumbra
