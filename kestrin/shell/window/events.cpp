// The two event streams of the main window: the cloud API's UI events
// (tray messages, sounds, the strip's refresh) and the user events shown in
// the "last event" line, and the events tab's request to open one.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <thread>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/events.h"
#include "cloudapi/core/test_job.h"
#include "cloudapi/push/server_paths.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/random.h"
#include "halvex/files/below_roots.h"
#include "kestrin/shell/tray/local_request_hooks.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/job_views.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/preview_files.h"
#include "kestrin/shell/window/shell_seams.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/images/image_display_dialog.h"
#include "tarvelon-ui/images/image_popup.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"

namespace {

// Values of a user event's USER_EVENT_CATEGORY, _SEVERITY and _SUB_KIND.
enum : uint32_t { kCategoryMessage = 1, kCategoryAdmin = 2, kCategoryJobStatus = 3 };
// The severities are also the indexes into kSeverityStyles, so both must change together.
enum : uint32_t { kSeverityNormal = 1, kSeverityWarning = 2, kSeverityError = 3, kSeverityAlert = 4 };
// A sub kind has meaning only together with its category: 8 is looked at for admin events, the
// others for job status events. Both preview kinds are saved on arrival, but only kSubKindPreview
// opens in the image window; kSubKindPreviewToo goes through openJobStatusEvent.
constexpr uint32_t kSubKindTestJob = 8, kSubKindPreview = 2, kSubKindPreviewToo = 6, kSubKindLog = 3;

// Settings bits of the notifications and sounds words.
constexpr uint32_t kNotifySubmitted = 0x4, kNotifySlice = 0x8, kNotifyJobDone = 0x10;
constexpr uint32_t kSoundSlice = 0x1, kSoundJobDone = 0x2;
constexpr int kIconInformation = 1, kIconWarning = 2, kIconCritical = 3;
constexpr int kBalloonMs = 3000;
// 25 queues give the mask 0x1FFFFFF, bits 0 to 24.
constexpr uint32_t kQueueCount = 25, kQueueBits = (1u << kQueueCount) - 1;

// Indexed by severity from 1 to 4. Entry 0 only fills the gap, and styleLastEvent checks the range
// before it reads the table.
const char* const kSeverityStyles[] = {
    nullptr,
    "QLabel { color: white; background-color: rgb(24,24,24); }",
    "QLabel { color: black; background-color: #ffff00; }",
    "QLabel { color: white; background-color: rgb(255,0,0); }",
    "QLabel {font-weight:bold;color: black;white;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 rgb(255,255,00), stop: 1 rgb(255,60,60));}",
};

QString text(HLV_CONTAINER* event, HLV_CONTAINER_OID oid) {
  return QString::fromStdString(hlvContainerGetText(event, oid));
}

QString span(const char* style, const QString& content) {
  // The two-argument form of arg fills both places in one pass, so a "%2" that happens to stand in
  // the first value is not replaced by the second.
  return QString("<span style=\"%1\">%2</span>").arg(style, content);
}

QString titledSpans(const char* title, const QString& content) {
  return span(" font-size:11pt; font-weight:800;", title) + span(" font-size:9pt; font-weight:800;", content);
}

// The desktop opens only what the client itself put on disk: a file below
// the account's download and job output folders, the default output folder
// or the temporary folder, reached without a link or "..".
bool isClientFile(const QString& path) {
  std::vector<std::string> roots;
  {
    // The session ids belong to g_sessionValuesLock, and the inner block releases it before the
    // file check below touches the disk.
    QMutexLocker locked(&g_sessionValuesLock);
    roots = zqvCloudAccountRoots(g_sessionCid.toStdString(), g_sessionUid.toStdString());
  }
  for (const QString& folder : {g_defaultOutputFolder, g_tempFolder})
    if (!folder.isEmpty()) roots.push_back(folder.toStdString());
  return hlvFileBelowRoots(path.toStdString(), roots);
}

struct CloudEventNotice {
  uint32_t kind;
  uint32_t notifyBit;
  const char* title;
  const char* format;  // filled with the job id or slice name
  uint32_t soundBit;
  const char* sound;
};

// Balloon and sound have separate settings bits: a video event with 0x10 in the notification word
// and 0 in the sound word shows its balloon silently. A kind without a row here gets neither from
// this table. A row with a null sound never plays one.
const CloudEventNotice kCloudNotices[] = {
    {ZQV_CLOUD_EVENT_SLICE_IMAGES, kNotifySlice, "Job slice complete !!", "Job slice '%1' has been downloaded.",
     kSoundSlice, "JobSliceComplete.wav"},
    {ZQV_CLOUD_EVENT_JOB_IMAGES, kNotifySlice, "Job slice complete !!", "Job slice '%1' has been downloaded.",
     kSoundSlice, "JobSliceComplete.wav"},
    {3, kNotifyJobDone, "Job complete !!", "Job id '%1' has completed rendering.", kSoundJobDone,
     "JobComplete.wav"},
    {ZQV_CLOUD_EVENT_JOB_VIDEO, kNotifyJobDone, "Video download complete !!",
     "Video for job id '%1' has beend downloaded.", kSoundJobDone, "JobComplete.wav"},
    {ZQV_CLOUD_EVENT_JOB_SUBMITTED, kNotifySubmitted, "Render job submitted !!",
     "Job id '%1' has been submitted for rendering.", 0, nullptr},
};

constexpr uint32_t kCloudEventMessage = 7;

}  // namespace

void MainWindow::ShowBalloon(int icon, QString title, QString text) {
  // The hook is asked first; when it reports the balloon as handled, the tray icon is left alone.
  if (shellBalloonHooked(icon, title, text)) return;
  const QSystemTrayIcon::MessageIcon kinds[] = {QSystemTrayIcon::Information, QSystemTrayIcon::Information,
                                                QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
  // The icon number picks the entry: 2 gives Warning, while a number outside 0 to 3, such as 7,
  // falls back to entry 0, Information.
  trayIcon_->showMessage(title, text, kinds[icon >= 0 && icon <= kIconCritical ? icon : 0], kBalloonMs);
}

namespace {

// Builds an admin event and hands it to the list. A null details string leaves that field unset,
// while an empty one that is not null is still stored.
void queueUserEvent(HLV_LIST* events, uint32_t severity, const QString& text, const QString& details) {
  HLV_CONTAINER* event = tarvelonContainerUserEvent();
  hlvContainerSet(event, USER_EVENT_STAMP, hlvTimeUs());
  hlvContainerSet(event, USER_EVENT_CATEGORY, kCategoryAdmin);
  hlvContainerSet(event, USER_EVENT_SEVERITY, severity);
  hlvContainerSet(event, USER_EVENT_TIME, hlvTimeSeconds());
  hlvContainerSet(event, USER_EVENT_SUB_KIND, 0u);
  hlvContainerSet(event, USER_EVENT_TEXT, text.toUtf8().constData());
  if (!details.isNull()) hlvContainerSet(event, USER_EVENT_DETAILS, details.toUtf8().constData());
  // The list owns the event only after a successful add. With no list, or when the add fails, the
  // event is freed here, so callers may pass a null list.
  if (!events || !hlvListAdd(events, event)) hlvContainerFree(event);
}

}  // namespace

void MainWindow::AddLocalEvent(QString text, int severity) {
  queueUserEvent(eventThread_.userEvents.load(), static_cast<uint32_t>(severity), text, QString());
}

// Owns the event it is given and frees it at the end, so a new early return after the null check
// would have to free it too. The steps are independent, and one event may pass through several of
// them.
void MainWindow::KsnEventSlot(HLV_CONTAINER* event) {
  if (!event) return;
  const uint32_t kind = hlvContainerInternalGetUint(event, CLOUD_APP_EVENT_TYPE);
  const QString job = text(event, CLOUD_APP_EVENT_JOB);
  if (kind == ZQV_CLOUD_EVENT_SLICE_IMAGES || kind == ZQV_CLOUD_EVENT_JOB_IMAGES) {
    refreshThumbnailStrip(job);
    // A hidden popup is left as it is; only one that is on screen follows the newly arrived image.
    if (imagePopup_ && !imagePopup_->isHidden()) imagePopup_->SetImage(text(event, CLOUD_APP_EVENT_TEXT));
  }
  for (const CloudEventNotice& notice : kCloudNotices) {
    if (notice.kind != kind) continue;
    if (g_uiNotificationFlags & notice.notifyBit)
      ShowBalloon(kIconInformation, notice.title, QString(notice.format).arg(job));
    if (notice.sound && (g_uiSoundFlags & notice.soundBit)) shellPlaySound(notice.sound);
  }
  if (kind == ZQV_CLOUD_EVENT_ACTIVATE) showNormal();
  if (kind == ZQV_CLOUD_EVENT_SLICE_FAILED) {
    // Failures do not consult g_uiNotificationFlags: the balloon appears whatever the user has
    // switched off, and the same text is queued as a user event for the "last event" line.
    ShowBalloon(kIconWarning, "KSN Error !!", "Error: " + text(event, CLOUD_APP_EVENT_TEXT));
    queueUserEvent(eventThread_.userEvents.load(), kSeverityError, text(event, CLOUD_APP_EVENT_SOURCE),
                   text(event, CLOUD_APP_EVENT_TEXT));
  }
  if (kind == kCloudEventMessage)
    queueUserEvent(eventThread_.userEvents.load(), kSeverityNormal, text(event, CLOUD_APP_EVENT_SOURCE),
                   text(event, CLOUD_APP_EVENT_TEXT));
  hlvContainerFree(event);
}

void MainWindow::styleLastEvent(uint32_t severity, uint32_t category, HLV_CONTAINER* event) {
  QLabel* label = ui->labelLastEvent;
  // A severity outside 1 to 4 keeps the style of the previous event.
  if (severity >= kSeverityNormal && severity <= kSeverityAlert) label->setStyleSheet(kSeverityStyles[severity]);
  if (severity == kSeverityAlert) shellPlaySound("AdminAlert.wav");
  const QString content = text(event, USER_EVENT_TEXT);
  if (category == kCategoryMessage) {
    // Set after the severity style on purpose of order: for messages this grey replaces the
    // severity's colours, so moving it up would lose it.
    label->setStyleSheet("QLabel { color: white; background-color: rgb(90,90,90); }");
    label->setText(span(" font-size:13pt; font-weight:800;", content));
  } else if (category == kCategoryAdmin) {
    label->setText(titledSpans("Admin Message:  ", content));
  } else if (category == kCategoryJobStatus) {
    label->setText(titledSpans("Job Status:  ", content));
  }
}

void MainWindow::submitRequestedTestJob() {
  // Only the 25 queues count: a mask with none of their bits set would
  // never draw a queue.
  const uint32_t mask = g_renderQueueMask.load() & kQueueBits;
  if (mask == 0 || !g_cloudSession) return;
  uint32_t queue;
  // Draws a number from 0 to 24 until its bit is set. With mask 0x5 only queues 0 and 2 can come
  // out, and a draw of 1 is repeated. The check for an empty mask above is what lets the loop end.
  do queue = hlvCryptoRandomUint() % kQueueCount;
  while (!(mask & (1u << queue)));
  std::string host;
  uint32_t port = 0;
  if (!shellSessionAddress(host, port)) return;
  std::string studio, cid, lid, uid, user;
  {
    // The session values are copied under the lock, so the thread started below works on its own
    // strings and needs neither the lock nor the globals.
    QMutexLocker locked(&g_sessionValuesLock);
    studio = g_sessionStudioName.toStdString();
    cid = g_sessionCid.toStdString();
    lid = g_sessionLid.toStdString();
    uid = g_sessionUid.toStdString();
    user = g_sessionUserName.toStdString();
  }
  // Generating and sending the job takes a while; the window stays live.
  std::thread([=] {
    // The lambda captures by value, so these pointers refer to the thread's own copies and stay
    // valid after the method returns. Nothing waits for the detached thread or reads its outcome.
    zqvCloudSubmitTestJob(host.c_str(), port, studio.c_str(), cid.c_str(), lid.c_str(), uid.c_str(), user.c_str(),
                          queue, nullptr);
  }).detach();
}

// The preview goes to a file of the temporary folder (the event keeps its
// path), to the queue tab's strip when it loads, and to the job tray.
void MainWindow::savePreviewImage(HLV_CONTAINER* event) {
  size_t length = 0;
  void* bytes = hlvContainerCompressGet(event, USER_EVENT_BYTES, &length);
  if (!bytes) return;
  const QString path = shellNextPreviewImagePath(g_tempFolder);
  QFile file(path);
  // Only a complete write counts. After a failed open or a short write the event keeps its bytes
  // and gets no path, and the queue tab is not given the image.
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
      file.write(static_cast<const char*>(bytes), static_cast<qint64>(length)) == static_cast<qint64>(length)) {
    // Closing flushes the file; the load below reads it back by path and could otherwise find it
    // incomplete.
    file.close();
    QImage image;
    auto* tab = dynamic_cast<ShellQueueTab*>(queueTab_.data());
    if (tab && image.load(path)) tab->AddPreviewImage(text(event, USER_EVENT_TEXT), image);
    // From here the event carries the path in place of the image data, so an event kept by the
    // events tab does not hold the picture in memory.
    hlvContainerClear(event, USER_EVENT_BYTES);
    hlvContainerSet(event, USER_EVENT_PREVIEW_PATH, path.toUtf8().constData());
  }
  // The tray gets the bytes from memory, even when the file could not be written, so they may be
  // freed only after this call.
  if (auto* tray = dynamic_cast<ShellJobTray*>(jobTray_.data()))
    tray->AddPreviewImage(QString::fromStdString(hlvContainerGetText(event, USER_EVENT_JOB_ID)),
                          static_cast<int>(hlvContainerInternalGetUint(event, USER_EVENT_FRAME)), bytes, length);
  hlvFree(bytes);
}

// Takes over the event and ends by giving it to the events tab's model or freeing it. The preview
// has to be saved before that, because savePreviewImage changes the event and it may no longer
// exist afterwards.
void MainWindow::KsnUserEventSlot(HLV_CONTAINER* event) {
  ui->labelLastEvent->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (!event) return;
  const uint32_t severity = hlvContainerInternalGetUint(event, USER_EVENT_SEVERITY);
  const uint32_t category = hlvContainerInternalGetUint(event, USER_EVENT_CATEGORY);
  const uint32_t subKind = hlvContainerInternalGetUint(event, USER_EVENT_SUB_KIND);
  styleLastEvent(severity, category, event);
  if (category == kCategoryAdmin && subKind == kSubKindTestJob) submitRequestedTestJob();
  if (category == kCategoryJobStatus && (subKind == kSubKindPreview || subKind == kSubKindPreviewToo) &&
      hlvContainerIsSet(event, USER_EVENT_BYTES))
    savePreviewImage(event);
  // The events tab keeps the event while it is open; otherwise it lives
  // only in the "last event" line.
  QWidget* tab = tabDialog(ShellDialog::Events);
  if (auto* events = tab ? tab->findChild<CTableViewModel*>(kShellEventModelName) : nullptr) {
    events->AddContainer(event);
    events->Refresh();
  } else {
    hlvContainerFree(event);
  }
}

void MainWindow::openJobStatusEvent(HLV_CONTAINER* event) {
  const QString open = text(event, USER_EVENT_OPEN_PATH);
  // A path outside the client's own folders is not opened; the event then falls through to the
  // message box, as one without a path does.
  if (!open.isEmpty() && isClientFile(open)) {
    uiOpenPath(open);
    return;
  }
  QString box = QString("Job Status:\n%1\n").arg(text(event, USER_EVENT_TEXT));
  const QString details = text(event, USER_EVENT_DETAILS);
  if (!details.isEmpty()) box += QString("\n%1\n").arg(details);
  uiMessageBox(QMessageBox::Information, this, windowTitle(), box);
}

void MainWindow::openEventLog(HLV_CONTAINER* event) {
  size_t length = 0;
  void* bytes = hlvContainerCompressGet(event, USER_EVENT_BYTES, &length);
  ShellDialogArgs args;
  args.parent = this;
  // An event without bytes gives an empty text and still opens the log window. The text is
  // converted into a QString of its own before the bytes are freed.
  args.text = QString::fromUtf8(static_cast<const char*>(bytes), bytes ? static_cast<int>(length) : 0);
  if (bytes) hlvFree(bytes);
  // The pointer is not kept, since the log window deletes itself on close. Without a registered
  // factory nothing opens.
  if (QWidget* log = shellCreateDialog(ShellDialog::Log, args)) log->show();
}

// The events stay with the model and are only read here, so none is freed. The log and preview
// cases must stand before the general job status branch, which would otherwise catch them.
void MainWindow::eventViewSlot(CTableViewModel* model) {
  if (!model) return;
  for (const QModelIndex& row : model->GetSelectedRows()) {
    HLV_CONTAINER* event = model->GetContainer(row);
    if (!event) continue;
    const uint32_t category = hlvContainerInternalGetUint(event, USER_EVENT_CATEGORY);
    const uint32_t subKind = hlvContainerInternalGetUint(event, USER_EVENT_SUB_KIND);
    if (category == kCategoryMessage) {
      uiMessageBox(QMessageBox::Information, this, windowTitle(), text(event, USER_EVENT_TEXT));
    } else if (category == kCategoryAdmin) {
      uiMessageBox(QMessageBox::Information, this, windowTitle(),
                   QString("Job Status:\n%1\n \n%2\n")
                       .arg(text(event, USER_EVENT_TEXT), text(event, USER_EVENT_DETAILS)));
    } else if (category == kCategoryJobStatus && subKind == kSubKindLog) {
      openEventLog(event);
    } else if (category == kCategoryJobStatus && subKind == kSubKindPreview) {
      auto* display = new DialogImageDisplay(text(event, USER_EVENT_PREVIEW_PATH), this);
      // The display is not held anywhere, so closing it is what frees it before the main window
      // goes.
      display->setAttribute(Qt::WA_DeleteOnClose);
      display->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
      display->show();
    } else if (category == kCategoryJobStatus) {
      openJobStatusEvent(event);
    }
  }
}
