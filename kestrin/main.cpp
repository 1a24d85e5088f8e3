// kestrin: the Vantrel client.
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/settings.h"
#include "kestrin/admin/admin_dialogs.h"
#include "kestrin/admin/dialog_ftp_profiles.h"
#include "kestrin/jobs/jobs_register.h"
#include "kestrin/submission/submission_register.h"
#include "kestrin/submission/submission_seams.h"
#include "kestrin/shell/window/crash_report.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/shell_seams.h"

namespace {

int g_signalPipe[2] = {-1, -1};
constexpr char kQuitByte = 1, kRestartByte = 2;

void onQuitSignal(int) { (void)!write(g_signalPipe[1], &kQuitByte, 1); }
void onRestartSignal(int) { (void)!write(g_signalPipe[1], &kRestartByte, 1); }

void handle(int number, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, nullptr);
}

void onSignalByte() {
  char byte = 0;
  while (read(g_signalPipe[0], &byte, 1) == 1) {
    if (byte == kQuitByte) QCoreApplication::quit();
    if (byte == kRestartByte) shellRestartCallback(nullptr);
  }
}

// SIGTERM and SIGINT (a session ending, Ctrl-C) quit through the event loop,
// so the window's destructor records the clean end as the exit menu does.
// Tests may have SIGUSR1 ask for the restart that the heartbeat asks for.
void handleSignalsInTheEventLoop(QObject* owner) {
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, [] { onSignalByte(); });
  handle(SIGTERM, onQuitSignal);
  handle(SIGINT, onQuitSignal);
  if (hlvSettingInt(HLV_SETTING_SHELL_RESTART_ON_USR1) == 1) handle(SIGUSR1, onRestartSignal);
}

bool isCrashReportStart(int argc, char** argv) {
  return argc >= 2 && std::strcmp(argv[1], kCrashReportArgument) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  shellInstallSeamsFromSettings();
  if (isCrashReportStart(argc, argv)) return shellShowCrashBox();
  handleSignalsInTheEventLoop(&app);
  // Start-up itself may crash: its reports go where application
  // initialisation will put the log folder.
  shellInstallCrashHandler(QString::fromUtf8(hlvSettingsHome()) + "/log");

  adminRegisterDialogs();
  jobsRegisterDialogs();
  submissionRegisterDialogs();  // after the windows it opens
  submissionSetFtpProfiles({&DialogFtpProfiles::ProfileNames, &ftpProfileOpened});
  auto* window = new MainWindow();
  window->setWindowTitle(QString("Vantrel %1.%2").arg(zqvCloudClientVersion()).arg(kClientBuildNumber));
  window->show();
  g_mainWindow = window;
  adminInstallPluginManager();
  shellInstallCrashHandler(g_logFolder);
  int code = app.exec();
  delete window;  // ends the process with exit code 0
  return code;
}
