#include "kestrin/pages/dialog_job_app_daz3d.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/daz3d.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/widget_helpers.h"

struct DialogJobApp_Daz3d::Form {
  QLineEdit *lineEditImagePrefix, *lineEditImageWidth, *lineEditImageHeight, *lineEditCamera;
  QComboBox* comboBoxImageFormat;
};

DialogJobApp_Daz3d::DialogJobApp_Daz3d(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  jobPageSetPlaceholders(fields_);
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditImageWidth->setPlaceholderText("< Output image width >");
  ui.lineEditImageHeight->setPlaceholderText("< Output image height >");
  ui.lineEditCamera->setPlaceholderText("< Render camera (defaults to scene settings) >");
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudDaz3dOptionList(0));

  jobPageLoad(fields_, job);
  disableStartEndStepButtons(QString());
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Daz3d::~DialogJobApp_Daz3d() = default;

void DialogJobApp_Daz3d::buildForm() {
  setObjectName("DialogJobApp_Daz3d");
  setWindowTitle("Dialog");
  resize(663, 648);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageCommonGroups(this, layout, fields_);
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  ui.lineEditCamera = pageLineEdit("lineEditCamera");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", pageFormLine({ui.comboBoxImageFormat})},
                 {"Image Width:", ui.lineEditImageWidth},
                 {"Image Height:", ui.lineEditImageHeight},
                 {"Camera:", ui.lineEditCamera}});
  pageOptionsGroup(layout, "Additional Daz3D command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

JobPageOptionRows DialogJobApp_Daz3d::optionRows() const {
  const Form& ui = *form_;
  return {{DAZ3D_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {DAZ3D_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {DAZ3D_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
          {DAZ3D_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
          {DAZ3D_JOB_CAMERA, ui.lineEditCamera}};
}

void DialogJobApp_Daz3d::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Daz3d::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Daz3d::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

// A frame list replaces start and end; the step still applies.
void DialogJobApp_Daz3d::disableStartEndStepButtons(QString) {
  jobPageEnableFrameFields(fields_);
  fields_.stepFrame->setEnabled(true);
}

// Daz 3D pages tell nobody of a scene change.
void DialogJobApp_Daz3d::sceneFileChange(QString) {}

// A negative step is no step: it is stored as 0, never as its bit pattern.
bool DialogJobApp_Daz3d::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"},
                                                               {ui.lineEditImageWidth->text(), "Image Width"},
                                                               {ui.lineEditImageHeight->text(), "Image Height"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudDaz3dJobCreate,
                      [rows = optionRows()](HLV_CONTAINER* options) { jobPageWriteOptions(options, rows); });
  return true;
}
