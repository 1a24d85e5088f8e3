/*
 * Edits a render job whose project may be on this machine or on the server, and stores the result
 * in the job container. buildForm() creates the widgets, then server_ is pointed at the common
 * fields and at the widgets that change with the project's place. From there the browse buttons,
 * the restoring and the writing of the project go through the serverProject functions, while
 * frames and other common fields go through the jobPage functions. Both work on the same fields_,
 * so their order matters when loading and when storing.
 */
#include "kestrin/pages/dialog_job_app_lightwave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/lightwave.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr int kApplicationId = 28;
const QString kDefault = "<default>";
// LightWave calls the project its content folder.
constexpr char kContentLabel[] = "Content Directory:";

}  // namespace

// The project label and its browse button are not created by this page: they come from
// pageCommonGroups() and are kept here for server_.
struct DialogJobApp_Lightwave::Form {
  QCheckBox *checkBoxShowRootProjects, *checkBoxUseGPU;
  QLineEdit *lineEditImagePrefix, *lineEditCamera;
  QComboBox *comboBoxImageFormat, *comboBoxImageSize;
  QLabel* labelProjectDir;
  QPushButton* pushButtonBrowseProject;
};

DialogJobApp_Lightwave::DialogJobApp_Lightwave(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  // Must follow buildForm(), since the widget pointers are null before it. It holds the address of
  // fields_, a member of the same dialog, so the two live equally long.
  server_ = {&fields_,     ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId,
             kContentLabel};
  jobPagePrepare(fields_);
  jobPageSetListPlaceholders(fields_);
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudLightwaveOptionList(0), QString(), kDefault);
  jobPageFillChoices(ui.comboBoxImageSize, zqvCloudLightwaveOptionList(2), QString(), kDefault);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) {
    jobPageShowOptions(options.get(), optionRows());
    // Both conditions are needed: the studio's right and some stored text. Any non-empty text
    // counts as on.
    ui.checkBoxUseGPU->setChecked(g_gpuRenderingEnabled &&
                                  !uiContainerText(options.get(), LIGHTWAVE_JOB_USE_GPU).isEmpty());
  }
  // Works on the fields that jobPageLoad() has just filled, so it comes after the load.
  serverProjectRestore(server_, job);
  jobPageConnect(this, fields_);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Lightwave::~DialogJobApp_Lightwave() = default;

void DialogJobApp_Lightwave::buildForm() {
  setObjectName("DialogJobApp_Lightwave");
  setWindowTitle("Dialog");
  resize(697, 616);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);

  const PageCommonForm common = pageCommonGroups(this, layout, fields_);
  ui.labelProjectDir = common.projectLabel;
  ui.labelProjectDir->setText(kContentLabel);
  ui.pushButtonBrowseProject = common.projectButton;

  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.comboBoxImageSize = uiNamedWidget<QComboBox>("comboBoxImageSize");
  ui.comboBoxImageSize->setToolTip("Rendered image resolution");
  // The presets' long names would widen the page beyond the dialog.
  for (QComboBox* presets : {ui.comboBoxImageFormat, ui.comboBoxImageSize}) {
    // The policy sizes the box by the minimum length instead of the longest entry, and that length
    // starts at 0. The two calls therefore belong together: 30 characters of width, however long
    // the names are.
    presets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    presets->setMinimumContentsLength(30);
  }
  ui.lineEditCamera = pageLineEdit("lineEditCamera");
  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Use GPU for renderng");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"Image Size:", ui.comboBoxImageSize},
                 {"Camera:", ui.lineEditCamera},
                 {"", ui.checkBoxUseGPU}});

  pageOptionsGroup(layout, "Additional Lightwave command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

// The record's texts; the GPU box is written as "true" but read back only
// for a studio that may render on GPUs.
JobPageOptionRows DialogJobApp_Lightwave::optionRows() const {
  const Form& ui = *form_;
  return {{LIGHTWAVE_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {LIGHTWAVE_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {LIGHTWAVE_JOB_IMAGE_SIZE, ui.comboBoxImageSize},
          {LIGHTWAVE_JOB_CAMERA, ui.lineEditCamera}};
}

// Tied to clicked, which Qt emits for the user's clicks but not for setChecked(), so setting the
// box from code does not run this.
void DialogJobApp_Lightwave::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_Lightwave::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_Lightwave::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_Lightwave::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_); }

void DialogJobApp_Lightwave::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// The one-argument slot passes the scene on through the two-argument signal of the same name,
// adding the project folder.
void DialogJobApp_Lightwave::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Lightwave::FillJobContainer(HLV_CONTAINER* job) {
  if (!job || !jobPageRequireCommon(fields_) ||
      !jobPageRequire(this, {{form_->lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  // Follows jobPageWrite() on the same job, so where both set a value, this one stands.
  serverProjectWrite(server_, job);
  jobPageStoreOptions(job, zqvCloudLightwaveJobCreate, [this](HLV_CONTAINER* options) {
    jobPageWriteOptions(options, optionRows());
    // An unticked box writes nothing rather than "false", because the constructor would read any
    // text as a tick.
    if (form_->checkBoxUseGPU->isChecked()) hlvContainerSet(options, LIGHTWAVE_JOB_USE_GPU, "true");
  });
  return true;
}
