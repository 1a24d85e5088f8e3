// kestrin: the Vantrel client.
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/crash_report.h"
#include "kestrin/shell/main_window.h"
#include "kestrin/shell/shell_values.h"
#include "kestrin/shell/shell_seams.h"

namespace {

int g_quitPipe[2] = {-1, -1};

void onQuitSignal(int) {
  char byte = 1;
  (void)!write(g_quitPipe[1], &byte, 1);
}

// SIGTERM and SIGINT (a session ending, Ctrl-C) quit through the event loop,
// so the window's destructor records the clean end as the exit menu does.
void quitOnTerminationSignals(QObject* owner) {
  if (pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
  struct sigaction action{};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool isCrashReportStart(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], kCrashReportArgument) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  shellInstallSeamsFromSettings();
  if (isCrashReportStart(argc, argv)) return shellShowCrashBox();
  quitOnTerminationSignals(&app);
  // Start-up itself may crash: its reports go where application
  // initialisation will put the log folder.
  shellInstallCrashHandler(QString::fromUtf8(hlvSettingsHome()) + "/log");

  auto* window = new MainWindow();
  window->setWindowTitle(QString("Vantrel %1.%2").arg(zqvCloudClientVersion()).arg(kClientBuildNumber));
  window->show();
  g_mainWindow = window;
  shellInstallCrashHandler(g_logFolder);
  int code = app.exec();
  delete window;  // ends the process with exit code 0
  return code;
}
