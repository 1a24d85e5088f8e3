/*
 * Keeps one small table window filled from a worker thread. The constructor and the timer call
 * UpdateView, which hands the job QID to the thread; run stores the answer and signals, and the
 * connected lambda passes it on to ResourceListSlot, which merges it into the model or closes the
 * window. Columns flagged for callback text get their cells from resourceCell.
 */
#include "kestrin/jobs/dialog_job_resources.h"

#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "cloudapi/core/requests_jobs.h"
#include "halvex/core/time_text.h"
#include "kestrin/jobs/job_cells.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kWindowName = "DialogJobResources";

QString renderTimeText(uint32_t seconds) {
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvDurationTextHours(0, seconds, text, sizeof text));
}

// Has one case for each column added with VIEW_COLUMN_CALLBACK_TEXT; a new column with that flag
// needs its own case, or it gets an invalid QVariant.
QVariant resourceCell(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole) return {};
  switch (column->key) {
    case JOB_RESOURCE_TIME:
      return jobsTimeText(jobsNumber(row, JOB_RESOURCE_TIME));
    case JOB_RESOURCE_KIND:
      return QString::fromUtf8(resourceTypeName(static_cast<RESOURCE_TYPE>(jobsNumber(row, JOB_RESOURCE_KIND))));
    case JOB_RESOURCE_RENDER_TIME:
      return renderTimeText(jobsNumber(row, JOB_RESOURCE_RENDER_TIME));
    default:
      return {};
  }
}

}  // namespace

void ResourceListThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  // A null answer is stored and signalled too, because ResourceListSlot has to see it to close the
  // window.
  answers.put(zqvCloudResourceList(session.host(), session.port(), jobsText(jobQid).c_str()));
  emit ResourceListSignal();
}

DialogJobResources::DialogJobResources(QString jobQid, QWidget* parent)
    : QDialog(parent), jobQid_(std::move(jobQid)) {
  setObjectName("DialogJobResources");
  resize(400, 300);
  setSizeGripEnabled(true);
  setWindowTitle("Job Resources");
  setWindowFlags(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  tableView = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView);

  model_ = new CTableViewModel(this);
  model_->AddColumn(JOB_RESOURCE_INDEX, "Index", "", VIEW_COLUMN_INTEGER_KEY);
  model_->AddColumn(JOB_RESOURCE_TIME, "Time", "", VIEW_COLUMN_CALLBACK_TEXT);
  model_->AddColumn(JOB_RESOURCE_KIND, "Type", "", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_ALIGN_CENTER);
  model_->AddColumn(JOB_RESOURCE_PROFILE, "Profile", "", VIEW_COLUMN_ALIGN_LEFT);
  model_->AddColumn(JOB_RESOURCE_CREDITS, "Render Credits", "", 0);
  model_->AddColumn(JOB_RESOURCE_RENDER_TIME, "Render Time", "", VIEW_COLUMN_CALLBACK_TEXT);
  model_->SetupView(JOB_RESOURCE_INDEX, tableView, resourceCell, this);

  // With this as context the lambda runs on the GUI thread, though run emits on the worker. It is
  // connected before the first UpdateView, so that no answer goes unheard.
  connect(&thread_, &ResourceListThread::ResourceListSignal, this,
          [this] { jobsDeliver(thread_.answers, this, &DialogJobResources::ResourceListSlot); });
  timer_ = jobsStartTimer(this, HLV_SETTING_JOBS_RESOURCES_REFRESH_MS, &DialogJobResources::UpdateView);
  UpdateView();
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogJobResources::~DialogJobResources() {
  uiSaveWindowGeometry(kWindowName, this);
  // Waiting is needed because Qt aborts the program when a QThread is destroyed while it runs.
  timer_->stop();
  thread_.wait();
}

void DialogJobResources::UpdateView() {
  // The charges go on while the window is hidden: it asks whether or not
  // it is shown.
  if (thread_.isRunning()) return;
  // Written only while run is not reading it. A tick during a request is dropped, not queued.
  thread_.jobQid = jobQid_;
  thread_.start();
}

void DialogJobResources::ResourceListSlot(HLV_CONTAINER* answer) {
  // An answer without the list (no connection, or nothing recorded) ends
  // the window.
  if (!jobsMergeAnswerTable(model_, answer)) close();
}
