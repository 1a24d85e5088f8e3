#include "kestrin/pages/dialog_job_app_octane.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/octane.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/widget_helpers.h"

struct DialogJobApp_Octane::Form {
  QLineEdit *lineEditRenderTarget, *lineEditGpuPerSlice;
  QComboBox* comboBoxImageFormat;
};

DialogJobApp_Octane::DialogJobApp_Octane(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_, nullptr);
  jobPageSetIntegerFields(this, {ui.lineEditGpuPerSlice});
  ui.lineEditRenderTarget->setPlaceholderText("< Render target --- Dafauls to all >");
  ui.lineEditGpuPerSlice->setText("0");
  // The list has no "<default>": its first format stays current.
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudOctaneOptionList(0), QString(), "<default>");

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Octane::~DialogJobApp_Octane() = default;

void DialogJobApp_Octane::buildForm() {
  setObjectName("DialogJobApp_Octane");
  setWindowTitle("Dialog");
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  fields_.page = this;
  fields_.projectDir = pageLineEdit("lineEditProjectDir", "Project folder of scene to render");
  fields_.sceneName = pageLineEdit("lineEditSceneName", "Scene file to render");
  fields_.sceneName->setReadOnly(true);
  fields_.outputDir = pageLineEdit("lineEditOutputDir", "Output folder for rendered images");
  pageFormGroup(layout, "Local Project Settings:",
                {{"Project Directory:", fields_.projectDir, pageBrowseButton("pushButtonBrowseProject")},
                 {"Scene File Name:", fields_.sceneName, pageBrowseButton("pushButtonBrowseSceneFile")},
                 {"Output Directory:", fields_.outputDir, pageBrowseButton("pushButtonBrowseOutput")}});

  fields_.frameList = pageLineEdit("lineEditFrameList", "Comma-separated list of frames to render");
  fields_.startFrame = pageLineEdit("lineEditStartFrame", "Starting render frame");
  fields_.endFrame = pageLineEdit("lineEditEndFrame", "Ending render frame");
  for (QLineEdit* field : {fields_.startFrame, fields_.endFrame}) field->setMaximumWidth(100);
  pageFormGroup(layout, "Render Frames:",
                {{"Frame List:", fields_.frameList, new QLabel("Ex:2:5,7:10,11,14-17   "), "labelFrameList"},
                 {"Starting Frame:", fields_.startFrame},
                 {"Ending Frame:", fields_.endFrame}});

  ui.lineEditRenderTarget = pageLineEdit("lineEditRenderTarget");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.lineEditGpuPerSlice = pageLineEdit("lineEditGpuPerSlice");
  ui.lineEditGpuPerSlice->setMaximumWidth(100);
  pageFormGroup(layout, "Additional Settings:",
                {{"Render Target", ui.lineEditRenderTarget},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"GPUs Per Slice (0=all): ", ui.lineEditGpuPerSlice}});

  pageOptionsGroup(layout, "Additional Octane command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

// The record's three texts of the page; useGPU is always "true".
JobPageOptionRows DialogJobApp_Octane::optionRows() const {
  const Form& ui = *form_;
  return {{OCTANE_JOB_RENDER_TARGET, ui.lineEditRenderTarget},
          {OCTANE_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {OCTANE_JOB_GPU_PER_SLICE, ui.lineEditGpuPerSlice}};
}

void DialogJobApp_Octane::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Octane::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Octane::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Octane::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

void DialogJobApp_Octane::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

bool DialogJobApp_Octane::FillJobContainer(HLV_CONTAINER* job) {
  if (!job || !jobPageRequireCommon(fields_)) return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudOctaneJobCreate, [this](HLV_CONTAINER* options) {
    jobPageWriteOptions(options, optionRows());
    hlvContainerSet(options, OCTANE_JOB_USE_GPU, "true");
  });
  return true;
}
