#include "kestrin/pages/dialog_job_app_xsi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaObject>
#include <QVBoxLayout>

#include "cloudapi/apps/xsi.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"
#include "tarvelon/names/names.h"

namespace {

const QString kDefault = "<default>";

}  // namespace

struct DialogJobApp_XSI::Form {
  QGroupBox* groupBoxGPU;
  QCheckBox *checkBoxEnableGPU, *checkBoxSingleGPURendering, *checkBoxProcessing;
  QComboBox* comboBoxImageSize;
  QLineEdit* lineEditRenderPasses;
};

DialogJobApp_XSI::DialogJobApp_XSI(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  // No placeholders on the project, scene and output fields of this page.
  fields_.frameList->setPlaceholderText("< example: 12-20,40,41,43,80:120 >");
  fields_.additionalOptions->setPlaceholderText("< Additional options passed to renderer (optional) >");
  jobPageFillChoices(ui.comboBoxImageSize, zqvCloudXSIOptionList(2), kDefault, kDefault);
  ui.groupBoxGPU->setVisible(g_gpuRenderingAllowed);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_XSI::~DialogJobApp_XSI() = default;

void DialogJobApp_XSI::buildForm() {
  setObjectName("DialogJobApp_XSI");
  setWindowTitle("Dialog");
  resize(694, 544);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  pageCommonGroups(this, layout, fields_);

  ui.checkBoxEnableGPU = uiNamedWidget<QCheckBox>("checkBoxEnableGPU", "Enable");
  ui.checkBoxSingleGPURendering = uiNamedWidget<QCheckBox>("checkBoxSingleGPURendering", "Single GPU rendering");
  ui.groupBoxGPU = pageFormGroup(layout, "Redshift GPU Rendering",
                                 {{"", ui.checkBoxEnableGPU}, {"", ui.checkBoxSingleGPURendering}});
  ui.groupBoxGPU->setObjectName("groupBoxGPU");

  ui.lineEditRenderPasses =
      pageLineEdit("lineEditRenderPasses", "Passes to render. If not specified, all passes are rendered.");
  ui.comboBoxImageSize = uiNamedWidget<QComboBox>("comboBoxImageSize");
  ui.comboBoxImageSize->setToolTip("Rendered image resolution");
  ui.checkBoxProcessing = uiNamedWidget<QCheckBox>("checkBoxProcessing", "Set License Processing flag");
  pageFormGroup(layout, "Additional Settings:",
                {{"Render Passes:", ui.lineEditRenderPasses},
                 {"Image Size:", ui.comboBoxImageSize},
                 {"", ui.checkBoxProcessing}});

  pageOptionsGroup(layout, "Additional XSI command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_XSI::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{XSI_JOB_RENDER_PASSES, ui.lineEditRenderPasses},
                               {XSI_JOB_IMAGE_SIZE, ui.comboBoxImageSize}});
  ui.checkBoxProcessing->setChecked(!uiContainerText(options, XSI_JOB_LIC_PROCESSING).isEmpty());
  if (!g_gpuRenderingAllowed) return;
  ui.checkBoxEnableGPU->setChecked(!uiContainerText(options, XSI_JOB_USE_GPU).isEmpty());
  ui.checkBoxSingleGPURendering->setChecked(uiContainerText(options, XSI_JOB_GPU_PER_SLICE) == "1");
}

void DialogJobApp_XSI::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, {{XSI_JOB_RENDER_PASSES, ui.lineEditRenderPasses},
                                {XSI_JOB_IMAGE_SIZE, ui.comboBoxImageSize}});
  if (ui.checkBoxProcessing->isChecked()) hlvContainerSet(options, XSI_JOB_LIC_PROCESSING, "1");
  // A hidden group writes nothing, whatever its boxes hold.
  if (ui.groupBoxGPU->isHidden() || !ui.checkBoxEnableGPU->isChecked()) return;
  hlvContainerSet(options, XSI_JOB_USE_GPU, "true");
  hlvContainerSet(options, XSI_JOB_GPU_RENDERER, gpuRendererName(GPU_RENDERER_REDSHIFT));
  hlvContainerSet(options, XSI_JOB_GPU_PER_SLICE, ui.checkBoxSingleGPURendering->isChecked() ? "1" : "0");
}

void DialogJobApp_XSI::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_XSI::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_XSI::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_XSI::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_XSI::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_XSI::FillJobContainer(HLV_CONTAINER* job) {
  if (!job || !jobPageRequireCommon(fields_)) return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudXSIJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
