/*
 * Shows an earlier job's values in a form and sends the edited values to the farm as one requeue
 * record. loadJob fills the widgets; on Submit, checkForm tests them, buildRequest reads them
 * again into a record, and send carries it over and returns a status that either closes the dialog
 * or is shown. The edited values live only in the widgets, so whatever a widget holds, hidden or
 * disabled, is what gets checked and sent. mode_ decides which fields are locked, whether the
 * scene is checked and which message type goes out.
 */
#include "kestrin/submission/dialog_recent_job_submit.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <initializer_list>

#include "halvex/container/container.h"
#include "halvex/core/frames.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/file_pickers.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/protocol/status.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

namespace {

constexpr int kResetMode = TARVELON_MSG_TYPE_CLOUD_JOB_RESET;
constexpr int kRequeueMode = TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST;
constexpr uint32_t kMaxSlices = 5000;      // also the piece size of a split frame list
constexpr uint32_t kPreflightJob = 0x4;    // Flags
constexpr uint32_t kPreflightDone = 0x1;   // Flags4: the preflight check allows the job
constexpr uint32_t kRequeueCommand = 2;

// Used for folders and for the scene file alike; the path is passed as UTF-8.
bool exists(const QString& path) { return hlvFileAccess(path.toUtf8().constData(), 0) == 0; }

// The text as a number; 0 when it is none (a negative number too).
uint32_t number(const QLineEdit* field) { return field->text().toUInt(); }

// The UTF-8 bytes are a temporary that lives until the end of this statement, so the pointer is
// valid during the call and not after it.
void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(record, oid, text.toUtf8().constData());
}

}  // namespace

// Plain pointers to widgets that belong to the dialog as their Qt parent, so deleting the Form
// frees no widget. The pointers start without a value, which is why buildForm must run before
// anything else reads them.
struct DialogRecentJobSubmit::Form {
  QLineEdit *lineEditJobId, *lineEditJobDesc, *lineEditProjectFolder, *lineEditSceneFile, *lineEditOutputDir;
  QPushButton* pushButtonBrowse;
  QComboBox* comboBoxRenderQueue;
  QLabel *labelItemList, *labelStartFrame, *labelEndFrame, *labelStepFrame, *labelFramesPerSlice,
      *labelEstRenderCredits;
  QLineEdit *lineEditFrameList, *lineEditStartFrame, *lineEditEndFrame, *lineEditStepFrame, *lineEditFramesPerSlice,
      *lineEditEstRenderCredits;
  QPushButton *pushButtonSubmit, *pushButton_3;

  // The fields that hold one whole number each. The frame list stays out because it takes ranges
  // and commas, which an integer validator would reject.
  std::array<QLineEdit*, 4> frameNumbers() const {
    return {lineEditStartFrame, lineEditEndFrame, lineEditStepFrame, lineEditFramesPerSlice};
  }
};

DialogRecentJobSubmit::DialogRecentJobSubmit(int mode, HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), mode_(mode), form_(new Form) {
  buildForm();
  setWindowFlags(Qt::Tool);
  Form& ui = *form_;
  // Each validator is a child of its field and is deleted with it. A field may still be left
  // empty; number() then reads it as 0, which checkForm refuses for the step.
  for (QLineEdit* field : ui.frameNumbers()) field->setValidator(new QIntValidator(field));
  ui.lineEditFrameList->setPlaceholderText(tr("< example: 12-20,40,41,43,80:120 >"));
  // The list is locked only when the hide setting is on and the show setting is off; with both on,
  // show wins and it stays editable.
  ui.lineEditFrameList->setEnabled(!(g_hideFramesPerNode && !g_showFramesPerNode));
  if (job) loadJob(job);
  // Called by hand because the connection below is made after loading, so the text set by loadJob
  // does not reach the slot. Without this call a job that has a frame list would open with start,
  // end and step editable.
  disableStartEndStepButtons(ui.lineEditFrameList->text());
  connect(ui.lineEditFrameList, &QLineEdit::textChanged, this, &DialogRecentJobSubmit::disableStartEndStepButtons);
  // Finds the Submit and Browse buttons by object name, so their names must keep matching the
  // on_..._clicked slots. Cancel is connected directly in buildForm.
  QMetaObject::connectSlotsByName(this);
  uiTranslateDialog(this);
  adjustSize();
}

DialogRecentJobSubmit::~DialogRecentJobSubmit() { delete form_; }

void DialogRecentJobSubmit::buildForm() {
  Form& ui = *form_;
  setObjectName("DialogRecentJobSubmit");
  setWindowTitle(tr("Job resubmit"));
  resize(510, 420);
  setMinimumWidth(510);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto addRow = [this, grid](QLabel* label, QWidget* field, QWidget* extra = nullptr) {
    // Read once before anything is added, since adding the label already raises the count. An
    // empty QGridLayout reports one row, so the first pair lands in row 1 and the next in row 2. A
    // field without an extra widget spans columns 1 and 2 and so lines up with the right edge of
    // the Select button.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
    if (extra) grid->addWidget(extra, row, 2);
  };
  auto label = [this](const char* name, const char* text) { return uiNamedWidget<QLabel>(name, tr(text), this); };
  auto line = [this](const char* name, const char* placeholder = nullptr) {
    auto* field = uiNamedWidget<QLineEdit>(name, this);
    if (placeholder) field->setPlaceholderText(tr(placeholder));
    return field;
  };

  ui.lineEditJobId = line("lineEditJobId", "< job id >");
  addRow(label("labelJobId", "Job Id:"), ui.lineEditJobId);
  ui.lineEditJobDesc = line("lineEditJobDesc", "< job description >");
  addRow(label("labelJobDesc", "Description:"), ui.lineEditJobDesc);
  ui.lineEditProjectFolder = line("lineEditProjectFolder", "< project folder >");
  // Disabled in both modes, like the scene file: buildRequest sends neither of them, and checkForm
  // reads them only to test that they exist.
  ui.lineEditProjectFolder->setEnabled(false);
  addRow(label("labelProjectFolder", "Project Folder:"), ui.lineEditProjectFolder);
  ui.lineEditSceneFile = line("lineEditSceneFile", "< scene folder >");
  ui.lineEditSceneFile->setEnabled(false);
  addRow(label("labelSceneFile", "Scene File:"), ui.lineEditSceneFile);
  ui.lineEditOutputDir = line("lineEditOutputDir", "< output folder >");
  ui.pushButtonBrowse = uiNamedWidget<QPushButton>("pushButtonBrowse", tr("Select"), this);
  addRow(label("labelOutputDir", "Output Folder:"), ui.lineEditOutputDir, ui.pushButtonBrowse);
  ui.comboBoxRenderQueue = uiNamedWidget<QComboBox>("comboBoxRenderQueue", this);
  addRow(label("labelRenderQueue", "Render Queue:"), ui.comboBoxRenderQueue);
  ui.labelItemList = label("labelItemList", "FrameList");
  ui.lineEditFrameList = line("lineEditFrameList");
  addRow(ui.labelItemList, ui.lineEditFrameList);
  ui.labelStartFrame = label("labelStartFrame", "Start Frame:");
  ui.lineEditStartFrame = line("lineEditStartFrame");
  addRow(ui.labelStartFrame, ui.lineEditStartFrame);
  ui.labelEndFrame = label("labelEndFrame", "End Frame:");
  ui.lineEditEndFrame = line("lineEditEndFrame");
  addRow(ui.labelEndFrame, ui.lineEditEndFrame);
  ui.labelStepFrame = label("labelStepFrame", "Step Frame:");
  ui.lineEditStepFrame = line("lineEditStepFrame");
  addRow(ui.labelStepFrame, ui.lineEditStepFrame);
  ui.labelFramesPerSlice = label("labelFramesPerSlice", "Frames Per Slice:");
  ui.lineEditFramesPerSlice = line("lineEditFramesPerSlice");
  addRow(ui.labelFramesPerSlice, ui.lineEditFramesPerSlice);
  ui.labelEstRenderCredits = label("labelEstRenderCredits", "Render Credits (estimated):");
  ui.lineEditEstRenderCredits = line("lineEditEstRenderCredits");
  ui.lineEditEstRenderCredits->setReadOnly(true);
  addRow(ui.labelEstRenderCredits, ui.lineEditEstRenderCredits);
  for (QLineEdit* centred : {ui.lineEditStartFrame, ui.lineEditEndFrame, ui.lineEditStepFrame,
                             ui.lineEditFramesPerSlice, ui.lineEditEstRenderCredits})
    centred->setAlignment(Qt::AlignCenter);
  layout->addLayout(grid);
  layout->addWidget(uiHorizontalLine(this, "line"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ui.pushButtonSubmit = uiNamedWidget<QPushButton>("pushButtonSubmit", tr("Submit"), this);
  ui.pushButton_3 = uiNamedWidget<QPushButton>("pushButton_3", tr("Cancel"), this);
  buttons->addWidget(ui.pushButtonSubmit);
  buttons->addWidget(ui.pushButton_3);
  layout->addLayout(buttons);
  connect(ui.pushButton_3, &QPushButton::clicked, this, &QDialog::reject);
}

void DialogRecentJobSubmit::loadJob(HLV_CONTAINER* job) {
  Form& ui = *form_;
  auto text = [job](HLV_CONTAINER_OID oid) { return uiContainerText(job, oid); };
  auto decimal = [job](HLV_CONTAINER_OID oid) { return QString::number(hlvContainerInternalGetUint(job, oid)); };
  // The project folder and scene are already disabled by buildForm. What changes here is the job
  // id and description, which are still sent, but with the values loaded below.
  if (mode_ == kResetMode) {
    setWindowTitle(tr("Reset Render Settings"));
    for (QWidget* locked : {ui.lineEditJobId, ui.lineEditJobDesc, ui.lineEditProjectFolder, ui.lineEditSceneFile})
      locked->setEnabled(false);
  }
  // The QID has no widget, so it is kept here until buildRequest needs it.
  queueId_ = text(CLOUD_JOB_QID);
  ui.lineEditJobId->setText(text(CLOUD_JOB_JOB_ID));
  ui.lineEditJobDesc->setText(tr("Job requeue for %1").arg(text(CLOUD_JOB_JOB_ID)));
  ui.lineEditProjectFolder->setText(text(CLOUD_JOB_USER_PROJECT_FOLDER));
  ui.lineEditSceneFile->setText(text(CLOUD_JOB_SCENE_FILE));
  ui.lineEditOutputDir->setText(text(CLOUD_JOB_USER_OUTPUT_DIR));
  ui.lineEditFrameList->setText(text(CLOUD_JOB_FRAME_LIST));
  ui.lineEditStartFrame->setText(decimal(CLOUD_JOB_START_FRAME));
  ui.lineEditEndFrame->setText(decimal(CLOUD_JOB_END_FRAME));
  ui.lineEditStepFrame->setText(decimal(CLOUD_JOB_STEP_FRAME));
  ui.lineEditFramesPerSlice->setText(decimal(CLOUD_JOB_FRAMES_PER_SLICE));
  // Hidden for every loaded job; only a preflight job, with g_renderCreditsVisible on, brings the
  // pair back below.
  ui.labelEstRenderCredits->hide();
  ui.lineEditEstRenderCredits->hide();

  // The hidden fields keep the numbers loaded above. checkForm still tests them and buildRequest
  // still sends them, so they must be filled before this branch whether or not they are seen.
  if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kPreflightJob)) {
    for (QWidget* frames : std::initializer_list<QWidget*>{
             ui.labelStartFrame, ui.lineEditStartFrame, ui.labelEndFrame, ui.lineEditEndFrame, ui.labelStepFrame,
             ui.lineEditStepFrame, ui.labelFramesPerSlice, ui.lineEditFramesPerSlice})
      frames->hide();
    // Replaces the job's own frame list, set above, with the final list of the preflight, so this
    // has to come second. The disabling likewise overrides the state the constructor gave the
    // field before calling loadJob.
    ui.lineEditFrameList->setText(text(CLOUD_JOB_PRE_FLIGHT_FINAL_FRAME_LIST));
    ui.lineEditFrameList->setEnabled(false);
    if (g_renderCreditsVisible) {
      ui.labelEstRenderCredits->show();
      ui.lineEditEstRenderCredits->show();
      // Credits read the same whatever the user's locale says ("2.50").
      ui.lineEditEstRenderCredits->setText(
          uiFormat("%.2f", hlvContainerGetDouble(job, CLOUD_JOB_PRE_FLIGHT_EST_COST_CREDITS)));
    }
    // Decided once from the loaded record. The dialog does not follow the job afterwards, so a
    // preflight that finishes later enables Submit only in a newly opened dialog.
    ui.pushButtonSubmit->setEnabled(hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS4, kPreflightDone));
  }

  uiRenderQueueFillCombo(ui.comboBoxRenderQueue);
  // The job's priority is turned into a queue name, and the combo is searched for that whole name,
  // case included. If it is not listed, findText gives -1 and the combo keeps the entry it had
  // after filling; that entry is then what gets sent unless the user picks another.
  const int named = ui.comboBoxRenderQueue->findText(
      uiRenderQueueName(hlvContainerInternalGetUint(job, CLOUD_JOB_PRIORITY)), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (named >= 0) ui.comboBoxRenderQueue->setCurrentIndex(named);
}

void DialogRecentJobSubmit::disableStartEndStepButtons(QString frameList) {
  // Spaces alone count as blank: " " leaves the three fields editable, while "12-20" locks them.
  // Locking does not clear their numbers.
  const bool noList = frameList.trimmed().isEmpty();
  for (QLineEdit* field : {form_->lineEditStartFrame, form_->lineEditEndFrame, form_->lineEditStepFrame})
    field->setEnabled(noList);
}

void DialogRecentJobSubmit::on_pushButtonBrowse_clicked() {
  const QString chosen = shellPickFolder(this, "Select folder", form_->lineEditOutputDir->text());
  // An empty result leaves the output folder as it was.
  if (!chosen.isEmpty()) form_->lineEditOutputDir->setText(QDir::toNativeSeparators(chosen));
}

// Later checks override earlier ones: the last failing one is reported.
uint32_t DialogRecentJobSubmit::checkForm() const {
  const Form& ui = *form_;
  const uint32_t start = number(ui.lineEditStartFrame), end = number(ui.lineEditEndFrame),
                 step = number(ui.lineEditStepFrame);
  uint32_t status = ZQV_CLOUD_STATUS_OK;
  // Exactly 5000 slices pass and 5001 are refused. The raw numbers go in before the range is
  // tested further down, so hlvSliceCount can be handed a zero step or a start past the end.
  if (hlvSliceCount(start, end, step, number(ui.lineEditFramesPerSlice)) > kMaxSlices)
    status = ZQV_CLOUD_STATUS_MAX_SLICES_LIMIT_REACHED;
  // A reset skips these checks, so it can be submitted from a machine that does not have the
  // scene.
  if (mode_ == kRequeueMode) {
    const QString project = ui.lineEditProjectFolder->text();
    // The scene field is taken as relative to the project folder. On Windows, "D:/show" and
    // "shots/a.ma" are tested as "D:\show\shots\a.ma".
    const QString scene = QDir::toNativeSeparators(project + "/" + ui.lineEditSceneFile->text());
    if (!exists(scene))
      status = ZQV_CLOUD_STATUS_SCENE_PATH_NOT_FOUND;
    else if (!exists(project))
      status = ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND;
  }
  if (!exists(ui.lineEditOutputDir->text())) status = ZQV_CLOUD_STATUS_OUTPUT_PATH_NOT_FOUND;
  // A start equal to the end passes as a single frame; 10 to 5 does not. The test applies even
  // when a frame list is filled in and the three fields are locked, so their numbers must form a
  // valid range then too.
  if (start > end || step == 0) status = ZQV_CLOUD_STATUS_INVALID_FRAME_RANGE;
  // Stands last, so it outranks the others. With a missing output folder, a range of 10 to 5 and
  // no job id, status goes from the output path error to the frame range error to this general
  // one, which is what the user sees.
  if (ui.lineEditJobId->text().isEmpty()) status = ZQV_CLOUD_STATUS_ERROR;
  return status;
}

HLV_CONTAINER* DialogRecentJobSubmit::buildRequest() const {
  const Form& ui = *form_;
  HLV_CONTAINER* request = tarvelonContainerRequeueRequest();
  // The command is the same in both modes; the farm tells a requeue from a reset by the message
  // type that send passes.
  hlvContainerSet(request, REQUEUE_REQUEST_COMMAND, kRequeueCommand);
  setText(request, REQUEUE_REQUEST_QID, queueId_);
  setText(request, REQUEUE_REQUEST_JOB_ID, ui.lineEditJobId->text());
  setText(request, REQUEUE_REQUEST_DESCRIPTION, ui.lineEditJobDesc->text());
  hlvContainerSet(request, REQUEUE_REQUEST_START_FRAME, number(ui.lineEditStartFrame));
  hlvContainerSet(request, REQUEUE_REQUEST_END_FRAME, number(ui.lineEditEndFrame));
  hlvContainerSet(request, REQUEUE_REQUEST_STEP_FRAME, number(ui.lineEditStepFrame));
  hlvContainerSet(request, REQUEUE_REQUEST_FRAMES_PER_SLICE, number(ui.lineEditFramesPerSlice));
  const QByteArray frames = ui.lineEditFrameList->text().toUtf8();
  // A named local, so it outlives the statement that hands the result of hlvFrameRangeSplit to the
  // record. An empty list skips the split and is sent as an empty string.
  CStore store;
  hlvContainerSet(request, REQUEUE_REQUEST_FRAME_LIST,
                  frames.isEmpty() ? "" : hlvFrameRangeSplit(frames.constData(), kMaxSlices, &store));
  hlvContainerSet(request, REQUEUE_REQUEST_RESERVED, 0u);
  // send reads the farm's status from this same field of the answer. It goes out as 0, which is
  // not the OK value of 1.
  hlvContainerSet(request, REQUEUE_REQUEST_STATUS, 0u);
  setText(request, REQUEUE_REQUEST_OUTPUT_DIR, ui.lineEditOutputDir->text());
  const QComboBox* queues = ui.comboBoxRenderQueue;
  // The combo is filled only by loadJob, so a dialog opened without a job has no entries and sends
  // queue 0.
  hlvContainerSet(request, REQUEUE_REQUEST_QUEUE, queues->count() ? queues->currentData().toUInt() : 0u);
  return request;
}

uint32_t DialogRecentJobSubmit::send(HLV_CONTAINER* request) const {
  const ShellSessionRef session = g_cloudSession.share();
  if (!session) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  CLOUD_TRANSFER* transfer = zqvCloudTransferOpen(session->host.c_str(), session->port);
  if (!transfer) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  ZQV_CLOUD_STATUS transport = ZQV_CLOUD_STATUS_ERROR;
  // mode_ goes out unchanged as the message type, so the mode constants must remain protocol
  // values. The request stays with the caller, which frees it whatever happens here.
  HLV_CONTAINER* answer = zqvCloudSendConGetCon(transfer->ssl, static_cast<uint32_t>(mode_), &transport, nullptr,
                                                request);
  // Closed before the answer is tested, so the connection is released whether or not one came.
  zqvCloudTransferClose(transfer);
  if (!answer) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  // From here on the result is the farm's own verdict on the request, not the state of the
  // connection.
  const uint32_t status = hlvContainerInternalGetUint(answer, REQUEUE_REQUEST_STATUS);
  hlvContainerFree(answer);
  return status;
}

void DialogRecentJobSubmit::showStatus(const QString& text) {
  uiMessageBox(QMessageBox::Information, this, windowTitle(), text);
}

void DialogRecentJobSubmit::on_pushButtonSubmit_clicked() {
  // A refused form returns before any record exists, so there is nothing to free on this path.
  if (const uint32_t refused = checkForm(); refused != ZQV_CLOUD_STATUS_OK) {
    showStatus(QString::fromUtf8(zqvCloudStatusName(refused)));
    return;
  }
  HLV_CONTAINER* request = buildRequest();
  const uint32_t status = send(request);
  // Freed before the status is tested, so success and failure both release it; another click
  // builds a new record from the widgets.
  hlvContainerFree(request);
  if (status == ZQV_CLOUD_STATUS_OK) {
    done(1);
    return;
  }
  // Gives both name and number, so a missing session, for example, ends in "(code: 3)".
  showStatus(uiFormat("Job submission error: %s (code: %u)\n", zqvCloudStatusName(status), status));
}
