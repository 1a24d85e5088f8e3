#include "kestrin/shell/restart.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QProcess>
#include <unistd.h>

#include "halvex/platform/process/process.h"
#include "kestrin/shell/main_window.h"
#include "kestrin/shell/shell_values.h"

namespace {

ShellProcessStarter& starter() {
  static ShellProcessStarter s;
  return s;
}

}  // namespace

void shellSetProcessStarter(ShellProcessStarter s) { starter() = std::move(s); }

bool shellStartDetached(const QString& program, const QStringList& arguments) {
  if (starter()) return starter()(program, arguments);
  return QProcess::startDetached(program, arguments);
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
  if (!window || !g_cloudSession.load()) return;
  QMetaObject::invokeMethod(window, "disconnectPressedSlot", Qt::QueuedConnection);
}
