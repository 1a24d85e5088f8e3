/*
 * Lists recently finished jobs in a table and lets the user send them again or remove them. One
 * thread reads the list, posts it through its answers object and signals the GUI thread, where the
 * slot hands it to the model and destroys it. Sending a single job opens a form; sending several
 * gives duplicates to a second thread, which builds and sends one request per job. Both threads
 * are started only from the GUI thread and are waited for in the destructor.
 */
#include "kestrin/jobs/dialog_recent_jobs.h"

#include <QModelIndex>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "cloudapi/core/recent_jobs.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "kestrin/jobs/job_display.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_recent_job_submit.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

constexpr uint32_t kResubmitCommand = 2;
constexpr uint32_t kResubmitMode = TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST;

struct Column {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};

// Every column shows: the table keeps no column file.
constexpr Column kColumns[] = {
    {CLOUD_JOB_SUBMIT_TIME, "Submit Time", 0x72},
    {CLOUD_JOB_JOB_ID, "Job Identifier", 0x61},
    {CLOUD_JOB_JOB_DESCRIPTION, "Description", 0x61},
    {CLOUD_JOB_APPLICATION_PROFILE, "Application", 0x62},
    {CLOUD_JOB_SCENE_FILE, "Scene", 0x61},
    {CLOUD_JOB_FRAMES, "Frames", 0x72},
    {CLOUD_JOB_PRIORITY, "Render Queue", 0x72},
    {CLOUD_JOB_COMPLETION_STATUS, "Completion Status", 0x10},
    {CLOUD_JOB_DELETION_TIME, "Cancel Time", 0x72},
};

// The bit comes with the record as it was read, so it tells the state at that time, not at the
// moment of the click.
bool resubmittable(HLV_CONTAINER* job) {
  return (hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS3) & ZQV_CLOUD_RECENT_JOB_PRESENT) != 0;
}

// A missing text is written as "", so the field is set in the request either way.
void copyText(HLV_CONTAINER* to, HLV_CONTAINER_OID toOid, HLV_CONTAINER* from, HLV_CONTAINER_OID fromOid) {
  const char* text = hlvContainerInternalGetStr(from, fromOid);
  hlvContainerSet(to, toOid, text ? text : "");
}

void copyNumber(HLV_CONTAINER* to, HLV_CONTAINER_OID toOid, HLV_CONTAINER* from, HLV_CONTAINER_OID fromOid) {
  hlvContainerSet(to, toOid, hlvContainerInternalGetUint(from, fromOid));
}

// One 523 on a connection of its own; what the farm answers is not used.
void sendResubmit(const ShellSessionCopy& session, HLV_CONTAINER* request) {
  // Without a connection the job is given up silently; nothing is retried or reported.
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(session.host(), session.port());
  if (!transfer) return;
  // The answer belongs to this function even though its content is ignored, so it is freed before
  // the connection is closed.
  HLV_CONTAINER* answer =
      zqvCloudSendConGetCon(transfer->ssl, kResubmitMode, nullptr, nullptr, request);
  if (answer) hlvContainerFree(answer);
  zqvCloudTransferClose(transfer);
}

}  // namespace

// Builds a new container from the job's fields and leaves the job unchanged. Gives null if the
// container can't be created, which the sending thread takes as a reason to skip that job.
HLV_CONTAINER* recentJobResubmitRequest(HLV_CONTAINER* job) {
  HLV_CONTAINER* request = tarvelonContainerRequeueRequest();
  if (!request) return nullptr;
  hlvContainerSet(request, REQUEUE_REQUEST_COMMAND, kResubmitCommand);
  copyText(request, REQUEUE_REQUEST_QID, job, CLOUD_JOB_QID);
  copyText(request, REQUEUE_REQUEST_JOB_ID, job, CLOUD_JOB_JOB_ID);
  copyText(request, REQUEUE_REQUEST_DESCRIPTION, job, CLOUD_JOB_JOB_DESCRIPTION);
  copyNumber(request, REQUEUE_REQUEST_START_FRAME, job, CLOUD_JOB_START_FRAME);
  copyNumber(request, REQUEUE_REQUEST_END_FRAME, job, CLOUD_JOB_END_FRAME);
  copyNumber(request, REQUEUE_REQUEST_STEP_FRAME, job, CLOUD_JOB_STEP_FRAME);
  copyNumber(request, REQUEUE_REQUEST_FRAMES_PER_SLICE, job, CLOUD_JOB_FRAMES_PER_SLICE);
  copyText(request, REQUEUE_REQUEST_FRAME_LIST, job, CLOUD_JOB_FRAME_LIST);
  hlvContainerSet(request, REQUEUE_REQUEST_RESERVED, 0u);
  hlvContainerSet(request, REQUEUE_REQUEST_STATUS, 0u);
  copyText(request, REQUEUE_REQUEST_OUTPUT_DIR, job, CLOUD_JOB_USER_OUTPUT_DIR);
  // The queue is taken from the job's priority field, the same one the table shows as "Render
  // Queue".
  copyNumber(request, REQUEUE_REQUEST_QUEUE, job, CLOUD_JOB_PRIORITY);
  return request;
}

void RecentJobsThread::run() {
  // The answer must be stored before the signal goes out, since the receiver collects it from
  // there.
  answers.put(zqvCloudRecentJobsList());
  emit RecentJobsSignal();
}

// Waits first because run() works through the same vector without a lock. Jobs that a run has
// handled are already gone from it; whatever is still there is freed here.
SubmitListThread::~SubmitListThread() {
  wait();
  for (HLV_CONTAINER* job : jobs) hlvContainerFree(job);
}

void SubmitListThread::run() {
  // One copy of the session serves the whole batch, so a sign-in or sign-out during the run
  // doesn't change where the remaining jobs go.
  const ShellSessionCopy session = shellSessionCopy();
  for (HLV_CONTAINER* job : jobs) {
    if (HLV_CONTAINER* request = recentJobResubmitRequest(job)) {
      // When not signed in, the request is built and freed without being sent, and the job is
      // dropped from the batch all the same.
      if (session.signedIn()) sendResubmit(session, request);
      hlvContainerFree(request);
    }
    hlvContainerFree(job);
  }
  // The pointers are dead by now. Leaving them would make the destructor free them again and the
  // next batch send them again.
  jobs.clear();
}

DialogRecentJobs::DialogRecentJobs(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogRecentJobs");
  setWindowTitle("Recent Jobs");
  setStyleSheet(kJobsDialogStyle);
  setAcceptDrops(true);
  resize(809, 442);
  auto* layout = new QVBoxLayout(this);
  tableView = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView);

  model_ = new CTableViewModel(this);
  for (const Column& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->AddMenuItem(kResubmit, "Resubmit...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuItem(kResubmitSelected, "Resubmit selected ...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
  model_->AddMenuItem(kDeleteSelected, "Delete selected ...", VIEW_MENU_ITEM_ACTION);
  model_->SetupView(CLOUD_JOB_QID, tableView, jobTableRowData, this);
  model_->SortByKey(CLOUD_JOB_SUBMIT_TIME, Qt::DescendingOrder);

  connect(model_, &CTableViewModel::MenuEnable, this, &DialogRecentJobs::MenuEnableQueue);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogRecentJobs::MenuEventQueue);
  connect(tableView, &QTableView::doubleClicked, this, &DialogRecentJobs::doubleClicked);
  // The signal comes from the worker thread, but with this window as context the lambda runs on
  // the GUI thread, where the model may be changed.
  connect(&recentThread_, &RecentJobsThread::RecentJobsSignal, this,
          [this] { jobsDeliver(recentThread_.answers, this, &DialogRecentJobs::RecentJobsSlot); });
  timer_ = jobsStartTimer(this, HLV_SETTING_JOBS_RECENT_JOBS_REFRESH_MS, &DialogRecentJobs::UpdateView);
  // Fills the table at once instead of after the first timer interval.
  UpdateView();
  uiTranslateDialog(this);
}

// Closing during a batch blocks here until its last job has been tried.
DialogRecentJobs::~DialogRecentJobs() {
  timer_->stop();
  recentThread_.wait();
  submitThread_.wait();
}

void DialogRecentJobs::UpdateView() {
  // A tick during a read is skipped, so reads never overlap.
  if (!recentThread_.isRunning()) recentThread_.start();
}

void DialogRecentJobs::RecentJobsSlot(HLV_LIST* jobs) {
  if (!jobs) {
    model_->Clear();
    return;
  }
  model_->UpdateContainerList(jobs);
  hlvContainerListDestroy(jobs);
}

// Counts the selected rows and those that can be sent again. With three rows of which two are
// sendable, "Resubmit selected" is off because it wants all of them, while "Delete selected" is
// on.
void DialogRecentJobs::MenuEnableQueue(int id, bool* enabled, bool*) {
  const QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  int rows = 0, sendable = 0;
  for (HLV_CONTAINER* job : selected) {
    if (!job) continue;
    ++rows;
    if (resubmittable(job)) ++sendable;
  }
  switch (id) {
    case kResubmit:
      *enabled = rows == 1 && sendable == 1;
      break;
    case kResubmitSelected:
      *enabled = rows > 0 && sendable == rows;
      break;
    case kDeleteSelected:
      *enabled = rows > 0;
      break;
    default:
      *enabled = false;
  }
}

void DialogRecentJobs::MenuEventQueue(int id) {
  switch (id) {
    case kResubmit:
      resubmitOne();
      break;
    case kResubmitSelected:
      resubmitSelected();
      break;
    case kDeleteSelected:
      deleteSelected();
      break;
    default:
      break;
  }
}

void DialogRecentJobs::doubleClicked(QModelIndex) { resubmitOne(); }

// Anything but Yes counts as a refusal.
bool DialogRecentJobs::ask(const char* question) {
  return uiMessageBox(QMessageBox::Information, this, windowTitle(), QString::fromUtf8(question),
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void DialogRecentJobs::resubmitOne() {
  const QList<HLV_CONTAINER*> selected = model_->GetSelectedContainers();
  // Checked again here because a double click arrives without passing through the menu's enabling.
  if (selected.size() != 1 || !selected.front() || !resubmittable(selected.front())) return;
  DialogRecentJobSubmit form(kResubmitMode, selected.front(), this);
  form.exec();
}

void DialogRecentJobs::resubmitSelected() {
  // The running check comes first: a batch under way suppresses the question too, and the vector
  // may be filled only while the thread is idle.
  if (submitThread_.isRunning() || !ask("Resubmit selected ?\n")) return;
  // The selection is read after the answer. The thread gets duplicates because it outlives this
  // call and frees what it is given, while the originals stay with the model.
  for (HLV_CONTAINER* job : model_->GetSelectedContainers())
    if (job) submitThread_.jobs.push_back(_hlvContainerDup(job));
  if (!submitThread_.jobs.empty()) submitThread_.start();
}

void DialogRecentJobs::deleteSelected() {
  if (!ask("Permanently remove selected jobs ?\n")) return;
  // The ids travel as one comma-separated text, for example "a,b" for two rows.
  const QStringList qids = model_->GetSelectedStrings(CLOUD_JOB_QID);
  // Rows another writer removed meanwhile leave nothing to show: the
  // refresh shows what remains.
  zqvCloudRecentJobsRemove(qids.join(",").toUtf8().constData());
  UpdateView();
}
