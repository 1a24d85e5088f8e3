/*
 * Lists the recorded events of one job and keeps the list fresh by a timer. UpdateView hands the
 * job key to a worker thread, which makes the blocking request, stores the answer and signals; the
 * GUI thread then takes the answer and merges it into the table. One request runs at a time, and
 * the first answer that cannot be merged closes the window.
 */
#include "kestrin/jobs/dialog_job_events.h"

#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "cloudapi/core/requests_jobs.h"
#include "kestrin/jobs/job_cells.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kWindowName = "DialogJobEvents";

// Supplies text for the two columns that need converting, time and type. The id and text columns
// are added without VIEW_COLUMN_CALLBACK_TEXT and get an empty value here.
QVariant eventCell(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole) return {};
  if (column->key == JOB_EVENT_TIME) return jobsTimeText(jobsNumber(row, JOB_EVENT_TIME));
  if (column->key == JOB_EVENT_KIND)
    return QString::fromUtf8(
        jobEventTypeName(static_cast<JOB_EVENT_TYPE>(jobsNumber(row, JOB_EVENT_KIND))));
  return {};
}

}  // namespace

// Runs on the worker thread, so it uses its own copy of the session for the whole request. The
// answer must be stored before the signal goes out, because the receiver looks for it there.
void EventListThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  answers.put(zqvCloudEventList(session.host(), session.port(), jobsText(jobKey).c_str()));
  emit EventListThreadSignal();
}

DialogJobEvents::DialogJobEvents(QString jobKey, QWidget* parent) : QDialog(parent), jobKey_(std::move(jobKey)) {
  setObjectName("DialogJobEvents");
  resize(703, 356);
  setWindowFlags(Qt::Tool);
  setStyleSheet(kJobsDialogStyle);
  auto* layout = new QVBoxLayout(this);
  tableView = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView);

  model_ = new CTableViewModel(this);
  model_->AddColumn(JOB_EVENT_ID, "Id", "", VIEW_COLUMN_INTEGER_KEY);
  model_->AddColumn(JOB_EVENT_TIME, "Time", "", VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(JOB_EVENT_KIND, "Type", "", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_ALIGN_CENTER);
  model_->AddColumn(JOB_EVENT_TEXT, "Event", "", VIEW_COLUMN_ALIGN_LEFT);
  model_->SetupView(JOB_EVENT_ID, tableView, eventCell, this);

  // The signal is raised on the worker thread and the receiver lives on the GUI thread, so Qt
  // queues it and the slot may touch the model.
  connect(&thread_, &EventListThread::EventListThreadSignal, this,
          [this] { jobsDeliver(thread_.answers, this, &DialogJobEvents::EventListThreadSlot); });
  timer_ = jobsStartTimer(this, HLV_SETTING_JOBS_EVENTS_REFRESH_MS, &DialogJobEvents::UpdateView);
  if (isVisible() && !thread_.isRunning()) UpdateView();
  uiRestoreWindowGeometry(kWindowName, this);
}

// thread_ is a member and must have ended before it is destroyed. A request still running delays
// the closing of the window until it returns.
DialogJobEvents::~DialogJobEvents() {
  uiSaveWindowGeometry(kWindowName, this);
  timer_->stop();
  thread_.wait();
}

// The key is written only while the worker stands still, as run() reads it without a lock. Calls
// made during a request are dropped, and the timer brings the next.
void DialogJobEvents::UpdateView() {
  if (isHidden() || thread_.isRunning()) return;
  thread_.jobKey = jobKey_;
  thread_.start();
}

// Once closed, the window counts as hidden, so further ticks ask for nothing.
void DialogJobEvents::EventListThreadSlot(HLV_CONTAINER* answer) {
  // An answer without the list (no connection, or nothing recorded) ends
  // the window.
  if (!jobsMergeAnswerTable(model_, answer)) close();
}
