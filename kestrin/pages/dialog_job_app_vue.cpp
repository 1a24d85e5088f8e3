#include "kestrin/pages/dialog_job_app_vue.h"

#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/vue.h"
#include "kestrin/pages/page_form.h"

struct DialogJobApp_Vue::Form {
  QLineEdit *lineEditImageWidth, *lineEditImageHeight;
};

DialogJobApp_Vue::DialogJobApp_Vue(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  // Of the common placeholders the page shows the frame list's only.
  jobPageSetPlaceholders({.page = this, .frameList = fields_.frameList});

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Vue::~DialogJobApp_Vue() = default;

void DialogJobApp_Vue::buildForm() {
  setObjectName("DialogJobApp_Vue");
  setWindowTitle("Dialog");
  resize(646, 567);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageCommonGroups(this, layout, fields_);
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  for (QLineEdit* size : {ui.lineEditImageWidth, ui.lineEditImageHeight}) size->setMinimumWidth(300);
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Width:", pageFormLine({ui.lineEditImageWidth})},
                 {"Image Height", pageFormLine({ui.lineEditImageHeight})}});
  pageOptionsGroup(layout, "Additional Vue command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

JobPageOptionRows DialogJobApp_Vue::optionRows() const {
  return {{VUE_JOB_IMAGE_WIDTH, form_->lineEditImageWidth}, {VUE_JOB_IMAGE_HEIGHT, form_->lineEditImageHeight}};
}

void DialogJobApp_Vue::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Vue::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Vue::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Vue::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_Vue::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Vue::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImageWidth->text(), "Image Width"},
                                                               {ui.lineEditImageHeight->text(), "Image Height"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudVueJobCreate,
                      [rows = optionRows()](HLV_CONTAINER* options) { jobPageWriteOptions(options, rows); });
  return true;
}
