#include "kestrin/pages/dialog_job_app_blender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "cloudapi/apps/blender.h"
#include "kestrin/pages/page_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/text_helpers.h"
#include "tarvelon-ui/common/widget_helpers.h"

namespace {

constexpr int kApplicationId = 2;
constexpr int kMinTiles = 2, kMaxTiles = 50;
const QString kDefault = "<default>";

// GPU renderers the farm knows by another engine name.
struct GpuEngineRow {
  const char* renderer;
  const char* engine;
};
constexpr GpuEngineRow kGpuEngines[] = {{"eevee", "BLENDER_EEVEE"}, {"ProRender", "RPR"}};

QString gpuEngineOf(const QString& renderer) {
  for (const GpuEngineRow& row : kGpuEngines)
    if (renderer == row.renderer) return row.engine;
  return renderer;
}

void setText(HLV_CONTAINER* options, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(options, oid, text.trimmed().toUtf8().constData());
}

}  // namespace

struct DialogJobApp_Blender::Form {
  QCheckBox *checkBoxShowRootProjects, *checkBoxBake, *checkBoxUseGPU, *checkBoxTileRenderingEnabled,
      *checkBoxTileRenderingAuto;
  QLineEdit *lineEditImagePrefix, *lineEditWidth, *lineEditHeight;
  QComboBox *comboBoxRenderEngine, *comboBoxImageFormat, *comboBoxGPURenderer;
  QSlider *horizontalSliderNumRows, *horizontalSliderNumCols;
  QLabel *labelProjectDir, *labelFrameList, *labelRows, *labelNumRows, *labelCols, *labelNumCols, *labelTrWidth,
      *labelTrHeight;
  QPushButton* pushButtonBrowseProject;
};

DialogJobApp_Blender::DialogJobApp_Blender(HLV_CONTAINER* job, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<Form>()) {
  buildForm();
  Form& ui = *form_;
  server_ = {&fields_, ui.checkBoxShowRootProjects, ui.labelProjectDir, ui.pushButtonBrowseProject, kApplicationId};
  jobPagePrepare(fields_);
  jobPageSetPlaceholders(fields_);
  jobPageSetIntegerFields(this, {ui.lineEditWidth, ui.lineEditHeight});
  ui.lineEditImagePrefix->setPlaceholderText("< Output image naming format >");
  ui.lineEditWidth->setPlaceholderText(" < image width pixels > ");
  ui.lineEditHeight->setPlaceholderText(" < image height pixels > ");
  // The format list holds PNG already; the extra one keeps the list as the
  // farm's clients show it, and the first PNG is the default.
  jobPageFillChoices(ui.comboBoxImageFormat, zqvCloudBlenderOptionList(0), "PNG", "PNG");
  jobPageFillChoices(ui.comboBoxRenderEngine, zqvCloudBlenderOptionList(1), kDefault, kDefault);
  jobPageFillChoices(ui.comboBoxGPURenderer, zqvCloudBlenderOptionList(7));
  ui.checkBoxUseGPU->setEnabled(g_gpuRenderingEnabled);

  jobPageLoad(fields_, job);
  if (hlvContainerPtr options = jobPageOptions(job)) showOptions(options.get());
  // A new page shows "-" until a slider moves.
  if (job) sliderChanged(0);
  serverProjectRestore(server_, job);
  jobPageConnect(this, fields_);
  for (QCheckBox* box : {ui.checkBoxTileRenderingAuto, ui.checkBoxTileRenderingEnabled, ui.checkBoxUseGPU})
    connect(box, &QCheckBox::clicked, this, &DialogJobApp_Blender::checkboxClicked);
  for (QSlider* slider : {ui.horizontalSliderNumRows, ui.horizontalSliderNumCols})
    connect(slider, &QSlider::valueChanged, this, &DialogJobApp_Blender::sliderChanged);
  checkboxClicked();
  jobPageApplyFixedOutput(fields_);
}

DialogJobApp_Blender::~DialogJobApp_Blender() = default;

void DialogJobApp_Blender::buildForm() {
  setObjectName("DialogJobApp_Blender");
  setWindowTitle("Dialog");
  resize(720, 863);
  Form& ui = *form_;
  auto* layout = new QVBoxLayout(this);
  ui.checkBoxShowRootProjects = serverProjectBox();
  layout->addWidget(ui.checkBoxShowRootProjects);

  const PageCommonForm common = pageCommonGroups(this, layout, fields_);
  ui.labelProjectDir = common.projectLabel;
  ui.pushButtonBrowseProject = common.projectButton;
  ui.labelFrameList = common.frameListLabel;

  ui.comboBoxRenderEngine = uiNamedWidget<QComboBox>("comboBoxRenderEngine");
  ui.lineEditImagePrefix = pageLineEdit("lineEditImagePrefix", "Image prefix for frames");
  ui.comboBoxImageFormat = uiNamedWidget<QComboBox>("comboBoxImageFormat");
  ui.comboBoxImageFormat->setToolTip("Rendered image format");
  ui.checkBoxBake = uiNamedWidget<QCheckBox>("checkBoxBake", "Bake job (Only one node will be used for rendering)");
  ui.checkBoxBake->setToolTip("Select if for \"baking\" job submissions.");
  ui.checkBoxUseGPU = uiNamedWidget<QCheckBox>("checkBoxUseGPU", "Use GPU");
  ui.checkBoxUseGPU->setToolTip("Select if CYCLES GPU rendering is to be used.");
  ui.comboBoxGPURenderer = uiNamedWidget<QComboBox>("comboBoxGPURenderer");
  pageFormGroup(layout, "Additional Settings:",
                {{"Render Engine:", ui.comboBoxRenderEngine},
                 {"Image Prefix:", ui.lineEditImagePrefix},
                 {"Image Format:", ui.comboBoxImageFormat},
                 {"", ui.checkBoxBake},
                 {"", pageFormLine({ui.checkBoxUseGPU, ui.comboBoxGPURenderer})}});

  const PageTileWidgets tileBoxes = pageTileBoxes();
  ui.checkBoxTileRenderingEnabled = tileBoxes.enabled;
  ui.checkBoxTileRenderingAuto = tileBoxes.automatic;
  ui.horizontalSliderNumRows = pageSlider("horizontalSliderNumRows", kMinTiles, kMaxTiles);
  ui.horizontalSliderNumCols = pageSlider("horizontalSliderNumCols", kMinTiles, kMaxTiles);
  ui.labelNumRows = pageValueLabel("labelNumRows");
  ui.labelNumCols = pageValueLabel("labelNumCols");
  ui.lineEditWidth = pageLineEdit("lineEditWidth");
  ui.lineEditHeight = pageLineEdit("lineEditHeight");
  ui.labelTrHeight = uiNamedWidget<QLabel>("labelTrHeight", "Image Height:");
  for (QLineEdit* size : {ui.lineEditWidth, ui.lineEditHeight}) size->setMinimumWidth(200);
  QGroupBox* tiles = pageFormGroup(layout, "Tile Rendering:",
                                   {{"", ui.checkBoxTileRenderingEnabled, ui.checkBoxTileRenderingAuto},
                                    {"Rows:", ui.horizontalSliderNumRows, ui.labelNumRows, "labelRows"},
                                    {"Cols:", ui.horizontalSliderNumCols, ui.labelNumCols, "labelCols"},
                                    {"Image Width:",
                                     pageFormLine({ui.lineEditWidth, ui.labelTrHeight, ui.lineEditHeight}), nullptr,
                                     "labelTrWidth"}});
  ui.labelRows = tiles->findChild<QLabel*>("labelRows");
  ui.labelCols = tiles->findChild<QLabel*>("labelCols");
  ui.labelTrWidth = tiles->findChild<QLabel*>("labelTrWidth");

  pageOptionsGroup(layout, "Additional Blender command line renderer options:", fields_);
  layout->addStretch();
  QMetaObject::connectSlotsByName(this);
}

void DialogJobApp_Blender::showOptions(HLV_CONTAINER* options) {
  Form& ui = *form_;
  jobPageShowOptions(options, {{BLENDER_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix},
                               {BLENDER_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat},
                               {BLENDER_JOB_RENDER_ENGINE, ui.comboBoxRenderEngine},
                               {BLENDER_JOB_GPU_RENDERER, ui.comboBoxGPURenderer},
                               {BLENDER_JOB_IMAGE_WIDTH, ui.lineEditWidth},
                               {BLENDER_JOB_IMAGE_HEIGHT, ui.lineEditHeight},
                               {BLENDER_JOB_TILE_SUBMIT, ui.checkBoxTileRenderingEnabled}});
  ui.checkBoxBake->setChecked(!uiContainerText(options, BLENDER_JOB_IS_BAKE_JOB).isEmpty());
  ui.checkBoxUseGPU->setChecked(g_gpuRenderingEnabled && !uiContainerText(options, BLENDER_JOB_USE_GPU).isEmpty());
  ui.checkBoxTileRenderingAuto->setChecked(uiContainerText(options, BLENDER_JOB_TILE_AUTO) == "pool");
  // The sliders keep a stored count within 2 to 50; no number reads 0.
  ui.horizontalSliderNumRows->setValue(
      static_cast<int>(uiContainerText(options, BLENDER_JOB_TILE_ROWS).trimmed().toUInt()));
  ui.horizontalSliderNumCols->setValue(
      static_cast<int>(uiContainerText(options, BLENDER_JOB_TILE_COLS).trimmed().toUInt()));
}

void DialogJobApp_Blender::writeOptions(HLV_CONTAINER* options) const {
  const Form& ui = *form_;
  const QString engine = ui.comboBoxRenderEngine->currentText();
  const QString gpuRenderer = ui.comboBoxGPURenderer->currentText().trimmed();
  setText(options, BLENDER_JOB_IMAGE_PREFIX, ui.lineEditImagePrefix->text());
  setText(options, BLENDER_JOB_IMAGE_FORMAT, ui.comboBoxImageFormat->currentText());
  setText(options, BLENDER_JOB_RENDER_ENGINE, engine);
  setText(options, BLENDER_JOB_CPU_RENDERER, engine);
  if (ui.checkBoxBake->isChecked()) hlvContainerSet(options, BLENDER_JOB_IS_BAKE_JOB, "true");
  if (ui.checkBoxUseGPU->isChecked()) {
    hlvContainerSet(options, BLENDER_JOB_USE_GPU, "true");
    setText(options, BLENDER_JOB_RENDER_ENGINE, gpuEngineOf(gpuRenderer));
  }
  hlvContainerSet(options, BLENDER_JOB_TILE_RENDERER, "blender");
  setText(options, BLENDER_JOB_TILE_ROWS, QString::number(ui.horizontalSliderNumRows->value()));
  setText(options, BLENDER_JOB_TILE_COLS, QString::number(ui.horizontalSliderNumCols->value()));
  setText(options, BLENDER_JOB_GPU_RENDERER, gpuRenderer);
  if (ui.checkBoxTileRenderingEnabled->isChecked()) {
    setText(options, BLENDER_JOB_IMAGE_WIDTH, ui.lineEditWidth->text());
    setText(options, BLENDER_JOB_IMAGE_HEIGHT, ui.lineEditHeight->text());
    hlvContainerSet(options, BLENDER_JOB_TILE_SUBMIT, "true");
  }
  // Written also without tile rendering: the farm sizes the grid from it.
  if (ui.checkBoxTileRenderingAuto->isChecked()) hlvContainerSet(options, BLENDER_JOB_TILE_AUTO, "pool");
}

void DialogJobApp_Blender::checkboxClicked() {
  Form& ui = *form_;
  const bool tiles = ui.checkBoxTileRenderingEnabled->isChecked();
  const bool grid = tiles && !ui.checkBoxTileRenderingAuto->isChecked();
  const bool gpu = ui.checkBoxUseGPU->isChecked();
  ui.checkBoxTileRenderingAuto->setEnabled(tiles);
  for (QWidget* w : std::initializer_list<QWidget*>{ui.labelRows, ui.horizontalSliderNumRows, ui.labelNumRows,
                                                    ui.labelCols, ui.horizontalSliderNumCols, ui.labelNumCols})
    w->setEnabled(grid);
  for (QWidget* w : std::initializer_list<QWidget*>{ui.labelTrWidth, ui.lineEditWidth, ui.labelTrHeight,
                                                    ui.lineEditHeight})
    w->setEnabled(tiles);
  if (gpu) jobPageSelectText(ui.comboBoxRenderEngine, "CYCLES");
  ui.comboBoxRenderEngine->setEnabled(!gpu);
  ui.comboBoxGPURenderer->setEnabled(gpu);
  ui.labelFrameList->setEnabled(!tiles);
  fields_.frameList->setEnabled(!tiles);
  // A tile job renders the frames of start, end and step.
  if (tiles) fields_.frameList->clear();
}

void DialogJobApp_Blender::sliderChanged(int) {
  form_->labelNumRows->setText(QString::number(form_->horizontalSliderNumRows->value()));
  form_->labelNumCols->setText(QString::number(form_->horizontalSliderNumCols->value()));
}

void DialogJobApp_Blender::on_checkBoxShowRootProjects_clicked() { serverProjectShowState(server_); }

void DialogJobApp_Blender::on_pushButtonBrowseProject_clicked() { serverProjectBrowseProject(server_); }

void DialogJobApp_Blender::on_pushButtonBrowseOutput_clicked() { serverProjectBrowseOutput(server_); }

void DialogJobApp_Blender::on_pushButtonBrowseSceneFile_clicked() { serverProjectBrowseScene(server_); }

void DialogJobApp_Blender::disableStartEndStepButtons(QString) { jobPageEnableFrameFields(fields_); }

void DialogJobApp_Blender::sceneFileChange(QString scene) { emit sceneFileChange(jobPageProject(fields_), scene); }

bool DialogJobApp_Blender::FillJobContainer(HLV_CONTAINER* job) {
  if (!job) return false;
  const Form& ui = *form_;
  if (ui.checkBoxTileRenderingEnabled->isChecked()) {
    JobPageTiles tiles{ui.lineEditWidth->text().trimmed().toUInt(), ui.lineEditHeight->text().trimmed().toUInt(), true,
                       static_cast<uint32_t>(ui.horizontalSliderNumRows->value()),
                       static_cast<uint32_t>(ui.horizontalSliderNumCols->value())};
    if (!jobPageCheckTiles(fields_, tiles)) return false;
  }
  if (!jobPageRequireCommon(fields_) || !jobPageRequire(this, {{ui.lineEditImagePrefix->text(), "Image Prefix"}}))
    return false;
  jobPageWrite(fields_, job);
  serverProjectWrite(server_, job);
  jobPageStoreOptions(job, zqvCloudBlenderJobCreate, [this](HLV_CONTAINER* options) { writeOptions(options); });
  return true;
}
