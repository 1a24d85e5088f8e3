#include "kestrin/pages/dialog_job_app_redshift.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/redshift.h"
#include "halvex/core/strings.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

void setText(HLV_CONTAINER* options, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(options, oid, text.trimmed().toUtf8().constData());
}

// The job's sync upload list, byte for byte.
QByteArray syncUploadListOf(HLV_CONTAINER* job) {
  size_t length = 0;
  const void* bytes = job ? hlvContainerBinaryGet(job, CLOUD_JOB_SYNC_UPLOAD_LIST, &length) : nullptr;
  return bytes ? QByteArray(static_cast<const char*>(bytes), static_cast<int>(length)) : QByteArray();
}

}  // namespace

struct DialogJobApp_Redshift::Form {
  QCheckBox* checkBoxAutoDetect;
  QComboBox* comboBoxImageFormat;
  QLineEdit *lineEditImageWidth, *lineEditImageHeight;
  QLabel *labelFrameList, *labelExample, *labelStartFrame, *labelEndFrame;
};

DialogJobApp_Redshift::DialogJobApp_Redshift(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  jobPageSetPlaceholders(fields_);
  // The farm finds the range: start and end read 0 until the user types one.
  fields_.startFrame->setText("0");
  fields_.endFrame->setText("0");
  ui.checkBoxAutoDetect->setChecked(true);
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudRedshiftOptionList(0));
  uiSortComboBox(ui.comboBoxImageFormat, false);

  jobPageLoad(fields_, job);
  syncUploadList_ = syncUploadListOf(job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
  on_checkBoxAutoDetect_stateChanged(0);
}

DialogJobApp_Redshift::~DialogJobApp_Redshift() = default;

void DialogJobApp_Redshift::buildForm() {
  setObjectName("DialogJobApp_Redshift");
  setWindowTitle("Dialog");
  resize(701, 513);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  fields_.page = this;
  fields_.projectDir = pageLineEdit("lineEditProjectDir", "Project folder of scene to render");
  fields_.outputDir = pageLineEdit("lineEditOutputDir", "Output folder for rendered images");
  pageFormGroup(layout, "Local Project Settings:",
                {{"Project Directory:", fields_.projectDir, pageBrowseButton("pushButtonBrowseProject")},
                 {"Output Directory:", fields_.outputDir, pageBrowseButton("pushButtonBrowseOutput")}});

  fields_.frameList = pageLineEdit("lineEditFrameList", "Comma-separated list of frames to render");
  fields_.startFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  fields_.endFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  for (QLineEdit* field : {fields_.startFrame, fields_.endFrame}) field->setMaximumWidth(100);
  ui.labelExample = uiNamedWidget<QLabel>("labelExample", "Ex:2:5,7:10,11,14-17   ");
  ui.checkBoxAutoDetect = uiNamedWidget<QCheckBox>("checkBoxAutoDetect", "Auto-detect start and frames.");
  pageFormGroup(layout, "Render Frames:",
                {{"Frame List:", fields_.frameList, ui.labelExample, "labelFrameList"},
                 {"Starting Frame:", fields_.startFrame, nullptr, "labelStartFrame"},
                 {"Ending Frame:", fields_.endFrame, nullptr, "labelEndFrame"},
                 {"", ui.checkBoxAutoDetect}});
  ui.labelFrameList = findChild<QLabel*>("labelFrameList");
  ui.labelStartFrame = findChild<QLabel*>("labelStartFrame");
  ui.labelEndFrame = findChild<QLabel*>("labelEndFrame");

  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  for (QLineEdit* size : {ui.lineEditImageWidth, ui.lineEditImageHeight}) size->setMaximumWidth(100);
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Format:", pageFormLine({ui.comboBoxImageFormat})},
                 {"Image Width:", pageFormLine({ui.lineEditImageWidth})},
                 {"Image Height:", pageFormLine({ui.lineEditImageHeight})}});

  pageOptionsGroup(layout, "Additional Redshift command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

// Auto-detect stays on unless the record says plainly no ("FALSE", "no",
// "0" ...); an unknown word keeps it.
void DialogJobApp_Redshift::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{REDSHIFT_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
                               {REDSHIFT_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
                               {REDSHIFT_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat}});
  const QByteArray detect = uiContainerText(options, REDSHIFT_JOB_AUTO_DETECT).toUtf8();
  ui.checkBoxAutoDetect->setChecked(hlvParseBool(detect.constData()) != 0);
}

void DialogJobApp_Redshift::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Redshift::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Redshift::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// The box decides, whatever the frame list holds: on, the range fields are
// locked at 0; off, all of them are free.
void DialogJobApp_Redshift::on_checkBoxAutoDetect_stateChanged(int) {
  Form& ui = *form_;
  const bool detect = ui.checkBoxAutoDetect->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{fields_.startFrame, fields_.endFrame, fields_.frameList,
                                                    ui.labelFrameList, ui.labelExample, ui.labelStartFrame,
                                                    ui.labelEndFrame})
    if (w) w->setEnabled(!detect);
  if (!detect) return;
  fields_.startFrame->setText("0");
  fields_.endFrame->setText("0");
}

// A detected range is the farm's: the frame list of an auto-detect job is
// written empty, since the farm would otherwise render the stale list.
bool DialogJobApp_Redshift::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (!jobPageRequire(this, {{jobPageProject(fields_), "Project directory"},
                             {fields_.startFrame->text(), "Start frame"},
                             {fields_.endFrame->text(), "End frame"},
                             {fields_.outputDir->text(), "Output directory"}}))
    return false;
  const bool detect = ui.checkBoxAutoDetect->isChecked();
  jobPageWrite(fields_, job);
  hlvContainerSet(job, CLOUD_JOB_SCENE_FILE, "None");
  if (detect) hlvContainerSet(job, CLOUD_JOB_FRAME_LIST, "");
  // The list as it came, or the empty text with its terminator.
  const QByteArray sync = syncUploadList_.isEmpty() ? QByteArray(1, '\0') : syncUploadList_;
  hlvContainerBinarySet(job, CLOUD_JOB_SYNC_UPLOAD_LIST, sync.constData(), static_cast<size_t>(sync.size()));
  jobPageStoreOptions(job, zqvCloudRedshiftJobCreate, [&](HLV_CONTAINER* options) {
    hlvContainerSet(options, REDSHIFT_JOB_NONE, "None");
    setText(options, REDSHIFT_JOB_IMAGE_WIDTH, ui.lineEditImageWidth->text());
    setText(options, REDSHIFT_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight->text());
    setText(options, REDSHIFT_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat->currentText());
    hlvContainerSet(options, REDSHIFT_JOB_AUTO_DETECT, detect ? "TRUE" : "FALSE");
  });
  return true;
}
