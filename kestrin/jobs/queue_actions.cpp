// What the user does with the jobs of the queue tab: the context menu of
// both views, the buttons under them and double-click. Every action works on
// the selected job rows of the active view (shot rows have no job); the
// requests go through the tab's workers, and an action whose worker is busy
// does nothing.
#include <QFileInfo>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>

#include "halvex/container/container.h"
#include "kestrin/jobs/dialog_change_priority.h"
#include "kestrin/jobs/dialog_job_cancel.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/jobs/dialog_render_order.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/jobs/job_windows.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/submission/dialog_recent_job_submit.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/images/progressive_preview.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

// The ids tie kQueueMenu to the two switches in MenuEnableQueue and MenuEventQueue. A new id needs
// a row in the table and a case in both: without a case in MenuEnableQueue the entry is shown but
// stays disabled, because the defaults there are enabled = false and shown = true.
enum QueueEvent : int {
  kJobStatus = 0,
  kRestart = 1,
  kResetSettings = 2,
  kPreflight = 3,
  kSuspend = 4,
  kSuspendCancelFrames = 5,
  kResume = 6,
  kEventList = 7,
  kResourceList = 8,
  kChangePriority = 9,
  kCancel = 10,
  kProgressive = 11,
  kTilePreview = 12,
  kOpenProject = 13,
  kOpenOutput = 14,
  kLoadThumbnails = 15,
  kRenderOrder = 16,
  kSelectColumns = 17,
};

struct QueueMenuEntry {
  int id;
  const char* text;
  bool separatorAfter;
};
// The order of the rows is the order in which setUpActions adds the entries; the ids need not
// ascend. kChangePriority (9), for example, comes straight after kRestart (1).
const QueueMenuEntry kQueueMenu[] = {
    {kJobStatus, "Job status...", true},
    {kRestart, "Restart selected jobs...", true},
    {kChangePriority, "Change render priority...", true},
    {kRenderOrder, "Render Order...", true},
    {kSuspend, "Suspend ...", false},
    {kSuspendCancelFrames, "Suspend (cancel active frames)...", false},
    {kResume, "Resume ...", true},
    {kPreflight, "Preflight finalize...", true},
    {kResetSettings, "Reset render settings ...", true},
    {kCancel, "Cancel ...", true},
    {kEventList, "Event list...", true},
    {kResourceList, "Resource list...", true},
    {kProgressive, "Progressive image ...", false},
    {kTilePreview, "Tile render preview ...", true},
    {kLoadThumbnails, "Load thumbnails ...", true},
    {kOpenProject, "Open Project folder ...", false},
    {kOpenOutput, "Open Output folder ...", true},
    {kSelectColumns, "Select Columns...", false},
};

// Bits and states the actions read of a job.
constexpr uint32_t kFlagRenderData = 0x1, kFlagNoReset = 0x4, kFlagImagesDownloaded = 0x8000,
                   kFlagFixedPriority = 0x20000, kFlagLowCredit = 0x40000, kFlagReadOnly = 0x1000000,
                   kFlagTilePreview = 0x10000000, kFlagEvents = 0x40000000;
constexpr uint32_t kFlags2Resources = 0x4000, kFlags2ServerProject = 0x20000000;
constexpr uint32_t kFlags4Preflight = 0x1;
// The numeric order matters as well as the values: openFrames compares with "greater than
// kStatePrepared", so a state added below or above 8 falls on one side of that test.
constexpr uint32_t kStatePrepared = 8, kStateRenderQueue = 9, kStateError = 10, kStateFinished = 19;
constexpr uint32_t kRenderStateError = 1, kRenderStateRendering = 2, kRenderStateSuspended = 3;
constexpr uint32_t kSettingsThumbnails = 0x4;
constexpr int kResetMode = static_cast<int>(TARVELON_MSG_TYPE_CLOUD_JOB_RESET);

// Returns a copy made while the lock is held; the locker is released only after the return value
// has been built, so callers can compare it without locking.
QString sessionUid() {
  QMutexLocker locked(&g_sessionValuesLock);
  return g_sessionUid;
}

// The window is shown without blocking and deletes itself on close, so callers create it with new
// and keep no pointer.
void showWindow(QWidget* window, const QString& title) {
  window->setWindowTitle(title);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

// The format must hold exactly one %s, which receives the job ID. The temporary string behind
// c_str() lives until the whole call expression ends.
QString titled(const char* format, HLV_CONTAINER* job) {
  return uiFormat(format, hlvContainerGetText(job, CLOUD_JOB_JOB_ID).c_str());
}

// Blocks until the user answers. Only Yes gives true, so any other result counts as a refusal.
bool ask(QWidget* parent, const QString& question) {
  return uiMessageBox(QMessageBox::Information, parent, parent->windowTitle(), question,
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// Counts over the selected rows; `jobs` are the rows with a job record.
struct DialogJobQueue::Selection {
  // rows counts everything selected, groups the shot rows among them and jobs the rows with a
  // record. A row that is no group and yields no container raises rows alone.
  int rows = 0, groups = 0, jobs = 0, otherOwners = 0;
  QString firstUid;
  // These counters are read against jobs: equal to jobs means that every job has the property, 0
  // means that none has. With three jobs of which two are suspended, Resume is refused since 2 is
  // not 3, and Suspend since 2 is not 0.
  int collected = 0, progressive = 0, fixedPriority = 0, noReset = 0, readOnly = 0, tiles = 0, events = 0,
      resources = 0, preflight = 0;
  int renderQueue = 0, suspended = 0, rendering = 0, lowCredit = 0, errors = 0;

  void count(HLV_CONTAINER* job) {
    auto n = [job](HLV_CONTAINER_OID oid) { return jobsNumber(job, oid); };
    const QString user = uiContainerText(job, CLOUD_JOB_USER_NAME);
    // The post-increment makes the test true for the first job only. Its user name becomes the
    // reference for the later ones: users A, B, A give otherOwners = 1. The UID is kept from the
    // first job alone.
    if (jobs++ == 0) {
      firstUser = user;
      firstUid = uiContainerText(job, CLOUD_JOB_UID);
    } else if (user != firstUser) {
      ++otherOwners;
    }
    const uint32_t flags = n(CLOUD_JOB_FLAGS), state = n(CLOUD_JOB_STATE), removal = n(CLOUD_JOB_REMOVAL_METHOD);
    const uint32_t renderState = n(CLOUD_JOB_RENDER_STATE);
    // A job counts as collected only when it is finished, its images were downloaded and its
    // removal method is 1, 2 or 3; a method of 0 or 4 leaves it out, and Restart then needs the
    // error count instead.
    if (removal >= 1 && removal <= 3 && state == kStateFinished && (flags & kFlagImagesDownloaded)) ++collected;
    if (hlvContainerIsSet(job, CLOUD_JOB_PROFESSIVE_FILE) && !uiContainerText(job, CLOUD_JOB_PROFESSIVE_FILE).isEmpty())
      ++progressive;
    fixedPriority += (flags & kFlagFixedPriority) != 0;
    noReset += (flags & kFlagNoReset) != 0;
    readOnly += (flags & kFlagReadOnly) != 0;
    tiles += (flags & kFlagTilePreview) != 0;
    events += (flags & kFlagEvents) != 0;
    resources += (n(CLOUD_JOB_FLAGS2) & kFlags2Resources) != 0;
    preflight += (n(CLOUD_JOB_FLAGS4) & kFlags4Preflight) != 0;
    // The render state is looked at only for jobs in the render queue that have render data. A job
    // in another state never counts as suspended or rendering, whatever its render state field
    // holds.
    if (state == kStateRenderQueue && (flags & kFlagRenderData)) {
      ++renderQueue;
      errors += renderState == kRenderStateError;
      suspended += renderState == kRenderStateSuspended;
      rendering += renderState == kRenderStateRendering;
    }
    if (state == kStateRenderQueue && (flags & kFlagLowCredit)) ++lowCredit;
    // The state is either kStateRenderQueue or kStateError, never both, so a job adds at most one
    // to errors over the two places. That keeps the comparison errors == jobs in MenuEnableQueue
    // exact.
    if (state == kStateError) ++errors;
  }
  // Every selected row is a job and every job counts in `part`.
  bool all(int part) const { return jobs > 0 && part == jobs; }
  // Differs from all() at both ends: a selected shot row makes it false, and an empty selection
  // makes it true (0 == 0). Two jobs with events plus one shot row pass all(2) but not
  // allShown(2). For an empty selection the entry is therefore displayed, and the last check in
  // MenuEnableQueue disables it.
  bool allShown(int part) const { return groups == 0 && part == jobs; }

  QString firstUser;
};

void DialogJobQueue::setUpActions() {
  for (const QueueMenuEntry& entry : kQueueMenu) {
    jobs_.AddTreeMenuItem(entry.id, entry.text, VIEW_MENU_ITEM_ACTION);
    if (entry.separatorAfter) jobs_.AddTreeMenuSeparator();
  }
  // Copies the finished tree menu to the table, so it has to follow the loop; entries added to the
  // tree later would be missing from the table.
  jobs_.CopyMenuToTable();
  // Tree and table report to the same two slots with the same ids. The slots find out through
  // listByShot() which view's selection to use.
  connect(&jobs_.tree, &CTreeViewModel::MenuEnable, this, &DialogJobQueue::MenuEnableQueue);
  connect(&jobs_.tree, &CTreeViewModel::MenuEvent, this, &DialogJobQueue::MenuEventQueue);
  connect(&jobs_.table, &CTableViewModel::MenuEnable, this, &DialogJobQueue::MenuEnableQueue);
  connect(&jobs_.table, &CTableViewModel::MenuEvent, this, &DialogJobQueue::MenuEventQueue);
  // The element type is spelled out because the two views are pointers to different classes, from
  // which a plain braced list could not deduce a common type.
  for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{tableViewJobs, treeViewJobs}) {
    connect(view, &QAbstractItemView::doubleClicked, this, &DialogJobQueue::doubleClickedJob);
    connect(view, &QAbstractItemView::clicked, this, &DialogJobQueue::clickedJob);
  }
  // The signals are emitted inside run(), on the worker's thread, while this dialog lives on the
  // GUI thread. The default connection type therefore queues the call, and UpdateView runs on the
  // GUI thread.
  connect(&restartThread_, &RestartJobThread::RestartJobThreadSignal, this, &DialogJobQueue::UpdateView);
  connect(&priorityThread_, &JobPriorityThread::JobPriorityThreadSignal, this, &DialogJobQueue::UpdateView);
}

// Walks the selection of the active view once. Shot rows are counted and skipped before
// GetContainer is asked, so count() sees only rows with a record.
DialogJobQueue::Selection DialogJobQueue::countSelection() const {
  const bool byShot = listByShot();
  Selection selection;
  for (const QModelIndex& index : jobs_.GetSelectedRows(byShot)) {
    ++selection.rows;
    if (jobs_.IsGroupIndex(byShot, index)) {
      ++selection.groups;
      continue;
    }
    if (HLV_CONTAINER* job = jobs_.GetContainer(byShot, index)) selection.count(job);
  }
  return selection;
}

// Returns the rows' own containers, not copies. Use them before anything can refresh the view, or
// duplicate them as resetJobs does.
QList<HLV_CONTAINER*> DialogJobQueue::selectedJobs() const {
  const bool byShot = listByShot();
  QList<HLV_CONTAINER*> jobs;
  for (const QModelIndex& index : jobs_.GetSelectedRows(byShot))
    if (HLV_CONTAINER* job = jobs_.GetContainer(byShot, index)) jobs << job;
  return jobs;
}

// QIDs are copied as text, so unlike the containers of selectedJobs() they stay valid through a
// refresh and can be handed to a worker thread.
QStringList DialogJobQueue::selectedQids() const {
  QStringList qids;
  for (HLV_CONTAINER* job : selectedJobs()) qids << uiContainerText(job, CLOUD_JOB_QID);
  return qids;
}

// Answers for one entry at a time and counts the selection anew on each call, so the result
// follows the current selection, session and worker states. Each case sets the conditions of its
// entry; the check after the switch can only take enabled away.
void DialogJobQueue::MenuEnableQueue(int eventId, bool* isEnabled, bool* isDisplayed) {
  const Selection s = countSelection();
  const QString uid = sessionUid();
  // The selection is the user's own when no job names another user than the first one does and the
  // first job's UID is the session's.
  const bool own = s.otherOwners == 0 && s.firstUid == uid;
  const bool mayAct = own || g_sessionManagesJobs || g_sessionManagesJobs2;
  const bool n = s.jobs > 0;
  bool enabled = false, shown = true;
  switch (eventId) {
    case kJobStatus:
      enabled = s.all(s.renderQueue);
      break;
    case kRestart:
      // All jobs must be collected or all must be in error; a mix is refused. With two collected
      // jobs and one in error, neither 2 nor 1 equals 3.
      enabled = n && mayAct && (s.collected == s.jobs || s.errors == s.jobs) && !restartThread_.isRunning();
      break;
    case kResetSettings:
      enabled = s.jobs == 1 && s.noReset == 0 && mayAct;
      break;
    case kPreflight:
      enabled = s.jobs == 1 && s.preflight == 1 && mayAct;
      break;
    case kSuspend:
      enabled = s.all(s.renderQueue) && mayAct && !stateThread_.isRunning() && s.suspended == 0;
      break;
    case kSuspendCancelFrames:
      // Limited to a single job that is rendering at the moment, whereas the plain Suspend above
      // takes several and also accepts queued jobs that have not begun.
      enabled = s.jobs == 1 && s.rendering == 1 && mayAct && !stateThread_.isRunning() && s.suspended == 0;
      break;
    case kResume:
      // Every job must be suspended, and one job with the low credit flag blocks the whole
      // selection.
      enabled = s.all(s.suspended) && mayAct && !stateThread_.isRunning() && s.lowCredit == 0;
      break;
    case kEventList:
      enabled = shown = s.allShown(s.events);
      break;
    case kResourceList:
      enabled = shown = s.allShown(s.resources);
      break;
    case kChangePriority:
      enabled = s.all(s.renderQueue) && mayAct && !priorityThread_.isRunning() && s.fixedPriority == 0;
      break;
    case kCancel:
      enabled = n && mayAct && !cancelThread_.isRunning();
      break;
    case kProgressive:
      enabled = shown = s.allShown(s.progressive);
      break;
    case kTilePreview:
      enabled = shown = s.allShown(s.tiles);
      break;
    case kOpenProject:
    case kOpenOutput:
      enabled = true;
      break;
    case kLoadThumbnails:
      enabled = s.jobs == 1 && own;
      shown = (g_uiSettingsFlags & kSettingsThumbnails) != 0;
      break;
    case kRenderOrder:
      // rows > groups means that at least one selected row is not a shot row. The entry is hidden,
      // not just disabled, for sessions without g_sessionManagesJobs.
      enabled = shown = s.rows > s.groups && g_sessionManagesJobs;
      break;
    case kSelectColumns:
      enabled = true;
      break;
    default:
      break;
  }
  // Overrides the cases above: one read-only job among five disables every entry except the column
  // choice. Only enabled changes; whether the entry is displayed stays as the case decided.
  if (eventId != kSelectColumns && (s.rows == 0 || s.readOnly > 0)) enabled = false;
  *isEnabled = enabled;
  *isDisplayed = shown;
}

void DialogJobQueue::MenuEventQueue(int eventId) {
  switch (eventId) {
    case kJobStatus:
      openFrames();
      break;
    case kRestart:
      restartJobs();
      break;
    // Both entries open the same dialog in the same mode; they differ only in when MenuEnableQueue
    // offers them.
    case kResetSettings:
    case kPreflight:
      resetJobs();
      break;
    case kSuspend:
      changeState(JobStateThread::kSuspend, false);
      break;
    case kSuspendCancelFrames:
      changeState(JobStateThread::kSuspend, true);
      break;
    case kResume:
      changeState(JobStateThread::kResume, false);
      break;
    case kEventList:
      forEachJob([this](HLV_CONTAINER* job) { jobsOpenJobEvents(job, this); });
      break;
    case kResourceList:
      forEachJob([this](HLV_CONTAINER* job) { jobsOpenJobResources(job, this); });
      break;
    case kProgressive:
      forEachJob([this](HLV_CONTAINER* job) {
        showWindow(new DialogImageProgressive(0, uiContainerText(job, CLOUD_JOB_QID),
                                              uiContainerText(job, CLOUD_JOB_PROFESSIVE_FILE), this),
                   titled("Progressive Image: %s", job));
      });
      break;
    case kTilePreview:
      forEachJob([this](HLV_CONTAINER* job) {
        showWindow(new DialogImageProgressive(1, uiContainerText(job, CLOUD_JOB_QID), QString(), this),
                   titled("Tile Render Preview: %s", job));
      });
      break;
    case kChangePriority:
      changePriority();
      break;
    case kCancel:
      cancelJobs();
      break;
    case kOpenProject:
      openFolders(CLOUD_JOB_USER_PROJECT_FOLDER);
      break;
    case kOpenOutput:
      openFolders(CLOUD_JOB_USER_OUTPUT_DIR);
      break;
    case kLoadThumbnails:
      // What it would load is not settled: it only walks the selection.
      forEachJob([](HLV_CONTAINER*) {});
      break;
    // The braces give the dialog its own scope. Without them the jumps to the later case labels
    // would cross its initialization, which C++ does not allow.
    case kRenderOrder: {
      DialogRenderOrder order(this);
      order.exec();
      UpdateView();
      break;
    }
    case kSelectColumns:
      jobs_.SelectColumns(listByShot());
      break;
    default:
      break;
  }
}

// The list is complete before the first call, so a callback that changes the selection does not
// alter which jobs are visited. With no job selected, nothing is called.
template <typename Open>
void DialogJobQueue::forEachJob(Open open) {
  for (HLV_CONTAINER* job : selectedJobs()) open(job);
}

void DialogJobQueue::doubleClickedJob(QModelIndex) { openFrames(); }

void DialogJobQueue::clickedJob(QModelIndex) {}

// Jobs still prepared or uploaded have no frames yet.
void DialogJobQueue::openFrames() {
  // The clicked index is not used: a double-click opens the frames of every selected job. State 8
  // is passed over, state 9 and above opens.
  forEachJob([this](HLV_CONTAINER* job) {
    if (jobsNumber(job, CLOUD_JOB_STATE) > kStatePrepared) jobsOpenFrames(job, this);
  });
}

void DialogJobQueue::restartJobs() {
  if (!ask(this, "Restart selected jobs ?\n")) return;
  // The selection is read after the question, since the box runs its own event loop and rows can
  // change meanwhile. The worker is checked at the same point for the same reason.
  const QStringList qids = selectedQids();
  if (qids.isEmpty() || restartThread_.isRunning()) return;
  // run() reads qids without a lock, so the member may be written only after isRunning() has
  // returned false and before start().
  restartThread_.qids = qids;
  restartThread_.start(QThread::InheritPriority);
  UpdateView();
}

// One dialog at a time, each on a copy of its job: a refresh while a dialog
// is open may drop the rows the selection named.
void DialogJobQueue::resetJobs() {
  std::vector<HLV_CONTAINER*> copies;
  // All copies are made before the first dialog opens, because UpdateView runs between the
  // dialogs. They belong to this method until the last loop frees them.
  for (HLV_CONTAINER* job : selectedJobs()) copies.push_back(_hlvContainerDup(job));
  for (HLV_CONTAINER* job : copies) {
    {
      // The inner block destroys the dialog before UpdateView runs and before its copy is freed.
      DialogRecentJobSubmit dialog(kResetMode, job, this);
      dialog.exec();
    }
    UpdateView();
  }
  for (HLV_CONTAINER* job : copies) hlvContainerFree(job);
}

void DialogJobQueue::cancelJobs() {
  DialogJobCancel dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList qids = selectedQids();
  if (qids.isEmpty() || cancelThread_.isRunning()) return;
  // Passes the QIDs through cancel() instead of writing members, because this worker keeps a queue
  // behind its own mutex.
  cancelThread_.cancel(qids, dialog.reason());
  UpdateView();
}

void DialogJobQueue::changePriority() {
  DialogChangePriority dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList qids = selectedQids();
  if (qids.isEmpty() || priorityThread_.isRunning()) return;
  priorityThread_.qids = qids;
  priorityThread_.renderQueue = dialog.renderQueue();
  priorityThread_.start(QThread::InheritPriority);
  UpdateView();
}

void DialogJobQueue::changeState(uint32_t command, bool cancelActiveFrames) {
  // Any command other than kResume is put to the user as a suspend; the text does not say whether
  // active frames are cancelled too.
  if (!ask(this, command == JobStateThread::kResume ? "Resume selected jobs ?\n" : "Suspend selected jobs ?\n"))
    return;
  if (stateThread_.isRunning()) return;
  const QStringList qids = selectedQids();
  if (qids.isEmpty()) return;
  stateThread_.qids = qids;
  stateThread_.command = command;
  stateThread_.cancelActiveFrames = cancelActiveFrames;
  stateThread_.start(QThread::InheritPriority);
  UpdateView();
}

// The folders are the farm's record of the job: the desktop would run a
// file, so only an existing local folder opens, and never the farm's own
// paths of a job whose project the farm holds.
void DialogJobQueue::openFolders(HLV_CONTAINER_OID folder) {
  forEachJob([folder](HLV_CONTAINER* job) {
    // The return leaves the lambda for this job only; the walk goes on with the next one.
    if (jobsNumber(job, CLOUD_JOB_FLAGS2) & kFlags2ServerProject) return;
    const QString path = uiContainerText(job, folder);
    if (!path.isEmpty() && QFileInfo(path).isDir()) uiOpenPath(path);
  });
}

void DialogJobQueue::on_pushButtonCancel_clicked() { cancelJobs(); }

void DialogJobQueue::on_pushButtonChangePriority_clicked() { changePriority(); }

void DialogJobQueue::on_pushButtonSuspend_clicked() {
  // The button's label decides the command, so whatever sets it must use the same translated
  // "Resume"; any other text is taken as Suspend.
  const bool resume = pushButtonSuspend->text() == shellTranslated("Resume");
  changeState(resume ? JobStateThread::kResume : JobStateThread::kSuspend, false);
}

void DialogJobQueue::on_pushButtonEvents_clicked() {
  forEachJob([this](HLV_CONTAINER* job) { jobsOpenJobEvents(job, this); });
}

void DialogJobQueue::on_pushButtonOpenProject_clicked() { openFolders(CLOUD_JOB_USER_PROJECT_FOLDER); }

void DialogJobQueue::on_pushButtonOpenOutput_clicked() { openFolders(CLOUD_JOB_USER_OUTPUT_DIR); }
