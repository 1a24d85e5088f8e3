/*
 * Shows a render job's settings on a dialog page and writes the user's entries back into the job
 * container. The constructor builds the widgets, fills the choice lists, loads the common fields
 * and then the job's options, and last sets the state of the size fields. optionRows() ties option
 * ids to widgets and serves both directions, showOptions() and FillJobContainer(), while the GPU
 * tick and renderer are handled beside it. Work shared with other job pages goes through the
 * jobPage functions on fields_.
 */
#include "kestrin/pages/dialog_job_app_houdini.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloudapi/apps/houdini.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

// Qt's parent chain owns the widgets; these are plain pointers for reaching them. make_unique
// value-initialises the struct, so they are null until buildForm() sets them.
struct DialogJobApp_Houdini::Form {
  QLineEdit *lineEditDriver, *lineEditImagePrefix, *lineEditImageWidth, *lineEditImageHeight;
  QComboBox *comboBoxImageFormat, *comboBoxGpuRenderer;
  QLabel *labelImageWidth, *labelImageHeight;
  QCheckBox* checkBoxUseGPU;
};

DialogJobApp_Houdini::DialogJobApp_Houdini(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_, nullptr);
  jobPageSetIntegerFields(this, {ui.lineEditImageWidth, ui.lineEditImageHeight});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditImageWidth->setPlaceholderText("< Output image width (defaults to scene settings) >");
  ui.lineEditImageHeight->setPlaceholderText("< Output image height (defaults to scene settings) >");
  // The list's first format, "bmp", stays current through the sort.
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudHoudiniOptionList(0));
  uiSortComboBox(ui.comboBoxImageFormat, false);
  jobPageFillChoices(ui.comboBoxGpuRenderer, zqvCloudHoudiniOptionList(7));

  jobPageLoad(fields_, job);
  // A job without options keeps the page's defaults. The two lists are filled before this, as
  // showOptions() selects among their entries.
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  jobPageConnect(this, fields_);
  connect(fields_.sceneName, &QLineEdit::selectionChanged, this, &DialogJobApp_Houdini::on_pushButtonParse_clicked);
  jobPageApplyFixedOutput(fields_);
  // Needed for a box that is still off: stateChanged is emitted only on a change, so nothing has
  // set the size fields' state yet.
  on_checkBoxUseGPU_stateChanged(0);
}

// Defined here because unique_ptr needs the complete Form to delete it, and the header only
// declares that type.
DialogJobApp_Houdini::~DialogJobApp_Houdini() = default;

void DialogJobApp_Houdini::buildForm() {
  setObjectName("DialogJobApp_Houdini");
  setWindowTitle("Dialog");
  resize(628, 613);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.lineEditDriver = pageLineEdit("lineEditDriver");
  ui.lineEditDriver->setAlignment(Qt::AlignCenter);
  pageCommonGroups(this, layout, fields_, {}, {{"Render node:", ui.lineEditDriver}});
  // "Parse" stands beside the scene's Browse.
  auto* browseScene = findChild<QPushButton*>("pushButtonBrowseSceneFile");
  // The cast is unchecked: pageCommonGroups() must keep the button in a widget whose layout is a
  // QGridLayout. With Browse at row 1, column 2, "Parse" lands at row 1, column 3.
  auto* grid = static_cast<QGridLayout*>(browseScene->parentWidget()->layout());
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(grid->indexOf(browseScene), &row, &column, &rows, &columns);
  grid->addWidget(uiNamedWidget<QPushButton>("pushButtonParse", "Parse"), row, column + 1);

  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.lineEditImageWidth = pageLineEdit("lineEditImageWidth");
  ui.lineEditImageHeight = pageLineEdit("lineEditImageHeight");
  QGroupBox* settings = pageFormGroup(layout, "Additional Settings:",
                                      {{"Image Prefix:", ui.lineEditImagePrefix},
                                       {"Image Format:", ui.comboBoxImageFormat},
                                       {"Image Width", ui.lineEditImageWidth, nullptr, "labelImageWidth"},
                                       {"Image Height:", ui.lineEditImageHeight, nullptr, "labelImageHeight"}});
  ui.labelImageWidth = settings->findChild<QLabel*>("labelImageWidth");
  ui.labelImageHeight = settings->findChild<QLabel*>("labelImageHeight");

  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Enabled");
  ui.comboBoxGpuRenderer = uiNamedWidget<QComboBox>("comboBoxGpuRenderer");
  QGroupBox* gpu =
      pageFormGroup(layout, "GPU Rendering",
                    {{"", pageFormLine({ui.checkBoxUseGPU, new QLabel("Renderer:"), ui.comboBoxGpuRenderer})}});
  gpu->setObjectName("groupBoxGPU");

  pageOptionsGroup(layout, "Additional Houdini command line renderer options:", fields_);
  layout->addStretch();
  // Links slots named on_<object name>_<signal> to the children that exist now, so it stays last.
  // Renaming a widget or its slot alone breaks the link without a compile error.
  QMetaObject::connectSlotsByName(this);
}

// The texts the page writes whatever the GPU box says.
JobPageOptionRows DialogJobApp_Houdini::optionRows() const {
  // Used for reading and writing alike, so a row added here is both shown from a job and stored in
  // it.
  const Form& ui = *form_;
  return {{HOUDINI_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
          {HOUDINI_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
          {HOUDINI_JOB_IMAGE_WIDTH, ui.lineEditImageWidth},
          {HOUDINI_JOB_IMAGE_HEIGHT, ui.lineEditImageHeight},
          {HOUDINI_JOB_DRIVER, ui.lineEditDriver}};
}

// A GPU choice comes back only for a studio that may render on GPUs; the
// box then clears the size just shown.
void DialogJobApp_Houdini::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, optionRows());
  // Presence decides, not the word: any stored text counts as GPU on, which fits
  // FillJobContainer(), as it writes no GPU option for an unticked box.
  if (!g_gpuRenderingEnabled || uiContainerText(options, HOUDINI_JOB_USE_GPU).isEmpty()) return;
  ui.checkBoxUseGPU->setChecked(true);
  jobPageSelectText(ui.comboBoxGpuRenderer, uiContainerText(options, HOUDINI_JOB_GPU_RENDERER));
}

// Reads the box and ignores the argument, which is why the constructor can pass 0. Clearing is
// one-way: a width of 1920 is gone after ticking, and unticking only enables the empty field
// again.
void DialogJobApp_Houdini::on_checkBoxUseGPU_stateChanged(int) {
  Form& ui = *form_;
  const bool gpu = ui.checkBoxUseGPU->isChecked();
  for (QLineEdit* size : {ui.lineEditImageWidth, ui.lineEditImageHeight}) {
    size->setEnabled(!gpu);
    if (gpu) size->clear();
  }
  ui.labelImageWidth->setEnabled(!gpu);
  ui.labelImageHeight->setEnabled(!gpu);
}

void DialogJobApp_Houdini::on_pushButtonParse_clicked() {}

void DialogJobApp_Houdini::on_pushButtonBrowseProject_clicked() { jobPageBrowseProject(fields_); }

void DialogJobApp_Houdini::on_pushButtonBrowseOutput_clicked() { jobPageBrowseOutput(fields_); }

void DialogJobApp_Houdini::on_pushButtonBrowseSceneFile_clicked() { jobPageBrowseScene(fields_); }

void DialogJobApp_Houdini::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

// Emits the two-argument signal, not this one-argument slot of the same name, so there is no
// recursion.
void DialogJobApp_Houdini::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Houdini::FillJobContainer(HLV_CONTAINER* job) {
  // The checks stop at the first failure and come before any write, so a false return leaves the
  // job untouched.
  const Form& ui = *form_;
  if (!job || !jobPageRequireCommon(fields_) ||
      !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"},
                             {ui.comboBoxImageFormat->currentText(), "Image Format"}}))
    return false;
  jobPageWrite(fields_, job);
  jobPageStoreOptions(job, zqvCloudHoudiniJobCreate, [this](HLV_CONTAINER* options) {
    const Form& ui = *form_;
    jobPageWriteOptions(options, optionRows());
    // A renderer picked while the box is off is not stored.
    if (!ui.checkBoxUseGPU->isChecked()) return;
    hlvContainerSet(options, HOUDINI_JOB_USE_GPU, "true");
    jobPageWriteOptions(options, {{HOUDINI_JOB_GPU_RENDERER, ui.comboBoxGpuRenderer}});
  });
  return true;
}
