#include "kestrin/pages/dialog_job_app_vray.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/vray.h"
#include "kestrin/pages/page_form.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

// The engines that render on GPUs.
const QString kGpuEngines[] = {"GPU RT OpenCL Engine", "GPU RT CUDA Engine"};

bool rendersOnGpus(const QString& engine) {
  for (const QString& gpu : kGpuEngines)
    if (engine == gpu) return true;
  return false;
}

}  // namespace

struct DialogJobApp_Vray::Form {
  QLineEdit *lineEditImagePrefix, *lineEditConfigFilename, *lineEditIncludePaths, *lineEditRTTimeout, *lineEditRTNoise,
      *lineEditRTMaxPaths, *lineEditImageWidth, *lineEditImageHeight, *lineEditRegion;
  QComboBox *comboBoxImageFormat, *comboBoxEngine, *comboBoxVerbose, *comboBoxDisplaySRGB, *comboBoxShowProgress;
  QCheckBox *checkBoxIgnoreRegion, *checkBoxDisplayLUT, *checkBoxDisplayAspect;
};

DialogJobApp_Vray::DialogJobApp_Vray(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  jobPageSetListPlaceholders(fields_);
  jobPageFillChoices(ui.comboBoxEngine, zqvCloudVrayOptionList(1));
  // "png" stays current through the sort.
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudVrayOptionList(0), QString(), "png");
  uiSortComboBox(ui.comboBoxImageFormat, false);
  jobPageFillChoices(ui.comboBoxVerbose, zqvCloudVrayOptionList(3));
  jobPageFillChoices(ui.comboBoxDisplaySRGB, zqvCloudVrayOptionList(4));
  jobPageFillChoices(ui.comboBoxShowProgress, zqvCloudVrayOptionList(5));

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) jobPageShowOptions(options.get(), optionRows());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Vray::~DialogJobApp_Vray() = default;

void DialogJobApp_Vray::buildForm() {
  setObjectName("DialogJobApp_Vray");
  setWindowTitle("Dialog");
  resize(647, 870);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageCommonGroups(this, layout, fields_);

  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setMinimumWidth(120);
  ui.lineEditConfigFilename = pageLineEdit("lineEditConfigFilename");
  ui.lineEditIncludePaths = pageLineEdit("lineEditIncludePaths");
  ui.comboBoxEngine = uiNamedWidget<QComboBox>("comboBoxEngine");
  ui.lineEditRTTimeout = pageLineEdit("lineEditRTTimeout");
  ui.lineEditRTNoise = pageLineEdit("lineEditRTNoise");
  ui.lineEditRTMaxPaths = pageLineEdit("lineEditRTMaxPaths");
  ui.comboBoxVerbose = uiNamedWidget<QComboBox>("comboBoxVerbose");
  ui.comboBoxDisplaySRGB = uiNamedWidget<QComboBox>("comboBoxDisplaySRGB");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  ui.lineEditRegion = pageLineEdit("lineEditRegion");
  ui.checkBoxIgnoreRegion = uiNamedWidget<QCheckBox>("checkBoxIgnoreRegion", "Ignore region in scene file");
  ui.checkBoxDisplayLUT = uiNamedWidget<QCheckBox>("checkBoxDisplayLUT", "Display LUT");
  ui.checkBoxDisplayAspect = uiNamedWidget<QCheckBox>("checkBoxDisplayAspect", "Display ASPECT");
  ui.comboBoxShowProgress = uiNamedWidget<QComboBox>("comboBoxShowProgress");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", pageFormLine({ui.comboBoxImageFormat})},
                 {"Config File:", ui.lineEditConfigFilename},
                 {"Include paths:", ui.lineEditIncludePaths},
                 {"RT Engine:", ui.comboBoxEngine},
                 {"RT Timeout:", ui.lineEditRTTimeout},
                 {"RT noise:", ui.lineEditRTNoise},
                 {"RT max paths:", ui.lineEditRTMaxPaths},
                 {"Verbose:", ui.comboBoxVerbose},
                 {"Display sRGB:", ui.comboBoxDisplaySRGB},
                 {"Image Width:", ui.lineEditImageWidth},
                 {"Image Height", ui.lineEditImageHeight},
                 {"Region", pageFormLine({ui.lineEditRegion, ui.checkBoxIgnoreRegion})},
                 {"", pageFormLine({ui.checkBoxDisplayLUT, ui.checkBoxDisplayAspect})},
                 {"Show Progress:", ui.comboBoxShowProgress}});

  pageOptionsGroup(layout, "Additional V-Ray command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

// Every text of the record but the engine's mark; the boxes as "true".
JobPageOptionRows DialogJobApp_Vray::optionRows() const {
  const Form& ui = *form_;
  return {{VRAY_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {VRAY_JOB_CONFIG_FILE, ui.lineEditConfigFilename},
          {VRAY_JOB_INCLUDE_PATHS, ui.lineEditIncludePaths},
          {VRAY_JOB_RENDER_ENGINE, ui.comboBoxEngine},
          {VRAY_JOB_RT_NOISE, ui.lineEditRTNoise},
          {VRAY_JOB_RT_TIMEOUT, ui.lineEditRTTimeout},
          {VRAY_JOB_RT_MAX_PATHS, ui.lineEditRTMaxPaths},
          {VRAY_JOB_VERBOSE, ui.comboBoxVerbose},
          {VRAY_JOB_DISPLAY_SRGB, ui.comboBoxDisplaySRGB},
          {VRAY_JOB_DISPLAY_LUT, ui.checkBoxDisplayLUT},
          {VRAY_JOB_DISPLAY_ASPECT, ui.checkBoxDisplayAspect},
          {VRAY_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
          {VRAY_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
          {VRAY_JOB_REGION, ui.lineEditRegion},
          {VRAY_JOB_IGNORE_REGION, ui.checkBoxIgnoreRegion},
          {VRAY_JOB_SHOW_PROGRESS, ui.comboBoxShowProgress},
          {VRAY_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat}};
}

void DialogJobApp_Vray::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Vray::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Vray::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Vray::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_Vray::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Vray::FillJobContainer(HLV_CONTAINER* job) {
  if (!job || !jobPageRequireCommon(fields_) ||
      !jobPageRequire(this, {{form_->lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  if (rendersOnGpus(form_->comboBoxEngine->currentText().trimmed()))
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, VRAY_JOB_FLAG_GPU);
  jobPageStoreOptions(job, zqvCloudVrayJobCreate,
                      [this](HLV_CONTAINER* options) { jobPageWriteOptions(options, optionRows()); });
  return true;
}
