#include "kestrin/shell/restart.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <unistd.h>

#include "halvex/platform/process/process.h"
#include "kestrin/shell/main_window.h"
#include "kestrin/shell/shell_values.h"
#include "kestrin/shell/tray_server.h"

namespace {

ShellProcessStarterIn& starter() {
  static ShellProcessStarterIn s;
  return s;
}

// The accept loops close their listening sockets as they end; the new
// process binds the same ports, so it starts once they are free (or after a
// short bound, when a loop is slow to notice).
void stopTrayServers() {
  constexpr uint32_t kStepMs = 10, kLimitMs = 2000;
  zqvCloudSysTrayServerStop();
  for (uint32_t waited = 0; trayServerAcceptLoops() > 0 && waited < kLimitMs; waited += kStepMs)
    QThread::msleep(kStepMs);
}

}  // namespace

void shellSetProcessStarter(ShellProcessStarter s) {
  if (!s) {
    starter() = nullptr;
    return;
  }
  starter() = [s = std::move(s)](const QString& program, const QStringList& arguments, const QString&) {
    return s(program, arguments);
  };
}

void shellSetProcessStarterIn(ShellProcessStarterIn s) { starter() = std::move(s); }

bool shellStartDetached(const QString& program, const QStringList& arguments) {
  return shellStartDetachedIn(program, arguments, QString());
}

bool shellStartDetachedIn(const QString& program, const QStringList& arguments, const QString& folder) {
  if (starter()) return starter()(program, arguments, folder);
  return QProcess::startDetached(program, arguments, folder);
}

QString shellOwnExecutable() {
  // /proc/self/exe follows the running file even when argv[0] is a bare name.
  QString target = QFile::symLinkTarget("/proc/self/exe");
  return target.isEmpty() ? QCoreApplication::applicationFilePath() : target;
}

QStringList shellOwnArguments() {
  QStringList arguments = QCoreApplication::arguments();
  if (!arguments.isEmpty()) arguments.removeFirst();
  return arguments;
}

void AppRestartThread::run() {
  stopTrayServers();
  shellStartDetached(shellOwnExecutable(), shellOwnArguments());
  ProcessTerminate(getpid());
}

void shellRestartCallback(void*) {
  MainWindow* window = g_mainWindow;
  if (!window) return;
  QMetaObject::invokeMethod(window, "restartApplication", Qt::QueuedConnection);
}

void shellDisconnectCallback(void*) {
  MainWindow* window = g_mainWindow;
  if (!window || !g_cloudSession) return;
  QMetaObject::invokeMethod(window, "disconnectPressedSlot", Qt::QueuedConnection);
}
