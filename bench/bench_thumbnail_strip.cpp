// The main window's thumbnail strip over 2,000 rendered 1920 x 1080 PNG
// frames (pacing set to 0): from the strip's start until every thumbnail
// shows, against a QtConcurrent load-and-scale of the same files to the
// same 183 x 103 on eight threads, in the same run. The ratio is the
// strip's time over the peer's (goal: at most 1.3).
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "bench/bench_support.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kFrames = 2000, kWidth = 1920, kHeight = 1080;

QString framePath(const QString& folder, int frame) {
  return QString("%1/beauty/shot.%2.png").arg(folder).arg(frame, 4, 10, QChar('0'));
}

// A render-like frame: a gradient sky, a shape that moves with the frame.
void writeFrame(const QString& folder, int frame) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(30, 60, 140));
  sky.setColorAt(1, QColor(230, 180, 120));
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(200, 40, 40));
  painter.drawEllipse(QPoint(frame % kWidth, kHeight / 2), 200, 200);
  painter.end();
  image.save(framePath(folder, frame), "PNG");
}

double peerSeconds(const QString& folder) {
  QList<int> frames;
  for (int frame = 1; frame <= kFrames; ++frame) frames << frame;
  QThreadPool::globalInstance()->setMaxThreadCount(8);
  std::atomic<int> loaded{0};
  return benchBestSeconds(1, [&] {
    QtConcurrent::blockingMap(frames, [&](int& frame) {
      QImage image(framePath(folder, frame));
      if (!image.isNull() && !image.scaled(183, 103, Qt::KeepAspectRatio, Qt::FastTransformation).isNull())
        ++loaded;
    });
  });
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TempDir base;
  hlvSettingsSetHome(base.path().c_str());
  qputenv("XDG_RUNTIME_DIR", base.path().c_str());
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, "0");
  hlvSettingOverride(HLV_SETTING_PORT_JSON_REQUEST, "0");
  hlvSettingOverride(HLV_SETTING_SHELL_THUMBNAIL_PLACEHOLDER_MS, "0");
  hlvSettingOverride(HLV_SETTING_SHELL_THUMBNAIL_LOAD_MS, "0");
  // The first sign-in's modal dialog would hold the window: no one signs in.
  hlvSettingOverride(HLV_SETTING_SHELL_APP_INIT_MS, "2000000000");
  QApplication application(argc, argv);

  TempDir job;
  const QString folder = QString::fromStdString(job.path());
  mkdir(job.file("beauty").c_str(), 0700);
  QList<int> frames;
  for (int frame = 1; frame <= kFrames; ++frame) frames << frame;
  QtConcurrent::blockingMap(frames, [&](int& frame) { writeFrame(folder, frame); });

  const double peer = peerSeconds(folder);
  auto* window = new MainWindow;
  window->show();
  const QString done = QString("%1 of %1").arg(kFrames);
  const auto start = std::chrono::steady_clock::now();
  window->seedThumbnailStrip("bench", folder, 1, kFrames, 1);
  // Waits for the loaders' results without spinning: a polling loop would
  // take a core from the eight loaders that the peer's threads keep.
  while (window->form()->lineEditThumbNailCount->text() != done)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double strip = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("strip %.3f s, QtConcurrent peer %.3f s for %d frames\n", strip, peer, kFrames);
  benchSummary("thumbnail strip, 2000 1920x1080 PNG frames (time)", "QtConcurrent load+scale, 8 threads",
               strip / peer, "<= 1.3");
  std::fflush(stdout);
  // The window's destructor ends the process.
  delete window;
  return 0;
}
