#include "app/t_main.h"

#include "util/version.h"

namespace lumbra {

TMain::TMain(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(startCaption());
  resize(1024, 768);
}

QString TMain::startCaption() {
  return QStringLiteral("Lumbra (") + QString::fromLatin1(kVersionText) + QStringLiteral(") ( build ") +
         QString::fromLatin1(kBuildDate) + QStringLiteral(")");
}

}  // namespace lumbra
