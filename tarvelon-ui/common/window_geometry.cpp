/*
 * Keeps a window's rectangle as four settings values, written on save and read back on restore,
 * through one settings pointer that all the functions share. uiSetSettings has to run first,
 * because saving and restoring return at once while the pointer is null. Both directions apply the
 * same fit test against the primary screen, so a rectangle that fails it on saving leaves the
 * earlier stored values untouched.
 */
#include "tarvelon-ui/common/window_geometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

QSettings* g_geometrySettings = nullptr;

QRect primaryScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

// The comparisons are strict: on a 1920 x 1080 screen a window 1920 wide does not fit, while one
// 1919 wide can.
bool fitsScreen(const QRect& geometry, const QRect& screen) {
  return geometry.x() < screen.width() && geometry.y() < screen.height() &&
         geometry.width() < screen.width() && geometry.height() < screen.height();
}

QString key(const QString& name, const char* part) { return name + "." + part; }

}  // namespace

void uiSetSettings(QSettings* settings) { g_geometrySettings = settings; }

QSettings* uiSettings() { return g_geometrySettings; }

void uiRestoreWindowGeometry(const QString& name, QWidget* window) {
  if (!g_geometrySettings || !window) return;
  QRect stored(g_geometrySettings->value(key(name, "x")).toInt(),
               g_geometrySettings->value(key(name, "y")).toInt(),
               g_geometrySettings->value(key(name, "width")).toInt(),
               g_geometrySettings->value(key(name, "height")).toInt());
  QRect screen = primaryScreen();
  if (fitsScreen(stored, screen)) {
    // Keys that were never stored read as 0 through toInt, so this test also covers a window's
    // first start.
    if (stored.x() != 0 && stored.y() != 0 && stored.width() != 0 && stored.height() != 0)
      window->setGeometry(stored);
    return;
  }
  window->move((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2);
}

void uiSaveWindowGeometry(const QString& name, QWidget* window) {
  if (!g_geometrySettings || !window) return;
  QRect geometry = window->geometry();
  if (!fitsScreen(geometry, primaryScreen())) return;
  g_geometrySettings->setValue(key(name, "x"), geometry.x());
  g_geometrySettings->setValue(key(name, "y"), geometry.y());
  g_geometrySettings->setValue(key(name, "width"), geometry.width());
  g_geometrySettings->setValue(key(name, "height"), geometry.height());
}
