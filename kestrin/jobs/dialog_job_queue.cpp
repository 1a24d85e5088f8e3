/*
 * Runs the job queue tab: a splitter with upload, job and download panes above a row of buttons,
 * plus a strip of preview images. A refresh timer calls UpdateView, which starts queueThread_
 * unless it is still running, and the thread's signals bring the lists back to JobQueueThreadSlot
 * and TransferQueueThreadSlot. The job slot filters and counts the list into one Sums, fills the
 * view in use, then hands the sums to the panel, the status bars and the shared counters. The
 * transfer slot fills or hides the two outer panes and then sizes the splitter again. A second,
 * faster timer keeps the buttons in step with the selection.
 */
#include "kestrin/jobs/dialog_job_queue.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container_list.h"
#include "halvex/core/frames.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/jobs/job_display.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/shell_text.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/names.h"

namespace {

// Registry value that keeps the view mode: 1 lists by shot, and anything else read back means the
// flat table.
const char* const kShotModeValue = "QueueShotMode";
const char* const kFilterStyle = "QLineEdit { background-color: rgb(24,24,24); }";
const char* const kStatusStyle =
    "QLabel {font-size: 12px;font-family:Ariel;font-weight:bold;  background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0 rgb(45,45,45), stop: 1 rgb(45,45,45));}";
const char* const kNoJobsStyle =
    "QLabel {font-size: 42px;font-family:Ariel;font-weight:bold; color: rgb(128,128,128); background-color: "
    "rgb(40,40,40);}";
const char* const kButtonStyle =
    "QPushButton {font-size: 12px;font-family:Ariel;font-weight:bold; background-color: qlineargradient(x1: 0, "
    "y1: 0, x2: 0, y2: 1, stop: 0 rgb(60,60,60), stop: 1 rgb(60,60,60));}";
const char* const kCellProgressStyle =
    "QProgressBar { font-weight: bold; color: white; font-size:8pt; border: 1px solid rgb(60,60,60); "
    "border-radius: 4px;background-color: #303030; text-align: center;} QProgressBar::chunk {background-color: "
    "rgb(79,197,226); margin: 0.9px; border-radius: 4px;}";
const char* const kSuspendIcon = ":/ksn/Images/pause.png";
const char* const kResumeIcon = ":/ksn/Images/play.png";

// The limit counts layout items, not images, and each preview adds two, a picture and its caption.
// The check runs before the adding, so the grid levels off at 2002 items, which is 1001 images.
constexpr int kPreviewWidth = 320, kPreviewLimit = 2000;
// Splitter indexes. They hold only while buildForm adds the panes in this same order.
constexpr int kUploadPane = 0, kJobPane = 1, kDownloadPane = 2;

// Bits and states the tab reads of a job.
constexpr uint32_t kFlagRenderData = 0x1, kFlagLowCredit = 0x40000;
// A job state below 9 counts as still preparing. The render state is looked at for suspension only
// once the job state is exactly 9.
constexpr uint32_t kStateRenderQueue = 9, kRenderStateRendering = 2, kRenderStateSuspended = 3;

// One column of a view. The key both picks the object read from a row's container and names the
// column in later calls such as SetColumnColors.
struct JobColumn {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};
// Both job views are given these columns in this order, so a new entry shows up in the tree and in
// the table alike.
const JobColumn kJobColumns[] = {
    {CLOUD_JOB_JOB_ID, "Job Identifier", 0x31},
    {CLOUD_JOB_SUBMIT_TIME, "Submit Time", 0x50},
    {CLOUD_JOB_SCENE_FILE, "Scene File", 0x10},
    {CLOUD_JOB_JOB_DESCRIPTION, "Description", 0x00},
    {CLOUD_JOB_APPLICATION_PROFILE, "Application Profile", 0x22},
    {CLOUD_JOB_STATE, "State", 0xB0},
    {CLOUD_JOB_PCT_COMPLETE, "Progress", 0xD0},
    {CLOUD_JOB_FRAMES, "Frames", 0x32},
    {CLOUD_JOB_QUEUE_POSTION, "Queue Position", 0x150},
    {CLOUD_JOB_USER_RENDER_ORDER, "Render Order", 0x110},
    {CLOUD_JOB_NUM_SLICES_DOWNLOADED, "Download", 0xD0},
    {CLOUD_JOB_PRIORITY, "Render Queue", 0x150},
    {CLOUD_JOB_ENQUEUE_TIME, "Queue Time", 0x150},
    {CLOUD_JOB_AVG_PROCESSING_TIME, "Average Render Times", 0x150},
    {CLOUD_JOB_RENDER_CREDITS, "Render Credits", 0x30},
    {CLOUD_JOB_REQUEUE_SLICE_CREDITS, "Requeue Credits", 0x00},
    {CLOUD_JOB_RESOURCE_CREDITS, "Resource Credits", 0x10},
    {CLOUD_JOB_DELIVERY_METHOD, "Delivery Method", 0x10},
    {CLOUD_JOB_USER_NAME, "Submitted by", 0x40},
};
// UpdateView hides these while g_sessionShowCredits is off.
constexpr HLV_CONTAINER_OID kCreditColumns[] = {CLOUD_JOB_RENDER_CREDITS, CLOUD_JOB_REQUEUE_SLICE_CREDITS,
                                                CLOUD_JOB_RESOURCE_CREDITS};

// The user transfer entry's objects the transfer tables show.
constexpr HLV_CONTAINER_OID kTransferId = 0x70000, kTransferProtocol = 0x10002, kTransferType = 0x10005,
                            kTransferPercent = 0x10007;
// The transfer tables have no column file: every column shows.
const JobColumn kTransferColumns[] = {
    {kTransferProtocol, "Protocol", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_SHOWN},
    {kTransferType, "Type", VIEW_COLUMN_CALLBACK_TEXT | VIEW_COLUMN_SHOWN},
    {0x70006, "Identifier", VIEW_COLUMN_SHOWN},
    {kTransferPercent, "Pct Complete", VIEW_COLUMN_PAINTED_PROGRESS | VIEW_COLUMN_SHOWN},
    {0x7000C, "BitRate", VIEW_COLUMN_SHOWN},
    {0x70008, "ETA", VIEW_COLUMN_SHOWN},
    {0x10009, "Time Queued", VIEW_COLUMN_SHOWN},
    {0xA000A, "File Count", VIEW_COLUMN_SHOWN},
    {0xA000B, "Byte Count", VIEW_COLUMN_SHOWN},
};

const QColor kBarColour(79, 197, 226, 200), kBarFade(79, 197, 226, 170);

// Supplies the cells that need more than the stored value. The percentage goes out as a number
// under the progress role, and protocol and type are turned from codes into names. Everything else
// gets an empty QVariant, so another column flagged for callback text needs its own branch here.
QVariant transferCellData(QTableView*, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex&, int role,
                          void*) {
  const uint32_t value = jobsNumber(row, column->key);
  if (role == CTableViewModel::kProgressRole && column->key == kTransferPercent) return value;
  if (role != Qt::DisplayRole) return {};
  if (column->key == kTransferProtocol) return QString::fromUtf8(xportTypeName(static_cast<XPORT_TYPE>(value)));
  if (column->key == kTransferType) return QString::fromUtf8(transferTypeName(static_cast<TRANSFER_TYPE>(value)));
  return {};
}

// Works in double, so multiplying a large byte count by 100 cannot wrap. The fraction is cut off,
// not rounded: 199 of 200 gives 99. A zero whole gives 0, and a part larger than the whole gives
// more than 100, which callers must cap where it matters.
uint32_t percent(uint64_t part, uint64_t whole) {
  return whole ? static_cast<uint32_t>(static_cast<double>(part) * 100.0 / static_cast<double>(whole)) : 0;
}

// The icon may be null, as for the filter's Clear button. The name matters beyond styling, because
// connectSlotsByName finds buttons by it.
QPushButton* formButton(const char* name, const char* text, const char* icon, QWidget* parent) {
  auto* button = uiNamedWidget<QPushButton>(name, text, parent);
  if (icon) button->setIcon(QIcon(icon));
  button->setStyleSheet(kButtonStyle);
  return button;
}

// Setting the layout on the pane also makes the pane the parent of the widgets in it, so those
// created with the dialog as parent move over here. The layout must not belong to another widget
// yet.
QWidget* paneOf(QWidget* parent, QBoxLayout* layout) {
  auto* pane = new QWidget(parent);
  pane->setLayout(layout);
  layout->setContentsMargins(0, 0, 0, 0);
  return pane;
}

// The row's spaces give way first when the tab is narrow (a 1366-pixel
// screen has no room for every button at its full width and the spaces).
QSpacerItem* shrinkingSpace(int width) { return new QSpacerItem(width, 20, QSizePolicy::Preferred, QSizePolicy::Minimum); }

// Ignores case and reads the first text as UTF-8. A null pointer becomes an empty text instead of
// failing.
bool sameText(const char* a, const QString& b) { return b.compare(QString::fromUtf8(a), Qt::CaseInsensitive) == 0; }

}  // namespace

// The totals of one refresh, filled by countJobs and then only read. With no list they all stay
// zero, which is what resets the counters and hides the jobs bar.
struct DialogJobQueue::Sums {
  // The panel's totals count every job, filtered ones too.
  uint64_t panelSlices = 0, panelDownloaded = 0, panelDone = 0, syncTotal = 0, syncUploaded = 0;
  // The main window's counters and the summary, over the listed jobs.
  uint32_t preparing = 0, queued = 0, ftp = 0, rendering = 0;
  // listed and queued both rise once for each kept job, so they are equal; one feeds the summary
  // line, the other the shared counter.
  uint32_t listed = 0, nodes = 0, slices = 0, frames = 0, pending = 0, downloaded = 0;
  // Only jobs whose user name and CID both match the session count here.
  uint32_t mySlicesDone = 0, mySlices = 0, myJobs = 0, myFrames = 0;
};

// The order of the steps matters. buildForm makes the widgets the view setup needs, connectAll
// makes the timers started below, and restoreShotMode already clears and refreshes the views.
// mainWindow_ is null when the parent is of another class, so its uses are guarded.
DialogJobQueue::DialogJobQueue(QWidget* parent) : QDialog(parent), mainWindow_(qobject_cast<MainWindow*>(parent)) {
  uploads_ = new CTableViewModel(this);
  downloads_ = new CTableViewModel(this);
  buildForm();
  setUpJobViews();
  setUpTransferViews();
  connectAll();
  setUpActions();
  restoreShotMode();
  buttonTimer_->start(100);
  UpdateButtons();
  refreshTimer_->start(static_cast<int>(hlvScaleMs(hlvSettingInt(HLV_SETTING_JOBS_QUEUE_REFRESH_MS))));
  // restoreShotMode has already asked for a refresh. While that one is running, this call starts
  // no second one.
  UpdateView();
  // The transfer tables stay out of sight until a list with entries arrives.
  for (QWidget* hidden : std::initializer_list<QWidget*>{labelUpload, tableViewUploads, labelDownload,
                                                         tableViewDownloads})
    hidden->hide();
  uiTranslateDialog(this);
  splitter->setChildrenCollapsible(false);
  splitter->widget(kUploadPane)->hide();
  // The panes are hidden before the fitting, because FitSplitterPanes gives a hidden transfer pane
  // no height.
  splitter->widget(kDownloadPane)->hide();
  FitSplitterPanes();
}

// The workers are members of the dialog, and Qt aborts the program when a QThread object is
// destroyed while its thread runs. So the destructor waits for each of them, without a time limit,
// and closing can take as long as the slowest running request.
DialogJobQueue::~DialogJobQueue() {
  buttonTimer_->stop();
  refreshTimer_->stop();
  for (QThread* worker : std::initializer_list<QThread*>{&queueThread_, &cancelThread_, &stateThread_,
                                                         &restartThread_, &priorityThread_})
    worker->wait();
}

// Builds the whole form in code. Nothing is shown from data yet; showViews and showTransferPane
// later decide which of these widgets are visible.
void DialogJobQueue::buildForm() {
  setObjectName("DialogJobQueue");
  setWindowTitle("Dialog");
  resize(1268, 414);
  setStyleSheet(kJobsDialogStyle);
  setAcceptDrops(true);
  auto* layout = new QVBoxLayout(this);
  labelJobQueueStatus = uiNamedWidget<QLabel>("labelJobQueueStatus", "Cloud Render Queue:", this);
  labelJobQueueStatus->setStyleSheet(kStatusStyle);
  layout->addWidget(labelJobQueueStatus);

  splitter = uiNamedWidget<QSplitter>("splitter", Qt::Vertical, this);
  labelUpload = uiNamedWidget<QLabel>("labelUpload", "Content Upload:", this);
  tableViewUploads = uiNamedWidget<QTableView>("tableViewUploads", this);
  auto* uploadPane = new QVBoxLayout;
  uploadPane->addWidget(labelUpload);
  uploadPane->addWidget(tableViewUploads);
  splitter->addWidget(paneOf(splitter, uploadPane));

  tableViewJobs = uiNamedWidget<QTableView>("tableViewJobs", this);
  labelNoJobsQueued = uiNamedWidget<QLabel>("labelNoJobsQueued", "No Jobs Queued", this);
  labelNoJobsQueued->setAlignment(Qt::AlignCenter);
  labelNoJobsQueued->setStyleSheet(kNoJobsStyle);
  treeViewJobs = uiNamedWidget<QTreeView>("treeViewJobs", this);
  scrollArea = uiNamedWidget<QScrollArea>("scrollArea", this);
  // The form gives it a minimum of 360 and a maximum of 320; the minimum
  // holds, as it does in a layout.
  scrollArea->setFixedWidth(360);
  scrollArea->setMinimumHeight(200);
  scrollArea->setWidgetResizable(true);
  // All four share one row. The tree, the table and the "No Jobs Queued" label take turns, since
  // showViews leaves just one of them visible, while the preview strip can stand beside the tree
  // or the table.
  auto* jobPane = new QHBoxLayout;
  for (QWidget* widget : std::initializer_list<QWidget*>{tableViewJobs, labelNoJobsQueued, treeViewJobs, scrollArea})
    jobPane->addWidget(widget);
  splitter->addWidget(paneOf(splitter, jobPane));

  labelDownload = uiNamedWidget<QLabel>("labelDownload", "Content Download:", this);
  tableViewDownloads = uiNamedWidget<QTableView>("tableViewDownloads", this);
  auto* downloadPane = new QVBoxLayout;
  downloadPane->addWidget(labelDownload);
  downloadPane->addWidget(tableViewDownloads);
  splitter->addWidget(paneOf(splitter, downloadPane));
  // The stretch gives the splitter all spare height, so the status line and the button row keep
  // their own.
  layout->addWidget(splitter, 1);

  auto* row = new QHBoxLayout;
  checkBoxListJobsByShot = uiNamedWidget<QCheckBox>("checkBoxListJobsByShot", "List by shot  ", this);
  // At least 100 wide, and never narrower than its text.
  checkBoxListJobsByShot->setMinimumWidth(std::max(100, checkBoxListJobsByShot->sizeHint().width()));
  row->addWidget(checkBoxListJobsByShot);
  row->addItem(shrinkingSpace(20));
  row->addWidget(uiNamedWidget<QLabel>("labelJobQueueFilter", "Job Filter:", this));
  lineEditJobFilter = uiNamedWidget<QLineEdit>("lineEditJobFilter", this);
  lineEditJobFilter->setFixedWidth(200);
  lineEditJobFilter->setStyleSheet(kFilterStyle);
  row->addWidget(lineEditJobFilter);
  // No pointer is kept to this button; its click reaches the dialog through its name alone.
  row->addWidget(formButton("pushButtonClearJobFilter", "Clear", nullptr, this));
  row->addItem(shrinkingSpace(40));
  pushButtonChangePriority =
      formButton("pushButtonChangePriority", "Change Priority", ":/ksn/Images/KSN_ICON_SYNC.png", this);
  pushButtonEvents = formButton("pushButtonEvents", "Events", ":/ksn/Images/KSN_ICON_FRAMES.png", this);
  pushButtonSuspend = formButton("pushButtonSuspend", "Suspend", kSuspendIcon, this);
  pushButtonCancel = formButton("pushButtonCancel", "Cancel", ":/ksn/Images/cancel.png", this);
  pushButtonOpenProject =
      formButton("pushButtonOpenProject", "Open Project Dir", ":/ksn/Images/KSN_ICON_PROJECTS.png", this);
  pushButtonOpenOutput =
      formButton("pushButtonOpenOutput", "Open Output Dir", ":/ksn/Images/KSN_ICON_PROJECTS.png", this);
  for (QPushButton* button : {pushButtonChangePriority, pushButtonEvents, pushButtonSuspend, pushButtonCancel})
    row->addWidget(button);
  row->addItem(shrinkingSpace(40));
  row->addWidget(pushButtonOpenProject);
  row->addWidget(pushButtonOpenOutput);
  row->addStretch(1);
  pushButtonClearPreviews = uiNamedWidget<QPushButton>("pushButtonClearPreviews", "Clear", this);
  row->addWidget(pushButtonClearPreviews);
  layout->addLayout(row);

  scrollArea->hide();
  pushButtonClearPreviews->hide();
  // Created without a parent because setWidget below hands it to the scroll area. Its layout is
  // installed before that call, as QScrollArea needs in order to show the contents.
  auto* strip = new QWidget;
  strip->setObjectName("scrollAreaWidgetContents");
  previewGrid_ = new QGridLayout(strip);
  previewGrid_->setAlignment(Qt::AlignTop);
  previewGrid_->setContentsMargins(0, 0, 0, 0);
  scrollArea->setWidget(strip);
  // Must come last: it searches the children that exist at this moment for names matching
  // on_<name>_clicked. It wires the two Clear buttons, so renaming either one without its slot
  // silently cuts the connection.
  QMetaObject::connectSlotsByName(this);
}

// Fills tree and table from the same column list. Only the identifier's title differs, as the tree
// groups its jobs by shot name and that column heads the groups too.
void DialogJobQueue::setUpJobViews() {
  jobs_.SetColumnFile(g_settingsFolder + "/common_queue_cols.dat");
  for (const JobColumn& column : kJobColumns) {
    const bool id = column.key == CLOUD_JOB_JOB_ID;
    jobs_.tree.AddColumn(column.key, id ? "Scene name/Job Identifier" : column.title, "", column.flags);
    jobs_.table.AddColumn(column.key, column.title, "", column.flags);
  }
  jobs_.table.SetColumnStyleSheet(CLOUD_JOB_PCT_COMPLETE, kCellProgressStyle);
  jobs_.table.SetColumnStyleSheet(CLOUD_JOB_NUM_SLICES_DOWNLOADED, kCellProgressStyle);
  jobs_.tree.SetupView(CLOUD_JOB_JOB_ID, CLOUD_JOB_SHOT_NAME, treeViewJobs, jobTreeRowData, this);
  jobs_.tree.groupCallback = jobShotSummary;
  treeViewJobs->header()->resizeSection(1, 250);
  jobs_.table.SetupView(CLOUD_JOB_JOB_ID, tableViewJobs, jobTableRowData, this);
  for (HLV_CONTAINER_OID key : {CLOUD_JOB_STATE, CLOUD_JOB_PCT_COMPLETE, CLOUD_JOB_NUM_SLICES_DOWNLOADED})
    jobs_.table.SetColumnColors(key, kBarColour, kBarColour);
  jobs_.tree.SetColumnColors(CLOUD_JOB_NUM_SLICES_DOWNLOADED, kBarColour, kBarColour);
  jobs_.tree.SetColumnColors(CLOUD_JOB_PCT_COMPLETE, kBarColour, kBarFade);
  jobs_.table.SetColumnResizeMode(CLOUD_JOB_NUM_SLICES_DOWNLOADED, QHeaderView::Interactive);
  jobs_.PrintMissingTranslations();
}

// Both transfer tables share columns and callback. Rows are told apart by kTransferId, which is
// not itself a column.
void DialogJobQueue::setUpTransferViews() {
  for (CTableViewModel* model : {uploads_, downloads_}) {
    for (const JobColumn& column : kTransferColumns) model->AddColumn(column.key, column.title, "", column.flags);
    model->SetupView(kTransferId, model == uploads_ ? tableViewUploads : tableViewDownloads, transferCellData, this);
    model->SetColumnColors(kTransferPercent, kBarColour, kBarColour);
  }
}

// Also creates the two timers, but leaves starting them to the constructor, once all the
// connections are in place.
void DialogJobQueue::connectAll() {
  if (mainWindow_) connect(this, &DialogJobQueue::CompletedJobsSignal, mainWindow_, &MainWindow::CompletedJobsSlot);
  connect(checkBoxListJobsByShot, &QCheckBox::clicked, this, &DialogJobQueue::setListJobByShotMode);
  // The filter is read when a list arrives, not when the thread starts. Typing during a running
  // refresh therefore starts nothing new, yet that refresh is already filtered by the text present
  // at delivery.
  connect(lineEditJobFilter, &QLineEdit::textChanged, this, &DialogJobQueue::UpdateView);
  buttonTimer_ = new QTimer(this);
  connect(buttonTimer_, &QTimer::timeout, this, &DialogJobQueue::UpdateButtons);
  refreshTimer_ = new QTimer(this);
  connect(refreshTimer_, &QTimer::timeout, this, &DialogJobQueue::UpdateView);
  // Giving the dialog as context makes the lambda run in the dialog's thread, where touching
  // widgets is allowed, even when the worker emits the signal.
  connect(&queueThread_, &QueueThread2::JobQueueThreadSignal, this,
          [this] { jobsDeliver(queueThread_.jobs, this, &DialogJobQueue::JobQueueThreadSlot); });
  // Each pair's pointers are swapped for null as they are passed on, so the slot becomes the owner
  // and the emptied pair no longer refers to the lists.
  connect(&queueThread_, &QueueThread2::TransferQueueThreadSignal, this, [this] {
    for (QueueTransferLists& lists : queueThread_.transfers.take())
      TransferQueueThreadSlot(std::exchange(lists.uploads, nullptr), std::exchange(lists.downloads, nullptr));
  });
  connect(&jobs_.table, &CTableViewModel::CreateSignal, this, &DialogJobQueue::CreateSlot);
  // A finished cancel refreshes at once instead of waiting for the next tick.
  connect(&cancelThread_, &CancelJobThread::CancelJobThreadSignal, this, &DialogJobQueue::UpdateView);
}

// Repeats the steps of setListJobByShotMode, because setChecked does not emit clicked and so would
// not trigger it. Writing the mode back also tidies the stored value: a stray 7 reads as false and
// is saved as 0.
void DialogJobQueue::restoreShotMode() {
  const bool byShot = hlvRegistryGetValue(g_registryRoot, kShotModeValue) == 1;
  checkBoxListJobsByShot->setChecked(byShot);
  treeViewJobs->setVisible(byShot);
  tableViewJobs->setVisible(!byShot);
  ClearView();
  storeShotMode(byShot);
  UpdateView();
}

void DialogJobQueue::storeShotMode(bool byShot) {
  hlvRegistrySetValue(g_registryRoot, kShotModeValue, byShot ? 1u : 0u);
}

bool DialogJobQueue::listByShot() const { return checkBoxListJobsByShot->isChecked(); }

// Counts layout items, so one preview adds 2.
int DialogJobQueue::previewItems() const { return previewGrid_->count(); }

QList<int> DialogJobQueue::paneSizes() const { return splitter->sizes(); }

void DialogJobQueue::ClearView() { jobs_.Clear(); }

// Only asks for data; the answer comes later through the thread's signals. A call made while the
// thread is busy is dropped, not queued, and the next tick tries again. The credit columns are
// hidden on each call and only in the view in use, so a switch of view is covered by the refresh
// that follows it.
void DialogJobQueue::UpdateView() {
  if (!g_sessionShowCredits)
    for (HLV_CONTAINER_OID key : kCreditColumns) jobs_.SetColumnVisible(listByShot(), key, false);
  if (!queueThread_.isRunning()) queueThread_.start(QThread::InheritPriority);
}

// Clearing emits textChanged only if there was text, so the explicit call makes the button refresh
// with an empty filter as well.
void DialogJobQueue::on_pushButtonClearJobFilter_clicked() {
  lineEditJobFilter->clear();
  UpdateView();
}

// Runs on a user's click. The rows are dropped right away and return with the next delivered list,
// which goes only to the view chosen here.
void DialogJobQueue::setListJobByShotMode(bool byShot) {
  treeViewJobs->setVisible(byShot);
  tableViewJobs->setVisible(!byShot);
  ClearView();
  storeShotMode(byShot);
  UpdateView();
}

// Adjusts the bars the table creates for the progress column. QProgressBar ignores a value outside
// its range, so with a range from 1 a later setValue(0) leaves the bar as it was.
void DialogJobQueue::CreateSlot(QWidget* widget, HLV_CONTAINER*, HLV_CONTAINER_OID key) {
  if (key != CLOUD_JOB_PCT_COMPLETE) return;
  if (auto* bar = qobject_cast<QProgressBar*>(widget)) bar->setRange(1, 100);
}

// Counts every job, drops those the filter does not keep (freed) and counts
// the kept ones for the counters and the summary.
void DialogJobQueue::countJobs(HLV_LIST* list, Sums& sums) {
  const QString filter = lineEditJobFilter->text().toLower();
  // The session values are copied under their lock, which is released before the list is locked,
  // so the two locks are never held together.
  QString user, cid;
  {
    QMutexLocker locked(&g_sessionValuesLock);
    user = g_sessionUserName;
    cid = g_sessionCid;
  }
  // Without the lock nothing is counted or filtered, and the sums stay zero.
  if (!hlvListLock(list)) return;
  HLV_LIST_POS cursor = nullptr;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor))) {
    auto n = [job](HLV_CONTAINER_OID oid) { return jobsNumber(job, oid); };
    const uint32_t state = n(CLOUD_JOB_STATE);
    // These sums come before the filter test on purpose: moved below it, the panel's percentages
    // would change with the text in the filter field.
    sums.panelSlices += n(CLOUD_JOB_NUM_SLICES);
    sums.panelDownloaded += n(CLOUD_JOB_NUM_SLICES_DOWNLOADED);
    sums.panelDone += n(CLOUD_JOB_NUM_SLICES_DONE);
    if (state < kStateRenderQueue) {
      sums.syncTotal += n(CLOUD_JOB_SYNC_TOTAL_FILES);
      sums.syncUploaded += n(CLOUD_JOB_SYNC_UPLOADED_FILES);
    }
    // Both sides are in lower case, so typing AB1 keeps job-ab12. An empty filter keeps all jobs.
    if (!filter.isEmpty() && !uiContainerText(job, CLOUD_JOB_JOB_ID).toLower().contains(filter)) {
      // Taken out through the cursor before it is freed, so the list never holds a dangling
      // pointer. The lambda above still points at the job, hence the continue straight after.
      hlvListRemoveCurrent(list, &cursor);
      hlvContainerFree(job);
      continue;
    }
    const bool usersJob = uiContainerText(job, CLOUD_JOB_USER_NAME) == user;
    // Narrower than its neighbours: only the session user's own jobs count as preparing, whereas
    // queued, ftp and rendering count anyone's.
    if (usersJob && state < kStateRenderQueue) ++sums.preparing;
    ++sums.queued;
    const uint32_t delivery = n(CLOUD_JOB_DELIVERY_METHOD);
    if (delivery == 2 || delivery == 3) ++sums.ftp;
    if (n(CLOUD_JOB_RENDER_STATE) == kRenderStateRendering) ++sums.rendering;
    const uint32_t frames = hlvFrameCount(n(CLOUD_JOB_START_FRAME), n(CLOUD_JOB_END_FRAME), n(CLOUD_JOB_STEP_FRAME));
    ++sums.listed;
    sums.nodes += n(CLOUD_JOB_NUM_RENDER_NODES);
    sums.slices += n(CLOUD_JOB_NUM_SLICES);
    sums.frames += frames;
    sums.pending += n(CLOUD_JOB_NUM_SLICES_READY) + n(CLOUD_JOB_NUM_SLICES_DOWNLOAD_PENDING);
    sums.downloaded += n(CLOUD_JOB_NUM_SLICES_DOWNLOADED);
    // The user name must match exactly, but the CID may differ in case. The name alone is not
    // enough to count a job as the session's own.
    if (usersJob && sameText(hlvContainerInternalGetStr(job, CLOUD_JOB_CID), cid)) {
      sums.mySlicesDone += n(CLOUD_JOB_NUM_SLICES_DONE);
      sums.mySlices += n(CLOUD_JOB_NUM_SLICES);
      ++sums.myJobs;
      sums.myFrames += frames;
    }
  }
  hlvListUnlock(list);
}

// Owns the list and frees it at the end of the branch that uses it. A null list means there are no
// rows: the views are cleared, and the bars and counters are still updated, with zeros.
void DialogJobQueue::JobQueueThreadSlot(HLV_LIST* list) {
  ++refreshes_;
  QString status = shellTranslated("Render Farm Queue") + ":";
  // The copy is the receiver's; without one nobody would free it.
  if (isSignalConnected(QMetaMethod::fromSignal(&DialogJobQueue::UpdateJobTraySignal)))
    emit UpdateJobTraySignal(new CHlvContainerList(list));
  Sums sums;
  if (!list) {
    ClearView();
  } else {
    if (hlvListCount(list))
      zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_TRACE, "Job Queue Slot: Num jobs: %u\n",
                       static_cast<unsigned>(hlvListCount(list)));
    // Has to come after the tray's copy is made, which thus keeps the filtered jobs, and before
    // the views are filled, which must not get them.
    countJobs(list, sums);
    status += uiFormat(" %s: %u   %s: %u   %s: %u  %s: %u  |  %s: %u    %s:  %u  ",
                       shellTranslated("Jobs").toUtf8().constData(), sums.listed,
                       shellTranslated("Num frames").toUtf8().constData(), sums.frames,
                       shellTranslated("Rendering nodes").toUtf8().constData(), sums.nodes,
                       shellTranslated("Slices").toUtf8().constData(), sums.slices,
                       shellTranslated("Download Pending").toUtf8().constData(), sums.pending,
                       shellTranslated("Downloaded").toUtf8().constData(), sums.downloaded);
    // The count is taken after filtering, so a filter that matches nothing empties the views too.
    if (hlvListCount(list) == 0) ClearView();
    // Read before the update below, which would make the answer false as soon as there are rows.
    const bool firstRows = jobs_.RowCount(listByShot()) == 0;
    jobs_.UpdateContainerList(listByShot(), list);
    // Columns fit the first rows; later refreshes keep the user's widths.
    if (firstRows && !listByShot()) jobs_.table.ResizeContents();
    jobs_.table.SortByKey(CLOUD_JOB_QUEUE_POSTION, Qt::AscendingOrder);
    showPanel(sums);
    // Nothing below may touch the list or its jobs; the later steps work from sums alone.
    hlvContainerListDestroy(list);
  }
  labelJobQueueStatus->setText(status);
  showStatusBars(sums);
  publish(sums);
  // Goes after the views are filled or cleared, because it decides by their row count.
  showViews();
}

// Works on the unfiltered totals. With 200 slices, 50 of them done and 30 downloaded, the render
// figure is 25 and the download figure 15. Each call also passes whether there is a total at all.
void DialogJobQueue::showPanel(const Sums& sums) {
  MainWindow* window = mainWindow_;
  if (!window) return;
  const bool slices = sums.panelSlices != 0;
  window->SetUploadProgress(sums.syncTotal != 0, static_cast<int>(percent(sums.syncUploaded, sums.syncTotal)));
  window->SetRenderProgress(slices, static_cast<int>(percent(sums.panelDone, sums.panelSlices)));
  window->SetDownloadProgress(slices, static_cast<int>(percent(sums.panelDownloaded, sums.panelSlices)));
  window->SetRenderCreditVisible(slices && g_cloudSession && !g_sessionHideCreditBalance);
}

// The counts of this refresh, each stored once.
void DialogJobQueue::publish(const Sums& sums) {
  // The globals receive finished sums instead of being counted up in place, so a reader never
  // meets a half-counted value.
  g_renderingJobCount = sums.rendering;
  g_queueJobCount = sums.queued;
  g_jobsInTransfer = sums.preparing;
  g_ftpDeliveryJobCount = sums.ftp;
  g_queueSlicesTotal = sums.slices;
  g_mySlicesDone = sums.mySlicesDone;
  if (mainWindow_) mainWindow_->setPublishedSlices(sums.slices, sums.mySlicesDone);
  // Emitted on each refresh, also with no jobs of the user's own, so the receiver's text does not
  // go stale.
  emit CompletedJobsSignal(sums.myJobs ? uiFormat("%s: %u   %s: %u", shellTranslated("Jobs").toUtf8().constData(),
                                                  sums.myJobs, shellTranslated("Frames").toUtf8().constData(),
                                                  sums.myFrames)
                                       : uiFormat("< %s >", shellTranslated("No Jobs Queued").toUtf8().constData()));
}

namespace {

// A byte bar of the status bar: shown with its share while there is a
// total, else hidden.
void showByteBar(QProgressBar* bar, uint64_t done, uint64_t total, const QString& format) {
  if (!bar) return;
  if (total == 0) {
    bar->hide();
    return;
  }
  // The done count can run past its total: 150 of 100 would give 150, which a bar ranging to 100
  // ignores, so the value is capped.
  bar->setValue(static_cast<int>(std::min<uint32_t>(100, percent(done, total))));
  bar->setFormat(format);
  bar->show();
}

// The words are a format with two %s places. Callers add "%p%", which QProgressBar replaces with
// its percentage, only after this call; inside the words uiFormat would take it for a placeholder
// of its own.
QString byteFormat(const char* words, uint64_t done, uint64_t total) {
  return uiFormat(words, uiFormatGrouped64(done).toUtf8().constData(), uiFormatGrouped64(total).toUtf8().constData());
}

// The store is local, so the text is copied into a QString before the store goes away.
QString bitRate(double rate) {
  CStore store;
  return QString::fromUtf8(hlvFormatBitRate(rate, &store));
}

}  // namespace

// The jobs bar follows the sums of this refresh, while the three byte bars read global transfer
// counters and would change even if the queue did not. Any of the bars may be null and is then
// skipped.
void DialogJobQueue::showStatusBars(const Sums& sums) {
  if (QProgressBar* jobsBar = g_myJobsProgressBar) {
    if (sums.myJobs) {
      QString format;
      int value = 0;
      if (sums.mySlices) {
        format = uiFormat("    %s : %u  %u %s %u %s ", shellTranslated("Jobs").toUtf8().constData(), sums.myJobs,
                          sums.mySlicesDone, shellTranslated("of").toUtf8().constData(), sums.mySlices,
                          shellTranslated("Slices").toUtf8().constData());
        // Multiplied in 64 bits: 50,000,000 slices times 100 is 5,000,000,000, more than 32 bits
        // can hold. The branch has already ruled out a zero divisor.
        value = static_cast<int>(static_cast<uint64_t>(sums.mySlicesDone) * 100 / sums.mySlices);
      } else {
        format = uiFormat("     %s: %u  ", shellTranslated("Jobs").toUtf8().constData(), sums.myJobs);
      }
      jobsBar->setValue(value);
      jobsBar->setFormat(format + "  %p%   " + shellTranslated("Complete"));
      jobsBar->show();
    } else {
      jobsBar->hide();
    }
  }
  showByteBar(g_compressProgressBar, g_compressBytesDone, g_compressBytesTotal,
              byteFormat("  Compressing: %s of %s", g_compressBytesDone, g_compressBytesTotal) + "  %p%  ");
  showByteBar(g_uploadProgressBar, g_uploadBytesDone, g_uploadBytesTotal,
              byteFormat("  Uploading: %s of %s", g_uploadBytesDone, g_uploadBytesTotal) + "   " +
                  bitRate(g_uploadBitRate) + "  %p%  ");
  showByteBar(g_downloadProgressBar, g_downloadBytesDone, g_downloadBytesTotal,
              byteFormat("    Downloading: %s of %s", g_downloadBytesDone, g_downloadBytesTotal) + "   " +
                  bitRate(g_downloadBitRate) + "  %p%  ");
}

// Without rows, everything tied to the list gives way to the "No Jobs Queued" label. That also
// happens when the filter keeps nothing; the filter field is not touched here, so it can still be
// cleared.
void DialogJobQueue::showViews() {
  const bool byShot = listByShot();
  const bool rows = jobs_.RowCount(byShot) > 0;
  const bool previews = previewGrid_->count() > 0;
  labelJobQueueStatus->setVisible(rows);
  treeViewJobs->setVisible(rows && byShot);
  tableViewJobs->setVisible(rows && !byShot);
  scrollArea->setVisible(rows && previews);
  pushButtonClearPreviews->setVisible(rows && previews);
  labelNoJobsQueued->setVisible(!rows);
  checkBoxListJobsByShot->setVisible(rows);
}

// Takes over both lists, either of which may be null. The panes are shown or hidden first, since
// the fitting depends on that.
void DialogJobQueue::TransferQueueThreadSlot(HLV_LIST* uploads, HLV_LIST* downloads) {
  ++transferAnswers_;
  showTransferPane(kUploadPane, labelUpload, tableViewUploads, uploads_, uploads);
  showTransferPane(kDownloadPane, labelDownload, tableViewDownloads, downloads_, downloads);
  FitSplitterPanes();
  repaint();
}

// Decides who owns the list. One with entries is passed to the model and not freed here; an empty
// one is destroyed here after the model is cleared. A null list takes the second path as well.
void DialogJobQueue::showTransferPane(int pane, QLabel* label, QTableView* view, CTableViewModel* model,
                                      HLV_LIST* list) {
  const bool shown = list && hlvListCount(list) != 0;
  label->setVisible(shown);
  view->setVisible(shown);
  splitter->widget(pane)->setVisible(shown);
  if (shown) {
    model->UpdateContainerListThread(list);
    return;
  }
  model->Clear();
  hlvContainerListDestroy(list);
}

// The height at which a transfer table shows all its rows without scrolling. With a 16-pixel
// label, a 24-pixel header, a 1-pixel frame and 3 rows of 30, that is 16 + 24 + 2 + 90 = 132. Any
// pane other than kUploadPane is measured as the download pane.
int DialogJobQueue::neededPaneHeight(int pane) const {
  QWidget* widget = splitter->widget(pane);
  QTableView* view = pane == kUploadPane ? tableViewUploads : tableViewDownloads;
  QLabel* label = pane == kUploadPane ? labelUpload : labelDownload;
  if (!widget || widget->isHidden() || view->isHidden()) return 0;
  const int rows = view->model() ? view->model()->rowCount() : 0;
  int rowHeight = rows ? view->rowHeight(0) : 0;
  // A row can report height 0, for which the header's default height stands in.
  if (rowHeight == 0) rowHeight = view->verticalHeader()->defaultSectionSize();
  return label->sizeHint().height() + view->horizontalHeader()->height() + 2 * view->frameWidth() +
         rows * rowHeight;
}

// Gives each transfer pane what it needs, up to a quarter of the height, and the jobs the rest. At
// a height of 800, needs of 132 and 500 become 132 and 200, leaving 468 for the jobs.
void DialogJobQueue::FitSplitterPanes() {
  const int count = splitter->count();
  QList<int> sizes;
  // With fewer than three panes the fixed indexes would not all exist, so the visible ones get
  // equal shares instead. QSplitter treats the sizes as weights, so 1 each is enough. If none is
  // visible, the first takes it all.
  if (count < 3) {
    bool any = false;
    for (int i = 0; i < count; ++i) {
      const bool visible = !splitter->widget(i)->isHidden();
      any = any || visible;
      sizes << (visible ? 1 : 0);
    }
    if (!any && count) sizes[0] = 1;
    splitter->setSizes(sizes);
    return;
  }
  // The height can be 0 before the first layout. The quarter is then 0 too and is not used as a
  // cap, as it would squeeze the transfer panes to nothing.
  const int h = splitter->height(), quarter = h > 0 ? h / 4 : 0;
  auto transferPane = [&](int pane) {
    // isHidden asks about the pane itself. isVisible would also be false whenever the dialog
    // around it is not on screen.
    if (splitter->widget(pane)->isHidden()) return 0;
    const int needed = neededPaneHeight(pane);
    return quarter ? std::min(needed, quarter) : needed;
  };
  const int top = transferPane(kUploadPane), bottom = transferPane(kDownloadPane);
  for (int i = 0; i < count; ++i) sizes << 0;
  sizes[kUploadPane] = top;
  sizes[kDownloadPane] = bottom;
  // Kept from going negative when the transfer panes alone need more than the height.
  sizes[kJobPane] = splitter->widget(kJobPane)->isHidden() ? 0 : std::max(0, h - top - bottom);
  splitter->setSizes(sizes);
}

// Polls the selection on each tick. Suspend has three forms: with no suspended job selected it
// suspends, with only suspended ones and no low credit it resumes, and for any mix it is disabled.
// So 3 of 3 suspended shows Resume, 1 of 3 disables the button, and so does 3 of 3 with one low on
// credit.
void DialogJobQueue::UpdateButtons() {
  const bool byShot = listByShot();
  int selected = 0, suspended = 0, lowCredit = 0;
  for (const QModelIndex& index : jobs_.GetSelectedRows(byShot)) {
    HLV_CONTAINER* job = jobs_.GetContainer(byShot, index);
    if (!job) continue;
    ++selected;
    const uint32_t flags = jobsNumber(job, CLOUD_JOB_FLAGS);
    const bool inQueue = jobsNumber(job, CLOUD_JOB_STATE) == kStateRenderQueue;
    if (inQueue && (flags & kFlagRenderData) && jobsNumber(job, CLOUD_JOB_RENDER_STATE) == kRenderStateSuspended)
      ++suspended;
    if (inQueue && (flags & kFlagLowCredit)) ++lowCredit;
  }
  // Comes before the choice below, whose last branch switches Suspend off again; in the other
  // order that would be undone.
  for (QPushButton* button : {pushButtonChangePriority, pushButtonEvents, pushButtonCancel, pushButtonSuspend,
                              pushButtonOpenProject, pushButtonOpenOutput})
    button->setEnabled(selected > 0);
  // With nothing selected the disabled Suspend button keeps its last icon and text.
  if (selected == 0) return;
  if (suspended == 0) {
    pushButtonSuspend->setIcon(QIcon(kSuspendIcon));
    pushButtonSuspend->setText(shellTranslated("Suspend"));
  } else if (suspended == selected && lowCredit == 0) {
    pushButtonSuspend->setIcon(QIcon(kResumeIcon));
    pushButtonSuspend->setText(shellTranslated("Resume"));
  } else {
    pushButtonSuspend->setEnabled(false);
  }
}

// Fits the image into 320 pixels by the strip's height, keeping its proportions: 1920 x 1080
// becomes 320 x 180. The minimum height stands in while the hidden strip has no useful height yet.
// An empty image yields a null pixmap and is dropped.
void DialogJobQueue::AddPreviewImage(QString caption, QImage image) {
  const QPixmap pixmap =
      QPixmap::fromImage(image.scaled(kPreviewWidth, std::max(scrollArea->height(), scrollArea->minimumHeight()),
                                      Qt::KeepAspectRatio, Qt::FastTransformation));
  if (pixmap.isNull()) return;
  if (previewGrid_->count() > kPreviewLimit) {
    // The oldest image and its caption.
    for (int i = 0; i < 2; ++i) {
      // Index 0 both times, because taking the picture moves its caption to the front. takeAt
      // hands over only the layout item, so the widget and the item each need deleting.
      QLayoutItem* oldest = previewGrid_->takeAt(0);
      if (oldest && oldest->widget()) oldest->widget()->deleteLater();
      delete oldest;
    }
  }
  // QGridLayout does not lower its row count when items are taken out, so a new picture lands
  // below all earlier rows even after old ones were dropped. The caption goes one row further
  // down.
  const int row = previewGrid_->rowCount();
  // Neither label is given a parent; adding them to the grid makes the strip their owner.
  auto* picture = new QLabel;
  picture->setPixmap(pixmap);
  picture->setAlignment(Qt::AlignCenter);
  previewGrid_->addWidget(picture, row, 1);
  previewGrid_->addWidget(new QLabel(caption), row + 1, 1);
  scrollArea->verticalScrollBar()->setValue(scrollArea->verticalScrollBar()->maximum());
  scrollArea->show();
  pushButtonClearPreviews->show();
}

void DialogJobQueue::on_pushButtonClearPreviews_clicked() {
  // takeAt returns null once the grid is empty, which ends the loop. With no items left, showViews
  // keeps the strip hidden on later refreshes until a new image arrives.
  while (QLayoutItem* item = previewGrid_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  scrollArea->hide();
  pushButtonClearPreviews->hide();
}
