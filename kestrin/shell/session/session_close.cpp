// Leaving the farm session and ending the program: the close check, Exit,
// Quit, Log out, the close thread and what follows it.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMutexLocker>
#include <QStatusBar>
#include <utility>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_accounts.h"
#include "cloudapi/core/session_end.h"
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

void CloseConnectionThread::aim() {
  QMutexLocker locked(&g_sessionValuesLock);
  target_.session = g_cloudSession.share();
  target_.quic = g_quicSession.share();
  target_.cid = g_sessionCid.toUtf8();
  target_.uid = g_sessionUid.toUtf8();
  target_.token = g_quicSessionToken.toUtf8();
}

void CloseConnectionThread::run() {
  Target target = std::exchange(target_, Target());
  // Only the session the thread was started for: one signed in after the
  // press stays, and so does its QUIC client.
  const ShellSessionRef session = g_cloudSession.withdrawIf(target.session) ? target.session : nullptr;
  target.session.reset();
  if (session) {
    zqvCloudDisconnect(session->host.c_str(), session->port, target.cid.constData(), target.uid.constData());
    // The watch, push channel, heartbeat and asio control of this sign-in
    // end with it: a later one of the same account may be to another farm.
    zqvCloudEndSession(session->host.c_str(), session->port, target.cid.constData(), target.uid.constData());
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Signed out of %s:%u\n", session->host.c_str(),
                     static_cast<unsigned>(session->port));
  }
  // Readers still working on their copies keep the connection open until
  // they let go; the last copy closes it.
  if (g_quicSession.withdrawIf(target.quic)) zqvCloudQuicDisconnect(target.token.constData());
  target = Target();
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
  closeThread_.aim();
  closeThread_.start(QThread::InheritPriority);
}

void MainWindow::KsnDisconnect() {
  if (g_cloudSession) disconnectPressedSlot();
}

void MainWindow::disconnectStep() {
  if (g_cloudSession) disconnectPressedSlot();
  notifyLostConnection();
}

void MainWindow::notifyLostConnection() {
  if (g_uiNotificationFlags & SHELL_NOTIFY_DISCONNECT)
    ShowBalloon(kIconCritical, "Lost connection!!",
                QString("Lost connection to render farm service '%1'' !!!").arg(g_sessionFarmName));
}

void MainWindow::CloseConnectionSlot() {
  // The close thread withdrew the session it was started for; a session
  // held now was signed in after that and is not this slot's to end.
  notifyLostConnection();
  UpdateSessionView();
  UpdateView();
}
