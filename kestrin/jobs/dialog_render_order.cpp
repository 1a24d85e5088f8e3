/*
 * Shows one render queue's jobs as a numbered list the user can rearrange, and sends the resulting
 * numbers on request. A worker thread fetches the job list; the GUI thread then sorts it, drops
 * the other queues' jobs, numbers the rest and hands them to the table model. Choosing a queue or
 * an ordering does not touch the rows: it starts a read, and the choice takes effect when the list
 * arrives. The move buttons instead swap numbers in the model's rows. Both paths meet in
 * CLOUD_JOB_USER_RENDER_ORDER, by which the view is sorted and which Apply sends.
 */
#include "kestrin/jobs/dialog_render_order.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_jobs.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/dialog_change_priority.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/jobs/job_display.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

// Doubles as the object name and the key for saving and restoring the geometry, so both calls have
// to use the same text.
const char* const kWindowName = "DialogRenderOrder";
constexpr int kChangeQueue = 0;
constexpr int kButtonsMs = 100;

struct OrderColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
const OrderColumn kColumns[] = {
    {CLOUD_JOB_JOB_ID, "Job Identifier", 0x71},
    {CLOUD_JOB_STATE, "State", 0x70},
    {CLOUD_JOB_FRAMES, "Frames", 0x62},
    {CLOUD_JOB_USER_RENDER_ORDER, "Render Order", 0x110},
    {CLOUD_JOB_PCT_COMPLETE, "Progress", 0x90},
    {CLOUD_JOB_PRIORITY, "Render Qeueue", 0x170},
    {CLOUD_JOB_AVG_PROCESSING_TIME, "Average Render Times", 0x170},
    {CLOUD_JOB_USER_NAME, "Submitted by", 0x60},
};

struct OrderButton {
  const char* name;
  const char* text;
  const char* icon;
};
// The names are more than labels: connectSlotsByName pairs them with the on_..._clicked slots, and
// buildForm finds the three move buttons by them. Renaming one without its slot leaves the button
// dead. A null icon means text only.
const OrderButton kMoveButtons[] = {
    {"pushButtonMoveToTop", "Move ToTop", ":/icons/submit.png"},
    {"pushButtonMoveUp", "Move Up", ":/icons/Arrow Up.png"},
    {"pushButtonMoveDown", "Move Down", ":/icons/Arrow Down.png"},
    {"pushButtonLeastFrames", "Order By  Least  Frames", nullptr},
    {"pushButtonMostFrames", "Order By  Most Frames", nullptr},
    {"pushButtonLowRenderTimes", "Order By Lowest Render Times", nullptr},
    {"pushButtonHighRenderTimes", "Order By Highest  Render Times", nullptr},
};

// Sorts the list's jobs by an integer object; jobs of equal values keep
// their order.
void sortStable(HLV_LIST* list, HLV_CONTAINER_OID key, bool descending) {
  std::vector<HLV_CONTAINER*> jobs;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(list))) jobs.push_back(job);
  // Both comparisons are strict, as std::stable_sort requires; with >= equal jobs would break its
  // contract. Descending compares the other way instead of reversing an ascending result, so frame
  // counts 30, 10, 30 become 30, 30, 10 with the two 30s still in their earlier sequence.
  std::stable_sort(jobs.begin(), jobs.end(), [key, descending](HLV_CONTAINER* a, HLV_CONTAINER* b) {
    const uint32_t x = jobsNumber(a, key), y = jobsNumber(b, key);
    return descending ? x > y : x < y;
  });
  for (HLV_CONTAINER* job : jobs) hlvListAdd(list, job);
}

// Writes 1, 2, 3 ... over the stored orders in the list's present sequence, so it has to run after
// the sort whose result it records.
void renumber(HLV_LIST* list) {
  if (!hlvListLock(list)) return;
  uint32_t order = 0;
  HLV_LIST_POS cursor = nullptr;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor)))
    hlvContainerSet(job, CLOUD_JOB_USER_RENDER_ORDER, ++order);
  hlvListUnlock(list);
}

}  // namespace

// Runs on the worker thread. The answer is put into jobs before the signal is emitted, since the
// receiver takes it from there; the dialog is the connection's context object, so the delivery
// runs in the GUI thread.
void GetQueueThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  jobs.put(zqvCloudGetJobQueue(session.cid.c_str()));
  emit GetQueueThreadSignel();
}

// The form comes first because the table setup needs tableView, and the signals are connected
// before the worker starts so that its answer cannot be missed. UpdateButtons is called once by
// hand, or the move buttons would stay enabled until the first timer tick. Restoring the geometry
// last lets a saved size replace the default one from buildForm.
DialogRenderOrder::DialogRenderOrder(QWidget* parent) : QDialog(parent) {
  model_ = new CTableViewModel(this);
  buildForm();
  setUpTable();
  connect(model_, &CTableViewModel::MenuEnable, this, &DialogRenderOrder::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogRenderOrder::MenuEvent);
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &DialogRenderOrder::UpdateButtons);
  connect(&queueThread_, &GetQueueThread::GetQueueThreadSignel, this,
          [this] { jobsDeliver(queueThread_.jobs, this, &DialogRenderOrder::GetQueueThreadSignel); });
  connect(comboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &DialogRenderOrder::currentIndexChanged);
  connect(&priorityThread_, &JobPriorityThread::JobPriorityThreadSignal, this, &DialogRenderOrder::UpdateView);
  timer_->start(kButtonsMs);
  UpdateButtons();
  queueThread_.start(QThread::InheritPriority);
  uiRestoreWindowGeometry(kWindowName, this);
}

// Both waits must finish before the thread members are destroyed, as Qt aborts the program when a
// QThread object goes while its thread still runs. Closing the dialog can therefore block until a
// pending request returns.
DialogRenderOrder::~DialogRenderOrder() {
  timer_->stop();
  uiSaveWindowGeometry(kWindowName, this);
  queueThread_.wait();
  priorityThread_.wait();
}

void DialogRenderOrder::buildForm() {
  setObjectName(kWindowName);
  setWindowTitle("Job Render Order");
  setWindowFlags(Qt::Tool);
  resize(682, 402);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(uiNamedWidget<QLabel>("label", "Render Queue:", this));
  comboBox = uiNamedWidget<QComboBox>("comboBox", this);
  comboBox->setMinimumWidth(250);
  top->addWidget(comboBox);
  top->addStretch(1);
  layout->addLayout(top);

  auto* middle = new QHBoxLayout;
  tableView = uiNamedWidget<QTableView>("tableView", this);
  middle->addWidget(tableView, 1);
  auto* column = new QVBoxLayout;
  for (const OrderButton& b : kMoveButtons) {
    auto* button = uiNamedWidget<QPushButton>(b.name, b.text, this);
    if (b.icon) button->setIcon(QIcon(b.icon));
    column->addWidget(button);
  }
  column->addStretch(1);
  column->addWidget(uiNamedWidget<QPushButton>("pushButtonClearRenderOrder", "Clear Render Order", this));
  middle->addLayout(column);
  layout->addLayout(middle, 1);
  pushButtonMoveToTop = findChild<QPushButton*>("pushButtonMoveToTop");
  pushButtonMoveUp = findChild<QPushButton*>("pushButtonMoveUp");
  pushButtonMoveDown = findChild<QPushButton*>("pushButtonMoveDown");

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(uiNamedWidget<QPushButton>("pushButtonApply", "Apply", this));
  bottom->addStretch(1);
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_8", "Cance", this);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connects by object name, so it has to come after the buttons are created. The Cancel button
  // has no slot named after it and is connected by hand above.
  QMetaObject::connectSlotsByName(this);
}

void DialogRenderOrder::setUpTable() {
  for (const OrderColumn& column : kColumns) model_->AddColumn(column.key, column.title, "", column.flags);
  model_->SetupView(CLOUD_JOB_JOB_ID, tableView, jobTableRowData, nullptr);
  model_->SortByKey(CLOUD_JOB_USER_RENDER_ORDER, Qt::AscendingOrder);
  model_->AddMenuItem(kChangeQueue, "Change render queue...", VIEW_MENU_ITEM_ACTION);
  model_->AddMenuSeparator();
}

// Owns the list and destroys it once the model has been updated. The steps depend on each other:
// the sort by stored order decides the numbers keepQueue gives, and applyOrdering then works on
// the current queue's jobs alone. A null answer leaves the rows, the read count and a pending
// ordering as they were.
void DialogRenderOrder::GetQueueThreadSignel(HLV_LIST* jobs) {
  if (!jobs) return;
  ++reads_;
  sortStable(jobs, CLOUD_JOB_USER_RENDER_ORDER, false);
  keepQueue(jobs);
  applyOrdering(jobs);
  model_->UpdateContainerList(jobs);
  hlvContainerListDestroy(jobs);
  showOrder();
}

// Adds the queues met to the combo box and keeps the jobs of the current
// one, numbered in the list's order; the others are freed.
void DialogRenderOrder::keepQueue(HLV_LIST* jobs) {
  if (!hlvListLock(jobs)) return;
  uint32_t order = 1;
  HLV_LIST_POS cursor = nullptr;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(jobs, &cursor))) {
    // Queues are told apart by their display name, both in the combo box and in the comparison
    // below. The comparison uses the text current at delivery, so a choice made while a read was
    // running still counts.
    const QString queue = uiRenderQueueName(jobsNumber(job, CLOUD_JOB_PRIORITY));
    if (comboBox->findText(queue, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
      // The first queue becomes current without a second read.
      const QSignalBlocker quiet(comboBox);
      comboBox->addItem(queue);
    }
    if (queue == comboBox->currentText()) {
      // Numbering closes the gaps left by other queues: stored orders 2, 5 and 9 in this queue
      // become 1, 2 and 3. The moves rely on this, as they look for a neighbour at exactly one
      // place more or less.
      hlvContainerSet(job, CLOUD_JOB_USER_RENDER_ORDER, order++);
      continue;
    }
    // The job is taken out through the cursor before it is freed, so that the walk does not go on
    // from a freed record.
    hlvListRemoveCurrent(jobs, &cursor);
    hlvContainerFree(job);
  }
  hlvListUnlock(jobs);
}

// Carries out the ordering chosen by a button, once: it is reset at the end, so a later read shows
// the stored order again. Frame orderings compare CLOUD_JOB_NUM_FRAMES, not the CLOUD_JOB_FRAMES
// value shown in the table.
void DialogRenderOrder::applyOrdering(HLV_LIST* jobs) {
  switch (ordering_) {
    case kNoOrdering:
      return;
    case kLeastFrames:
    case kMostFrames:
      sortStable(jobs, CLOUD_JOB_NUM_FRAMES, ordering_ == kMostFrames);
      break;
    case kLowestRenderTimes:
    case kHighestRenderTimes:
      sortStable(jobs, CLOUD_JOB_AVG_PROCESSING_TIME, ordering_ == kHighestRenderTimes);
      break;
  }
  renumber(jobs);
  ordering_ = kNoOrdering;
}

void DialogRenderOrder::showOrder() {
  model_->SortByKey(CLOUD_JOB_USER_RENDER_ORDER, Qt::AscendingOrder);
  model_->Refresh();
}

// Starts no second read while one is running. The running one serves the new request too, because
// queue and ordering are looked at only on delivery.
void DialogRenderOrder::UpdateView() {
  if (!queueThread_.isRunning()) queueThread_.start(QThread::InheritPriority);
}

void DialogRenderOrder::currentIndexChanged(int) { UpdateView(); }

// Called by the timer every 100 ms. Moving up or down needs exactly one selected row; moving to
// the top accepts several but acts on the first.
void DialogRenderOrder::UpdateButtons() {
  const int selected = model_->GetSelectedRows().size();
  pushButtonMoveUp->setEnabled(selected == 1);
  pushButtonMoveDown->setEnabled(selected == 1);
  pushButtonMoveToTop->setEnabled(selected >= 1);
}

void DialogRenderOrder::MenuEnable(int id, bool* enabled, bool* visible) {
  if (id != kChangeQueue) return;
  *visible = true;
  *enabled = !model_->GetSelectedContainers().isEmpty();
}

void DialogRenderOrder::MenuEvent(int id) {
  if (id != kChangeQueue) return;
  DialogChangePriority dialog(this);
  if (dialog.exec() != QDialog::Accepted) return;
  // The selection is read after the dialog closes, since a list may have been delivered while exec
  // ran its event loop. The running check keeps the worker's fields from being overwritten while
  // it uses them.
  const QStringList qids = selectedQids();
  if (qids.isEmpty() || priorityThread_.isRunning()) return;
  priorityThread_.qids = qids;
  priorityThread_.renderQueue = dialog.renderQueue();
  priorityThread_.start(QThread::InheritPriority);
  UpdateView();
}

QStringList DialogRenderOrder::selectedQids() const {
  QStringList qids;
  for (HLV_CONTAINER* job : model_->GetSelectedContainers()) qids << uiContainerText(job, CLOUD_JOB_QID);
  return qids;
}

void DialogRenderOrder::orderBy(Ordering ordering) {
  ordering_ = ordering;
  UpdateView();
}

void DialogRenderOrder::on_pushButtonLeastFrames_clicked() { orderBy(kLeastFrames); }
void DialogRenderOrder::on_pushButtonMostFrames_clicked() { orderBy(kMostFrames); }
void DialogRenderOrder::on_pushButtonLowRenderTimes_clicked() { orderBy(kLowestRenderTimes); }
void DialogRenderOrder::on_pushButtonHighRenderTimes_clicked() { orderBy(kHighestRenderTimes); }

// The neighbour is given the job's number before the job's own is overwritten; the other way round
// both would end at `other`. Moving the job at 2 up to 1 leaves the former first at 2.
bool DialogRenderOrder::exchange(HLV_CONTAINER* job, uint32_t other) {
  HLV_CONTAINER* neighbour = model_->FindContainer(CLOUD_JOB_USER_RENDER_ORDER, static_cast<int>(other));
  if (!job || !neighbour) return false;
  hlvContainerSet(neighbour, CLOUD_JOB_USER_RENDER_ORDER, jobsNumber(job, CLOUD_JOB_USER_RENDER_ORDER));
  hlvContainerSet(job, CLOUD_JOB_USER_RENDER_ORDER, other);
  return true;
}

void DialogRenderOrder::on_pushButtonMoveUp_clicked() {
  for (const QString& qid : selectedQids()) {
    HLV_CONTAINER* job = model_->FindContainerStr(CLOUD_JOB_QID, qid);
    const uint32_t order = jobsNumber(job, CLOUD_JOB_USER_RENDER_ORDER);
    // Stops at the top place. It also keeps the unsigned order - 1 from wrapping to 4294967295
    // when the order is 0.
    if (order <= 1) break;
    exchange(job, order - 1);
  }
  showOrder();
}

void DialogRenderOrder::on_pushButtonMoveDown_clicked() {
  for (const QString& qid : selectedQids()) {
    HLV_CONTAINER* job = model_->FindContainerStr(CLOUD_JOB_QID, qid);
    // The last job has no neighbour one place further, so exchange returns false and nothing
    // changes.
    exchange(job, jobsNumber(job, CLOUD_JOB_USER_RENDER_ORDER) + 1);
  }
  showOrder();
}

// Swaps with the first job rather than shifting the ones between: with A, B, C, D at 1 to 4,
// moving D up gives D, B, C, A.
void DialogRenderOrder::on_pushButtonMoveToTop_clicked() {
  const QStringList qids = selectedQids();
  if (qids.isEmpty()) return;
  exchange(model_->FindContainerStr(CLOUD_JOB_QID, qids.first()), 1);
  showOrder();
}

// Builds one text of QID and number pairs, such as "a|1,b|2," with a comma after the last pair
// too. Without a list to copy, nothing is sent and the dialog stays open.
void DialogRenderOrder::on_pushButtonApply_clicked() {
  HLV_LIST* rows = model_->GetContainerListCopy();
  if (!rows) return;
  QString order;
  if (hlvListLock(rows)) {
    HLV_LIST_POS cursor = nullptr;
    while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(rows, &cursor)))
      order += uiContainerText(job, CLOUD_JOB_QID) + "|" +
               QString::number(jobsNumber(job, CLOUD_JOB_USER_RENDER_ORDER)) + ",";
    hlvListUnlock(rows);
  }
  hlvContainerListDestroy(rows);
  const ShellSessionCopy session = shellSessionCopy();
  zqvCloudSetRenderOrder(session.host(), session.port(), jobsText(order).c_str());
  accept();
}

void DialogRenderOrder::on_pushButtonClearRenderOrder_clicked() {
  if (uiMessageBox(QMessageBox::Information, this, windowTitle(), "Clear render order for all jobs ?\n",
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  QString studio;
  {
    // The studio name is copied under the lock, and the inner scope releases it before the request
    // goes out, so other users of the session values do not wait for the network.
    QMutexLocker locked(&g_sessionValuesLock);
    studio = g_sessionStudioName;
  }
  const ShellSessionCopy session = shellSessionCopy();
  zqvCloudClearRenderOrder(session.host(), session.port(), jobsText(studio).c_str());
  accept();
}
