/*
 * Shows activity records in a sorted table and fetches them on a worker thread. The timer, the
 * button and the show event all go through UpdateView, which starts the thread if no request is
 * running. The thread stores its answer, then signals, and the dialog passes the answer to
 * ActivityThreadSlot on the GUI thread, which merges it into the model and frees it.
 */
#include "kestrin/jobs/dialog_activity.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "cloudapi/core/requests_accounts.h"
#include "halvex/container/container_list.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

namespace {

QVariant activityCell(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole) return {};
  const uint32_t value = jobsNumber(row, column->key);
  // The three cases are the columns registered with VIEW_COLUMN_CALLBACK_TEXT; the comment column
  // lacks that flag and has no text here.
  switch (column->key) {
    case ACTIVITY_TIME:
      return jobsTimeText(value);
    case ACTIVITY_LEVEL:
      return QString::fromUtf8(activityLevelName(static_cast<USER_ACTIVITY_LEVEL>(value)));
    case ACTIVITY_KIND:
      return QString::fromUtf8(activityTypeName(static_cast<USER_ACTIVITY_TYPE>(value)));
    default:
      return {};
  }
}

}  // namespace

void ActivityThread::run() {
  // The local copy keeps the host and cid strings alive for the whole request, even if the shell's
  // session changes meanwhile.
  const ShellSessionCopy session = shellSessionCopy();
  answers.put(zqvCloudUserActivityList(session.host(), session.port(), session.cid.c_str()));
  // Emitted after the answer is stored, because the receiving side reads it from answers.
  emit ActivityThreadSignal();
}

DialogActivity::DialogActivity(QWidget* parent) : QDialog(parent) {
  setObjectName("DialogActivity");
  resize(459, 115);
  setWindowTitle("Activity");
  setStyleSheet(kJobsDialogStyle);
  setAcceptDrops(true);
  setWindowFlags(Qt::Tool);
  auto* layout = new QVBoxLayout(this);
  tableView = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView);
  auto* row = new QHBoxLayout;
  row->addWidget(uiNamedWidget<QPushButton>("pushButtonUpdate", "Update", this));
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  layout->addLayout(row);
  // Connects on_pushButtonUpdate_clicked by the button's object name, so it must come after the
  // button is created and named; there is no explicit connect for it.
  QMetaObject::connectSlotsByName(this);

  model_ = new CTableViewModel(this);
  model_->AddColumn(ACTIVITY_TIME, "Time", "", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_INTEGER_KEY);
  model_->AddColumn(ACTIVITY_LEVEL, "Type", "", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_ALIGN_CENTER);
  model_->AddColumn(ACTIVITY_KIND, "Event", "", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_ALIGN_CENTER);
  model_->AddColumn(ACTIVITY_COMMENT, "Comment", "", VIEW_COLUMN_ALIGN_LEFT);
  model_->SetupView(ACTIVITY_TIME, tableView, activityCell, this);
  model_->SortByKey(ACTIVITY_TIME, Qt::DescendingOrder);

  connect(model_, &CTableViewModel::MenuEnable, this, &DialogActivity::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogActivity::MenuEvent);
  connect(&thread_, &ActivityThread::ActivityThreadSignal, this,
          [this] { jobsDeliver(thread_.answers, this, &DialogActivity::ActivityThreadSlot); });
  timer_ = jobsStartTimer(this, HLV_SETTING_JOBS_ACTIVITY_REFRESH_MS, &DialogActivity::UpdateView);
  UpdateView();
  uiTranslateDialog(this);
}

// The timer stops first so that no tick starts another request. The wait is needed because
// destroying a QThread that is still running aborts the program; it blocks until the current
// request returns.
DialogActivity::~DialogActivity() {
  timer_->stop();
  thread_.wait();
}

void DialogActivity::UpdateView() {
  // A call that is turned away is not queued; the next tick, click or show tries again.
  if (isHidden() || !g_cloudSession || thread_.isRunning()) return;
  thread_.start();
}

void DialogActivity::on_pushButtonUpdate_clicked() { UpdateView(); }

void DialogActivity::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt has already cleared the hidden state when this event arrives, so the isHidden() test lets
  // the request through.
  UpdateView();
}

// Null empties the table, so a failed request does not leave old rows standing. Any other list
// belongs to this slot and is destroyed once the model has merged it.
void DialogActivity::ActivityThreadSlot(HLV_LIST* activities) {
  if (!activities) {
    model_->Clear();
    return;
  }
  model_->UpdateContainerList(activities);
  hlvContainerListDestroy(activities);
}

void DialogActivity::MenuEnable(int, bool*, bool*) {}

void DialogActivity::MenuEvent(int) {}
