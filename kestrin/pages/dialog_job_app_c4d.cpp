#include "kestrin/pages/dialog_job_app_c4d.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "cloudapi/apps/cinema4d.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr int kApplicationId = 17;
// n rows by n columns; 31 x 31 = 961 tiles stays within the farm's 1000.
constexpr int kMinGrid = 2, kMaxGrid = 31;
const QString kDefault = "<default>";

}  // namespace

struct DialogJobApp_C4D::Form {
  QCheckBox *checkBoxShowRootProjects, *checkBoxMultipass, *checkBoxUseGPU, *checkBoxTileRenderingEnabled,
      *checkBoxTileRenderingAuto;
  QLineEdit *lineEditImagePrefix, *lineEditWidth, *lineEditHeight, *lineEditTake, *lineEditGpusPerSlice;
  QComboBox *comboBoxCpuRenderer, *comboBoxImageFormat, *comboBoxGpuRenderer;
  QSlider* horizontalSliderGridSize;
  QLabel *labelProjectDir, *labelRowsTileRendering, *labelGridSize;
  QPushButton* pushButtonBrowseProject;
};

DialogJobApp_C4D::DialogJobApp_C4D(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  server_ = {&fields_, ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId};
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditGpusPerSlice, ui.lineEditHeight, ui.lineEditWidth});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditWidth->setPlaceholderText(" < image width > ");
  ui.lineEditHeight->setPlaceholderText(" < image height > ");
  ui.lineEditTake->setPlaceholderText(" < scene take > ");
  ui.lineEditGpusPerSlice->setText("0");
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudC4DOptionList(0), kDefault, kDefault);
  jobPageFillChoices(ui.comboBoxCpuRenderer, zqvCloudC4DOptionList(8));
  jobPageFillChoices(ui.comboBoxGpuRenderer, zqvCloudC4DOptionList(7));
  ui.checkBoxMultipass->setChecked(true);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  serverProjectRestore(server_, job);
  // A new page shows "-" until the slider moves; the record takes the
  // slider's n either way.
  if (job) sliderChanged(0);
  tileRenderCliclked();
  jobPageConnect(this, fields_);
  connect(ui.horizontalSliderGridSize, &QSlider::valueChanged, this, &DialogJobApp_C4D::sliderChanged);
  connect(ui.checkBoxTileRenderingEnabled, &QCheckBox::clicked, this, &DialogJobApp_C4D::tileRenderCliclked);
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_C4D::~DialogJobApp_C4D() = default;

void DialogJobApp_C4D::buildForm() {
  setObjectName("DialogJobApp_C4D");
  setWindowTitle("Dialog");
  resize(701, 689);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);

  ui.comboBoxCpuRenderer = uiNamedWidget<QComboBox>("comboBoxCpuRenderer");
  const PageCommonForm common =
      pageCommonGroups(this, layout, fields_, {}, {{"CPU Renderer:", ui.comboBoxCpuRenderer}});
  ui.labelProjectDir = common.projectLabel;
  ui.pushButtonBrowseProject = common.projectButton;

  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.checkBoxMultipass = uiNamedWidget<QCheckBox>("checkBoxMultipass", "Multipass");
  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  ui.lineEditTake = pageLineEdit("lineEditTake");
  pageFormGroup(layout, "Additional Settings:",
                {{"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat, ui.checkBoxMultipass},
                 {"Image Width:", ui.lineEditWidth, nullptr, "labelTrWidth"},
                 {"Image Height:", ui.lineEditHeight, nullptr, "labelTrHeight"},
                 {"Take:", ui.lineEditTake}});

  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Enabled");
  ui.comboBoxGpuRenderer = uiNamedWidget<QComboBox>("comboBoxGpuRenderer");
  ui.lineEditGpusPerSlice = pageLineEdit("lineEditGpusPerSlice");
  ui.lineEditGpusPerSlice->setAlignment(Qt::AlignCenter);
  pageFormGroup(layout, "GPU Rendering",
                {{"", ui.checkBoxUseGPU},
                 {"Renderer:", ui.comboBoxGpuRenderer},
                 {"GPUs per slice (0=all):", ui.lineEditGpusPerSlice}});

  const PageTileWidgets tileBoxes = pageTileBoxes();
  ui.checkBoxTileRenderingEnabled = tileBoxes.enabled;
  ui.checkBoxTileRenderingAuto = tileBoxes.automatic;
  ui.horizontalSliderGridSize = pageSlider("horizontalSliderGridSize", kMinGrid, kMaxGrid);
  ui.labelGridSize = pageValueLabel("labelGridSize");
  QGroupBox* tiles = pageFormGroup(
      layout, "Tile Rendering:",
      {{"", ui.checkBoxTileRenderingEnabled, ui.checkBoxTileRenderingAuto},
       {"Grid Size (rows x cols):", ui.horizontalSliderGridSize, ui.labelGridSize, "labelRowsTileRendering"}});
  ui.labelRowsTileRendering = tiles->findChild<QLabel*>("labelRowsTileRendering");

  pageOptionsGroup(layout, "Additional C4D command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_C4D::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{C4D_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                               {C4D_JOB_TAKE, ui.lineEditTake},
                               {C4D_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                               {C4D_JOB_CPU_RENDERER, ui.comboBoxCpuRenderer},
                               {C4D_JOB_IMAGE_WIDTH, ui.lineEditWidth},
                               {C4D_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
                               {C4D_JOB_TILE_SUBMIT, ui.checkBoxTileRenderingEnabled}});
  ui.checkBoxMultipass->setChecked(!uiContainerText(options, C4D_JOB_MULTI_PASS).isEmpty());
  ui.checkBoxTileRenderingAuto->setChecked(uiContainerText(options, C4D_JOB_TILE_AUTO) == "pool");
  ui.horizontalSliderGridSize->setValue(
      static_cast<int>(uiContainerText(options, C4D_JOB_TILE_ROWS).trimmed().toUInt()));
  if (!g_gpuRenderingAllowed || !hlvContainerIsSet(options, C4D_JOB_USE_GPU)) return;
  ui.checkBoxUseGPU->setChecked(true);
  jobPageSelectText(ui.comboBoxGpuRenderer, uiContainerText(options, C4D_JOB_GPU_RENDERER));
  ui.lineEditGpusPerSlice->setText(uiContainerText(options, C4D_JOB_GPU_PER_SLICE));
}

void DialogJobApp_C4D::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  jobPageWriteOptions(options, {{C4D_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                                {C4D_JOB_TAKE, ui.lineEditTake},
                                {C4D_JOB_IMAGE_WIDTH, ui.lineEditWidth},
                                {C4D_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
                                {C4D_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat}});
  if (ui.checkBoxMultipass->isChecked()) jobPageWriteOptions(options, {{C4D_JOB_MULTI_PASS, fields_.outputDir}});
  jobPageWriteOptions(options, {{C4D_JOB_CPU_RENDERER, ui.comboBoxCpuRenderer}});
  if (ui.checkBoxUseGPU->isChecked()) {
    jobPageWriteOptions(options, {{C4D_JOB_USE_GPU, ui.checkBoxUseGPU}, {C4D_JOB_GPU_RENDERER, ui.comboBoxGpuRenderer}});
    // As typed: the farm reads the field's text.
    hlvContainerSet(options, C4D_JOB_GPU_PER_SLICE, ui.lineEditGpusPerSlice->text().toUtf8().constData());
  }
  // The slider's n, not the label's text.
  const std::string grid = std::to_string(ui.horizontalSliderGridSize->value());
  hlvContainerSet(options, C4D_JOB_TILE_ROWS, grid.c_str());
  hlvContainerSet(options, C4D_JOB_TILE_COLS, grid.c_str());
  jobPageWriteOptions(options, {{C4D_JOB_TILE_SUBMIT, ui.checkBoxTileRenderingEnabled}});
  if (ui.checkBoxTileRenderingAuto->isChecked()) hlvContainerSet(options, C4D_JOB_TILE_AUTO, "pool");
}

void DialogJobApp_C4D::sliderChanged(int) {
  const int n = form_->horizontalSliderGridSize->value();
  form_->labelGridSize->setText(QString::number(n * n));
}

void DialogJobApp_C4D::tileRenderCliclked() {
  Form& ui = *form_;
  const bool tiles = ui.checkBoxTileRenderingEnabled->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{ui.checkBoxTileRenderingAuto, ui.labelRowsTileRendering,
                                                    ui.horizontalSliderGridSize, ui.labelGridSize})
    w->setEnabled(tiles);
}

void DialogJobApp_C4D::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_C4D::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_C4D::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_C4D::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_); }

void DialogJobApp_C4D::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_C4D::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_C4D::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (ui.checkBoxTileRenderingEnabled->isChecked() &&
      !jobPageCheckTiles(fields_, {ui.lineEditWidth->text().trimmed().toUInt(), ui.lineEditHeight->text().trimmed().toUInt()}))
    return false;
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  serverProjectWrite(server_, job);
  jobPageStoreOptions(job, zqvCloudC4DJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
