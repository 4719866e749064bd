#include <QApplication>

#include "app/t_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Lumbra");
  lumbra::TMain window;
  window.show();
  return app.exec();
}
