// What happens when a sign-in begins and when it succeeds: the session
// becomes the global one, the answer becomes the session state, the lease
// is chosen and the cloud API's session machinery starts.
#include <QAction>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <span>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/heartbeat.h"
#include "cloudapi/push/push_channel.h"
#include "cloudapi/push/quic_session.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/watch/asio_control_start.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/files/files.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/sign_in/connection_list.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/sign_in/dialog_lease_select.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_files.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/images/bounded_image.h"
#include "tarvelon-ui/images/image_label.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/requests.h"

namespace {

constexpr int kSeverityConnected = 1, kSeverityNoLease = 4;
constexpr int kIconInformation = 1;
constexpr uint32_t kSseClientType = 0;
const char* const kTitleFormat = "%1 Render Farm Service - Quenvar User Interface - v%2.%3   Build: %4";

QString registryText(const char* name) {
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, name, buffer);
  return text ? QString::fromUtf8(text) : QString();
}

void setRegistryText(const char* name, const QString& text) {
  hlvRegistrySetString(g_registryRoot, name, text.toUtf8().constData());
}

QString answerText(HLV_CONTAINER* answer, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(answer, oid);
  return text ? QString::fromUtf8(text) : QString();
}

void noPushCallback(HLV_CONTAINER*, void*) {}

}  // namespace

void MainWindow::ConnectionStartingSlot(HLV_CONTAINER* login) {
  g_spinner->start();
  failedQueuePolls_ = 0;
  statusBar()->showMessage(QString("Connecting to %1 ...").arg(answerText(login, ZQV_LOGIN_HOST)));
}

void MainWindow::ConnectionEstablisedSlot(HLV_SSL* session, HLV_CONTAINER* answer) {
  SetUpSession(session, answer);
  ui->lineEditRenderCredits->setStyleSheet("QLineEdit { font-weight: bold; font-size: 13px; }");
  ui->lineEditStudioName->setStyleSheet("QLineEdit {font-weight:bold;font-size: 13px;}");
  ui->lineEditStudioName->setText(g_sessionStudioName);
  // A cancelled lease choice ends the session: nothing more may start on it.
  if (!chooseLease(answer)) {
    hlvContainerFree(answer);
    return;
  }
  startSessionServices();
  if (g_uiNotificationFlags & SHELL_NOTIFY_CONNECTION)
    ShowBalloon(kIconInformation, shellTranslated("Connection successful"),
                QString("%1 '%2'").arg(shellTranslated("Connected to"), g_sessionFarmName));
  RestoreMainTabs();
  if (!bandwidthTestStarted_ && !bandwidthTestThread_.isRunning()) {
    bandwidthTestStarted_ = true;
    bandwidthTestThread_.start(QThread::InheritPriority);
  }
  hlvContainerFree(answer);
}

bool MainWindow::chooseLease(HLV_CONTAINER* answer) {
  shellCopySessionLease(nullptr);
  hlvContainerListPtr leases(hlvContainerBinaryTableGet(answer, ZQV_LOGIN_ANSWER_LEASES));
  // Without a lease list the session still goes on: the plug-in check and
  // the session view below are its own, not the lease's.
  if (!leases) {
    AddLocalEvent("No valid leases found. Please contact Render Farm Administrator.", kSeverityNoLease);
  } else if (hlvListCount(leases.get()) < 2) {
    shellCopySessionLease(static_cast<HLV_CONTAINER*>(hlvListPeekHead(leases.get())));
  } else {
    DialogLeaseSelect dialog(leases.get(), this);
    if (dialog.exec() != QDialog::Accepted) {
      disconnectPressedSlot();
      return false;
    }
    shellCopySessionLease(dialog.selectedLease());
  }
  qDebug("Checking...");
  startPluginCheck();
  refreshSessionView();
  return true;
}

void MainWindow::startSessionServices() {
  ShellSessionRef session = g_cloudSession.share();
  if (!session) return;
  const QByteArray cid = g_sessionCid.toUtf8(), uid = g_sessionUid.toUtf8(), lid = g_sessionLid.toUtf8(),
                   token = g_quicSessionToken.toUtf8();
  const char* host = session->host.c_str();
  zqvCloudStartDownloadManager(session->ssl, cid.constData(), uid.constData(), lid.constData());
  if (g_sessionQuicEnabled)
    g_quicSession.store(zqvCloudQuicConnect(host, token.constData()));
  else
    zqvCloudStartSseThread(kSseClientType, uid.constData(), host, session->port, noPushCallback, noPushCallback,
                           nullptr);
  if (g_sessionAsioControl) zqvCloudStartAsioControl(host, cid.constData(), lid.constData(), uid.constData());
  zqvCloudAddHeartbeat(host, session->port, cid.constData(), uid.constData(), lid.constData());
}

void MainWindow::SetUpSession(HLV_SSL* session, HLV_CONTAINER* answer) {
  g_cloudSession.store(shellSessionOf(session));
  pluginQuestionAsked_ = false;
  shellCopySessionAnswer(answer);
  applySessionTranslation(answer);
  checkInstallerStamp();
  // The render farm tab offers this session's pools (it lives in a library
  // of its own and takes the call by name).
  if (QWidget* farm = tabDialog(ShellDialog::RenderFarm)) QMetaObject::invokeMethod(farm, "LoadPoolNames");
  zqvCloudSetCompressedExtensions(hlvContainerInternalGetStr(answer, ZQV_LOGIN_ANSWER_COMPRESSED_EXTENSIONS));
  zqvCloudAddExtensionFilter(hlvContainerInternalGetStr(answer, ZQV_LOGIN_ANSWER_EXTENSION_FILTER));
  setRegistryText("LastRenderServiceConnect", g_lastRenderServiceConnect);
  saveSessionBranding(answer);
  {
    QMutexLocker locked(&g_sessionValuesLock);
    g_sessionCid = g_sessionCid.toUpper();
    g_sessionUid = g_sessionUid.toUpper();
    g_sessionStartTime = hlvTimeSeconds();
  }
  const QString farmName = answerText(answer, ZQV_LOGIN_ANSWER_FARM_NAME);
  setWindowTitle(QString(kTitleFormat)
                     .arg(farmName, zqvCloudClientVersion(), QString::number(kClientBuildNumber), g_programChecksum));
  AddLocalEvent(QString("Connected to %1").arg(farmName), kSeverityConnected);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Signed in to %s (%s) as '%s' of studio '%s'\n",
                   farmName.toUtf8().constData(), g_connectionName.toUtf8().constData(),
                   g_sessionUserName.toUtf8().constData(), g_sessionStudioName.toUtf8().constData());
  showSessionLogo();
  renewProgressRings();
  startLoginNotice(answer);
  connectSaveStoredLogin(g_connectionName, g_sessionStudioName, g_sessionUserName, g_sessionPassword);
  connectListRemember(g_connectionName, g_sessionFarmName);
  // The profiles tab (a library of its own) takes its calls by name.
  if (QWidget* profiles = tabDialog(ShellDialog::JobProfiles)) {
    QMetaObject::invokeMethod(profiles, "ResetFilters");
    QMetaObject::invokeMethod(profiles, "RequestProjectList");
  }
  // An open "My Analysis" tab lists this session's profiles at once (it
  // lives in a library of its own and takes the call by name).
  if (QWidget* analysis = tabDialog(ShellDialog::Analysis)) QMetaObject::invokeMethod(analysis, "UpdateView");
  refreshSessionView();
}

void MainWindow::applySessionTranslation(HLV_CONTAINER* answer) {
  const QString text = answerText(answer, ZQV_LOGIN_ANSWER_TRANSLATION);
  ShellLocaleDecision decision = shellLocaleDecision(text, g_localeName, registryText("LocaleSha1"));
  if (!decision.take) return;
  setRegistryText("LocaleSha1", decision.digest);
  const QString path = QString("%1/%2").arg(g_settingsFolder, "locale.dat");
  hlvFileWriteText(path.toUtf8().constData(), text.toUtf8().constData());
  hlvI18nLoad(text.toStdString());
  uiMessageBox(QMessageBox::Information, this, shellTranslated("Preferences"),
               QString("\n%1.\n\n%2.\n")
                   .arg(shellTranslated("Locale has changed"), shellTranslated("Settings will take effect on next restart")));
}

void MainWindow::checkInstallerStamp() {
  const QString stored = registryText("KsnModDate");
  if (stored.isEmpty()) {
    setRegistryText("KsnModDate", g_installerModDate);
    return;
  }
  // A farm that names no installer offers no update.
  if (!g_installerModDate.isEmpty() && stored != g_installerModDate) updateButton_->show();
}

void MainWindow::saveSessionBranding(HLV_CONTAINER* answer) {
  hlvContainerPtr branding(hlvContainerBinaryGetCon(answer, ZQV_LOGIN_ANSWER_BRANDING));
  if (!branding) return;
  hlvContainerFileSave(branding.get(), brandingFilePath().toUtf8().constData());
  ApplyBranding();
}

void MainWindow::showSessionLogo() {
  QFile file(g_clientLogoPath);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  QPixmap logo = QPixmap::fromImage(uiDecodeImageBounded(bytes));
  if (logo.isNull()) return;
  ui->labelLogo->setPixmap(logo.scaled(ui->labelLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  QFile farmLogo(QString("%1/%2.logo").arg(g_settingsFolder, shellSafeFileComponent(g_sessionFarmName)));
  if (farmLogo.open(QIODevice::WriteOnly | QIODevice::Truncate)) farmLogo.write(bytes);
}

void MainWindow::renewProgressRings() {
  const char* const labels[kRingCount] = {"Upload\nProgress", "Render\nProgress", "Download\nProgress",
                                          "Render\nCredit\nBalance"};
  QLabel* const rows[kRingCount] = {ui->labelProgressUpload, ui->labelProgressRendering, ui->labelProgressDownload,
                                    ui->labelProgressCredits};
  for (int ring = 0; ring < kRingCount; ++ring) {
    QLabel* row = rows[ring];
    row->setStyleSheet("QLabel { color: white; background-color: rgb(60,60,60); }");
    row->hide();
    delete rings_[ring];
    rings_[ring] = new GradientProgressBar(labels[ring], row);
    rings_[ring]->setValue(0);
    rings_[ring]->setShowPercent(ring != kCreditRing);
    row->layout()->addWidget(rings_[ring]);
    row->layout()->setAlignment(rings_[ring], Qt::AlignCenter);
    rings_[ring]->update();
    rings_[ring]->show();
  }
}

void MainWindow::startLoginNotice(HLV_CONTAINER* answer) {
  if (loginNoticeThread_.isRunning()) return;
  HLV_CONTAINER* notice = hlvContainerBinaryGetCon(answer, ZQV_LOGIN_ANSWER_LOGIN_NOTICE);
  if (!notice) return;
  hlvContainerFree(loginNoticeThread_.notice);
  loginNoticeThread_.notice = notice;
  loginNoticeThread_.start(QThread::InheritPriority);
}

void MainWindow::refreshSessionView() {
  UpdateSessionView();
  UpdateView();
}

void MainWindow::RestoreMainTabs() {
  static bool restored = false;
  if (restored) return;
  restored = true;
  const QString path = QString("%1/%2").arg(g_configFolder, "mainTabList.dat");
  const QStringList titles = QFile::exists(path) ? uiReadLines(path) : QStringList{"My Transfers", "My Archives"};
  size_t count = 0;
  const ShellDialogRow* rows = shellDialogRows(&count);
  for (const QString& title : titles)
    for (const ShellDialogRow& row : std::span(rows, count))
      if (row.tabTitle && row.action && title == row.tabTitle) (ui->*row.action)->trigger();
}

void MainWindow::ConnectionTimerSlot() {
  if (!g_cloudSession) return;
  if (g_defaultPasswordInUse) {
    const QMessageBox::StandardButton answer = uiMessageBox(
        QMessageBox::Question, this, windowTitle(),
        "Your password is currently set to the default setting.\n\nWould you like to change it now ?\n",
        QMessageBox::Yes | QMessageBox::No);
    // Cleared before the dialog runs: this timer keeps ticking under it.
    g_defaultPasswordInUse = false;
    if (answer == QMessageBox::Yes) shellExecDialog(ShellDialog::ChangePassword, this);
  }
  if (g_newInstallation && !newInstallationPluginsRun_) {
    newInstallationPluginsRun_ = true;
    ui->actionPlugins->trigger();
  }
}
