/*
 * Lays out and fills a report window from a single job record. Static tables drive both halves of
 * the work: one describes the text fields, two more the columns of the slice and event tables, and
 * the same field table is walked once to create the line edits and again to fill them. The
 * constructor builds the widgets, then the table models that need them, then fills everything from
 * job_. The record stays in use afterwards, because opening a slice's log reads the job's
 * identifiers from it again.
 */
#include "kestrin/jobs/dialog_render_report.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/time_text.h"
#include "kestrin/jobs/dialog_log.h"
#include "kestrin/jobs/job_cells.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/icons.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/job_history.h"
#include "tarvelon/names/names.h"

namespace {

// Key for both saving and restoring the window geometry; the two calls must agree on it.
constexpr char kGeometryName[] = "DialogRenderReport";
constexpr int kWidth = 1112, kHeight = 819, kMaximumWidth = 1280;
// What a 768-pixel screen keeps for the window frame and the panel.
constexpr int kFrameAllowance = 40;
constexpr char kJobIdStyle[] =
    "QLabel {font-family:Arial;font-size:22px;color: white;background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1, stop: 0 rgb(90,90,90), stop: 1 rgb(60,60,60));}";

uint32_t number(HLV_CONTAINER* row, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(row, oid); }

// QString::fromUtf8 copies the characters, so the result does not depend on the local buffer. The
// Queue Time field passes a 32-bit difference that may have wrapped: a submission at 160 and a
// completion at 100 arrive here as 4294967236 seconds, far outside the range that gets a duration
// text.
QString durationText(uint64_t seconds) {
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvDurationTextRange(0, seconds, text, sizeof text));
}

// Only an exact zero becomes a dash; 0.004 is still formatted and reads "0.00".
QString creditsOrDash(double credits) { return credits == 0.0 ? QStringLiteral("-") : uiFormat("%.2f", credits); }

// The report's fields: the line edit, its label, the box it sits in and its
// text from the job record.
enum class Box { kJob, kRender, kCommands };
// The name is the line edit's object name: buildForm creates the edit under it and fillTexts finds
// it again by it, so names must be unique within the dialog. As text is a plain function pointer,
// a lambda used for it cannot capture anything.
struct Field {
  const char* name;
  const char* label;
  Box box;
  QString (*text)(HLV_CONTAINER* job);
};

// Taking the OID as a template argument turns each use into a function of its own, which fits the
// plain pointer in Field without a capture.
template <HLV_CONTAINER_OID Oid>
QString plain(HLV_CONTAINER* job) {
  return uiContainerText(job, Oid);
}

// The sequence of entries sets the rows: each box counts its own, so "Studio:" is row 0 and
// "Lease:" row 1 of the job box, while "Render Credits:" starts again at row 0 of the render box.
// A new field needs just an entry here, as creation and filling both walk this table.
const Field kFields[] = {
    {"lineEditStudioName", "Studio:", Box::kJob, plain<CLOUD_JOB_STUDIO_NAME>},
    {"lineEditLease", "Lease:", Box::kJob, plain<CLOUD_JOB_LEASE_TITLE>},
    {"lineEditQueueId", "Queue ID:", Box::kJob, plain<CLOUD_JOB_QID>},
    {"lineEditProject", "Project:", Box::kJob, plain<CLOUD_JOB_SHOT_NAME>},
    {"lineEditBatchId", "Batch Id:", Box::kJob, plain<CLOUD_JOB_BATCH_ID>},
    {"lineEditProjectDir", "Project Directory:", Box::kJob, plain<CLOUD_JOB_USER_PROJECT_FOLDER>},
    {"lineEditSceneFile", "Scene Fle:", Box::kJob, plain<CLOUD_JOB_SCENE_FILE>},
    {"lineEditOutputDir", "Output Directory:", Box::kJob, plain<CLOUD_JOB_USER_OUTPUT_DIR>},
    {"lineEditSubmitter", "Submitter:", Box::kJob, plain<CLOUD_JOB_USER_NAME>},
    {"lineEditFrames", "Frames:", Box::kJob,
     [](HLV_CONTAINER* job) {
       return uiFormat("%u-%u step=%u", number(job, CLOUD_JOB_START_FRAME), number(job, CLOUD_JOB_END_FRAME),
                       number(job, CLOUD_JOB_STEP_FRAME));
     }},
    {"lineEditPriority", "Render Queue:", Box::kJob,
     [](HLV_CONTAINER* job) { return uiRenderQueueName(number(job, CLOUD_JOB_PRIORITY)); }},
    {"lineEditPool", "Pool:", Box::kJob, plain<CLOUD_JOB_POOL>},
    {"lineEditRenderCredits", "Render Credits:", Box::kRender,
     [](HLV_CONTAINER* job) { return uiFormat("%.2f", hlvContainerGetDouble(job, CLOUD_JOB_RENDER_CREDITS)); }},
    {"lineEditStartTime", "Start Time:", Box::kRender,
     [](HLV_CONTAINER* job) { return jobsTimeText(number(job, CLOUD_JOB_SUBMIT_TIME)); }},
    {"lineEditEndTime", "End Time:", Box::kRender,
     [](HLV_CONTAINER* job) { return jobsTimeText(number(job, CLOUD_JOB_COMPLETION_TIME)); }},
    {"lineEditQueueTime", "Queue Time:", Box::kRender,
     [](HLV_CONTAINER* job) {
       // A completion before the submission reads "-", as any span out of range.
       return durationText(static_cast<uint32_t>(number(job, CLOUD_JOB_COMPLETION_TIME) -
                                                 number(job, CLOUD_JOB_SUBMIT_TIME)));
     }},
    {"lineEditUploadSize", "Upload Size:", Box::kRender,
     [](HLV_CONTAINER* job) { return uiFormatGrouped64(hlvContainerGetUint64(job, CLOUD_JOB_UPLOAD_SIZE)); }},
    {"lineEditDownloadSize", "Download Size:", Box::kRender,
     [](HLV_CONTAINER* job) { return uiFormatGrouped64(hlvContainerGetUint64(job, CLOUD_JOB_DOWNLOAD_SIZE)); }},
    {"lineEditStatus", "Completion status:", Box::kRender,
     [](HLV_CONTAINER* job) {
       return QString::fromUtf8(completionStatusName(number(job, CLOUD_JOB_COMPLETION_STATUS)));
     }},
    {"lineEditProcessingTime", "Processing time:", Box::kRender,
     [](HLV_CONTAINER* job) { return durationText(number(job, CLOUD_JOB_PROCESSING_TIME)); }},
    {"lineEditKXDCommand", "KXD Command:", Box::kCommands,
     [](HLV_CONTAINER* job) {
       // A missing KXD command is spelled out, while the ZQV command next to it shows whatever
       // text the record gives, blank included.
       const QString command = uiContainerText(job, CLOUD_JOB_KXD_COMMAND);
       return command.isEmpty() ? QStringLiteral("<none>") : command;
     }},
    {"lineEditZQVCommand", "ZQV Command:", Box::kCommands, plain<CLOUD_JOB_RENDER_COMMAND>},
};

struct Column {
  HLV_CONTAINER_OID key;
  const char* title;
  unsigned flags;
};

// The key ties a column to its case in sliceCell. Keys without a case there, such as
// HISTORY_SLICE_INDEX or HISTORY_SLICE_NODE, get no text from the callback.
constexpr Column kSliceColumns[] = {
    {HISTORY_SLICE_INDEX, "Slice", 0x100},
    {HISTORY_SLICE_FIRST_FRAME, "Frame(s)", 0x10},
    {HISTORY_SLICE_FRAME_COUNT, "Num Frames", 0x2},
    {HISTORY_SLICE_QUEUE, "Render Queue", 0x12},
    {HISTORY_SLICE_CREDITS, "Render Credits", 0x12},
    {HISTORY_SLICE_RENDER_COUNT, "Render Count", 0x2},
    {HISTORY_SLICE_PPI, "PPI", 0x112},
    {HISTORY_SLICE_NODE, "Rendering Node", 0x2},
    {HISTORY_SLICE_MEMORY_USED, "Memory Used", 0x12},
    {HISTORY_SLICE_RENDER_TIME, "Render Time", 0x112},
    {HISTORY_SLICE_DOWNLOADED, "Download", 0x12},
};

constexpr Column kEventColumns[] = {
    {JOB_EVENT_ID, "Id", 0x100},
    {JOB_EVENT_TIME, "Time", 0x10},
    {JOB_EVENT_KIND, "Type", 0x12},
    {JOB_EVENT_TEXT, "Event", 0x1},
};

// Gives the size, followed by duration and rate if a time was recorded. For 25,000,000 bytes in 10
// seconds the rate is 200,000,000 bits / 10 / 1,000,000, shown as "20.00 Mbps". Zero seconds
// returns early, which also avoids dividing by zero.
QString downloadText(HLV_CONTAINER* slice) {
  const uint64_t bytes = hlvContainerGetUint64(slice, HISTORY_SLICE_DOWNLOADED);
  const uint32_t seconds = number(slice, HISTORY_SLICE_DOWNLOAD_TIME);
  QString text = uiFormatGrouped64(bytes);
  if (seconds == 0) return text;
  const double megabits = static_cast<double>(bytes * 8) / seconds / 1000000.0;
  return text + " " + durationText(seconds) + uiFormat(" @ %.2f Mbps", megabits);
}

// Supplies text for the display role only; other roles and keys without a case get an empty
// QVariant. The value read up front is 32-bit unsigned, so credits are read again as a double and
// downloads as 64-bit instead of using it.
QVariant sliceCell(QTableView*, HLV_CONTAINER* slice, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole) return {};
  const uint32_t value = number(slice, column->key);
  switch (column->key) {
    case HISTORY_SLICE_FIRST_FRAME:
      return uiFormat("%u-%u (step=%u)", value, number(slice, HISTORY_SLICE_LAST_FRAME),
                      number(slice, HISTORY_SLICE_FRAME_STEP));
    case HISTORY_SLICE_QUEUE:
      return uiRenderQueueName(value);
    case HISTORY_SLICE_CREDITS:
      return creditsOrDash(hlvContainerGetDouble(slice, HISTORY_SLICE_CREDITS));
    case HISTORY_SLICE_PPI:
      // The stored integer counts ten-thousandths: 12345 is shown as "1.23".
      return value == 0 ? QStringLiteral("-") : uiFormat("%.2f", value / 10000.0);
    case HISTORY_SLICE_MEMORY_USED:
      // The temporary byte array lives until the end of the full expression, so the pointer from
      // constData stays valid throughout the uiFormat call. Storing that pointer in a variable
      // first would leave it dangling.
      return value == 0 ? QStringLiteral("-") : uiFormat("%s KB", uiFormatGrouped(value).toUtf8().constData());
    case HISTORY_SLICE_RENDER_TIME:
      return jobsDurationText(value);
    case HISTORY_SLICE_DOWNLOADED:
      return downloadText(slice);
    default:
      return {};
  }
}

// Works like sliceCell: time and type are turned into text here, while the id and event columns
// fall through to the empty QVariant.
QVariant eventCell(QTableView*, HLV_CONTAINER* event, CViewColumn* column, const QModelIndex&, int role, void*) {
  if (role != Qt::DisplayRole) return {};
  const uint32_t value = number(event, column->key);
  switch (column->key) {
    case JOB_EVENT_TIME:
      return jobsTimeText(value);
    case JOB_EVENT_KIND:
      return QString::fromUtf8(jobEventTypeName(static_cast<JOB_EVENT_TYPE>(value)));
    default:
      return {};
  }
}

// Giving the model an owner makes Qt delete it with the dialog. The columns are added before
// SetupView attaches the view, and the count is passed along because the array arrives as a bare
// pointer.
CTableViewModel* tableOf(QObject* owner, const Column* columns, size_t count, QTableView* view,
                         ViewDisplayCallback callback) {
  auto* model = new CTableViewModel(owner);
  for (size_t i = 0; i < count; ++i) model->AddColumn(columns[i].key, columns[i].title, "", columns[i].flags);
  model->SetupView(0x10000, view, callback, nullptr);
  return model;
}

// The table's rows from a binary list of the record; none leaves it empty.
void fillTable(CTableViewModel* model, HLV_CONTAINER* job, HLV_CONTAINER_OID oid) {
  // The list belongs to this function once it is returned, so it is destroyed after the model
  // update.
  HLV_LIST* rows = hlvContainerBinaryTableGet(job, oid);
  if (!rows) return;
  model->UpdateContainerList(rows);
  hlvContainerListDestroy(rows);
}

// A slice's stored log: its text, else its compressed bytes.
QString sliceLog(HLV_CONTAINER* slice) {
  const QString text = uiContainerText(slice, HISTORY_SLICE_LOG);
  if (!text.isEmpty()) return text;
  size_t length = 0;
  // This buffer is the caller's to release: the text is copied into the QString by its explicit
  // length, without relying on a terminator, and only then is the buffer freed.
  auto* bytes = static_cast<char*>(hlvContainerCompressGet(slice, HISTORY_SLICE_LOG_COMPRESSED, &length));
  if (!bytes) return {};
  QString log = QString::fromUtf8(bytes, static_cast<int>(length));
  hlvFree(bytes);
  return log;
}

}  // namespace

// Takes over job, which may be null; the report then stays empty. buildForm must run first, since
// the models attach to its views and the command box is hidden through a pointer it sets. fill
// needs both models, and the geometry is restored last so that a saved size wins over the default.
DialogRenderReport::DialogRenderReport(HLV_CONTAINER* job, QWidget* parent) : QDialog(parent), job_(job) {
  buildForm();
  setWindowFlags(windowFlags() | Qt::Tool);
  slices_ = tableOf(this, kSliceColumns, std::size(kSliceColumns), tableView, sliceCell);
  events_ = tableOf(this, kEventColumns, std::size(kEventColumns), tableViewEvents, eventCell);
  connect(tableView, &QTableView::doubleClicked, this, &DialogRenderReport::doubleClicked);
  groupBoxExecCommands->setVisible(g_showExecCommands);
  fill();
  uiRestoreWindowGeometry(kGeometryName, this);
}

DialogRenderReport::~DialogRenderReport() {
  uiSaveWindowGeometry(kGeometryName, this);
  if (job_) hlvContainerFree(job_);
}

// Finds a line edit by its name from kFields, and returns null when the dialog has no such child,
// which fillTexts checks.
QLineEdit* DialogRenderReport::field(const char* name) { return findChild<QLineEdit*>(name); }

void DialogRenderReport::buildForm() {
  setObjectName("DialogRenderReport");
  setWindowTitle("Render Report");
  // The window fits the screen it opens on (a 768-pixel screen included).
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With 768 pixels available the room is 728, so the window opens 728 high instead of 819; with
  // 1040 the room is 1000 and the full height is used. Without a screen the default height stands.
  const int room = screen ? screen->availableGeometry().height() - kFrameAllowance : kHeight;
  resize(kWidth, std::min(kHeight, room));
  setMaximumWidth(kMaximumWidth);
  setSizeGripEnabled(true);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  labelAppIcon = uiNamedWidget<QLabel>("labelAppIcon", this);
  labelAppIcon->setFixedSize(40, 40);
  labelJobId = uiNamedWidget<QLabel>("labelJobId", this);
  top->addWidget(labelAppIcon);
  top->addWidget(labelJobId, 1);
  layout->addLayout(top);

  auto* boxes = new QHBoxLayout;
  // The array must follow the sequence of enum Box, because the loop below uses the enum's value
  // as the index into groups, grids and rows.
  QGroupBox* groups[] = {uiNamedWidget<QGroupBox>("groupBoxJob", "Job Information:", this),
                         uiNamedWidget<QGroupBox>("groupBoxRender", "Render Information:", this),
                         uiNamedWidget<QGroupBox>("groupBoxExecCommands", "Exec Commands:", this)};
  groupBoxExecCommands = groups[2];
  QGridLayout* grids[3];
  int rows[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    grids[i] = new QGridLayout(groups[i]);
    grids[i]->setVerticalSpacing(2);
    grids[i]->setColumnStretch(1, 1);
  }
  for (const Field& entry : kFields) {
    const int box = static_cast<int>(entry.box);
    auto* edit = uiNamedWidget<QLineEdit>(entry.name, groups[box]);
    // The command edits accept typing while the rest are read-only. Nothing typed there goes back
    // into the job record, as no method here reads the edits.
    edit->setReadOnly(entry.box != Box::kCommands);
    grids[box]->addWidget(new QLabel(entry.label, groups[box]), rows[box], 0);
    grids[box]->addWidget(edit, rows[box]++, 1);
  }
  labelImage = uiNamedWidget<QLabel>("labelImage", "Image Preview", groups[1]);
  labelImage->setFixedSize(225, 140);
  labelImage->setAlignment(Qt::AlignCenter);
  // Placed after the field loop because it needs the final row count: the preview sits in the
  // third column and spans the eight rows of the render box.
  grids[1]->addWidget(labelImage, 0, 2, rows[1], 1, Qt::AlignTop);
  // rows[i] is now the first unused row of each grid. Giving it the stretch lets it take up spare
  // height, so the fields stay packed at the top.
  for (int i = 0; i < 3; ++i) grids[i]->setRowStretch(rows[i], 1);
  // The commands sit under the render information, so that the slice
  // and event tables keep room on a 768-pixel screen.
  auto* right = new QVBoxLayout;
  right->addWidget(groups[1]);
  right->addWidget(groups[2]);
  boxes->addWidget(groups[0], 4);
  boxes->addLayout(right, 5);
  layout->addLayout(boxes);

  layout->addWidget(new QLabel("Frame Processing", this));
  tableView = uiNamedWidget<QTableView>("tableView", this);
  tableView->setMinimumHeight(110);
  layout->addWidget(tableView, 3);
  layout->addWidget(new QLabel("Events", this));
  tableViewEvents = uiNamedWidget<QTableView>("tableViewEvents", this);
  tableViewEvents->setMinimumHeight(70);
  layout->addWidget(tableViewEvents, 2);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(uiNamedWidget<QLabel>("labelSliceStats", "Total render credits; ", this));
  bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton", "Cancel", this);
  // Connected to pressed, so the dialog closes as the mouse button goes down, not on its release.
  connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
}

// Column visibility is set before the null check, so it also holds for a report without a record.
// A template without an icon leaves the icon label empty.
void DialogRenderReport::fill() {
  slices_->SetColumnVisible(HISTORY_SLICE_NODE, g_showNodeDetails);
  slices_->SetColumnVisible(HISTORY_SLICE_MEMORY_USED, g_showNodeDetails);
  if (!job_) return;
  labelJobId->setStyleSheet(kJobIdStyle);
  labelJobId->setText(uiContainerText(job_, CLOUD_JOB_JOB_ID));
  const QPixmap icon(uiApplicationIconPath(number(job_, CLOUD_JOB_TEMPLATE_ID)));
  if (!icon.isNull()) labelAppIcon->setPixmap(icon.scaled(labelAppIcon->size(), Qt::KeepAspectRatio));
  fillTexts();
  fillTable(slices_, job_, CLOUD_JOB_SLICE_LIST);
  fillTable(events_, job_, CLOUD_JOB_EVENT_LIST);
  size_t length = 0;
  // Unlike the decompressed log, these bytes are not freed here. They are used at once, while job_
  // is still held.
  const auto* image = static_cast<const char*>(hlvContainerBinaryGet(job_, CLOUD_JOB_HISTORY_IMAGE, &length));
  if (image)
    uiSetLabelImage(labelImage, image, static_cast<int>(length));
  else
    labelImage->setText("Image Not Available ");
}

void DialogRenderReport::fillTexts() {
  for (const Field& entry : kFields)
    if (QLineEdit* edit = field(entry.name)) edit->setText(entry.text(job_));
}

// Goes by the selection, not by the index clicked: with three slices selected, a double click
// opens up to three viewers. Slices without a log are skipped silently.
void DialogRenderReport::doubleClicked(QModelIndex) {
  if (!job_) return;
  for (HLV_CONTAINER* slice : slices_->GetSelectedContainers()) {
    if (!slice) continue;
    const QString log = sliceLog(slice);
    if (log.isEmpty()) continue;
    auto* viewer = new DialogLog(log, uiContainerText(job_, CLOUD_JOB_QID), uiContainerText(job_, CLOUD_JOB_JOB_ID),
                                 number(slice, HISTORY_SLICE_INDEX), number(slice, HISTORY_SLICE_FIRST_FRAME),
                                 number(slice, HISTORY_SLICE_LAST_FRAME), true, this);
    // show does not block, so several logs can be open together. Each viewer deletes itself on
    // closing, and being a child of this dialog it goes with the report if still open then.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->show();
  }
}
