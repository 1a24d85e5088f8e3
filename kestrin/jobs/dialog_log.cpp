/*
 * Shows the render log of one slice, handed in as text, and fetches it again on request. The
 * Update button copies the job QID and slice into the thread; run stores the new text and signals,
 * and the connected lambda passes it to UpdateLogSlot, which replaces the whole view.
 */
#include "kestrin/jobs/dialog_log.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "tarvelon/layouts/requests.h"
#include "cloudapi/core/requests_jobs.h"
#include "halvex/container/container.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon-ui/common/window_geometry.h"

namespace {

const char* const kWindowName = "DialogLog";
const char* const kTextStyle = "font-weight:normal;font-family:\"courier new\";font-size:11px;}";

}  // namespace

void UpdateLogThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  HLV_CONTAINER* answer = zqvCloudJobSliceLog(session.host(), session.port(), jobsText(jobQid).c_str(), slice);
  // Without an answer there is no signal, so the log on show stays and the button can be pressed
  // again.
  if (!answer) return;
  // The text has to be taken out before the container is freed.
  answers.put(uiContainerText(answer, ZQV_REQUEST_TEXT));
  hlvContainerFree(answer);
  emit UpdateLogSignal();
}

DialogLog::DialogLog(QString text, QString jobQid, QString jobName, uint32_t slice, uint32_t firstFrame,
                     uint32_t lastFrame, bool hideUpdate, QWidget* parent)
    : QDialog(parent), jobQid_(std::move(jobQid)), slice_(slice) {
  // Must come first, as it creates the widgets used below; the title it sets is replaced here.
  buildForm();
  setWindowFlags(Qt::Tool);
  plainTextEdit->setStyleSheet(kTextStyle);
  plainTextEdit->setPlainText(text);
  setWindowTitle(jobName.isEmpty() ? QString("Render Log")
                                   : uiFormat("Job id: \"%s\" Index: %u, Start Frame: %u, End Frame: %u",
                                              jobName.toUtf8().constData(), slice, firstFrame, lastFrame));
  if (hideUpdate) pushButtonUpdate->hide();
  connect(&thread_, &UpdateLogThread::UpdateLogSignal, this,
          [this] { jobsDeliver(thread_.answers, this, &DialogLog::UpdateLogSlot); });
  uiRestoreWindowGeometry(kWindowName, this);
}

DialogLog::~DialogLog() {
  uiSaveWindowGeometry(kWindowName, this);
  // A request under way is waited for, because Qt aborts when a running QThread is destroyed.
  thread_.wait();
}

void DialogLog::buildForm() {
  setObjectName("DialogLog");
  resize(599, 285);
  setSizeGripEnabled(true);
  setWindowTitle("Application Render Log");
  auto* layout = new QVBoxLayout(this);
  plainTextEdit = uiNamedWidget<QPlainTextEdit>("plainTextEdit", this);
  layout->addWidget(plainTextEdit);
  auto* row = new QHBoxLayout;
  pushButtonUpdate = uiNamedWidget<QPushButton>("pushButtonUpdate", "Update", this);
  row->addWidget(pushButtonUpdate);
  row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
  auto* cancel = uiNamedWidget<QPushButton>("pushButton_2", "Cancel", this);
  row->addWidget(cancel);
  layout->addLayout(row);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connects on_pushButtonUpdate_clicked through the object name pushButtonUpdate, so the button
  // must exist by now, and renaming either one breaks the link without a compile error.
  QMetaObject::connectSlotsByName(this);
}

void DialogLog::on_pushButtonUpdate_clicked() {
  // A log handed over without its job has nothing to fetch again.
  if (jobQid_.isEmpty() || thread_.isRunning()) return;
  // The check above keeps these writes away from a running request; clicks during one are ignored.
  thread_.jobQid = jobQid_;
  thread_.slice = slice_;
  thread_.start();
}

void DialogLog::UpdateLogSlot(QString text) {
  plainTextEdit->clear();
  plainTextEdit->setPlainText(text);
}
