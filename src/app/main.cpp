#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "app/t_main.h"
#include "util/version.h"

namespace {

// The program's icon: the SVG from the resources where the image plug-in for SVG is installed,
// else the same picture drawn here.
QIcon programIcon() {
  if (QImageReader::supportedImageFormats().contains("svg"))
    return QIcon(QStringLiteral(":/icons/lumbra.svg"));
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1d, 0x3c, 0x6e));
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
  for (int i = 0; i < 3; ++i) {
    const double x = 16 + i * 16;
    QPainterPath fill;
    fill.moveTo(x, 20);
    fill.cubicTo(x + 12, 24, x + 12, 36, x, 40);
    fill.closeSubpath();
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    p.drawPath(fill);
    p.setPen(QPen(QColor(0xf4, 0xf6, 0xfa), 2.5));
    QPainterPath wiggle;
    wiggle.moveTo(x, 8);
    wiggle.cubicTo(x - 5, 14, x + 4, 16, x, 20);
    wiggle.cubicTo(x + 12, 24, x + 12, 36, x, 40);
    wiggle.cubicTo(x - 8, 44, x - 6, 50, x, 56);
    p.setBrush(Qt::NoBrush);
    p.drawPath(wiggle);
    p.setPen(Qt::NoPen);
  }
  return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
  // The version is told without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("lumbra %s (build %s)\n", lumbra::VersionText(), lumbra::BuildDate());
    return 0;
  }
  QApplication app(argc, argv);
  Q_INIT_RESOURCE(lumbra);
  QApplication::setApplicationName(QStringLiteral("Lumbra"));
  QApplication::setDesktopFileName(QStringLiteral("lumbra"));
  QApplication::setWindowIcon(programIcon());
  std::unique_ptr<lumbra::TMain> window;
  try {
    window = std::make_unique<lumbra::TMain>();  // opens the first argument when first shown
    window->show();
  } catch (const std::exception& e) {
    // A failure while the windows are built ends the program with the error shown.
    std::fprintf(stderr, "lumbra: %s\n", e.what());
    QMessageBox::critical(nullptr, QStringLiteral("Lumbra"), QString::fromLocal8Bit(e.what()));
    return 1;
  }
  return app.exec();
}
