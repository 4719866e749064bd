#pragma once

#include <QMainWindow>
#include <QString>

namespace lumbra {

// The main window of the desktop program.
class TMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMain(QWidget* parent = nullptr);

  // The caption shown before any file is opened.
  static QString startCaption();
};

}  // namespace lumbra
