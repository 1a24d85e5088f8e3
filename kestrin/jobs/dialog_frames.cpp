/*
 * Shows the slices of one job and hands slow work to six worker threads. The timer, a show, a
 * filter change, a new job and a requeue all go through UpdateView, which starts the list worker;
 * its answer returns by signal to SliceListSlot, which counts and filters it and merges the rest
 * into the table. Menu entries and clicks read the selected rows and mostly start a worker of
 * their own. A worker takes its input from plain fields, so these are written only after
 * isRunning() has said no.
 */
#include "kestrin/jobs/dialog_frames.h"

#include <QBitArray>
#include <initializer_list>
#include <span>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "tarvelon/layouts/requests.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/dialog_log.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/images/progressive_preview.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/names/names.h"

namespace {

const char* const kWindowName = "DialogFrames";
const char* const kNoFilter = "No Filter";
const char* const kSliceLabelStyle =
    "QLabel {font-family:Arial;font-size:18px;color: white;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 rgb(90,90,90), stop: 1 rgb(60,60,60));}";
// Alpha 200 of 255 makes the bars about 78 percent opaque.
const QColor kBarColour(79, 197, 226, 200);

struct MenuEntry {
  int id;  // -1: a separator
  const char* text;
};
// kFramesRenderLog has no entry here although MenuEvent handles it: it is reached by a double
// click.
const MenuEntry kMenu[] = {
    {kFramesDownloadSelected, "Download selected ..."},
    {-1, nullptr},
    {kFramesRequeue, "Requeue frames ..."},
    {-1, nullptr},
    {kFramesRequeueErrors, "Requeue frames in error state ..."},
    {-1, nullptr},
    {kFramesOpenProgressive, "Open progressive image..."},
    {kFramesDownloadProgressive, "Download progressive image..."},
    {-1, nullptr},
    {kFramesOutputFolder, "Output folder ..."},
    {-1, nullptr},
    {kFramesSelectColumns, "Select Columns..."},
};

QVariant sliceCell(QTableView* view, HLV_CONTAINER* row, CViewColumn* column, const QModelIndex& index, int role,
                   void*) {
  return framesCell(view, row, column->key, index.row(), role);
}

uint32_t number(HLV_CONTAINER* slice, HLV_CONTAINER_OID oid) { return jobsNumber(slice, oid); }

}  // namespace

DialogFrames::DialogFrames(bool closeWhenEmpty, QWidget* parent) : QDialog(parent), closeWhenEmpty_(closeWhenEmpty) {
  buildForm();
  setWindowFlags(Qt::Tool);
  labelImage->hide();
  labelCurrentSlice->setStyleSheet(kSliceLabelStyle);
  // The first item added to an empty box becomes the current one, so the window starts unfiltered.
  // The change signal is connected further down and does not fire for this.
  comboBoxFilter->addItem(kNoFilter);

  model_ = new CTableViewModel(this);
  model_->SetColumnFile(g_settingsFolder + "/framelist_clumns.dat");
  addColumns();
  model_->SetupView(ZQV_SLICE_NUMBER, tableView, sliceCell, this);
  model_->SetNewerKey(ZQV_SLICE_MARK);
  addMenu();

  connect(model_, &CTableViewModel::MenuEnable, this, &DialogFrames::MenuEnable);
  connect(model_, &CTableViewModel::MenuEvent, this, &DialogFrames::MenuEvent);
  connect(tableView, &QTableView::clicked, this, &DialogFrames::clicked);
  connect(tableView, &QTableView::doubleClicked, this, &DialogFrames::doubleClicked);
  connect(&listThread_, &SliceListThread::SliceListSignal, this,
          [this] { jobsDeliver(listThread_.answers, this, &DialogFrames::SliceListSlot); });
  // One signal may find several answers waiting, so all are taken. Each carries its own slice and
  // frame range, because the fields of the thread may already hold the next request.
  connect(&logThread_, &JobSliceLogThread::JobSliceLogSignal, this, [this] {
    for (SliceLogAnswer& log : logThread_.answers.take())
      JobSliceLogSlot(log.answer, log.slice, log.firstFrame, log.lastFrame);
  });
  connect(&previewThread_, &SliceSmallPreviewThread::SliceSmallPreviewSignal, this,
          [this] { jobsDeliver(previewThread_.answers, this, &DialogFrames::SliceSmallPreviewSlot); });
  connect(comboBoxFilter, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int index) { filterIndexChanged(comboBoxFilter->itemText(index)); });
  timer_ = jobsStartTimer(this, HLV_SETTING_JOBS_FRAMES_REFRESH_MS, &DialogFrames::UpdateView);
  UpdateView();
  uiRestoreWindowGeometry(kWindowName, this);
}

// The workers are members and are destroyed right after this body, and Qt aborts the program when
// a QThread is destroyed while running. So each one is waited for; wait() returns at once for a
// thread that never started, but a running request holds up the GUI thread until it ends. A new
// worker member must be added to this list.
DialogFrames::~DialogFrames() {
  timer_->stop();
  for (QThread* worker : std::initializer_list<QThread*>{&logThread_, &restartThread_, &progressiveThread_,
                                                         &imagesThread_, &listThread_, &previewThread_})
    worker->wait();
  uiSaveWindowGeometry(kWindowName, this);
}

void DialogFrames::buildForm() {
  setObjectName("DialogFrames");
  resize(512, 242);
  setSizeGripEnabled(true);
  setWindowTitle("Dialog");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  labelImage = uiNamedWidget<QLabel>("labelImage", "Image Preview", this);
  labelImage->setFixedSize(160, 100);
  labelImage->setAlignment(Qt::AlignCenter);
  top->addWidget(labelImage);
  auto* column = new QVBoxLayout;
  auto* heading = new QHBoxLayout;
  labelIcon = uiNamedWidget<QLabel>("labelIcon", this);
  labelIcon->setFixedSize(40, 40);
  labelIcon->setAlignment(Qt::AlignCenter);
  heading->addWidget(labelIcon);
  labelCurrentSlice = uiNamedWidget<QLabel>("labelCurrentSlice", "Completed Frames:", this);
  labelCurrentSlice->setMinimumHeight(25);
  heading->addWidget(labelCurrentSlice, 1);
  column->addLayout(heading);
  auto* filterRow = new QHBoxLayout;
  auto* filterLabel = uiNamedWidget<QLabel>("label", "Filter:", this);
  filterLabel->setMinimumWidth(40);
  filterRow->addWidget(filterLabel);
  comboBoxFilter = uiNamedWidget<QComboBox>("comboBoxFilter", this);
  comboBoxFilter->setFixedWidth(150);
  filterRow->addWidget(comboBoxFilter);
  labelStats = uiNamedWidget<QLabel>("labelStats", "Stats:", this);
  filterRow->addWidget(labelStats, 1);
  column->addLayout(filterRow);
  top->addLayout(column, 1);
  layout->addLayout(top);
  tableView = uiNamedWidget<QTableView>("tableView", this);
  layout->addWidget(tableView, 1);
}

// g_showNodeDetails is read once, while the window is built. Changing it later affects only
// windows opened afterwards.
void DialogFrames::addColumns() {
  size_t count = 0;
  const FramesColumn* columns = framesColumns(&count);
  for (const FramesColumn& column : std::span(columns, count))
    if (!column.nodeDetail || g_showNodeDetails)
      model_->AddColumn(column.key, framesColumnTitle(column), "", column.flags);
  for (HLV_CONTAINER_OID bar : {ZQV_SLICE_CPU_USAGE, ZQV_SLICE_NODE_USAGE})
    model_->SetColumnColors(bar, kBarColour, kBarColour);
}

void DialogFrames::addMenu() {
  for (const MenuEntry& entry : kMenu) {
    if (entry.id < 0)
      model_->AddMenuSeparator();
    else
      model_->AddMenuItem(entry.id, entry.text, VIEW_MENU_ITEM_ACTION);
  }
}

void DialogFrames::SetJob(QString ownerUid, uint32_t applicationId, QString jobQid, QString jobName,
                          QString serverSliceFolder, uint32_t priority, bool readOnly) {
  labelIcon->setPixmap(
      QPixmap(uiApplicationIconPath(applicationId)).scaled(25, 25, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  // For the job already shown, only the icon is renewed; the other arguments are ignored.
  if (jobQid == jobQid_) return;
  labelCurrentSlice->clear();
  // Rows are keyed by slice number, which repeats from job to job: slice 3 of the old job would
  // otherwise pass for slice 3 of the new one.
  model_->Clear();
  ownerUid_ = std::move(ownerUid);
  jobQid_ = std::move(jobQid);
  jobName_ = std::move(jobName);
  serverSliceFolder_ = std::move(serverSliceFolder);
  priority_ = priority;
  readOnly_ = readOnly;
  // Must follow the assignment of jobQid_, which UpdateView copies into the worker. In a hidden
  // window this does nothing, and showEvent asks for the list later.
  UpdateView();
  labelCurrentSlice->setText(jobName_);
}

// The window no longer counts as hidden when this event arrives, so the list is asked for at once
// and not at the next tick.
void DialogFrames::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  UpdateView();
}

// A call made while a list is still on its way is dropped, not queued; the next tick asks again.
// This keeps at most one list request running per window.
void DialogFrames::UpdateView() {
  if (isHidden() || listThread_.isRunning() || jobQid_.isEmpty()) return;
  listThread_.jobQid = jobQid_;
  listThread_.start();
}

// The text is not needed, since countAndFilter reads the box itself when a list arrives. If a
// request is already running, this call starts nothing, but the answer on its way is cut by the
// new choice all the same.
void DialogFrames::filterIndexChanged(QString) { UpdateView(); }

// One pass under the list's lock does all three jobs. A slice is counted before the filter may
// remove it, so the totals describe the whole job: with slices of 10 and 5 frames and the second
// filtered out, the label still says 15 frames. If the lock is refused, the totals read 0 and no
// slice is removed.
void DialogFrames::countAndFilter(HLV_LIST* slices) {
  uint32_t frames = 0;
  double credits = 0;
  const QString filter = comboBoxFilter->currentText();
  const bool filtering = filter != kNoFilter;
  // The box is searched once per state a refresh meets; every state above
  // the last has the one name "?".
  QBitArray offered(SLICE_STATE_DOWNLOAD_COMPLETE + 2);
  HLV_LIST_POS at = nullptr;
  if (hlvListLock(slices)) {
    while (auto* slice = static_cast<HLV_CONTAINER*>(hlvListNext(slices, &at))) {
      frames += number(slice, ZQV_SLICE_FRAME_COUNT);
      credits += hlvContainerGetDouble(slice, ZQV_SLICE_CREDITS);
      const uint32_t state = number(slice, ZQV_SLICE_STATE);
      const QString name = QString::fromUtf8(sliceStateName(static_cast<SLICE_STATE>(state)));
      // With N for SLICE_STATE_DOWNLOAD_COMPLETE, states 0 to N have a bit each and all larger
      // ones share bit N+1. State N+7 therefore sets bit N+1, and an unexpected number cannot
      // index past the array.
      const int bit = static_cast<int>(std::min<uint32_t>(state, offered.size() - 1));
      if (!offered.testBit(bit)) {
        offered.setBit(bit);
        // Names are added but not taken out again, so a chosen filter stays valid after its last
        // slice has changed state. Appending to a filled box keeps the current item, so no new
        // refresh is set off from inside this one.
        if (comboBoxFilter->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
          comboBoxFilter->addItem(name);
      }
      // Removal goes through the same cursor as the walk, so the walk can go on after it. A
      // removed slice no longer belongs to the list and would leak if it were not freed here.
      if (filtering && name != filter)
        hlvContainerFree(static_cast<HLV_CONTAINER*>(hlvListRemoveCurrent(slices, &at)));
    }
    hlvListUnlock(slices);
  }
  labelStats->setText(uiFormat("Num Frames: %u   Render credits: %.3f", frames, credits));
}

void DialogFrames::SliceListSlot(HLV_LIST* slices) {
  // Tested before the filter is applied: a job without slices may close the window, a filter that
  // matches none of them must not.
  if (!slices || hlvListCount(slices) == 0) {
    model_->Clear();
    hlvContainerListDestroy(slices);
    labelStats->setText("");
    if (closeWhenEmpty_) close();
    return;
  }
  countAndFilter(slices);
  // The filter kept nothing: the table is emptied, while the window and the totals of the whole
  // job stay.
  if (hlvListCount(slices) == 0) model_->Clear();
  model_->UpdateContainerList(slices);
  hlvContainerListDestroy(slices);
}

// Gathers what the rules depend on, partly from the selected rows and partly from the window and
// the restart worker, and leaves the decision to framesMenuState. It is worked out afresh for each
// entry asked about, so it follows the current selection. The user counts as owner when the job's
// owner uid equals that of the session.
void DialogFrames::MenuEnable(int id, bool* enabled, bool* visible) {
  FramesSelection selection;
  framesCountSlices(model_->GetSelectedContainers(), &selection);
  selection.owner = ownerUid_ == g_sessionUid;
  selection.deliveryMethod = deliveryMethod_;
  selection.readOnly = readOnly_;
  selection.restartRunning = restartThread_.isRunning();
  const FramesMenuState state = framesMenuState(id, selection);
  *enabled = state.enabled;
  *visible = state.visible;
}

void DialogFrames::MenuEvent(int id) {
  switch (id) {
    case kFramesDownloadSelected: downloadSelected(); break;
    case kFramesRequeue: requeue(SLICE_STATE_READY_FOR_DOWNLOAD); break;
    case kFramesRequeueErrors: requeue(SLICE_STATE_ERROR); break;
    case kFramesRenderLog: openRenderLog(); break;
    case kFramesOutputFolder: openOutputFolder(); break;
    case kFramesOpenProgressive: openProgressive(); break;
    case kFramesDownloadProgressive: downloadProgressive(); break;
    case kFramesSelectColumns: model_->SelectColumns(); break;
    default: break;
  }
}

// The values are copied out of the rows, because a refresh may change or drop rows while the
// worker is still downloading. With nothing selected or a download running, the call has no
// effect.
void DialogFrames::downloadSelected() {
  std::vector<SliceDownloadEntry> entries;
  for (HLV_CONTAINER* slice : model_->GetSelectedContainers())
    entries.push_back({jobQid_, number(slice, ZQV_SLICE_NUMBER), number(slice, ZQV_SLICE_FIRST_FRAME),
                       number(slice, ZQV_SLICE_LAST_FRAME), uiContainerText(slice, ZQV_SLICE_PATH)});
  if (entries.empty() || imagesThread_.isRunning()) return;
  imagesThread_.entries = std::move(entries);
  imagesThread_.jobName = jobName_;
  imagesThread_.priority = priority_;
  imagesThread_.start();
}

void DialogFrames::requeue(uint32_t targetState) {
  if (restartThread_.isRunning()) return;
  if (uiMessageBox(QMessageBox::Information, this, "Requeue frames", "Requeue selected frames?",
                   QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  std::vector<uint32_t> slices;
  // The selection is read after the question is answered, since refreshes go on while the box is
  // open and may have changed states. Rendering and completed slices pass for either target. With
  // SLICE_STATE_ERROR as target, a selection of one failed, one rendering and one ready slice
  // sends the first two and leaves the ready one out.
  for (HLV_CONTAINER* slice : model_->GetSelectedContainers()) {
    const uint32_t state = number(slice, ZQV_SLICE_STATE);
    if (state == targetState || state == SLICE_STATE_RENDERING || state == SLICE_STATE_DOWNLOAD_COMPLETE)
      slices.push_back(number(slice, ZQV_SLICE_NUMBER));
  }
  // The worker is tested a second time because the message box ran an event loop of its own, in
  // which another restart could have begun.
  if (!slices.empty() && !restartThread_.isRunning()) {
    restartThread_.jobQid = jobQid_;
    restartThread_.slices = std::move(slices);
    restartThread_.start();
  }
  // The restart may still be under way when this list is made, so the new states may show only at
  // a later tick.
  UpdateView();
}

void DialogFrames::doubleClicked(QModelIndex) { MenuEvent(kFramesRenderLog); }

void DialogFrames::openRenderLog() {
  if (!g_sliceLogAllowed) return;
  for (HLV_CONTAINER* slice : model_->GetSelectedContainers()) {
    // The worker takes one request at a time. With slices 4 and 5 selected, slice 4 starts it and
    // slice 5 finds it running and ends the loop, unless the first request is already done.
    if (logThread_.isRunning()) return;
    logThread_.jobQid = jobQid_;
    logThread_.slice = number(slice, ZQV_SLICE_NUMBER);
    logThread_.firstFrame = number(slice, ZQV_SLICE_FIRST_FRAME);
    logThread_.lastFrame = number(slice, ZQV_SLICE_LAST_FRAME);
    logThread_.start();
  }
}

// Owns the answer and frees it once the viewer has been given its text. No answer means no window.
// The viewer deletes itself on close, or goes with this dialog as its child.
void DialogFrames::JobSliceLogSlot(HLV_CONTAINER* log, u_int slice, u_int firstFrame, u_int lastFrame) {
  if (!log) return;
  auto* viewer = new DialogLog(uiContainerText(log, ZQV_REQUEST_TEXT), jobQid_, labelCurrentSlice->text(), slice,
                               firstFrame, lastFrame, false, this);
  viewer->setAttribute(Qt::WA_DeleteOnClose);
  viewer->show();
  hlvContainerFree(log);
}

void DialogFrames::openOutputFolder() {
  // The folder comes with the farm's job record: only an existing folder
  // is opened, never a file.
  if (!outputFolder_.isEmpty() && QFileInfo(outputFolder_).isDir()) uiOpenPath(outputFolder_);
}

void DialogFrames::openProgressive() {
  // The viewer asks by the progressive key; it is given the slice's job as
  // its name (a text 0x70000 would share the slot of the slice index).
  for (HLV_CONTAINER* slice : model_->GetSelectedContainers()) {
    // Each selected slice gets a viewer of its own, so three selected rows open three windows.
    auto* viewer = new DialogImageProgressive(0, uiContainerText(slice, ZQV_SLICE_QID),
                                              uiContainerText(slice, ZQV_SLICE_PROGRESSIVE_KEY), this);
    viewer->setWindowTitle(
        uiFormat("Progressive Image: %s::%u", jobName_.toUtf8().constData(), number(slice, ZQV_SLICE_NUMBER)));
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
  }
}

void DialogFrames::downloadProgressive() {
  // Tested before the folder is asked for, so that the user does not choose one in vain. A
  // cancelled choice comes back as an empty folder and ends the call below.
  if (progressiveThread_.isRunning()) return;
  const QString folder = QDir::toNativeSeparators(shellPickFolder(this, "Select output folder", QString()));
  if (folder.isEmpty()) return;
  QStringList paths;
  for (HLV_CONTAINER* slice : model_->GetSelectedContainers())
    paths << uiFormat("%s/slice-%u", serverSliceFolder_.toUtf8().constData(), number(slice, ZQV_SLICE_NUMBER));
  if (paths.isEmpty()) return;
  progressiveThread_.jobName = jobName_;
  progressiveThread_.folder = folder;
  progressiveThread_.serverPaths = paths;
  progressiveThread_.start();
}

// Like the render log, this has one worker for the whole selection: further rows end the loop
// while the first preview is still being fetched. The job name is taken from the row, not from
// jobName_.
void DialogFrames::clicked(QModelIndex) {
  for (HLV_CONTAINER* slice : model_->GetSelectedContainers()) {
    if (previewThread_.isRunning()) return;
    previewThread_.jobName = uiContainerText(slice, ZQV_SLICE_JOB_NAME);
    previewThread_.slice = number(slice, ZQV_SLICE_NUMBER);
    previewThread_.start();
  }
}

// Owns the answer. Without one, the label stays as it was, hidden before the first preview. An
// answer without image data shows the label with a text instead. The bytes belong to the
// container, so it is freed last.
void DialogFrames::SliceSmallPreviewSlot(HLV_CONTAINER* preview) {
  if (!preview) return;
  size_t length = 0;
  const void* bytes = hlvContainerBinaryGet(preview, ZQV_REQUEST_TABLE, &length);
  labelImage->show();
  if (bytes && length > 0)
    uiSetLabelImage(labelImage, static_cast<const char*>(bytes), static_cast<int>(length));
  else
    labelImage->setText("Image Not Available");
  hlvContainerFree(preview);
}
