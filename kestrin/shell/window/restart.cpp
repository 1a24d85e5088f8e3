#include "kestrin/shell/window/restart.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "halvex/platform/process/process.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/tray/tray_server.h"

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

// posix_spawn rather than a fork: a forked child of this many-threaded
// process that allocates before its exec (as QProcess's does) can find an
// allocator lock held by a thread that does not exist in it. The child gets
// a session of its own and is reaped by a thread of ours when it ends.
bool spawnDetached(const QString& program, const QStringList& arguments, const QString& folder) {
  std::vector<std::string> words{program.toStdString()};
  for (const QString& argument : arguments) words.push_back(argument.toStdString());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  const std::string where = folder.toStdString();
  if (!where.empty()) posix_spawn_file_actions_addchdir_np(&actions, where.c_str());
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed) return false;
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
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
  return spawnDetached(program, arguments, folder);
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
