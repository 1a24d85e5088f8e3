// Leaving the farm session and ending the program: the close check, Exit,
// Quit, Log out, the close thread and what follows it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QStatusBar>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_accounts.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/core/log.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/i18n/i18n_table.h"

namespace {

constexpr int kIconCritical = 3;

}  // namespace

void CloseConnectionThread::run() {
  QByteArray cid, uid, token;
  ShellSessionRef session;
  {
    QMutexLocker locked(&g_sessionValuesLock);
    cid = g_sessionCid.toUtf8();
    uid = g_sessionUid.toUtf8();
    token = g_quicSessionToken.toUtf8();
    session = g_cloudSession.withdraw();
  }
  if (session) {
    zqvCloudDisconnect(session->host.c_str(), session->port, cid.constData(), uid.constData());
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Signed out of %s:%u\n", session->host.c_str(),
                     static_cast<unsigned>(session->port));
  }
  // Readers still working on their copies keep the connection open until
  // they let go; the last copy closes it.
  session.reset();
  if (g_quicSession.withdraw()) zqvCloudQuicDisconnect(token.constData());
  emit CloseConnectionSignal();
}

bool MainWindow::canClose() {
  bool result = true;
  if (g_jobsInTransfer.load() != 0) {
    uiMessageBox(QMessageBox::Information, this, windowTitle(),
                 shellTranslated("There are one or more jobs still being transfered to the render farm. Please wait "
                            "until they're successfully queued before exiting."));
    result = false;
  } else if (zqvCloudUdmClientUploadCount() != 0 || zqvCloudUdmClientDownloadCount() != 0) {
    result = uiMessageBox(QMessageBox::Information, this, shellTranslated("Pending transfers"),
                          shellTranslated("There are pending job transfers in progress. Closing this application now "
                                     "will abort those transfers. Continue and exit?"),
                          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  if (result) disconnectStep();
  UpdateSessionView();
  UpdateView();
  return result;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (canClose())
    QCoreApplication::quit();
  else
    event->ignore();
}

void MainWindow::on_actionClose_triggered() {
  if (canClose()) QCoreApplication::quit();
}

void MainWindow::on_actionQuit_triggered() {
  if (uiMessageBox(QMessageBox::Question, this, windowTitle(), "\nClose application ?\n",
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    exit(0);
}

void MainWindow::on_actionDisconnect_triggered() { disconnectPressedSlot(); }

void MainWindow::disconnectPressedSlot() {
  if (closeThread_.isRunning()) return;
  statusBar()->showMessage(QString("Disonnecting from %1 ...").arg(g_sessionFarmName));
  closeThread_.start(QThread::InheritPriority);
}

void MainWindow::KsnDisconnect() {
  if (g_cloudSession) disconnectPressedSlot();
}

void MainWindow::disconnectStep() {
  if (g_cloudSession) disconnectPressedSlot();
  if (g_uiNotificationFlags & SHELL_NOTIFY_DISCONNECT)
    ShowBalloon(kIconCritical, "Lost connection!!",
                QString("Lost connection to render farm service '%1'' !!!").arg(g_sessionFarmName));
}

void MainWindow::CloseConnectionSlot() {
  disconnectStep();
  UpdateSessionView();
  UpdateView();
}
