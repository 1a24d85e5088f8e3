// The queue-status poll of the main window and the status panel it drives:
// every view tick asks the farm (247) for the user's queue status on the
// queue thread; the answer's values become the process-wide values other
// dialogs read, and the panel shows volumes, credits and the submit window.
#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/project_sync/profiles.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/time_text.h"
#include "halvex/files/files.h"
#include "halvex/util/text/format.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/tray/local_request_hooks.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/window/view_screenshot.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/images/image_popup.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/render/service_status.h"
#include "tarvelon/layouts/requests.h"

namespace {

// Bits of QUEUE_LIST_FLAGS in the request and in the answer.
constexpr uint32_t kRequestFlags = 0x800000 | 0x80, kRequestDashboard = 0x400;
constexpr uint32_t kNoCredits = 0x2, kRemainingCredits = 0x4, kFileCatalyst = 0x2000, kLogWanted = 0x80000,
                   kHideChangePassword = 0x100000;

constexpr int kFailuresTolerated = 6;

struct FlagValue {
  uint32_t bit;
  bool* value;
};
const FlagValue kFlagValues[] = {
    {0x10000, &g_hideFramesPerNode},      {0x8000, &g_showFramesPerNode},  {0x100, &g_jobCompletionOptions},
    {0x20, &g_emailNotifyDelivery},       {0x40, &g_fixedRenderQueue},     {0x200, &g_gpuRenderingAllowed},
    {0x10, &g_showNodeDetails},           {0x200000, &g_sliceLogAllowed},  {0x1000, &g_archiveDownloadBlocked}};

struct NumberValue {
  HLV_CONTAINER_OID oid;
  uint32_t* value;
};
const NumberValue kNumberValues[] = {{QUEUE_LIST_SERVER_TIME, &g_serverTime},
                                     {QUEUE_LIST_CURRENCY, &g_currencyType},
                                     {QUEUE_LIST_SYNC_CACHE_DAYS, &g_syncCacheDays},
                                     {QUEUE_LIST_ARCHIVES, &g_archivesEnabled},
                                     {QUEUE_LIST_MAX_FRAMES, &g_maxJobFrames}};

struct TextValue {
  HLV_CONTAINER_OID oid;
  QString* value;
};
const TextValue kTextValues[] = {{QUEUE_LIST_DELIVERY_METHODS, &g_sessionDeliveryMethods},
                                 {QUEUE_LIST_DOWNLOAD_NODE, &g_downloadClientNode},
                                 {QUEUE_LIST_DOWNLOAD_PATH, &g_downloadClientPath}};

const char* const kLineStyleNormal = "QLineEdit { font-weight: bold; font-size: 13px; color: white;}";
const char* const kLeaseStyleNormal =
    "QLineEdit {color: white;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "rgb(0,0,0), stop: 1 rgb(0,0,60));}";
const char* const kLeaseStyleNoCredits =
    "QLineEdit {color: white;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "rgb(255,0,00), stop: 1 rgb(255,60,60));}";
const char* const kCreditStyleLow = "QLineEdit { font-weight: bold; font-size: 13px; color: white; border: 3px solid #%1; }";
const char* const kCreditStylePlain = "QLineEdit { font-weight: bold; font-size: 13px; border: 0px solid black; }";
const char* const kCreditStyleNone = "QLineEdit { font-weight: bold; font-size: 13px; color: white; border: 3px solid red; }";
const char* const kLowCreditText =
    "This is a friendly warning: You are currently low on credits. To make sure your render(s) continue, please "
    "add more credits.";
const char* const kNoCreditText =
    "\nYou currently do not have any render credits left in your account.\n\nPlease add more credits to continue "
    "rendering.\n";
const char* const kRestartText =
    "The Vantrel and Render Farm Server are out of sync. Your vantrel will now automatically restart.";

QString replyText(HLV_CONTAINER* reply, HLV_CONTAINER_OID oid) {
  return QString::fromStdString(hlvContainerGetText(reply, oid));
}

// Binary units, empty for 0; `zero` stands in for the empty text.
QString sizeText(uint64_t bytes, const char* zero) {
  std::string text = hlvSizeTextShort(bytes);
  return text.empty() ? QString(zero) : QString::fromStdString(text);
}

// Whole percent of total, truncated; 0 when there is no total.
int percentOf(double part, double total) { return total == 0 ? 0 : static_cast<int>(part / total * 100); }

QString windowTime(uint32_t seconds) {
  return QDateTime::fromSecsSinceEpoch(seconds).toString("ddd MMM d hh:mmap yyyy");
}

// The low-credit border: red shading toward green as P falls. P is kept to
// 0..100 so the colour stays six digits.
QString lowCreditColour(int percentUsed) {
  const uint32_t p = static_cast<uint32_t>(std::clamp(percentUsed, 0, 100));
  const uint32_t colour = (static_cast<uint32_t>(p * 2.55) + 1) * 0xFF00;
  return QString::asprintf("%06x", colour);
}

}  // namespace

// The status report: the log whole when its CRC changed since the last
// upload; null otherwise or when it cannot be read.
static HLV_CONTAINER* logReport(std::atomic<uint32_t>& lastCrc, const QueuePollIds& ids) {
  HLV_LOG* log = zqvCloudLog();
  const char* path = log ? hlvLogGetPath(log) : nullptr;
  size_t length = 0;
  char* text = static_cast<char*>(hlvFileReadAll(path, &length));
  if (!text) return nullptr;
  const uint32_t crc = hlvCrc32Update(0, text, length);
  HLV_CONTAINER* report = nullptr;
  if (crc != lastCrc.load()) {
    report = tarvelonContainerQueueStatusRequest();
    hlvContainerSet(report, QUEUE_STATUS_UID, ids.uid.c_str());
    hlvContainerSet(report, QUEUE_STATUS_STUDIO, ids.studio.c_str());
    hlvContainerSet(report, QUEUE_STATUS_USER, ids.user.c_str());
    for (HLV_CONTAINER_OID zero : {QUEUE_STATUS_RESERVED1, QUEUE_STATUS_RESERVED2, QUEUE_STATUS_RESERVED3})
      hlvContainerSet(report, zero, 0u);
    hlvContainerSet(report, QUEUE_STATUS_LOG, text);
    hlvContainerSet(report, QUEUE_STATUS_LOG_CRC, crc);
    lastCrc = crc;
  }
  hlvFree(text);
  return report;
}

void QueueThread::run() {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_DETAIL, "Getting queue status from server ...\n");
  if (logWanted.load()) {
    HLV_CONTAINER* report = logReport(lastLogCrc, ids);
    if (report) {
      hlvContainerDeclare(request, QUEUE_LIST_STATUS_REPORT);
      hlvContainerBinarySetCon(request, QUEUE_LIST_STATUS_REPORT, report);
    }
    hlvContainerFree(report);
  }
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_OK;
  uint32_t reason = 0;
  HLV_CONTAINER* reply = zqvCloudQueueListForUser(ids.host.c_str(), ids.port, request, &status, &reason);
  hlvContainerFree(request);
  request = nullptr;
  emit QueueThreadSignal(reply, status, reason);
}

void MainWindow::UpdateView() {
  std::string host;
  uint32_t port = 0;
  if (!queueAnswerPending_ && !queueThread_.isRunning() && shellSessionAddress(host, port))
    startQueuePoll(host, port);
  updateActionVisibility();
  DrawQueueDashboard();
  shellSaveViewScreenshot(this);
}

void MainWindow::startQueuePoll(const std::string& host, uint32_t port) {
  HLV_CONTAINER* request = tarvelonContainerQueueListRequest();
  if (!request) return;
  uint32_t flags = kRequestFlags;
  if (g_uiSettingsFlags & SHELL_SETTING_QUEUE_GRAPHIC) flags |= kRequestDashboard;
  hlvContainerSet(request, QUEUE_LIST_FLAGS, flags);
  hlvContainerSet(request, QUEUE_LIST_CID, g_sessionCid.toUtf8().constData());
  hlvContainerSet(request, QUEUE_LIST_KXD, g_sessionUid.toUtf8().constData());
  hlvContainerSet(request, QUEUE_LIST_LID, g_sessionLid.toUtf8().constData());
  hlvContainerDeclare(request, QUEUE_LIST_START_COUNT);
  hlvContainerSet(request, QUEUE_LIST_START_COUNT, g_gracefulShutdownCount);
  // The thread works on copies: the session strings may change on this
  // thread while it runs.
  queueThread_.ids = {host, port, g_sessionUid.toStdString(), g_sessionStudioName.toStdString(),
                      g_sessionUserName.toStdString()};
  queueThread_.request = request;
  queueThread_.start(QThread::InheritPriority);
  queueAnswerPending_ = true;
}

void MainWindow::updateActionVisibility() {
  const bool s = g_cloudSession != nullptr;
  for (QAction* action :
       {ui->actionPreferences, ui->actionDisconnect, ui->actionShow_Activity_Log, ui->actionShow_Synced_Projects,
        ui->actionShow_Transfer_Queue, ui->actionShow_Archived_Images, ui->actionShow_Job_Events,
        ui->actionShow_Job_Reports, ui->actionShow_Detached_Image_Preview, ui->actionJob_tray})
    action->setVisible(s);
  ui->actionConnect->setVisible(!s);
  ui->actionOpen_log_window->setVisible(s && g_sessionStudioAdmin);
  ui->actionProject_Job_Submissions->setVisible(s && !g_sessionJobSubmitDisabled);
  ui->actionRender_Farm_Calculator->setVisible(s && g_sessionStudioAdmin && g_sessionShowCredits);
  if (imagePopup_ && ui->actionShow_Detached_Image_Preview->isChecked())
    imagePopup_->setVisible(s);
  if (jobTray_ && ui->actionJob_tray->isChecked()) {
    jobTray_->setVisible(s);
    connect(jobTray_, SIGNAL(hideWindow()), this, SLOT(hideJobTrayWindow()), Qt::UniqueConnection);
  }
}

// The queue tab's counts stay as its last refresh stored them: the panel
// reads them, and the close check reads the jobs in transfer, whenever a
// poll comes between two refreshes.
void MainWindow::QueueThreadSlot(HLV_CONTAINER* reply, ZQV_CLOUD_STATUS status, u_int reason) {
  queueAnswerPending_ = false;
  if (status == ZQV_CLOUD_STATUS_LEASE_ID_NOT_FOUND) status = ZQV_CLOUD_STATUS_OK;
  const bool applied = status == ZQV_CLOUD_STATUS_OK && reply;
  if (applied) UpdateStatusPanel(reply);
  hlvContainerFree(reply);
  if (applied || ++failedQueuePolls_ <= kFailuresTolerated) return;
  clearQueueTab();
  disconnectPressedSlot();
  if (status == ZQV_CLOUD_STATUS_OK)
    uiMessageBox(QMessageBox::Information, this, "Job Queue",
                 "Error retrieving job queue. Contact Render Farm Administrator.");
  else
    uiShowServiceStatus("Job Queue", status, static_cast<int>(reason), QString(), this);
}

void MainWindow::storePollValues(HLV_CONTAINER* reply) {
  QMutexLocker lock(&g_sessionValuesLock);
  for (const NumberValue& number : kNumberValues) *number.value = hlvContainerInternalGetUint(reply, number.oid);
  for (const TextValue& text : kTextValues) *text.value = replyText(reply, text.oid);
  const uint32_t flags = hlvContainerInternalGetUint(reply, QUEUE_LIST_FLAGS);
  for (const FlagValue& flag : kFlagValues) *flag.value = (flags & flag.bit) != 0;
  g_sessionCreditsUsed = hlvContainerGetDouble(reply, QUEUE_LIST_CREDITS_USED);
  g_sessionCreditTotal = hlvContainerInternalGetUint(reply, QUEUE_LIST_CREDIT_TOTAL);
  if (hlvContainerIsSet(reply, QUEUE_LIST_APP_PROFILES))
    g_appProfileList = replyText(reply, QUEUE_LIST_APP_PROFILES);
}

void MainWindow::showVolumes(HLV_CONTAINER* reply) {
  auto bytes = [reply](HLV_CONTAINER_OID oid) { return hlvContainerGetUint64(reply, oid); };
  const QString ingressLimit = sizeText(bytes(QUEUE_LIST_INGRESS_LIMIT), "Unlimited");
  const QString egressLimit = sizeText(bytes(QUEUE_LIST_EGRESS_LIMIT), "Unlimited");
  const QString ingressUsed =
      sizeText(bytes(QUEUE_LIST_INGRESS_USED1) + bytes(QUEUE_LIST_INGRESS_USED2), "0");
  const QString egressUsed = sizeText(bytes(QUEUE_LIST_EGRESS_USED1) + bytes(QUEUE_LIST_EGRESS_USED2), "0");
  userButton_->setText(QString(" User '%1'    Ingress: %2 of %3   Egress: %4 of %5")
                           .arg(g_sessionUserName, ingressUsed, ingressLimit, egressUsed, egressLimit));
}

void MainWindow::takeUserEvents(HLV_CONTAINER* reply) {
  static uint32_t nextEventNumber = 1;
  HLV_LIST* events = hlvContainerBinaryTableGet(reply, QUEUE_LIST_USER_EVENTS);
  if (!events) return;
  HLV_LIST* queue = eventThread_.userEvents.load();
  while (auto* event = static_cast<HLV_CONTAINER*>(hlvListPopHead(events))) {
    hlvContainerSet(event, USER_EVENT_STAMP, nextEventNumber++);
    hlvContainerSet(event, USER_EVENT_TIME, hlvTimeSeconds());
    if (!queue || !hlvListAdd(queue, event)) hlvContainerFree(event);
  }
  hlvContainerListDestroy(events);
}

// A changed stamp of the farm for this session's farm and CID means the
// client no longer matches the server: restart once.
void MainWindow::checkServerStamp(HLV_CONTAINER* reply) {
  if (!hlvContainerIsSet(reply, QUEUE_LIST_SERVER_STAMP)) return;
  const QString stamp = replyText(reply, QUEUE_LIST_SERVER_STAMP);
  for (const ServerStamp& entry : serverStamps_) {
    if (entry.farm != g_sessionFarmName || entry.cid != g_sessionCid) continue;
    if (replyText(reply, QUEUE_LIST_CID) == g_sessionCid && entry.stamp != stamp && !restartAnnounced_) {
      restartAnnounced_ = true;
      uiMessageBox(QMessageBox::Information, this, windowTitle(), shellTranslated(kRestartText));
      restartApplication();
    }
    return;
  }
  serverStamps_.push_back({g_sessionFarmName, g_sessionCid, stamp});
}

void MainWindow::showSubmitWindow(uint32_t start, uint32_t end) {
  ui->lineEditLeaseStart->setText("<none>");
  if (!g_serverTime || !start || !end) return;
  char left[HLV_TIME_TEXT_MIN];
  hlvDurationTextRange(g_serverTime, end, left, sizeof left);
  ui->lineEditLeaseStart->setText(QString("%1 thru %2 | %3").arg(windowTime(start), windowTime(end), left));
}

void MainWindow::showCredits(uint32_t flags) {
  const double used = g_sessionCreditsUsed, total = g_sessionCreditTotal, remaining = total - used;
  if (remaining <= 0 && g_serverTime != 0) g_creditsAvailable = false;
  const int ring = std::min(100, 100 - percentOf(used, total));
  if (flags & kRemainingCredits) {
    rings_[kCreditRing]->setValue(ring);
    ui->lineEditRenderCredits->setText(QString::asprintf("%.2f", remaining));
    ui->labelRenderCredits->setText(shellTranslated("Render Credits remaining") + ":");
  } else {
    ui->lineEditRenderCredits->setText(QString::asprintf("%.2f", used));
    ui->labelRenderCredits->setText(shellTranslated("Render Credits used") + ":");
  }
}

void MainWindow::showCreditWarnings() {
  const double used = g_sessionCreditsUsed, total = g_sessionCreditTotal, remaining = total - used;
  if (!g_creditsAvailable) {
    if (!noCreditShown_) {
      noCreditShown_ = true;
      AddLocalEvent(shellTranslated(kNoCreditText), 4);
      uiMessageBox(QMessageBox::Information, this, windowTitle(), shellTranslated(kNoCreditText));
    }
    ui->lineEditRenderCredits->setStyleSheet(kCreditStyleNone);
    ui->lineEditSubmitedCompleted->setStyleSheet(kLeaseStyleNoCredits);
    ui->lineEditLeaseStart->setStyleSheet(kLeaseStyleNoCredits);
    return;
  }
  if (noCreditShown_) {
    AddLocalEvent(shellTranslated("Account successfully restored"), 1);
    noCreditShown_ = false;
  }
  ui->lineEditSubmitedCompleted->setStyleSheet(kLineStyleNormal);
  ui->lineEditLeaseStart->setStyleSheet(kLeaseStyleNormal);
  const int percentUsed = percentOf(used, total);
  rings_[kCreditRing]->setValue(std::min(100, 100 - percentUsed));
  const bool low = (static_cast<uint32_t>(percentUsed) >= g_sessionLowCreditPercent &&
                    g_sessionLowCreditRemaining >= static_cast<uint32_t>(static_cast<int64_t>(remaining)) &&
                    g_renderingJobCount > 0) ||
                   remaining < 0;
  if (!low) {
    lowCreditShown_ = false;
    ui->lineEditRenderCredits->setStyleSheet(kCreditStylePlain);
    return;
  }
  if (!lowCreditShown_) {
    lowCreditShown_ = true;
    AddLocalEvent(shellTranslated(kLowCreditText), 4);
    uiMessageBox(QMessageBox::Information, this, windowTitle(), shellTranslated(kLowCreditText));
  }
  ui->lineEditRenderCredits->setStyleSheet(QString(kCreditStyleLow).arg(lowCreditColour(percentUsed)));
}

void MainWindow::adoptDashboard(HLV_CONTAINER* reply) {
  HLV_CONTAINER* dashboard = hlvContainerBinaryGetCon(reply, QUEUE_LIST_DASHBOARD);
  if (!dashboard) return;
  QMutexLocker locked(&dashboardLock_);
  if (!dashboard_) {
    dashboard_ = dashboard;
    return;
  }
  hlvContainerCopy(dashboard_, dashboard);
  hlvContainerFree(dashboard);
}

void MainWindow::UpdateStatusPanel(HLV_CONTAINER* reply) {
  const uint32_t windowStart = hlvContainerInternalGetUint(reply, QUEUE_LIST_WINDOW_START);
  const uint32_t windowEnd = hlvContainerInternalGetUint(reply, QUEUE_LIST_WINDOW_END);
  failedQueuePolls_ = 0;
  storePollValues(reply);
  // The reports tab (a library of its own) takes the new profile list by name.
  if (hlvContainerIsSet(reply, QUEUE_LIST_APP_PROFILES))
    if (QWidget* reports = tabDialog(ShellDialog::Search))
      QMetaObject::invokeMethod(reports, "LoadApplicationProfiles");
  const uint32_t flags = hlvContainerInternalGetUint(reply, QUEUE_LIST_FLAGS);
  queueThread_.logWanted = (flags & kLogWanted) != 0;
  if (!(flags & kLogWanted)) queueThread_.lastLogCrc = 0;
  const bool fileCatalystWanted = (flags & kFileCatalyst) != 0;
  zqvCloudSetDownloadClient(g_downloadClientNode.toUtf8().constData(), g_downloadClientPath.toUtf8().constData());
  zqvCloudSyncSetMaxProjectSize(hlvContainerInternalGetUint(reply, QUEUE_LIST_MAX_PROJECT_SIZE));
  zqvCloudSyncSetStorageLimit(hlvContainerInternalGetUint(reply, QUEUE_LIST_SYNC_STORAGE),
                              hlvContainerInternalGetUint(reply, QUEUE_LIST_SYNC_STORAGE_ALLOWED));
  if (g_cloudSession) {
    ui->actionChange_Password->setVisible(!(flags & kHideChangePassword));
    showVolumes(reply);
    if (fileCatalystWanted && !fileCatalystStarted_) {
      fileCatalystStarted_ = true;
      std::string host;
      uint32_t port = 0;
      shellSessionAddress(host, port);
      zqvCloudStartFileCatalystThread(host.c_str(), port, g_sessionUid.toUtf8().constData());
    }
  }
  takeUserEvents(reply);
  if (const uint32_t mask = hlvContainerInternalGetUint(reply, QUEUE_LIST_QUEUE_MASK)) {
    g_renderQueueMask = mask;
    uiRenderQueueNamesLoad(reply, QUEUE_LIST_QUEUE_NAMES);
  }
  g_creditsAvailable = !(flags & kNoCredits);
  showCredits(flags);
  checkServerStamp(reply);
  showSubmitWindow(windowStart, windowEnd);
  showCreditWarnings();
  adoptDashboard(reply);
}
