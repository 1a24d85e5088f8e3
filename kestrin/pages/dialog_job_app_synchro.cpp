#include "kestrin/pages/dialog_job_app_synchro.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/synchro.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/widget_helpers.h"

struct DialogJobApp_Synchro::Form {
  QLineEdit *lineEditImagePrefix, *lineEditAnimationName;
  QComboBox* comboBoxImageFormat;
};

DialogJobApp_Synchro::DialogJobApp_Synchro(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  // Validators without a range: the labels' 0 and 100 are not enforced.
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditAnimationName->setPlaceholderText("< animation name>");
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudSynchroOptionList(0));

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Synchro::~DialogJobApp_Synchro() = default;

void DialogJobApp_Synchro::buildForm() {
  setObjectName("DialogJobApp_Synchro");
  setWindowTitle("Dialog");
  resize(628, 470);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageLocalGroup(this, layout, fields_);
  pageStartEndGroup(layout, fields_, "Starting percentage (min 0:%):", "Ending percentage (max:100%):");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditAnimationName = pageLineEdit("lineEditAnimationName");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", pageFormLine({ui.comboBoxImageFormat})},
                 {"Animation Name:", ui.lineEditAnimationName}});
  pageOptionsGroup(layout, "Additional Synchro command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

JobPageOptionRows DialogJobApp_Synchro::optionRows() const {
  const Form& ui = *form_;
  return {{SYNCHRO_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {SYNCHRO_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {SYNCHRO_JOB_ANIMATION_NAME, ui.lineEditAnimationName}};
}

void DialogJobApp_Synchro::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Synchro::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Synchro::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Synchro::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Synchro::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"},
                                                               {ui.lineEditAnimationName->text(), "Animation Name"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudSynchroJobCreate,
                      [rows = optionRows()](HLV_CONTAINER* options) { jobPageWriteOptions(options, rows); });
  return true;
}
