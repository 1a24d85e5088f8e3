// Test tool: shows the splash preview of an image on whatever screen the Qt
// platform gives (the settings tests run it under Xvfb at 1920 x 1080) and
// prints what a person would see, one "key value" line each:
//   screen <width>x<height>, size <width>x<height>, pos <x>,<y>,
//   closed_after_ms <ms> (the preview closing itself, with waits scaled by
//   the second argument).
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "halvex/core/settings.h"
#include "kestrin/shell/settings/splash_preview.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: splash_probe <image> <time scale>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  QApplication application(argc, argv);
  hlvSettingsSetTimeScale(std::atof(argv[2]));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::printf("screen %dx%d\n", screen.width(), screen.height());
  DialogBrandingSplashTest preview(QString::fromLocal8Bit(argv[1]), nullptr);
  std::printf("size %dx%d\npos %d,%d\n", preview.width(), preview.height(), preview.x(), preview.y());
  QElapsedTimer shown;
  shown.start();
  preview.exec();
  std::printf("closed_after_ms %lld\n", static_cast<long long>(shown.elapsed()));
  return 0;
}
